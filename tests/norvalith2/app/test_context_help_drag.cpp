// Context help by drag and drop: which pop-up a "?" dropped on each control
// of the process window, the plaque window and the caption dialog shows,
// that every pop-up of the process window and the caption dialog has a text
// in the shipped file (the plaque window ships its own), and the drop itself
// on a small form carrying a process-window table.
#include "CForm.h"
#include "CHelpCarry.h"
#include "CHelpService.h"
#include "ContextHelpDrag.h"
#include "FormsTestSupport.h"
#include "PlaqueHelpTables.h"
#include "ProcessHelpTable.h"
#include "ShellTestSupport.h"

#include <QTest>

#include <optional>
#include <set>
#include <string>

using namespace nv2help;

namespace {

struct DropCase {
    const HelpTable* table;
    const char* name;
    int index;
    std::optional<int> shows;
};

}  // namespace

TEST(ContextHelpTables, ADropShowsTheControlsOwnARelatedOrTheWindowsNumberOrNothing)
{
    const HelpTable* process = &ProcessHelpTable();
    const HelpTable* plaque = &PlaqueHelpTable();
    const HelpTable* caption = &CaptionHelpTable();
    const std::optional<int> none;
    const DropCase cases[] = {
        // Process window: labels show their box, boxes their bar, fields their panel.
        {process, "lblBlack", -1, 3039},
        {process, "txtBlack", -1, 3039},
        {process, "lblGray", -1, 3018},
        {process, "lblThresh", -1, 3035},
        {process, "txtPattern", -1, 3049},
        {process, "txtGrayWidth", -1, 3052},
        {process, "vsbPower", -1, 3005},
        {process, "txtPower", -1, 3005},
        {process, "txtSpeed", -1, 3007},
        {process, "lblEngSpecs", 1, 3513},
        {process, "lblEngSpecs", 4, 3513},
        {process, "lblLensSpot", -1, 3513},
        {process, "cmdHideInfo", -1, 3514},
        {process, "lblImgInfo", 3, 3514},
        {process, "optPolarity", 2, 3501},
        {process, "optMirror", 1, 3502},
        {process, "pnlF", 1, 3504},
        {process, "pnlF", 7, 3510},
        {process, "lblF", 4, 3507},
        {process, "lblF", 6, 3509},
        {process, "lblResetFocus", -1, 3500},
        {process, "lblrawhist", -1, 3519},
        {process, "pnlStatTime", -1, 3518},
        // The background and the two large areas show the window's.
        {process, "", -1, 3000},
        {process, "pnlPic", -1, 3000},
        {process, "picFunctions", -1, 3000},
        // Controls that do not answer.
        {process, "Label9", -1, none},   // the heading "Power"
        {process, "pnlP", 5, none},
        {process, "pnlCommands", -1, none},
        {process, "pnlInput", -1, none},
        {process, "hsbKenergy", -1, none},
        {process, "lblCalibrationMode", -1, none},
        {process, "lblScrnParam", -1, none},
        {process, "lblF", 1, none},       // only the captions of stages 2 to 6 exist
        // Plaque window.
        {plaque, "", -1, 5000},
        {plaque, "pnlSize", -1, 5000},
        {plaque, "pnlSpec", -1, 5000},
        {plaque, "optPosition", 1, 5008},
        {plaque, "optPosition", 2, 5009},
        {plaque, "lblBevel", -1, 5011},
        {plaque, "lblCsizeCaps", 7, 5505},
        {plaque, "txtWinches", -1, 5506},
        {plaque, "lblNsizeCaps", 1, 5506},
        {plaque, "lbldpi", -1, 5504},
        {plaque, "lblOsizeCaps", 9, 5504},
        {plaque, "optPlqSize", 10, 5507},
        {plaque, "lblMatT2", 0, 5508},
        {plaque, "lblPlace", 9, 5509},
        {plaque, "picFrame", -1, 5019},
        {plaque, "picPlaque2", -1, 5028},
        {plaque, "lblText", 3, 5007},
        {plaque, "pnlStatMat", -1, 5501},
        {plaque, "picCap", -1, none},
        {plaque, "lblInstruct", -1, none},
        {plaque, "pnlCommands", -1, none},
        // Caption dialog: every justification option shows the first's.
        {caption, "", -1, 9000},
        {caption, "optJustify", 1, 9008},
        {caption, "optJustify", 2, 9008},
        {caption, "optJustify", 3, 9008},
        {caption, "pnlJustify", -1, 9008},
        {caption, "lblFontCap", -1, 9500},
        {caption, "lblSize", -1, 9003},
        {caption, "lblCaption2", -1, 9502},
        {caption, "lblTcolor", 1, 9503},
        {caption, "optTcolor", 0, 9503},
        {caption, "SSPanel1", -1, none},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(std::string(c.table->Window) + " " + c.name + "(" + std::to_string(c.index) + ")");
        EXPECT_EQ(LookUpHelp(*c.table, c.name, c.index), c.shows);
    }
}

TEST(ContextHelpTables, EachWindowUsesItsNumberRangesAndEveryNumberHasAShippedText)
{
    auto range = [](std::set<int>& s, int from, int to) {
        for (int n = from; n <= to; ++n) s.insert(n);
    };
    std::set<int> process {3000}, plaque {5000}, caption {9000};
    range(process, 3001, 3052);
    process.erase(3004);   // never used: power's bar and box share 3005
    range(process, 3500, 3520);
    range(plaque, 5001, 5030);
    range(plaque, 5500, 5509);
    range(caption, 9001, 9008);
    range(caption, 9500, 9503);
    struct Window {
        const HelpTable& table;
        std::set<int> expected;
    };
    const Window windows[] = {{ProcessHelpTable(), process}, {PlaqueHelpTable(), plaque},
                              {CaptionHelpTable(), caption}};

    CHelpService& help = CHelpService::Instance();
    ASSERT_TRUE(help.LoadPopups(std::string(NV2_PROGRAM_DIR) + "/HELP/NVHLP1.TXT"));
    for (const Window& w : windows) {
        SCOPED_TRACE(w.table.Window);
        const std::vector<int> used = HelpNumbersOf(w.table);
        ASSERT_FALSE(used.empty());
        EXPECT_EQ(used.front(), w.table.WindowHelp);
        EXPECT_EQ(std::set<int>(used.begin(), used.end()), w.expected);
        // The plaque window ships its own texts with it.
        if (&w.table != &PlaqueHelpTable()) {
            for (int n : used) EXPECT_TRUE(help.HasPopup(n)) << n;
        }
        // Every redirect leads to a control with a number of its own.
        for (const HelpTarget& t : w.table.Targets) {
            if (!t.From) continue;
            EXPECT_TRUE(LookUpHelp(w.table, t.Name, t.Index == kAnyMember ? 1 : t.Index).has_value()) << t.Name;
        }
    }
    EXPECT_FALSE(PopupTextFor(3039).isEmpty());
}

namespace {

// A few controls of the process window's layout, enough to carry its table:
// a label of the grey panel, its box, a heading, the stage strip with one
// button and its caption, the picture area with the "?" and a view.
const CFormControlSpec kDemoControls[] = {
    {.name = "pnlPic", .kind = FormCtl::Panel3D, .left = 45, .top = 0, .width = 7000, .height = 3000},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .parent = "pnlPic", .left = 6300, .top = 60, .width = 555,
     .height = 495, .text = "?"},
    {.name = "chkSynch", .kind = FormCtl::Check3D, .parent = "pnlPic", .left = 300, .top = 600, .width = 2235,
     .height = 315, .text = "  Synchronized"},
    {.name = "pnlP", .index = 1, .kind = FormCtl::Panel3D, .left = 45, .top = 3100, .width = 5000,
     .height = 1500},
    {.name = "lblBlack", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 1, .left = 240, .top = 600,
     .width = 900, .height = 255, .text = "Black"},
    {.name = "txtBlack", .kind = FormCtl::TextBox, .parent = "pnlP", .parentIndex = 1, .left = 1200,
     .top = 600, .width = 900, .height = 300},
    {.name = "Label9", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 1, .left = 2400, .top = 600,
     .width = 900, .height = 255, .text = "Power"},
    {.name = "picFunctions", .kind = FormCtl::PictureBox, .left = 45, .top = 4700, .width = 7000,
     .height = 1100},
    {.name = "pnlF", .index = 4, .kind = FormCtl::Panel3D, .parent = "picFunctions", .left = 300, .top = 100,
     .width = 1500, .height = 800, .text = "Screen"},
    {.name = "lblF", .index = 4, .kind = FormCtl::Label, .parent = "pnlF", .parentIndex = 4, .left = 300,
     .top = 450, .width = 700, .height = 255, .text = "OFF"},
};

class ContextHelpDrop : public shelltest::CShellTest {
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        CFormSpec spec {.name = "frmProcess", .caption = "Interactive Process Window", .left = 60, .top = 585,
                        .width = 7200, .height = 6200};
        form = new CForm(spec, kDemoControls);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        carry = ArmContextHelp(*form, ProcessHelpTable());
        ASSERT_NE(carry, nullptr);
    }

    // Picks the "?" up and drops it on a point of the control.
    std::optional<int> DropOn(const char* name, int index = -1, QPoint at = QPoint(3, 3))
    {
        QWidget* quest = form->Control("cmdQuest");
        QTest::mousePress(quest, Qt::LeftButton);
        EXPECT_TRUE(carry->Carrying());
        QWidget* target = name ? form->Control(name, index) : form;
        EXPECT_NE(target, nullptr) << name;
        return carry->DropAt(target->mapToGlobal(at));
    }

    QPointer<CForm> form;
    CHelpCarry* carry = nullptr;
};

}  // namespace

TEST_F(ContextHelpDrop, TheArmedQuestionMarkShowsThePopUpOfTheControlItIsDroppedOn)
{
    struct Case {
        const char* name;
        int index;
        std::optional<int> shows;
    };
    const Case cases[] = {
        {"lblBlack", -1, 3039}, {"txtBlack", -1, 3039}, {"chkSynch", -1, 3003}, {"lblF", 4, 3507},
        {"pnlF", 4, 3507},      {"pnlPic", -1, 3000},   {"picFunctions", -1, 3000},
        {"Label9", -1, std::nullopt}, {"pnlP", 1, std::nullopt},
    };
    std::size_t shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DropOn(c.name, c.index), c.shows);
        EXPECT_FALSE(carry->Carrying());
        if (c.shows) {
            ASSERT_EQ(help.calls.size(), ++shown);
            EXPECT_EQ(help.calls.back().number, *c.shows);
            EXPECT_EQ(help.calls.back().window, "frmProcess");
        } else {
            EXPECT_EQ(help.calls.size(), shown);   // a control that does not answer shows nothing
        }
    }
    // The window's background (right of the stage strip) shows the window's.
    EXPECT_EQ(DropOn(nullptr, -1, QPoint(form->width() - 3, form->height() - 3)), 3000);

    // Dropped on itself, the "?" stays in hand; the next drop shows help.
    QWidget* quest = form->Control("cmdQuest");
    QTest::mousePress(quest, Qt::LeftButton);
    EXPECT_EQ(carry->DropAt(quest->mapToGlobal(QPoint(5, 5))), std::nullopt);
    EXPECT_TRUE(carry->Carrying());
    QWidget* box = form->Control("txtBlack");
    EXPECT_EQ(carry->DropAt(box->mapToGlobal(QPoint(2, 2))), 3039);
    EXPECT_FALSE(carry->Carrying());

    // Arming again keeps the one carrier.
    EXPECT_EQ(ArmContextHelp(*form, ProcessHelpTable()), carry);
}

TEST_F(ContextHelpDrop, ControlsTheFormDoesNotHaveAreReportedAndSkipped)
{
    std::vector<std::string> missing;
    const int applied = ApplyHelpTable(*form, ProcessHelpTable(), &missing);
    EXPECT_EQ(applied, 8);   // every control of the demo but the "?" button
    EXPECT_NE(std::find(missing.begin(), missing.end(), "picLeft"), missing.end());
    EXPECT_NE(std::find(missing.begin(), missing.end(), "pnlF(1)"), missing.end());
    EXPECT_EQ(std::find(missing.begin(), missing.end(), "lblBlack"), missing.end());
    EXPECT_EQ(form->HelpNumber(), 3000);
}
