// No two mnemonics of a window share a letter (NvMnemonics.h), over every
// window of the program: each form as it loads, with its controls and its
// menu bar, each menu a set of its own.
#include "EveryForm.h"
#include "NvMnemonics.h"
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
    const std::vector<QPointer<CForm>> forms = EveryForm();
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
