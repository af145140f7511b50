// No two mnemonics of a window share a letter (NvMnemonics.h), over every
// window of the program: each form as it loads, with its controls and its
// menu bar, each menu a set of its own.
#include "CFrmAboutNV.h"
#include "CFrmCaption.h"
#include "CFrmDPI.h"
#include "CFrmEngrave.h"
#include "CFrmImage.h"
#include "CFrmMaterial.h"
#include "CFrmParamDescrip.h"
#include "CFrmPlaque.h"
#include "CFrmPreferences.h"
#include "CFrmProcess.h"
#include "CFrmReport.h"
#include "CFrmResources.h"
#include "CFrmSelect.h"
#include "CFrmStart.h"
#include "CFrmWaitMsg.h"
#include "CFrmWelcome.h"
#include "NvMnemonics.h"
#include "PrintImage.h"
#include "WindowsTestSupport.h"

#include <QMenuBar>
#include <QPointer>

#include <string>
#include <vector>

using namespace wintest;

namespace {

class Mnemonics : public CWindowsTest {};

TEST_F(Mnemonics, NoTwoControlsOrMenuItemsOfAWindowShareALetter)
{
    CMsgBoxScript boxes;
    auto* about = new CFrmAboutNV;
    about->Load();
    const std::vector<QPointer<CForm>> forms = {
        new CFrmStart, new CFrmWelcome, new CFrmSelect, new CFrmResources, about,
        new CFrmImage, new CFrmMaterial, new CFrmProcess, new CFrmEngrave, new CFrmPlaque,
        &CFrmCaption::Instance(), new CFrmPrint, new CFrmReport, new CFrmPreferences(nullptr), new CFrmDPI,
        new CFrmParamDescrip, new CFrmWaitMsg,
    };
    std::vector<std::string> withMenus;
    for (const QPointer<CForm>& f : forms) {
        ASSERT_TRUE(f);
        for (const std::string& clash : nvtest::MnemonicClashes(f, f->Name())) ADD_FAILURE() << clash;
        if (f->MenuBar() && !f->MenuBar()->actions().isEmpty()) withMenus.push_back(f->Name());
    }
    // The main windows' menus were among them.
    EXPECT_EQ(withMenus, (std::vector<std::string> {"frmImage", "frmMaterial", "frmProcess", "frmEngrave",
                                                     "frmPlaque"}));
    for (const QPointer<CForm>& f : forms)
        if (f) f->Unload();
}

}  // namespace
