// The pop-up help of all version-2 windows together: every window with a
// "?" button has a number of its own and a shipped text for every number a
// drop on it can show, and no two windows use one number for different
// things (only the status panels of the main windows share theirs, since
// they are the same panels).
#include "CFrmDPI.h"
#include "CFrmCaption.h"
#include "CFrmEngrave.h"
#include "CFrmImage.h"
#include "CFrmMaterial.h"
#include "CFrmParamDescrip.h"
#include "CFrmPlaque.h"
#include "CFrmPreferences.h"
#include "CFrmProcess.h"
#include "CFrmReport.h"
#include "PopupTestSupport.h"
#include "PrintImage.h"
#include "WindowsTestSupport.h"

#include <QPointer>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace wintest;

namespace {

class HelpNumbers : public CWindowsTest {};

TEST_F(HelpNumbers, EachWindowHasItsOwnNumbersAndEveryOneHasItsText)
{
    CMsgBoxScript boxes;
    // The windows as made, before they load: their layouts carry the numbers.
    const std::vector<QPointer<CForm>> forms = {
        new CFrmImage, new CFrmMaterial, new CFrmProcess, new CFrmEngrave, new CFrmPlaque, &CFrmCaption::Instance(),
        new CFrmPrint, new CFrmReport, new CFrmPreferences(nullptr), new CFrmDPI, new CFrmParamDescrip,
    };

    const std::set<int> sharedStatusPanels {3515, 3516, 3517, 3518};
    std::map<int, std::set<std::string>> users;
    for (const QPointer<CForm>& f : forms) {
        ASSERT_TRUE(f);
        SCOPED_TRACE(f->Name());
        const std::set<int> numbers = ExpectEveryHelpNumberHasItsText(*f, Program().PopupHelpFile);
        EXPECT_GE(numbers.size(), 3u);
        // How many numbers each window carries (in the test's XML report).
        RecordProperty(f->Name(), static_cast<int>(numbers.size()));
        for (int n : numbers) users[n].insert(f->Name());
    }
    for (const auto& [number, windows] : users) {
        if (windows.size() < 2) continue;
        std::string names;
        for (const std::string& w : windows) names += w + " ";
        EXPECT_TRUE(sharedStatusPanels.count(number)) << number << " is used by " << names;
    }
    // The main windows' own numbers are their topic numbers or their
    // pop-up numbers of the process and plaque tables.
    EXPECT_EQ(forms[0]->HelpNumber(), 100);
    EXPECT_EQ(forms[1]->HelpNumber(), 220);
    EXPECT_EQ(forms[2]->HelpNumber(), 3000);
    EXPECT_EQ(forms[3]->HelpNumber(), 140);
    EXPECT_EQ(forms[4]->HelpNumber(), 5000);
    for (const QPointer<CForm>& f : forms)
        if (f) f->Unload();
}

}  // namespace
