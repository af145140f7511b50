// The preferences window: the add and delete rules of the two lists, the
// Maximize switches, the checks of OK in their order and what OK and Cancel
// store, on the model with scripted answers, and the window itself.
#include "CFrmPreferences.h"
#include "CMsgBoxScript.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CTextBox.h"
#include "CFormLabel.h"
#include "GrabWidget.h"
#include "ShellTestSupport.h"

#include <QListWidget>
#include <QTest>

using namespace shelltest;

namespace {

// Exercises the preferences model against small machine libraries written to disk, with scripted
// answers to the message boxes, and ends by driving the real window with mouse and keyboard. SetUp
// writes a default library of four machines; Opened gives the shared session and both library
// paths to a new model, then chooses and loads a machine. A test edits the fields in the model's
// T, calls an add, delete, OK or Cancel method, and compares the captions shown, the session and
// the user's library file with what it expects. SetUp does not create the user's file, and several
// checks rely on its absence.
class Preferences : public CShellTest {
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        std::filesystem::create_directories(data.File("data"));
        defaultFile = data.File("default.mch");
        currentFile = DataFile("NVcurrnt.mch");
        // The position in this list is the machine number, counted from 1. Machine 2 brings the
        // resolutions 600 and 300 with the lens 0.005, and machine 3 has neither, so the add rules
        // can be tried on a filled and on an empty list.
        WriteLibrary(defaultFile, {Machine("Kestrel KP-25", 25, {0.003f, 0.005f}, {1000, 600, 500, 300}),
                                   Machine("Test 600", 40, {0.005f}, {600, 300}, 40, 0.06f),
                                   Machine("Bare", 60, {}, {}, 50, 0.05f),
                                   Machine("Other Machine", 30, {0.005f}, {500, 300})});
    }

    // The model opened for a session without a machine, machine k loaded.
    CPreferencesModel& Opened(int k = 2)
    {
        // A new model drops what an earlier case typed and any focus request it left. The session
        // is not reset here, so a loop in which OK may be accepted has to reset it itself.
        model = CPreferencesModel();
        model.Open(session, currentFile, defaultFile);
        model.ChooseMachine(k);
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and this method
        // must return the model.
        EXPECT_TRUE(model.Load());
        return model;
    }

    std::vector<int> Dpis() const { return {model.Dpis().begin(), model.Dpis().end()}; }

    // Collects the captions in the order shown, so one comparison checks both which messages
    // appeared and their sequence.
    static std::vector<std::string> Titles(const CMsgBoxScript& boxes)
    {
        std::vector<std::string> t;
        for (const auto& c : boxes.Calls()) t.push_back(c.caption);
        return t;
    }

    // Handed to the model by Open and written by an accepted OK, so tests read the outcome here.
    nv2::CSessionState session;
    CPreferencesModel model;
    std::string defaultFile, currentFile;
};

const std::string kRange = "Attempt to Add Invalid dpi";
const std::string kSimilar = "Similar dpi Already Exists in List";
const std::string kQuestionable = "Questionable dpi for Specified Machine";

}  // namespace

// The bounds are 1 to 2000: 2000 goes in silently, while 0 and 2001 are refused. With 600 and 300
// listed, 310 is asked about twice, first as similar to 300 and then as questionable, and a No to
// the first question ends the matter. 299 is asked about as similar only, although it does not
// divide 600 exactly. The list stays in descending order, so 400 lands between 600 and 300.
TEST_F(Preferences, AddingAResolutionFollowsItsRules)
{
    struct Case {
        int machine;                     // 2: the list 600, 300; 3: an empty list
        std::string typed;
        std::vector<int> answers;        // to the questions asked
        std::vector<std::string> asked;  // message titles in order
        std::vector<int> list;           // the list afterwards
    };
    const Case cases[] = {
        {3, "2000", {}, {}, {2000}},
        {3, "0", {IDOK}, {kRange}, {}},
        {3, "2001", {IDOK}, {kRange}, {}},
        {3, "abc", {IDOK}, {kRange}, {}},
        {3, "-5", {IDOK}, {kRange}, {}},
        {2, "200", {}, {}, {600, 300, 200}},
        {2, "400", {IDNO}, {kQuestionable}, {600, 300}},
        {2, "400", {IDYES}, {kQuestionable}, {600, 400, 300}},
        {2, "1000", {IDYES}, {kQuestionable}, {1000, 600, 300}},
        {2, "310", {IDYES, IDYES}, {kSimilar, kQuestionable}, {600, 310, 300}},
        {2, "310", {IDNO}, {kSimilar}, {600, 300}},
        {2, "300", {}, {}, {600, 300}},                      // already listed: no word
        {2, "150", {}, {}, {600, 300, 150}},
        {2, " 299.4 ", {IDYES}, {kSimilar}, {600, 300, 299}},   // blanks ignored, rounded to 299
        {2, "300.5", {}, {}, {600, 300}},                     // rounds (half to even) to 300: listed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Opened(c.machine);
        // Made anew for each case, so the recorded captions and the queued answers belong to that
        // case alone.
        CMsgBoxScript boxes;
        for (int a : c.answers) boxes.Answer(a);
        model.T.txtDPI = c.typed;
        model.AddDpi();
        EXPECT_EQ(Titles(boxes), c.asked);
        EXPECT_EQ(boxes.Unexpected(), 0);
        EXPECT_EQ(Dpis(), c.list);
        // The typed text is cleared whether the value was added, declined, out of range or already
        // listed.
        EXPECT_EQ(model.T.txtDPI, "");
        // A list still at its starting length, 2 for machine 2 and 0 for machine 3, means nothing
        // was added. That includes 300 typed again: no message appears, yet the focus is still
        // asked back to the box.
        const bool refused = c.list.size() == (c.machine == 2 ? 2u : 0u);
        EXPECT_EQ(model.TakeFocus(), refused ? "txtDPI" : "");
    }
}

TEST_F(Preferences, TheEleventhResolutionIsRefusedAndDeleteRemovesEveryEqualOne)
{
    Opened(3);
    CMsgBoxScript boxes;
    for (int dpi : {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}) {
        // One add can raise two questions, similar and questionable, so two answers are queued for
        // each. Answers not needed stay in the queue.
        for (int i = 0; i < 2; ++i) boxes.Answer(IDYES);
        model.T.txtDPI = std::to_string(dpi);
        model.AddDpi();
    }
    EXPECT_EQ(model.Dpis().size(), 10u);
    // The number of questions asked on the way to ten entries is not what is tested, so it is
    // noted here and the limit is checked as exactly one message more.
    const std::size_t asked = boxes.Calls().size();
    model.T.txtDPI = "50";
    model.AddDpi();
    ASSERT_EQ(boxes.Calls().size(), asked + 1);
    EXPECT_EQ(boxes.Calls().back().caption, "The Limit of 10 dpi's per Machine has been Exceeded.");
    EXPECT_EQ(model.Dpis().size(), 10u);

    model.T.txtDPI = "700";
    // The Always Use value names the resolution about to be deleted, so it must be emptied too;
    // otherwise it would point at an entry no longer in the list.
    model.T.txtDefaultDPI = "700";
    model.DeleteDpi();
    EXPECT_EQ(model.Dpis().size(), 9u);
    EXPECT_EQ(model.T.txtDefaultDPI, "");
    // 701 is not listed: nothing is removed and the typed text is cleared, but the Always Use
    // value 300 stays, since it does not match.
    model.T.txtDPI = "701";
    model.T.txtDefaultDPI = "300";
    model.DeleteDpi();
    EXPECT_EQ(model.Dpis().size(), 9u);
    EXPECT_EQ(model.T.txtDPI, "");
    EXPECT_EQ(model.T.txtDefaultDPI, "300");
}

TEST_F(Preferences, LensSizesKeepTheirLimitsAndOrder)
{
    Opened(3);
    CMsgBoxScript boxes;
    // Both ends of the range, 0.001 and 0.02, are accepted, while 0.0009 and 0.021 each bring a
    // message. The second 0.005 is dropped without one, which is why eight entries give five
    // lenses and two messages. Unlike the resolutions, lenses are kept in ascending order.
    for (const char* s : {"0.01", "0.005", "0.008", "0.005", "0.0009", "0.021", "0.001", "0.02"}) {
        model.T.txtSpot = s;
        model.AddLens();
        EXPECT_EQ(model.T.txtSpot, "");
    }
    EXPECT_EQ(model.Lenses(), (std::vector<float>{0.001f, 0.005f, 0.008f, 0.01f, 0.02f}));
    EXPECT_EQ(model.LensRows(), (std::vector<std::string>{"0.001", "0.005", "0.008", "0.01", "0.02"}));
    EXPECT_EQ(Titles(boxes), (std::vector<std::string>{"Attempt to Add Invalid Spot Size",
                                                       "Attempt to Add Invalid Spot Size"}));
    // 0.012 is within the range, so the refusal comes from the full list of five and not from the
    // value.
    model.T.txtSpot = "0.012";
    model.AddLens();
    EXPECT_EQ(boxes.Calls().back().caption, "The Limit of 5 Lens Spot Sizes per Machine has been Exceeded.");
    EXPECT_EQ(model.TakeFocus(), "txtSpot");
    // Typed without the leading zero, yet it must find the row shown as 0.008: the match is by
    // value, not by text.
    model.T.txtSpot = ".008";
    model.T.txtDefaultSpot = ".008";
    model.DeleteLens();
    EXPECT_EQ(model.Lenses(), (std::vector<float>{0.001f, 0.005f, 0.01f, 0.02f}));
    EXPECT_EQ(model.T.txtDefaultSpot, "");
}

TEST_F(Preferences, OkChecksItsBoundsInOrder)
{
    struct Case {
        const char* box;
        const char* value;
        const char* refusal;   // nullptr: accepted
    };
    // The limits belong to the accepted range: 1 to 300 for watts, 10 to 50 for speed and 0 to 1
    // for the turn time. An empty box counts as invalid, not as zero or unchanged.
    const Case cases[] = {
        {"watts", "1", nullptr},         {"watts", "300", nullptr},
        {"watts", "300.1", "Laser Power is Invalid"}, {"watts", "0.9", "Laser Power is Invalid"},
        {"watts", "", "Laser Power is Invalid"},
        {"speed", "10", nullptr},        {"speed", "50", nullptr},
        {"speed", "9.9", "Maximum Laser Speed is Invalid"}, {"speed", "50.5", "Maximum Laser Speed is Invalid"},
        {"turn", "0", nullptr},          {"turn", "1", nullptr},
        {"turn", "1.1", "Turn Time is Invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + "=" + c.value);
        // An accepted case writes this file and marks the session as having a machine. Both are
        // undone before the next case, or the next model would read the saved library and the
        // checks after a refusal would fail.
        std::filesystem::remove(currentFile);
        session = nv2::CSessionState();
        Opened(2);
        // A name other than watts or speed falls through to the turn time, so a case for a further
        // box needs its own branch here. The value is set after Opened, because loading the
        // machine fills these fields.
        std::string& box = std::string(c.box) == "watts" ? model.T.txtWatts
                           : std::string(c.box) == "speed" ? model.T.txtSpeed
                                                           : model.T.txtTurn;
        box = c.value;
        CMsgBoxScript boxes;
        int refits = 0;
        const bool ok = model.Ok([&] { ++refits; });
        EXPECT_EQ(ok, c.refusal == nullptr);
        if (c.refusal) {
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].caption, c.refusal);
            // A refusal must come before any effect: no refit, no machine in the session and no
            // file.
            EXPECT_EQ(refits, 0);
            EXPECT_EQ(session.MachineDefined, 0);
            EXPECT_FALSE(std::filesystem::exists(currentFile));
        } else {
            EXPECT_EQ(boxes.Calls().size(), 0u);
            EXPECT_EQ(refits, 1);
        }
    }
}

TEST_F(Preferences, TheAlwaysUseBoxesMustMatchTheirListsAndCheckBoxes)
{
    const std::string lensText =
        "There is a value entered in the \"Lens Spot Size / Always Use\" text box but the \"Always Use\" check box "
        "is not checked.  Please either delete the value or check the box.";
    struct Case {
        std::function<void(CPreferencesModel&)> edit;
        const char* title;   // nullptr: accepted
        std::string text;
    };
    // A value without its check box is refused, and clicking a resolution row is enough to enter
    // one. With the box checked, the value must be in the machine's list: .004 and 450 are not in
    // machine 2's. A checked box with nothing entered is accepted.
    const Case cases[] = {
        {[](CPreferencesModel& m) { m.T.txtDefaultSpot = ".005"; }, "Inconsistent Specification", lensText},
        {[](CPreferencesModel& m) { m.ClickDpi(0); }, "Inconsistent Specification",
         "There is a value entered in the \"Machine Resolutions / Always Use\" text box but the \"Always Use\" "
         "check box is not checked.  Please either delete the value or check the box."},
        {[](CPreferencesModel& m) {
             m.T.chkEngraverLens = -1;
             m.T.txtDefaultSpot = ".004";
         },
         "Invalid Default Lens", ""},
        {[](CPreferencesModel& m) {
             m.T.chkEngraverdpi = -1;
             m.T.txtDefaultDPI = "450";
         },
         "Invalid Engraver Resolution", ""},
        {[](CPreferencesModel& m) {
             m.T.chkEngraverLens = -1;
             m.T.chkEngraverdpi = -1;
         },
         nullptr, ""},
        {[](CPreferencesModel& m) {
             m.T.chkEngraverLens = -1;
             m.T.txtDefaultSpot = ".005";
             m.T.chkEngraverdpi = -1;
             m.T.txtDefaultDPI = "300";
         },
         nullptr, ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(currentFile);
        // Clears what an accepted case stored. The checks after the loop therefore see the last
        // case only, so a case added at the end must store the same values or those checks must
        // change.
        session = nv2::CSessionState();
        Opened(2);
        c.edit(model);
        CMsgBoxScript boxes;
        EXPECT_EQ(model.Ok({}), c.title == nullptr);
        if (c.title) {
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].caption, c.title);
            // The cases for an invalid lens or resolution leave the text empty and are checked by
            // title alone.
            if (!c.text.empty()) {
                EXPECT_EQ(boxes.Calls()[0].text, c.text);
            }
        }
    }
    // The last case stored its 'Always Use' values.
    EXPECT_EQ(session.CurrentMachine.AlwaysUseLens, 0.005f);
    EXPECT_EQ(session.CurrentMachine.AlwaysUseDpi, 300);
}

TEST_F(Preferences, OkStoresTheMachineTheOptionsAndTheLibraryAfterTheRefit)
{
    Opened(2);
    model.T.txtWatts = "45.5";
    model.T.chkMaximizePower = 0;
    model.T.chkMaximizeSpeed = -1;
    model.T.chkMinimizeMessages = -1;
    model.T.txtDPI = "200";
    model.AddDpi();
    // Starts at 1, which is neither the old choice -1 nor the new choice 0, so a refit that did
    // not run cannot pass the check below.
    std::int16_t maximizeAtRefit = 1;
    CMsgBoxScript boxes;
    // The refit reads the session while OK is still running. It must see the earlier Maximize
    // choice, so OK has to call it before storing the new one.
    ASSERT_TRUE(model.Ok([&] { maximizeAtRefit = session.MaximizePower; }));
    EXPECT_EQ(maximizeAtRefit, -1);             // the choice in force before OK
    const nv2::MachineRecord& m = session.CurrentMachine;
    EXPECT_EQ(m.MachineName.Text(), std::string("Test 600") + std::string(12, ' '));
    EXPECT_EQ(m.MachineIndex, 2);
    EXPECT_EQ(m.LaserWatts, 45.5f);
    EXPECT_EQ(m.DpiCount, 3);
    // Dpis counts from 1, and 200 sorts below 600 and 300, so it is the third entry.
    EXPECT_EQ(m.Dpis(3), 200);
    EXPECT_EQ(m.LensIndex, -1);
    EXPECT_EQ(m.DpiIndex, -1);
    EXPECT_EQ(session.MaximizePower, 0);
    EXPECT_EQ(session.MinimizeMessages, -1);
    EXPECT_EQ(session.MachineDefined, -1);
    const std::vector<std::uint8_t> file = ReadAll(currentFile);
    // A 12-byte header and four records of 110 bytes: OK writes the whole library, not just the
    // edited machine. Entry 1 below keeps its 25 watts.
    ASSERT_EQ(file.size(), 12u + 110u * 4);
    nv2::MachineLibrary written;
    ASSERT_TRUE(nv2::ReadMachineFile(written, currentFile).Ok());
    EXPECT_EQ(written.Entry(2).LaserWatts, 45.5f);
    EXPECT_EQ(written.Entry(2).DpiCount, 3);
    EXPECT_EQ(written.Entry(1).LaserWatts, 25.0f);

    // Opened again, the user's library is read and the machine loaded.
    CPreferencesModel again;
    again.Open(session, currentFile, defaultFile);
    // No ChooseMachine or Load is called here: the machine defined in the session, number 2, is
    // chosen and loaded by Open itself.
    EXPECT_EQ(again.Selected(), 2);
    EXPECT_TRUE(again.MachineLoaded());
    EXPECT_EQ(again.T.txtWatts, "45.5");
    EXPECT_EQ(again.T.chkMaximizeSpeed, -1);
    EXPECT_EQ(again.PositionAtOpening(), 2);
}

TEST_F(Preferences, WithoutALoadedMachineOkAndCancelAreRefused)
{
    // The session has no machine defined, so Open loads none. The three refusals below then come
    // in the order of the calls: Cancel with no machine to go back to, Load with none chosen, and
    // OK with one chosen but not loaded.
    model.Open(session, currentFile, defaultFile);
    EXPECT_EQ(model.T.lblMachine, "No Valid Machine");
    EXPECT_FALSE(model.T.lblMachineValid);
    EXPECT_EQ(session.SimulationOption, -1);
    EXPECT_EQ(session.MinimizeMessages, 0);
    CMsgBoxScript boxes;
    int refits = 0;
    EXPECT_FALSE(model.Cancel([&] { ++refits; }));
    EXPECT_FALSE(model.Load());
    model.ChooseMachine(1);
    EXPECT_TRUE(model.Load());
    model.ChooseMachine(2);                         // chosen, not loaded
    // Choosing machine 2 discards the properties loaded for machine 1, so OK cannot store one
    // machine's values under another's number.
    EXPECT_EQ(model.T.txtWatts, "");
    EXPECT_FALSE(model.Ok([&] { ++refits; }));
    EXPECT_EQ(Titles(boxes), (std::vector<std::string>{"No Valid Laser Engraver In Effect", "No Machine Selected",
                                                       "No Laser Engraver Has Been Specified"}));
    EXPECT_EQ(refits, 0);
    EXPECT_FALSE(std::filesystem::exists(currentFile));

    // Opened with a machine defined, Cancel refits and stores nothing.
    session.MachineDefined = -1;
    session.CurrentMachine.MachineIndex = 1;
    session.MaximizePower = -1;
    CPreferencesModel defined;
    defined.Open(session, currentFile, defaultFile);   // no file of the user's: the shipped one
    // Copied after Open, so the comparison shows what Cancel alone does to the session's machine.
    const nv2::MachineRecord before = session.CurrentMachine;
    defined.T.txtWatts = "99";
    EXPECT_TRUE(defined.Cancel([&] { ++refits; }));
    EXPECT_EQ(refits, 1);
    EXPECT_EQ(session.CurrentMachine, before);
    EXPECT_FALSE(std::filesystem::exists(currentFile));
}

TEST_F(Preferences, AStoredIndexOutsideTheLibraryChoosesNothing)
{
    CMsgBoxScript boxes;
    WriteLibrary(currentFile, {Machine("Only", 40, {0.005f}, {300}), Machine("Other Machine", 30, {0.005f}, {300}),
                               Machine("Third", 30, {0.005f}, {300}), Machine("Fourth", 30, {0.005f}, {300})},
                 nv2::kCurrentMachineSignature);
    // The library has four entries, so the valid numbers are 1 to 4. 0 and 5 lie just outside, and
    // 99 and -3 well outside. The session claims a machine each time, yet Open must choose none
    // and show no name.
    for (int index : {0, 5, 99, -3}) {
        SCOPED_TRACE(index);
        session.MachineDefined = -1;
        session.CurrentMachine.MachineIndex = static_cast<std::int16_t>(index);
        CPreferencesModel m;
        m.Open(session, currentFile, defaultFile);
        EXPECT_EQ(m.Selected(), 0);
        EXPECT_FALSE(m.MachineLoaded());
        EXPECT_EQ(m.PositionAtOpening(), 0);
        EXPECT_EQ(m.T.txtMachine, "");
    }
}

TEST_F(Preferences, AnEntryWithMoreLensesAndResolutionsThanTheListsHoldIsClamped)
{
    // Seven lenses and twelve resolutions in the file: 5 and 10 are loaded.
    nv2::MachineRecord big;
    big.MachineName = "Big";
    big.LaserWatts = 40;
    big.MaxSpeed = 40;
    big.LensCount = 7;
    // Gives spots of 0.002 to 0.008, all within the accepted range, so only their number is out of
    // bounds.
    for (int i = 1; i <= 7; ++i) big.LensSpots(i) = 0.001f * static_cast<float>(i + 1);
    big.DpiCount = 10;
    for (int i = 1; i <= 10; ++i) big.Dpis(i) = static_cast<std::int16_t>(1100 - 100 * i);
    std::vector<std::uint8_t> bytes(12 + 110);
    bytes[0] = 1;
    big.Pack(bytes.data() + 12);
    // The record is filled with ten resolutions, and the count is raised to 12 in the packed
    // bytes, at byte 78 of the record after the 12-byte header. The file then claims two entries
    // that were not filled in.
    bytes[12 + 78] = 12;    // DpiCount 12
    WriteAll(defaultFile, bytes);
    CMsgBoxScript boxes{IDOK};
    model.Open(session, currentFile, defaultFile);
    model.ChooseMachine(1);
    ASSERT_TRUE(model.Load());
    EXPECT_EQ(model.Lenses().size(), 5u);
    EXPECT_EQ(model.Dpis().size(), 10u);
    EXPECT_TRUE(model.Ok({}));
    // The stored count is that of the clamped list, not the 7 read from the file, so the excess
    // does not travel on into the session.
    EXPECT_EQ(session.CurrentMachine.LensCount, 5);
}

TEST_F(Preferences, RestoreDefaultReplacesOnlyTheChosenEntry)
{
    session.MachineDefined = -1;
    session.CurrentMachine.MachineIndex = 2;
    // Differs from the default library in entries 1 and 2. After the restore, entry 2 must show
    // the default 40 watts instead of 99, while entry 1 must keep its 33 rather than return to 25.
    WriteLibrary(currentFile, {Machine("Kestrel KP-25", 33, {0.003f}, {500}), Machine("Test 600", 99, {0.004f}, {400}),
                               Machine("Bare", 60, {0.005f}, {300}), Machine("Other Machine", 30, {0.005f}, {500})},
                 nv2::kCurrentMachineSignature);
    model.Open(session, currentFile, defaultFile);
    EXPECT_EQ(model.T.txtWatts, "99.0");
    CMsgBoxScript boxes;
    ASSERT_TRUE(model.RestoreDefault());
    EXPECT_EQ(model.T.txtWatts, "40.0");
    EXPECT_EQ(Dpis(), (std::vector<int>{600, 300}));
    EXPECT_EQ(model.Library().Entry(1).LaserWatts, 33.0f);
    EXPECT_EQ(model.Library().MachineCount(), 4);
}

TEST_F(Preferences, TheWindowShowsTheModelAndTheMaximizeBoxesFlipOnAMouseClickOnly)
{
    UseProgramFolder(kProgramDir);
    std::filesystem::copy_file(kProgramDir + "NVdefult.mch", DataFile("NVcurrnt.mch"));
    // The session is set before the window is made, since its Load shows the machine the session
    // names.
    Program().Session.MachineDefined = -1;
    Program().Session.CurrentMachine.MachineIndex = 2;
    Program().Session.MaximizePower = -1;
    CMsgBoxScript boxes;
    QPointer<CFrmPreferences> form = new CFrmPreferences(nullptr);
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->Caption(), QStringLiteral("Preferences Window"));
    EXPECT_EQ(form->Ctl<CFormLabel>("lblMachine")->text(), QStringLiteral("Arcwright AW-40 Engraver"));
    EXPECT_EQ(form->Ctl<QListWidget>("lstMachines")->count(), 5);
    // List rows count from 0 and machines from 1, so machine 2 is row 1.
    EXPECT_EQ(form->Ctl<QListWidget>("lstMachines")->currentRow(), 1);
    EXPECT_EQ(form->Ctl<QListWidget>("lstDPI")->count(), 6);
    EXPECT_EQ(form->Ctl<CTextBox>("txtWatts")->text(), QStringLiteral("40.0"));
    EXPECT_TRUE(GrabWidget(form, "v2_preferences"));

    auto* power = form->Ctl<CSSCheck>("chkMaximizePower");
    auto* speed = form->Ctl<CSSCheck>("chkMaximizeSpeed");
    EXPECT_EQ(power->Value(), -1);
    EXPECT_EQ(speed->Value(), 0);
    // A mouse click flips both boxes: speed goes from 0 to -1 and power from -1 to 0. The second
    // click flips them back, which leaves speed off for the keyboard step.
    QTest::mouseClick(speed, Qt::LeftButton, {}, QPoint(8, speed->height() / 2));
    EXPECT_EQ(speed->Value(), -1);
    EXPECT_EQ(power->Value(), 0);
    QTest::mouseClick(speed, Qt::LeftButton, {}, QPoint(8, speed->height() / 2));
    EXPECT_EQ(power->Value(), -1);
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_Space);
    EXPECT_EQ(speed->Value(), -1);
    EXPECT_EQ(power->Value(), -1);            // the keyboard changes one box only

    // A typed resolution is added through the window's button.
    form->Ctl<CTextBox>("txtDPI")->setText(QStringLiteral("100"));
    QTest::mouseClick(form->Control("cmdAdd"), Qt::LeftButton);
    EXPECT_EQ(form->Ctl<QListWidget>("lstDPI")->count(), 7);
    // 100 is the lowest value, so in the descending list it becomes the last of seven rows, index
    // 6.
    EXPECT_EQ(form->Ctl<QListWidget>("lstDPI")->item(6)->text(), QStringLiteral("100"));
    EXPECT_EQ(form->Ctl<CTextBox>("txtDPI")->text(), QString());

    // Choosing another machine empties the properties.
    auto* machines = form->Ctl<QListWidget>("lstMachines");
    // Item rectangles are in the viewport's coordinates, so the click goes to the viewport and not
    // to the list widget.
    QTest::mouseClick(machines->viewport(), Qt::LeftButton, {}, machines->visualItemRect(machines->item(0)).center());
    EXPECT_EQ(form->Ctl<CFormLabel>("lblMachine")->text(), QStringLiteral("No Valid Machine"));
    EXPECT_EQ(form->Ctl<CTextBox>("txtMachine")->text(), QStringLiteral("Kestrel KP-25"));
    // With no machine loaded there is no list to add to, so the button is disabled until one is
    // loaded again.
    EXPECT_FALSE(form->Control("cmdAdd")->isEnabled());
    EXPECT_EQ(boxes.Calls().size(), 0u);
    form->Unload();
}
