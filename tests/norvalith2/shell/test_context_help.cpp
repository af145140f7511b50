// Context help of the shell's dialogs: what a "?" dropped on each control
// shows, and that every number a drop can show has its text in the shipped
// pop-up file.
#include "CFrmDPI.h"
#include "CFrmParamDescrip.h"
#include "CFrmPreferences.h"
#include "CHelpCarry.h"
#include "CHelpService.h"
#include "CMsgBoxScript.h"
#include "CSSCommand.h"
#include "ShellTestSupport.h"

#include <QTest>

#include <optional>
#include <set>

using namespace shelltest;

namespace {

class ContextHelp : public CShellTest {
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        ASSERT_TRUE(CHelpService::Instance().LoadPopups(Program().PopupHelpFile));
        Program().ImageWidth = 2000;
        Program().ImageHeight = 1500;
        Program().DpiDialogMode = 1;
    }

    static std::optional<int> HelpOf(CForm& form, const char* name, int index = -1)
    {
        QWidget* w = form.Control(name, index);
        EXPECT_NE(w, nullptr) << name;
        return w ? CForm::HelpNumberFor(w) : std::nullopt;
    }
};

}  // namespace

TEST_F(ContextHelp, TheResolutionDialogsTargetsShowTheirGroupsPopUp)
{
    QPointer<CFrmDPI> form = new CFrmDPI;
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const std::optional<int> own = form->HelpNumber();
    const std::optional<int> box = HelpOf(*form, "txtDPI"), wide = HelpOf(*form, "lblWide");
    ASSERT_TRUE(box && wide);
    EXPECT_NE(*box, *wide);
    struct Case {
        const char* name;
        int index;
        std::optional<int> shows;
    };
    const Case cases[] = {
        {"pnlDPI", -1, own},   {"lblInform", -1, own}, {"lblDPIA", 2, own},   {"lblDPIA", 4, own},
        {"lblClose", -1, own}, {"lbldpicap", -1, box}, {"lblHigh", -1, wide}, {"lblDPI", 1, wide},
        {"lblDPI", 2, wide},   {"lblDPI", 3, wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.index > 0 ? std::to_string(c.index) : ""));
        EXPECT_EQ(HelpOf(*form, c.name, c.index), c.shows);
    }
    // OK and CLOSE answer with pop-ups of their own.
    const std::optional<int> ok = HelpOf(*form, "cmdOK"), close = HelpOf(*form, "cmdClose");
    ASSERT_TRUE(ok && close);
    EXPECT_EQ((std::set<int>{own.value_or(0), *box, *wide, *ok, *close}).size(), 5u);

    // The whole way: "?" picked up, dropped on the inch mark of the height.
    CHelpCarry* carry = CHelpCarry::Of(form->Control("cmdQuest"));
    ASSERT_NE(carry, nullptr);
    QTest::mousePress(form->Control("cmdQuest"), Qt::LeftButton);
    QWidget* mark = form->Control("lblDPI", 3);
    EXPECT_EQ(carry->DropAt(mark->mapToGlobal(QPoint(2, mark->height() / 2))), wide);
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].number, *wide);
    EXPECT_FALSE(help.calls[0].text.isEmpty());
    form->Unload();
}

TEST_F(ContextHelp, AlwaysUseBoxesShowTheHelpOfTheirValueBoxes)
{
    CMsgBoxScript boxes;
    QPointer<CFrmPreferences> form = new CFrmPreferences(nullptr);
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(HelpOf(*form, "chkEngraverLens"), HelpOf(*form, "txtDefaultSpot"));
    EXPECT_EQ(HelpOf(*form, "chkEngraverdpi"), HelpOf(*form, "txtDefaultDPI"));
    EXPECT_NE(HelpOf(*form, "txtDefaultSpot"), HelpOf(*form, "txtDefaultDPI"));
    std::set<int> own;
    for (const char* name : {"txtMachine", "txtWatts", "txtSpeed", "txtTurn", "txtSpot", "txtDefaultSpot", "txtDPI",
                             "txtDefaultDPI", "lstMachines", "lstSpots", "lstDPI", "cmdOK1", "cmdDefault", "cmdAdd",
                             "cmdDelete", "cmdAdd2", "cmdDelete2", "cmdOK2", "cmdCancel", "chkSim", "chkTimeEst",
                             "chkMaximizePower", "chkMaximizeSpeed", "chkMinimizeMessages"}) {
        const std::optional<int> n = HelpOf(*form, name);
        ASSERT_TRUE(n) << name;
        own.insert(*n);
    }
    EXPECT_EQ(own.size(), 24u);            // each target its own pop-up
    form->Unload();
}

TEST_F(ContextHelp, EveryNumberADropCanShowHasItsText)
{
    CMsgBoxScript boxes;
    std::vector<QPointer<CForm>> forms;
    auto* dpi = new CFrmDPI;
    dpi->Load();
    forms.emplace_back(dpi);
    auto* prefs = new CFrmPreferences(nullptr);
    prefs->Load();
    forms.emplace_back(prefs);
    auto* descrip = new CFrmParamDescrip;
    descrip->Load();
    forms.emplace_back(descrip);
    for (const QPointer<CForm>& f : forms) {
        ASSERT_TRUE(f);
        SCOPED_TRACE(f->Name());
        EXPECT_TRUE(CHelpService::Instance().HasPopup(f->HelpNumber()));
        int answering = 0;
        for (QWidget* c : f->Controls()) {
            const std::optional<int> n = CForm::HelpNumberFor(c);
            if (!n) continue;
            ++answering;
            EXPECT_TRUE(CHelpService::Instance().HasPopup(*n)) << c->objectName().toStdString() << " " << *n;
        }
        EXPECT_GE(answering, 3);
        f->Unload();
    }
}
