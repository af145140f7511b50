// The first-run machine window: the last option defines nothing, the power
// bounds, the maximize rule at 50 watts, the library written with only the
// chosen machine's power changed, and the options scrolling when there are
// more machines than fit.
#include "CFormScrollBar.h"
#include "CFrmWelcome.h"
#include "CMsgBoxScript.h"
#include "CPictureBox.h"
#include "CSSOption.h"
#include "CTextBox.h"
#include "FirstRun.h"
#include "GrabWidget.h"
#include "NvBytes.h"
#include "ShellTestSupport.h"

#include <QTest>

using namespace shelltest;

namespace {

// Runs the first-run choice at three levels: the model alone on a small library file, the real
// window under mouse clicks, and the call that decides which windows appear. In the model, Open
// reads the default library and selects its first entry, Choose and the typed watts change that,
// and Ok either refuses with a message or accepts. Accepting an option before the last fills the
// session and writes the current library. The window tests read the program's own session, not the
// fixture's.
class FirstRun : public CShellTest {
protected:
    // Writes the default library but not the current one, so finding currentFile on disk shows
    // that Ok wrote it. The tests rely on the order here: options 1, 2 and 3 show 25, 60 and 30
    // watts.
    void SetUp() override
    {
        CShellTest::SetUp();
        std::filesystem::create_directories(data.File("data"));
        defaultFile = data.File("default.mch");
        currentFile = DataFile("NVcurrnt.mch");
        // Carries an always-use lens and dpi so that a later test can see whether they reach the
        // session's record.
        nv2::MachineLibraryEntry withAlwaysUse = Machine("Tessaline TL-60", 60, {0.005f, 0.008f}, {600, 300});
        withAlwaysUse.AlwaysUseLens = 0.008f;
        withAlwaysUse.AlwaysUseDpi = 300;
        WriteLibrary(defaultFile, {Machine("Kestrel KP-25", 25, {0.003f, 0.005f}, {1000, 600}), withAlwaysUse,
                                   Machine("Other Machine", 30, {0.005f}, {500, 300})});
    }

    std::string defaultFile, currentFile;
    nv2::CSessionState session;
};

}  // namespace

// Option 3 is the last of three entries. Its watts are shown like the others', but Ok accepts it
// without defining a machine, calling the refit or writing the file.
TEST_F(FirstRun, TheLastOptionDefinesNothingAndWritesNothing)
{
    CFirstRunModel m;
    m.Open(session, defaultFile, currentFile);
    EXPECT_EQ(m.Captions(), (std::vector<std::string>{"Kestrel KP-25 ", "Tessaline TL-60 ", "Other Machine "}));
    EXPECT_EQ(m.Selected(), 1);
    EXPECT_EQ(m.txtWatts, "25");
    EXPECT_EQ(session.SimulationOption, -1);
    EXPECT_EQ(session.MaximizePower, -1);
    const nv2::MachineRecord before = session.CurrentMachine;
    m.Choose(3);
    EXPECT_EQ(m.txtWatts, "30");
    m.txtWatts = "abc";             // not even looked at
    CMsgBoxScript boxes;
    int refits = 0;
    EXPECT_TRUE(m.Ok([&] { ++refits; }));
    EXPECT_EQ(session.MachineDefined, 0);
    EXPECT_EQ(session.CurrentMachine, before);
    EXPECT_EQ(refits, 0);
    EXPECT_FALSE(std::filesystem::exists(currentFile));
    EXPECT_EQ(boxes.Calls().size(), 0u);
}

// The limits are inclusive: 1 and 300 pass, 0.9 and 300.5 are refused, and so is an empty field.
// At 49.9 MaximizePower stays -1, at 50 it becomes 0. A refusal shows one message, defines no
// machine and keeps option 1 selected.
TEST_F(FirstRun, ThePowerIsCheckedAndFiftyWattsOrMoreMaximiseSpeed)
{
    struct Case {
        const char* typed;
        bool accepted;
        std::int16_t maximizePower;
    };
    for (const Case c : {Case{"1", true, -1}, Case{"49.9", true, -1}, Case{"50", true, 0}, Case{"300", true, 0},
                         Case{"0.9", false, -1}, Case{"300.5", false, -1}, Case{"", false, -1}}) {
        SCOPED_TRACE(c.typed);
        // Both resets are needed: an accepted case leaves MachineDefined at -1 and the file on
        // disk, which would fail the refused cases after it.
        session = nv2::CSessionState();
        std::filesystem::remove(currentFile);
        CFirstRunModel m;
        m.Open(session, defaultFile, currentFile);
        m.Choose(1);
        m.txtWatts = c.typed;
        CMsgBoxScript boxes;
        EXPECT_EQ(m.Ok({}), c.accepted);
        EXPECT_EQ(session.MaximizePower, c.maximizePower);
        EXPECT_EQ(session.MachineDefined, c.accepted ? -1 : 0);
        EXPECT_EQ(std::filesystem::exists(currentFile), c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].caption, "Laser Power is Invalid");
            EXPECT_EQ(m.Selected(), 1);
        }
    }
}

// The typed 45 watts go into the session's record and into entry 2 of the written file; the
// default library keeps its 60.
TEST_F(FirstRun, TheLibraryIsWrittenWhole_OnlyTheChosenMachinesPowerChanges)
{
    CFirstRunModel m;
    m.Open(session, defaultFile, currentFile);
    m.Choose(2);
    EXPECT_EQ(m.txtWatts, "60");
    m.txtWatts = "45";
    // Starts at 0 because 45 watts must give -1; had the callback been skipped, the 0 would
    // remain.
    std::int16_t maximizeAtRefit = 0;
    ASSERT_TRUE(m.Ok([&] { maximizeAtRefit = session.MaximizePower; }));
    EXPECT_EQ(maximizeAtRefit, -1);
    const nv2::MachineRecord& c = session.CurrentMachine;
    EXPECT_EQ(c.MachineName.Trimmed(), "Tessaline TL-60");
    EXPECT_EQ(c.MachineIndex, 2);
    EXPECT_EQ(c.LaserWatts, 45.0f);
    EXPECT_EQ(c.DpiCount, 2);
    EXPECT_EQ(c.LensIndex, -1);
    EXPECT_EQ(c.AlwaysUseLens, 0.0f);     // the entry's own stay in the library
    EXPECT_EQ(c.AlwaysUseDpi, 0);

    const std::vector<std::uint8_t> def = ReadAll(defaultFile), cur = ReadAll(currentFile);
    ASSERT_EQ(cur.size(), 12u + 3 * 110u);
    ASSERT_EQ(def.size(), cur.size());
    EXPECT_EQ(std::string(cur.begin() + 2, cur.begin() + 12), "NV Current");
    // Passes the 12-byte header and the first 110-byte record, then 24 bytes of the second: 12 +
    // 110 + 24 = 146, so the float fills bytes 146 to 149. The loop starts at 12 because the
    // header has its own text, checked above.
    const std::size_t watts = 12 + 110 + 24;
    for (std::size_t i = 12; i < cur.size(); ++i)
        if (i < watts || i >= watts + 4) {
            EXPECT_EQ(cur[i], def[i]) << i;
        }
    EXPECT_EQ(nv::GetF32(&cur[watts]), 45.0f);
    EXPECT_EQ(nv::GetF32(&def[watts]), 60.0f);
}

// With a single entry the first option is also the last, so Ok accepts it but defines nothing.
TEST_F(FirstRun, ALibraryOfOneMachineNeverDefinesOne)
{
    WriteLibrary(defaultFile, {Machine("Only Machine", 40, {0.005f}, {300})});
    CFirstRunModel m;
    m.Open(session, defaultFile, currentFile);
    ASSERT_EQ(m.MachineCount(), 1);
    EXPECT_TRUE(m.Ok({}));
    EXPECT_EQ(session.MachineDefined, 0);
    EXPECT_FALSE(std::filesystem::exists(currentFile));
}

// Runs the shipped library, whose five options fit, then a copied program folder whose library can
// be replaced by twelve machines.
TEST_F(FirstRun, TheWindowStacksItsOptionsAndScrollsWhenTheyDoNotFit)
{
    UseProgramFolder(kProgramDir);
    QPointer<CFrmWelcome> shipped = new CFrmWelcome;
    shipped->Load();
    shipped->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shipped));
    EXPECT_EQ(shipped->Caption(), QStringLiteral("Welcome to Norvalith"));
    EXPECT_EQ(shipped->Indexes("optMachine"), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(shipped->Ctl<CSSOption>("optMachine", 2)->Caption(), QStringLiteral("Arcwright AW-40 "));
    EXPECT_EQ(CForm::TwipsRect(shipped->Control("optMachine", 3)).top - CForm::TwipsRect(shipped->Control("optMachine", 2)).top,
              CForm::TwipsRect(shipped->Control("optMachine", 1)).height);
    EXPECT_FALSE(shipped->Control("vsbMachines")->isVisible());
    EXPECT_FALSE(shipped->Surface().Picture().isNull());
    QTest::mouseClick(shipped->Control("optMachine", 4), Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(shipped->Ctl<CTextBox>("txtWatts")->text(), QStringLiteral("100"));
    EXPECT_TRUE(GrabWidget(shipped, "v2_first_run"));
    shipped->Unload();

    // Twelve machines: the box shows some and scrolls to the others.
    std::vector<nv2::MachineLibraryEntry> many;
    for (int i = 1; i <= 12; ++i)
        many.push_back(Machine(("Machine " + std::to_string(i)).c_str(), static_cast<float>(10 * i), {0.005f}, {300}));
    CTempDir app;
    CopyProgramFolder(app.Path());
    WriteLibrary((app.Path() / "NVdefult.mch").string(), many);
    UseProgramFolder(app.Path().string());
    QPointer<CFrmWelcome> form = new CFrmWelcome;
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    auto* bar = form->Ctl<CFormScrollBar>("vsbMachines");
    ASSERT_TRUE(bar->isVisible());
    const int fit = form->OptionsThatFit();
    EXPECT_GE(fit, 5);
    EXPECT_LT(fit, 12);
    // The bar counts in whole options. If five fit, Max is 12 - 5 = 7, and at that end options 8
    // to 12 are in view.
    EXPECT_EQ(bar->Max(), 12 - fit);
    QWidget* box = form->Control("picMachines");
    // True when the option shows in full. QRect::bottom is top + height - 1, hence the strict
    // less-than.
    auto inside = [&](int i) {
        const QRect r = form->Control("optMachine", i)->geometry();
        return r.top() >= 0 && r.bottom() < box->height();
    };
    EXPECT_TRUE(inside(1));
    EXPECT_FALSE(inside(12));
    bar->SetValue(bar->Max());
    EXPECT_EQ(form->FirstShownOption(), 12 - fit + 1);
    EXPECT_TRUE(inside(12));
    EXPECT_FALSE(inside(1));
    EXPECT_TRUE(GrabWidget(form, "v2_first_run_scrolled"));
    QTest::mouseClick(form->Control("optMachine", 12), Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(form->Model().Selected(), 12);
    CMsgBoxScript boxes;
    QTest::mouseClick(form->Control("cmdOK"), Qt::LeftButton);
    EXPECT_EQ(Program().Session.MachineDefined, 0);   // the last one is "none"
    EXPECT_FALSE(form->IsLoaded());
}

// ShowFirstRunWindows goes on to the preferences when the welcome window leaves MachineDefined at
// 0, and skips them when it defined a machine. Once the session has one, neither window appears.
TEST_F(FirstRun, WhenTheFirstRunWindowDefinesNothingThePreferencesFollow)
{
    UseProgramFolder(kProgramDir);
    CMsgBoxScript boxes;
    std::vector<std::string> shown;
    WhenShown("frmWelcome", [&](CForm* f) {
        shown.push_back(f->Name());
        auto* w = static_cast<CFrmWelcome*>(f);
        w->Ctl<CSSOption>("optMachine", 5)->SetValue(-1);
        w->OkClicked();
        // Registered before control returns to ShowFirstRunWindows, which then opens the
        // preferences. Both names go into one list, so their order is checked too.
        WhenShown("frmPreferences", [&](CForm* p) {
            shown.push_back(p->Name());
            p->Unload();
        });
    });
    QPointer<CForm> owner = new CForm(CFormSpec{.name = "frmImage", .width = 1000, .height = 1000});
    EXPECT_TRUE(ShowFirstRunWindows(*owner));
    EXPECT_EQ(shown, (std::vector<std::string>{"frmWelcome", "frmPreferences"}));
    EXPECT_EQ(Program().Session.MachineDefined, 0);

    // A machine defined in the first window: no preferences.
    shown.clear();
    // No option is touched, so OK takes the first entry, selected at opening, with its own watts.
    WhenShown("frmWelcome", [&](CForm* f) {
        shown.push_back(f->Name());
        static_cast<CFrmWelcome*>(f)->OkClicked();
    });
    EXPECT_TRUE(ShowFirstRunWindows(*owner));
    EXPECT_EQ(shown, (std::vector<std::string>{"frmWelcome"}));
    EXPECT_EQ(Program().Session.MachineDefined, -1);
    EXPECT_EQ(Program().Session.CurrentMachine.MachineName.Trimmed(), "Kestrel KP-25");
    EXPECT_TRUE(std::filesystem::exists(DataFile("NVcurrnt.mch")));
    EXPECT_TRUE(ShowFirstRunWindows(*owner));         // defined: nothing shown
    EXPECT_EQ(shown.size(), 1u);
    owner->Unload();
}
