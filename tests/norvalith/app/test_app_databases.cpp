// The machines and materials databases as the main window meets them: a
// database that cannot be read or holds a machine the machine dialog would
// refuse is told at the start with the file and the cause, and a default
// machine that cannot be saved (from Select Machine or the first run's
// question) is told with the cause while the machine keeps the user's
// values.
#include "AppFixture.h"

#include "CDlgSelectMachine.h"
#include "NvCommandIds.h"
#include "NvModalAnswerer.h"
#include "NvReport.h"
#include "SaveFaults.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

#include <sys/stat.h>

namespace {

using CDbMessageBoxes = nvtest::CMessageBoxAnswers;

// The shipped machines database with the user entry (DEFAULT "0") of its
// first model, AW-2440, and, when both, its factory entry too, holding a
// power of 0.
std::string DbWithoutPower(const std::string& shipped, bool both)
{
    std::string text = shipped;
    const char sound[] = "<POWER VALUE=\"40.000000\" />";
    std::size_t at = text.find(sound);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, sizeof sound - 1, "<POWER VALUE=\"0\" />");
    if (both) {
        at = text.find("<MACHINE NAME=\"Arcwright\" DEFAULT=\"1\"");
        EXPECT_NE(at, std::string::npos);
        at = text.find(sound, at);
        EXPECT_NE(at, std::string::npos);
        text.replace(at, sizeof sound - 1, "<POWER VALUE=\"0\" />");
    }
    return text;
}

// The shipped machines database with each text's first place changed: the
// first place of a value's element is in the user entry (DEFAULT "0") of
// its first model, AW-2440.
std::string DbWithFirstChanged(const std::string& shipped,
                               const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::string text = shipped;
    for (const auto& [from, to] : changes) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

// The shipped machines database with a spot size below zero in the user
// entry of its first model, AW-2440.
std::string DbWithNegativeSpotSize(const std::string& shipped)
{
    return DbWithFirstChanged(shipped, {{"<SPOTSIZE VALUE=\"0.005000\" />", "<SPOTSIZE VALUE=\"-0.005\" />"}});
}

// What the start says after a machine entry it refused, where the program
// starts: how to mend the entry.
std::string MachineFix(const std::string& model, const std::string& database)
{
    return "To mend the entry, choose File › System Defaults › Select Machine..., select Arcwright: " + model +
           " and save usable values; or edit " + database + ".";
}

// A control of the machine dialog of the dialog library, by its id.
template <class T>
T* MachineDialogItem(QWidget* dialog, int id)
{
    T* item = dialog->findChild<T*>(QStringLiteral("nvDlgItem%1").arg(id));
    EXPECT_NE(item, nullptr) << id;
    return item;
}

// The user takes the row of that text in one of the machine dialog's
// lists, then its "Usar".
void UseFromList(QWidget* dialog, int list, int use, const char* text)
{
    auto* rows = MachineDialogItem<QListWidget>(dialog, list);
    ASSERT_NE(rows, nullptr);
    const QList<QListWidgetItem*> found = rows->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    rows->setCurrentItem(found.front());
    MachineDialogItem<QAbstractButton>(dialog, use)->click();
}

}  // namespace

// The start with a database that cannot be read, or a machine entry with
// values the machine dialog refuses (a power of 0, a spot size below zero
// or one that is no number): one message that names the file and says
// why, with the value, and how to mend the entry where the program starts;
// without a machine or a material the program does not start, and it never
// starts on a machine of 0 W.
TEST_F(AppTest, ADatabaseThatCannotBeUsedIsToldAtTheStart)
{
    const std::string mch = m_dir.File("program/nv.mch");
    const std::string mtl = m_dir.File("program/nv.mtl");
    const std::string shippedMch = ReadText(mch);
    const std::string shippedMtl = ReadText(mtl);
    const std::string refused = "Its power is 0 W: the power, the maximum speed and the resolution must be numbers "
                                "above zero.";
    const std::string noMachine = "Norvalith cannot start without a machine: mend or replace the file.";
    const std::string noMaterial = "Norvalith cannot start without a material: mend or replace the file.";
    struct Case {
        const char* name;
        std::string mchText;    // "" removes the file
        std::string mtlText;
        bool starts;
        std::vector<std::string> told;     // parts of the one message, in order
        float power = 0.0f;                // the machine it starts with (unused where it does not start)
        const char* model = "AW-2440";     // the model the settings name
    };
    const std::string factoryInstead = "\n\nNorvalith starts with the factory values of that machine instead.\n\n";
    const std::string power60 = "<POWER VALUE=\"60.000000\" />";
    const Case cases[] = {
        {"machines database cut at 3000 bytes", shippedMch.substr(0, 3000), shippedMtl, false,
         {"Cannot open " + mch + ".\n\nThe file is damaged: its XML breaks off or is broken at line ",
          ".\n\n" + noMachine}},
        {"machines database missing", "", shippedMtl, false,
         {"Cannot open " + mch + ".\n\nThe file does not exist.\n\n" + noMachine}},
        {"the machine's user entry of 0 W", DbWithoutPower(shippedMch, false), shippedMtl, true,
         {"The machine Arcwright: AW-2440 in the machines database " + mch + " cannot be used.\n\n" + refused +
          factoryInstead + MachineFix("AW-2440", mch)},
         40.0f},
        {"the machine's user entry with a spot size below zero", DbWithNegativeSpotSize(shippedMch), shippedMtl, true,
         {"The machine Arcwright: AW-2440 in the machines database " + mch + " cannot be used.\n\nIts spot size is "
          "-0.005 inches: the spot size must be a number not below zero." + factoryInstead +
          MachineFix("AW-2440", mch)},
         40.0f},
        {"the machine's user entry with a spot size that is no number",
         DbWithFirstChanged(shippedMch, {{"<SPOTSIZE VALUE=\"0.005000\" />", "<SPOTSIZE VALUE=\"nan\" />"}}),
         shippedMtl, true,
         {"The machine Arcwright: AW-2440 in the machines database " + mch + " cannot be used.\n\nIts spot size is "
          "not a number: the spot size must be a number not below zero." + factoryInstead + MachineFix("AW-2440", mch)},
         40.0f},
        {"both entries of the model the settings name of 0 W",
         DbWithFirstChanged(shippedMch, {{power60, "<POWER VALUE=\"0\" />"}, {power60, "<POWER VALUE=\"0\" />"}}),
         shippedMtl, true,
         {"The machine Arcwright: AW-3660 in the machines database " + mch + " cannot be used.\n\n" + refused +
          "\n\nNorvalith starts with the machine Arcwright: AW-2440 instead.\n\n" + MachineFix("AW-3660", mch)},
         40.0f, "AW-3660"},
        {"both entries of 0 W", DbWithoutPower(shippedMch, true), shippedMtl, false,
         {"The machine Arcwright: AW-2440 in the machines database " + mch + " cannot be used.\n\n" + refused +
          "\n\n" + noMachine}},
        {"materials database cut at 3000 bytes", shippedMch, shippedMtl.substr(0, 3000), false,
         {"Cannot open " + mtl + ".\n\nThe file is damaged: its XML breaks off or is broken", ".\n\n" + noMaterial}},
        {"sound databases", shippedMch, shippedMtl, true, {}, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(mch);
        if (!c.mchText.empty()) WriteText(mch, c.mchText);
        WriteText(mtl, c.mtlText);
        // The settings name the machine: no first-run question.
        ASSERT_TRUE(CProfile::WriteString("Settings", "Machine", "Arcwright"));
        ASSERT_TRUE(CProfile::WriteString("Settings", "MachineModel", c.model));
        m_messages.clear();
        EXPECT_EQ(Start(), c.starts);
        for (const std::string& m : m_messages)
            std::printf("[database messages] %s: %s\n", c.name,
                        QByteArray::fromStdString(m).replace('\n', "\\n").constData());
        if (c.told.empty()) {
            EXPECT_TRUE(m_messages.empty()) << m_messages.front();
        } else {
            ASSERT_EQ(m_messages.size(), 1u);
            std::size_t at = 0;
            for (const std::string& part : c.told) {
                const std::size_t found = m_messages[0].find(part, at);
                EXPECT_NE(found, std::string::npos) << "\"" << part << "\" in\n" << m_messages[0];
                if (found != std::string::npos) at = found + part.size();
            }
            EXPECT_EQ(at, m_messages[0].size()) << m_messages[0];
        }
        if (c.starts) {
            const CMachine& machine = m_app->Env().m_machine;
            EXPECT_EQ(machine.m_strModel, "AW-2440");
            EXPECT_EQ(machine.m_fPower, c.power);
            EXPECT_GT(machine.m_fMaxSpeed, 0.0f);
            EXPECT_GT(machine.m_nDpi, 0);
        }
        m_app.reset();
    }
}

// The main window's Select Machine writes the default machine into the
// database: a save that fails says so with its cause, the file stays as it
// was, and the machine keeps the values the user chose, so that the dialog
// shows them again and OK tries once more.
TEST_F(AppTest, ADefaultMachineThatCannotBeSavedSaysWhyAndKeepsTheValues)
{
    CNVAppOptions options = Options();
    options.bWidgetMessageBox = true;
    ASSERT_TRUE(CProfile::WriteString("Settings", "Machine", "Arcwright"));
    ASSERT_TRUE(Start({}, std::move(options), true));
    CMachine& machine = m_app->Env().m_machine;
    const std::string shipped = ReadText(machine.m_strPath);
    const struct {
        nvtest::SaveFault fault;
        std::string cause;
    } rows[] = {
        {nvtest::SaveFault::ReadOnlyFile, "The file is read-only."},
        {nvtest::SaveFault::ReadOnlyFolder, RunningAsRoot() ? "The disk is read-only." : "The folder may not be written."},
        {nvtest::SaveFault::FullDisk, "The disk is full."},
    };
    float power = 41.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(nvtest::SaveFaultName(row.fault));
        const bool mount = row.fault == nvtest::SaveFault::FullDisk ||
                           (row.fault == nvtest::SaveFault::ReadOnlyFolder && RunningAsRoot());
        const std::string folder = m_dir.File(nvtest::SaveFaultName(row.fault));
        nvtest::CFaultFolder place(folder, mount);
        if (mount && !place.Mounted()) {
            std::printf("[default machine] %s: not made here\n", nvtest::SaveFaultName(row.fault));
            continue;
        }
        const std::string database = folder + "/nv.mch";
        WriteText(database, shipped);
        ASSERT_EQ(::chmod(database.c_str(), row.fault == nvtest::SaveFault::ReadOnlyFile ? 0440 : 0640), 0);
        if (row.fault == nvtest::SaveFault::ReadOnlyFolder) {
            ASSERT_TRUE(place.MakeReadOnly());
        }
        if (row.fault == nvtest::SaveFault::FullDisk) {
            ASSERT_TRUE(place.Fill());
        }
        machine.m_strPath = database;

        power += 1.0f;
        Stubs().machinePower = power;
        CDbMessageBoxes boxes;
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::DefaultSelectMachine));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Cannot save " + database + ".\n\n" + row.cause});
        EXPECT_EQ(ReadText(database), shipped);
        EXPECT_EQ(machine.m_fPower, power);
        // The dialog opens on the user's values again.
        Stubs().machinePower = 0.0f;
        Stubs().machineAnswer = NVDG_RESULT_CANCEL;
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::DefaultSelectMachine));
        EXPECT_EQ(Stubs().machineGivenPower, power);
        Stubs().machineAnswer = NVDG_RESULT_OK;
    }
}

// The first run's machine question saves the machine into the database as
// Select Machine does. A save that fails is said with its cause and what
// follows: the values the user typed are the machine of this run all the
// same (new sessions and their report, Select Machine), and the next start
// asks again. Both ways
// a first run comes: the settings' "firstrun" value, and no settings yet.
// The database beside the program is made read-only while the question is
// open: a start that finds it read-only keeps no copy beside it for a user
// (it copies it to the user's data folder), while root may write any file.
TEST_F(AppTest, AFirstRunMachineThatCannotBeSavedStaysInUseAndTheNextStartAsksAgain)
{
    const std::string database = m_dir.File("program/nv.mch");
    const std::string shipped = ReadText(database);
    const struct {
        const char* name;
        bool firstRunValue;
    } rows[] = {{"the firstrun value", true}, {"no settings yet", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(CProfile::GetFilePath());
        if (row.firstRunValue) {
            ASSERT_TRUE(CProfile::WriteInt(std::string(), "firstrun", 1));
        }
        // Writable again, and no copy a user's start made from the
        // read-only file in the row before.
        ASSERT_EQ(::chmod(database.c_str(), 0644), 0);
        std::filesystem::remove(m_dir.File("user/nv.mch"));
        Stubs() = CDialogStubs();
        Stubs().machinePower = 35.0f;
        Stubs().readOnlyAtMachine = database;
        m_messages.clear();
        ASSERT_TRUE(Start());
        EXPECT_EQ(Stubs().machineCalls, 1);
        EXPECT_FLOAT_EQ(Stubs().machineGivenPower, 40.0f);
        // The cause, then what follows from it.
        EXPECT_EQ(m_messages, std::vector<std::string>{"Cannot save " + database +
                                                       ".\n\nThe file is read-only.\n\nThe values you typed are used "
                                                       "for this run, and the next start asks for the machine again."});
        EXPECT_EQ(ReadText(database), shipped);

        EXPECT_FLOAT_EQ(m_app->Env().m_machine.m_fPower, 35.0f);
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_FLOAT_EQ(doc->m_machine.m_fPower, 35.0f);
        EXPECT_FLOAT_EQ(NvReportSnapshot(*doc, std::string()).machinePower, 35.0f);
        Stubs().machinePower = 0.0f;
        Stubs().machineAnswer = NVDG_RESULT_CANCEL;
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::DefaultSelectMachine));
        EXPECT_EQ(Stubs().machineCalls, 2);
        EXPECT_FLOAT_EQ(Stubs().machineGivenPower, 35.0f);
        Quit();

        ASSERT_TRUE(Start());
        EXPECT_EQ(Stubs().machineCalls, 3);
        m_app.reset();
    }
}

// A machine entry the start refused, mended as the start says: the main
// window's Select Machine opens on that entry as the file holds it, the
// refused value beside the user's own (a turn time and a lens of theirs),
// with its saving buttons; the user takes a usable value and saves it with
// "Guardar Cambios" or OK, the file's entry then holds it with the user's
// own values, and the next start says nothing.
TEST_F(AppTest, AMachineEntryTheStartRefusedIsMendedFromSelectMachineAndTheNextStartSaysNothing)
{
    using D = CDlgSelectMachine;
    const std::string mch = m_dir.File("program/nv.mch");
    const std::string shipped = ReadText(mch);
    const std::string divisors = ": the power, the maximum speed and the resolution must be numbers above zero.";
    const std::string spotRule = ": the spot size must be a number not below zero.";
    const std::string spot = "<SPOTSIZE VALUE=\"0.005000\" />";
    using Change = std::pair<std::string, std::string>;
    const Change turnTime{"<TURNTIME VALUE=\"0.050000\" />", "<TURNTIME VALUE=\"0.07\" />"};
    const Change lens{"<SPOTSIZE VALUE=\"0.008000\" />", "<SPOTSIZE VALUE=\"0.01\" />"};
    const auto type = [](int edit, const char* text) {
        return [edit, text](QWidget* dialog) { MachineDialogItem<QLineEdit>(dialog, edit)->setText(text); };
    };
    const auto use = [](int list, int button, const char* text) {
        return [list, button, text](QWidget* dialog) { UseFromList(dialog, list, button, text); };
    };
    struct Row {
        const char* name;
        Change refused;                                // a text of the user entry, and what it holds instead
        std::string why;
        int edit;                                      // the refused value's edit, and what it shows
        const char* shown;
        std::function<void(QWidget*)> mend;
        bool saveFirst;                                // "Guardar Cambios" before the dialog ends
        int end;                                       // how it ends: OK or Cancel
        std::function<bool(const CMachine&)> mended;
    };
    const Row rows[] = {
        {"a spot size that is no number", {spot, "<SPOTSIZE VALUE=\"nan\" />"},
         "Its spot size is not a number" + spotRule,
         D::kSpotSize, "nan", use(D::kSpotSizeList, D::kSpotSizeUse, "0.0100"), true, IDCANCEL,
         [](const CMachine& m) { return m.m_fSpotSize == 0.01f; }},
        {"a spot size below zero", {spot, "<SPOTSIZE VALUE=\"-0.005\" />"},
         "Its spot size is -0.005 inches" + spotRule, D::kSpotSize, "-0.0050",
         use(D::kSpotSizeList, D::kSpotSizeUse, "0.0030"), false, IDOK,
         [](const CMachine& m) { return m.m_fSpotSize == 0.003f; }},
        {"a power of 0", {"<POWER VALUE=\"40.000000\" />", "<POWER VALUE=\"0\" />"}, "Its power is 0 W" + divisors,
         D::kPower, "0.0000", type(D::kPower, "35"), false, IDOK,
         [](const CMachine& m) { return m.m_fPower == 35.0f; }},
        {"an infinite maximum speed", {"<MAXSPEED VALUE=\"80.000000\" />", "<MAXSPEED VALUE=\"1e999\" />"},
         "Its maximum speed is infinite" + divisors, D::kMaxSpeed, "inf", type(D::kMaxSpeed, "90"), true, IDOK,
         [](const CMachine& m) { return m.m_fMaxSpeed == 90.0f; }},
        {"a resolution of 0", {"<DPI VALUE=\"500\" />", "<DPI VALUE=\"0\" />"}, "Its resolution is 0 dpi" + divisors,
         D::kDpi, "0", use(D::kResolutionList, D::kResolutionUse, "600"), false, IDOK,
         [](const CMachine& m) { return m.m_nDpi == 600; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The user's own turn time and lens beside the refused value.
        WriteText(mch, DbWithFirstChanged(shipped, {row.refused, turnTime, lens}));
        ASSERT_TRUE(CProfile::WriteString("Settings", "Machine", "Arcwright"));
        ASSERT_TRUE(CProfile::WriteString("Settings", "MachineModel", "AW-2440"));
        m_messages.clear();
        CNVAppOptions options = Options();
        options.dialogs.pSelectMachine = CDialogLibrary::Exports().pSelectMachine;
        ASSERT_TRUE(Start({}, std::move(options), true));
        EXPECT_EQ(m_messages,
                  std::vector<std::string>{"The machine Arcwright: AW-2440 in the machines database " + mch +
                                           " cannot be used.\n\n" + row.why +
                                           "\n\nNorvalith starts with the factory values of that machine instead.\n\n" +
                                           MachineFix("AW-2440", mch)});

        int shown = 0;
        nvtest::CMessageBoxAnswers boxes([&](QWidget* dialog) {
            ++shown;
            ASSERT_TRUE(dialog->inherits("CDlgSelectMachine")) << dialog->metaObject()->className();
            EXPECT_TRUE(MachineDialogItem<QAbstractButton>(dialog, D::kSave)->isEnabled());
            EXPECT_TRUE(MachineDialogItem<QAbstractButton>(dialog, D::kDefaults)->isEnabled());
            const QTreeWidgetItem* model = MachineDialogItem<QTreeWidget>(dialog, D::kTree)->currentItem();
            ASSERT_TRUE(model && model->parent());
            EXPECT_EQ(model->parent()->text(0).toStdString(), "Arcwright");
            EXPECT_EQ(model->text(0).toStdString(), "AW-2440");
            EXPECT_EQ(MachineDialogItem<QLineEdit>(dialog, row.edit)->text().toStdString(), row.shown);
            EXPECT_EQ(MachineDialogItem<QLineEdit>(dialog, D::kTurnTime)->text().toStdString(), "0.0700");
            row.mend(dialog);
            if (row.saveFirst) MachineDialogItem<QAbstractButton>(dialog, D::kSave)->click();
            MachineDialogItem<QAbstractButton>(dialog, row.end)->click();
        });
        m_messages.clear();
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::DefaultSelectMachine));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{});
        EXPECT_EQ(m_messages, std::vector<std::string>{});
        // The user entry holds the value chosen and the user's own.
        CMachine stored(mch);
        ASSERT_TRUE(stored.LoadByName("Arcwright", "AW-2440", 0));
        EXPECT_TRUE(row.mended(stored));
        EXPECT_EQ(stored.m_fTurnTime, 0.07f);
        EXPECT_EQ(stored.GetSpotSizes(), (std::vector<float>{0.003f, 0.005f, 0.01f}));
        if (row.end == IDOK) {
            EXPECT_TRUE(row.mended(m_app->Env().m_machine));
        }
        Quit();

        m_messages.clear();
        ASSERT_TRUE(Start());
        EXPECT_EQ(m_messages, std::vector<std::string>{});
        EXPECT_TRUE(row.mended(m_app->Env().m_machine));
        EXPECT_EQ(m_app->Env().m_machine.m_fTurnTime, 0.07f);
        m_app.reset();
    }
}

// A hand-edited copy of the machines database in the user's data folder
// (the program folder is open to others, so the databases are kept
// there): the way out the start names is also the copy's removal, and
// once it is gone the next start copies the database beside the program
// again and says nothing of the machine.
TEST_F(AppTest, ARefusedEntryInTheUsersCopyOfTheDatabaseGoesWithTheCopy)
{
    const std::string program = m_dir.File("program");
    const std::string copy = m_dir.File("user/nv.mch");
    const std::string shipped = ReadText(program + "/nv.mch");
    std::filesystem::create_directories(m_dir.File("user"));
    WriteText(copy, DbWithNegativeSpotSize(shipped));
    ASSERT_EQ(::chmod(program.c_str(), 0777), 0);
    ASSERT_TRUE(CProfile::WriteString("Settings", "Machine", "Arcwright"));
    ASSERT_TRUE(CProfile::WriteString("Settings", "MachineModel", "AW-2440"));
    const std::string told = "The machine Arcwright: AW-2440 in the machines database " + copy +
                             " cannot be used.\n\nIts spot size is -0.005 inches: the spot size must be a number not "
                             "below zero.\n\nNorvalith starts with the factory values of that machine instead.\n\n"
                             "To mend the entry, choose File › System Defaults › Select Machine..., select Arcwright: "
                             "AW-2440 and save usable values; or edit " + copy + ", or remove it to start again from "
                             "the machines database that came with Norvalith, without your changes.";
    EXPECT_TRUE(Start());
    EXPECT_EQ(std::count(m_messages.begin(), m_messages.end(), told), 1) << ::testing::PrintToString(m_messages);
    m_app.reset();

    std::filesystem::remove(copy);
    m_messages.clear();
    EXPECT_TRUE(Start());
    for (const std::string& message : m_messages)
        EXPECT_EQ(message.find("The machine "), std::string::npos) << message;
    EXPECT_EQ(ReadText(copy), shipped);
    EXPECT_EQ(::chmod(program.c_str(), 0755), 0);
}

// A machine whose user entry the start refused, given values on a database
// that takes no save, at the first run's question or from Select Machine:
// the values the user gave stay the machine of this run, and Select
// Machine opens on them again, not on the refused entry of the file.
TEST_F(AppTest, ValuesGivenForARefusedEntryThatCannotBeSavedAreTheOnesSelectMachineOpensOn)
{
    const std::string database = m_dir.File("program/nv.mch");
    WriteText(database, DbWithFirstChanged(ReadText(database),
                                           {{"<POWER VALUE=\"40.000000\" />", "<POWER VALUE=\"38\" />"},
                                            {"<SPOTSIZE VALUE=\"0.005000\" />", "<SPOTSIZE VALUE=\"-0.005\" />"}}));
    const std::string refused = "The machine Arcwright: AW-2440 in the machines database ";
    const std::string unsaved = "Cannot save " + database + ".";
    const struct {
        const char* name;
        bool firstRun;
        std::vector<std::string> told;   // how the messages begin, in order
    } rows[] = {
        {"the first run's question", true, {unsaved, refused}},
        {"Select Machine", false, {refused, unsaved}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(CProfile::GetFilePath());
        if (row.firstRun) {
            ASSERT_TRUE(CProfile::WriteInt(std::string(), "firstrun", 1));
        }
        ASSERT_TRUE(CProfile::WriteString("Settings", "Machine", "Arcwright"));
        ASSERT_TRUE(CProfile::WriteString("Settings", "MachineModel", "AW-2440"));
        // Read-only while the machine dialog is open, as in the first run's
        // case above: writable at each start, with no copy of a user's.
        ASSERT_EQ(::chmod(database.c_str(), 0644), 0);
        std::filesystem::remove(m_dir.File("user/nv.mch"));
        Stubs() = CDialogStubs();
        Stubs().machinePower = 35.0f;
        Stubs().readOnlyAtMachine = database;
        m_messages.clear();
        ASSERT_TRUE(Start());
        if (!row.firstRun) {
            EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::DefaultSelectMachine));
        }
        EXPECT_EQ(Stubs().machineCalls, 1);
        EXPECT_FLOAT_EQ(Stubs().machineGivenPower, 38.0f);   // the refused entry's own
        ASSERT_EQ(m_messages.size(), row.told.size());
        for (std::size_t i = 0; i < row.told.size(); ++i)
            EXPECT_EQ(m_messages[i].rfind(row.told[i], 0), 0u) << m_messages[i];
        EXPECT_FLOAT_EQ(m_app->Env().m_machine.m_fPower, 35.0f);

        Stubs().machinePower = 0.0f;
        Stubs().machineAnswer = NVDG_RESULT_CANCEL;
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::DefaultSelectMachine));
        EXPECT_EQ(Stubs().machineCalls, 2);
        EXPECT_FLOAT_EQ(Stubs().machineGivenPower, 35.0f);
        m_app.reset();
    }
}
