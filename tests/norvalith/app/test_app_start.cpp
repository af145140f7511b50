// The program's start-up and its file dispatcher: the sessions a start
// leaves, the first-run machine question, a second start handing its file
// to the first copy, the updater command and the commands that need a
// session when none is open; a lone "-" among the files.
#include "AppFixture.h"

#include "NvAppStrings.h"
#include "NvBytes.h"
#include "NvCp1252.h"
#include "NvEventWait.h"
#include "NvFileKinds.h"
#include "NvModalAnswerer.h"
#include "NvPlaces.h"
#include "NvUnprivileged.h"
#include "SaveFaults.h"
#include "nvw32.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>

TEST(FileKinds, WholeExtensionsOfTheFileNameDecideTheKind)
{
    const std::string images = "tif;bmp;png;jpg";
    const std::string params = "prm;nvp";
    struct Case {
        const char* path;
        const char* extension;
        NvFileKind kind;
    };
    const Case cases[] = {
        {"/p/photo.bmp", "bmp", NvFileKind::Image},
        {"/p/photo.TIF", "TIF", NvFileKind::Image},        // case is folded
        {"/p/a.jpg", "jpg", NvFileKind::Image},
        {"/p/set.prm", "prm", NvFileKind::Parameters},
        {"/p/set.NVP", "NVP", NvFileKind::Parameters},
        {"/p/s.nvs", "nvs", NvFileKind::Session},
        {"/p/file.", "", NvFileKind::Session},             // an empty extension is no image
        {"/p/x.mp", "mp", NvFileKind::Session},            // part of "bmp" only
        {"/p/x.p", "p", NvFileKind::Session},
        {"/p/x.tif;bmp", "tif;bmp", NvFileKind::Session},
        {"/photos.bmp/session", "", NvFileKind::Session},  // a dotted folder gives no extension
        {"noext", "", NvFileKind::Session},
        {"/p/archive.tar.png", "png", NvFileKind::Image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NvFileNameExtension(c.path), c.extension);
        EXPECT_EQ(NvClassifyFile(NvFileNameExtension(c.path), images, params), c.kind);
    }
}

TEST_F(AppTest, UnreadableFilesLeaveTheSessionsAsTheyWere)
{
    const std::string empty = m_dir.File("empty.bmp");
    std::ofstream(empty).close();
    const std::string brokenSession = m_dir.File("broken.nvs");
    WriteAll(brokenSession, {'N', 'V', 0, 1, 2});
    ASSERT_TRUE(Start({empty}));
    EXPECT_TRUE(HasMessage("File Error: Invalid File Format or File Corruption!"));
    EXPECT_EQ(m_app->GetSessions().size(), 1u);
    EXPECT_TRUE(m_app->GetSessions()[0]->m_strImagePath.empty());

    // A session file that cannot be read: no session is left of it.
    m_messages.clear();
    m_app->OpenDocumentFile(brokenSession);
    Settle();
    EXPECT_EQ(m_app->GetSessions().size(), 1u);
    EXPECT_FALSE(m_messages.empty());
    // A missing file: the file error, no session.
    m_messages.clear();
    m_app->OpenDocumentFile(m_dir.File("gone.png"));
    EXPECT_EQ(m_app->GetSessions().size(), 1u);
    EXPECT_TRUE(HasMessage("Cannot open " + m_dir.File("gone.png") + ".\n\nThe file does not exist."));
}

// The command line's files are named from the folder the program starts
// in: a lone "-" is a file of that name, as is a name that begins with '-'
// after "--"; both are opened (here missing, which is said).
TEST_F(AppTest, ALoneDashIsAFileOfThatName)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(m_dir.Path().string())));
    ASSERT_TRUE(Start({"-", "--", "-x.png"}));
    QDir::setCurrent(before);
    EXPECT_TRUE(HasMessage("Cannot open " + m_dir.File("-") + ".\n\nThe file does not exist."));
    EXPECT_TRUE(HasMessage("Cannot open " + m_dir.File("-x.png") + ".\n\nThe file does not exist."));
}

TEST_F(AppTest, ASecondStartHandsItsFileToTheFirstAndEnds)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(m_app->GetSessions().size(), 1u);
    const std::string photo = WritePhoto("handed over.png");

    int handedOver = 0;
    QObject::connect(&Frame(), &CMainFrame::filesHandedOver, [&handedOver] { ++handedOver; });
    QProcess second;
    second.setProcessEnvironment(SecondCopyEnvironment());
    second.setWorkingDirectory(QString::fromStdString(m_dir.Path().string()));
    // A relative name: the first copy gets the absolute path.
    second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/norvalith"),
                 {QStringLiteral("handed over.png")});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(nvtest::WaitForSignal(&second, &QProcess::finished,
                                      [&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(nvtest::WaitForSignal(&Frame(), &CMainFrame::filesHandedOver, [&] { return handedOver > 0; }));
    EXPECT_EQ(handedOver, 1);
    // With a session open, the photo goes into the active session.
    EXPECT_EQ(m_app->GetSessions().size(), 1u);
    EXPECT_EQ(m_app->GetSessions()[0]->m_strImagePath, photo);
    // The second copy never wrote settings of its own.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("second.ini")));
}

TEST_F(AppTest, AStartThatNoCopyTakesRunsOnItsOwn)
{
    // Another copy holds the program's name but takes no request (it is
    // ending, or its socket is gone): this start shows its file itself,
    // rather than ending with nothing shown.
    QString key = QString::fromStdString(InstanceName()).toLower();
    QLockFile held(QString::fromStdString(W32_InstanceFolder()) + u'/' + key + QStringLiteral(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    const std::string photo = WritePhoto("photo.png");
    ASSERT_TRUE(Start({photo}));
    ASSERT_EQ(m_app->GetSessions().size(), 1u);
    EXPECT_EQ(m_app->GetSessions()[0]->m_strImagePath, photo);
    Quit();
}

// Files a second start hands over while a modal window is up (a question,
// a photograph loading in its progress dialog) open once it has closed, not
// inside it.
TEST_F(AppTest, FilesHandedOverWhileAModalWindowIsUpOpenOnceItHasClosed)
{
    ASSERT_TRUE(Start());
    const std::string photo = WritePhoto("handed over.png");
    QDialog question(&Frame());
    question.setModal(true);
    int handedOver = 0;
    bool openedWhileUp = false;
    QObject::connect(&Frame(), &CMainFrame::filesHandedOver, [&] {
        ++handedOver;
        openedWhileUp = question.isVisible();
    });
    std::string pathWhileUp = "(not looked at)";
    nvtest::CModalAnswerer act([&](QWidget* dialog) {
        if (dialog != &question) return;
        QProcess second;
        second.setProcessEnvironment(SecondCopyEnvironment());
        second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/norvalith"),
                     {QString::fromStdString(photo)});
        ASSERT_TRUE(second.waitForStarted(10000));
        // The second copy ends once this one has taken its request.
        ASSERT_TRUE(nvtest::WaitForSignal(&second, &QProcess::finished,
                                          [&] { return second.state() == QProcess::NotRunning; }));
        EXPECT_EQ(second.exitCode(), 0);
        Settle();
        pathWhileUp = m_app->GetSessions()[0]->m_strImagePath;
        question.accept();
    });
    question.exec();
    EXPECT_EQ(pathWhileUp, "");
    ASSERT_TRUE(nvtest::WaitForSignal(&Frame(), &CMainFrame::filesHandedOver, [&] { return handedOver > 0; }));
    EXPECT_FALSE(openedWhileUp);
    EXPECT_EQ(m_app->GetSessions()[0]->m_strImagePath, photo);
}

// Exit writes the settings and the list of recent files in one write. When
// it cannot, one message says what was not saved and why, and the program
// still ends; the window waits for the settings' turn once, and only for a
// while: another process of the user may hold it for a long time.
TEST_F(AppTest, ExitSaysWhenTheSettingsCannotBeSaved)
{
    enum Fault { None, ReadOnlyFile, TurnHeld, FolderOpenToOthers };
    const std::string settings = CProfile::GetFilePath();
    const std::string folder = m_dir.Path().string();
    const std::string photo = WritePhoto("photo.bmp");
    const std::string notSaved = "The settings and the list of recent files could not be saved in " + settings + ": ";
    struct Case {
        Fault fault;
        std::string told;      // "" for nothing
    };
    const Case cases[] = {
        {ReadOnlyFile, notSaved + "the file is read-only."},
        {TurnHeld, notSaved + "another process holds its lock (" + settings + ".lock)."},
        {FolderOpenToOthers, notSaved + "other users may write the folder " + folder + "."},
        {None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(std::filesystem::exists(settings));
        m_app->RecentFiles().Clear();
        m_app->RecentFiles().Add(photo);
        m_app->Env().m_nSplitterHeight[0] = 100 + static_cast<int>(c.fault);
        nvtest::CChildProcess holder;
        if (c.fault == ReadOnlyFile) {
            ASSERT_EQ(::chmod(settings.c_str(), 0444), 0);
        }
        if (c.fault == FolderOpenToOthers) {
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        }
        if (c.fault == TurnHeld) {
            // Another process of the user's holds the turn, and keeps it.
            const int fd = ::open((settings + ".lock").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
            ASSERT_TRUE(holder.Start([&](int report) { return nvtest::CChildProcess::HoldLocked(report, settings + ".lock"); }));
            ASSERT_TRUE(holder.WaitReady());
        }
        m_messages.clear();
        const auto before = std::chrono::steady_clock::now();
        Quit();
        const auto took = std::chrono::steady_clock::now() - before;
        holder.Kill();
        ::chmod(settings.c_str(), 0644);
        ::chmod(folder.c_str(), 0700);
        if (c.told.empty()) {
            EXPECT_TRUE(m_messages.empty()) << m_messages[0];
        } else {
            EXPECT_EQ(m_messages, std::vector<std::string> {c.told});
        }
        // One wait for the turn, and no longer than it.
        EXPECT_LT(took, CNVApp::kExitTurnWait + std::chrono::seconds(5));
        if (c.fault == TurnHeld) {
            EXPECT_GE(took, CNVApp::kExitTurnWait);
        }
        // Both in the file, or neither.
        const bool saved = c.fault == None;
        EXPECT_EQ(CProfile::GetString("Recent File List", "File1") == photo, saved);
        std::vector<std::uint8_t> splitter;
        EXPECT_EQ(CProfile::GetBinary("Settings", "Splitter0", splitter) && splitter.size() == 4 &&
                      nv::GetI32(splitter.data()) == 100 + static_cast<int>(c.fault),
                  saved);
    }
}

// Settings that cannot be kept are said at the start, once and before the
// first-run question, with the folder, why, and the command that mends it;
// the start goes on with the machine typed, and the next start says it
// again and asks again. The exit, which keeps nothing, says nothing more.
TEST_F(AppTest, AStartSaysOnceBeforeTheMachineQuestionThatTheSettingsCannotBeKept)
{
    const std::string folder = m_dir.File("config");
    std::filesystem::create_directories(folder);
    const CProfile::CScopedFile settings(folder + "/Norvalith.ini");
    ASSERT_TRUE(CProfile::WriteInt(std::string(), "firstrun", 1));
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string told = "Norvalith cannot keep your settings.\n\n"
                             "They are neither read from nor written in the folder " + folder +
                             ": other users may write the folder " + folder + ".\n\n"
                             "Norvalith runs with its defaults and what you choose now, but keeps none of it: the next "
                             "start asks for the machine again, and your options and the list of recent files are not "
                             "saved.\n\n"
                             "To keep your settings, close Norvalith, run\n\n    chmod o-w '" + folder +
                             "'\n\nand start it again.";
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        Stubs().machineCalls = 0;
        Stubs().machinePower = 45.0f;
        int machineAsksAtMessage = -1;
        const NvMessageBoxHandler fixture = NvSetMessageBoxHandler(
            [&](const std::string& text, const std::string&, unsigned type) {
                if (machineAsksAtMessage < 0) machineAsksAtMessage = Stubs().machineCalls;
                m_messages.push_back(text);
                return NvMessageBoxDefaultAnswer(type);
            });
        m_messages.clear();
        const bool started = Start();
        NvSetMessageBoxHandler(fixture);
        ASSERT_TRUE(started);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], told);
        EXPECT_EQ(machineAsksAtMessage, 0);
        // The question is asked (nothing kept says the machine is set), and
        // its answer serves this run.
        EXPECT_EQ(Stubs().machineCalls, 1);
        EXPECT_FLOAT_EQ(m_app->Env().m_machine.m_fPower, 45.0f);
        // Said once a run: the exit, which keeps nothing, says nothing more.
        m_messages.clear();
        Quit();
        EXPECT_TRUE(m_messages.empty()) << m_messages[0];
    }
    ::chmod(folder.c_str(), 0700);

    // A folder that is the user's alone: not a word.
    m_messages.clear();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(m_messages.empty()) << m_messages[0];
    Quit();
}

// Settings that another account planted in a folder that others may write
// (its own "Corvanta, LLC" in the user's config folder) are not read: the
// start says the settings cannot be kept, asks for the machine and runs on
// what the user picks, not on the machine the planted file names.
TEST_F(AppTest, SettingsPlantedByAnotherAccountAreNotRead)
{
    const std::string config = m_dir.File("config");
    const std::string folder = config + "/Corvanta, LLC";
    const std::string file = folder + "/Norvalith.ini";
    std::filesystem::create_directories(config);
    ASSERT_EQ(::chmod(config.c_str(), 0777), 0);
    const std::string planted = "[Settings]\nMachine=Tessaline Industrial\nMachineModel=TL-120\n";
    const auto plant = [&](int) {
        if (::mkdir(folder.c_str(), 0755) != 0) return 10;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return 11;
        const bool written = ::write(fd, planted.data(), planted.size()) == static_cast<ssize_t>(planted.size());
        return ::close(fd) == 0 && written ? 0 : 12;
    };
    // By another account where the test may play one; else by the user,
    // in the same folder open to others.
    nvtest::CChildProcess other;
    ASSERT_TRUE(other.Start(plant, nvtest::CanRunAsAnotherUser()));
    ASSERT_EQ(other.Wait(), 0);
    const CProfile::CScopedFile settings(file);

    ASSERT_TRUE(Start());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].rfind("Norvalith cannot keep your settings.\n\nThey are neither read from nor written in "
                                  "the folder " + folder + ":", 0),
              0u)
        << m_messages[0];
    EXPECT_EQ(Stubs().machineCalls, 1);
    EXPECT_NE(Stubs().machineGivenModel, "TL-120");
    EXPECT_NE(m_app->Env().m_machine.m_strModel, "TL-120");
    m_messages.clear();
    Quit();
    EXPECT_EQ(ReadText(file), planted);
}

// A file another account put in the user's settings folder while it was
// open to others stays theirs once the user has shut the folder with the
// command offered: the start does not read it, says so before the machine
// question, and the machine chosen replaces it with the user's own file,
// which the next start reads without a word.
TEST_F(AppTest, AFilePlantedWhileTheFolderWasOpenIsNotReadOnceItIsShut)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can play another account";
    const std::string folder = m_dir.File("config");
    const std::string file = folder + "/Norvalith.ini";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string planted = "[Settings]\nMachine=Tessaline Industrial\nMachineModel=TL-120\n";
    nvtest::CChildProcess other;
    ASSERT_TRUE(other.Start(
        [&](int) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) return 11;
            const bool written = ::write(fd, planted.data(), planted.size()) == static_cast<ssize_t>(planted.size());
            return ::close(fd) == 0 && written ? 0 : 12;
        },
        true));
    ASSERT_EQ(other.Wait(), 0);
    const CProfile::CScopedFile settings(file);
    const std::string fix = CProfile::FolderRefusal().fix;
    ASSERT_EQ(fix, "chmod o-w '" + folder + "'");
    ASSERT_EQ(std::system(fix.c_str()), 0);

    Stubs().machinePower = 45.0f;
    int machineAsksAtMessage = -1;
    const NvMessageBoxHandler fixture =
        NvSetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned type) {
            if (machineAsksAtMessage < 0) machineAsksAtMessage = Stubs().machineCalls;
            m_messages.push_back(text);
            return NvMessageBoxDefaultAnswer(type);
        });
    const bool started = Start();
    NvSetMessageBoxHandler(fixture);
    ASSERT_TRUE(started);
    EXPECT_EQ(m_messages, std::vector<std::string> {
                              "Norvalith does not read your settings from the file " + file +
                              ": it belongs to another user.\n\nNorvalith runs with its defaults and what you choose "
                              "now, and saves your settings in a file of your own in its place."});
    EXPECT_EQ(machineAsksAtMessage, 0);
    EXPECT_EQ(Stubs().machineCalls, 1);
    EXPECT_NE(Stubs().machineGivenModel, "TL-120");
    EXPECT_NE(m_app->Env().m_machine.m_strModel, "TL-120");
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(ReadText(file).find("TL-120"), std::string::npos);
    m_messages.clear();
    Quit();
    EXPECT_TRUE(m_messages.empty()) << m_messages[0];

    ASSERT_TRUE(Start());
    EXPECT_TRUE(m_messages.empty()) << m_messages[0];
    EXPECT_EQ(Stubs().machineCalls, 1);
    EXPECT_FLOAT_EQ(m_app->Env().m_machine.m_fPower, 45.0f);
    Quit();
}

// Settings in a folder of the user's alone that the user cannot write (a
// read-only disk, or mode 0555 where the permission bits bind: settings
// pinned on a shared workstation) are read: the start says that nothing is
// kept, and asks no machine question, since the settings name the machine.
TEST_F(AppTest, SettingsInAFolderTheUserCannotWriteAreReadButNotKept)
{
    const bool root = nvtest::CanRunAsAnotherUser();
    const std::string folder = m_dir.File("pinned");
    nvtest::CFaultFolder place(folder, root);
    if (root && !place.Mounted()) GTEST_SKIP() << "no disk can be mounted here";
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    const CProfile::CScopedFile settings(folder + "/Norvalith.ini");
    Stubs().machinePower = 45.0f;
    ASSERT_TRUE(Start());
    ASSERT_EQ(Stubs().machineCalls, 1);
    Quit();
    ASSERT_TRUE(place.MakeReadOnly());

    m_messages.clear();
    Stubs().machinePower = 0.0f;
    ASSERT_TRUE(Start());
    // A read-only disk is for the administrator to make writable; a
    // folder of the user's at 0555, for the user's own chmod.
    const std::string mend = root ? "To keep your settings, have that folder made writable for you, then start "
                                    "Norvalith again."
                                  : "To keep your settings, close Norvalith, run\n\n    chmod u+w '" + folder +
                                        "'\n\nand start it again.";
    EXPECT_EQ(m_messages, std::vector<std::string> {
                              "Norvalith cannot keep your settings.\n\n"
                              "They are read from the folder " + folder + ", but nothing can be written there: the "
                              "folder " + folder + " cannot be written.\n\n"
                              "Norvalith runs with the settings it finds there and what you choose now, but keeps none "
                              "of your changes: your options, the list of recent files and a machine chosen now are not "
                              "saved.\n\n" + mend});
    EXPECT_EQ(Stubs().machineCalls, 1);
    EXPECT_FLOAT_EQ(m_app->Env().m_machine.m_fPower, 45.0f);
    m_messages.clear();
    Quit();
    EXPECT_TRUE(m_messages.empty()) << m_messages[0];
}

// What lies at the settings' name is said at the start, once and true:
// a folder there is not read and nothing can be kept in its place; a
// read-only file is read and keeps no change, with the command that lets
// it be written; a file of the user's that others may write is not read,
// with the command that shuts it, and is left as it is; a file larger
// than any settings file is not read, and is left as it is. The exit, which keeps nothing, says nothing more, and
// leaves what lies there as it was.
TEST_F(AppTest, WhatLiesAtTheSettingsNameIsSaidOnceAtTheStart)
{
    const std::string file = m_dir.File("Norvalith.ini");
    const std::string keeps =
        ", but keeps none of it: the next start asks for the machine again, and your options and the list of "
        "recent files are not saved.\n\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string told;
    };
    const Case cases[] = {
        {"a folder",
         [&] {
             std::filesystem::remove(file);
             ASSERT_TRUE(std::filesystem::create_directory(file));
         },
         "Norvalith does not read your settings from the file " + file + ": it is a folder, not a file.\n\n"
         "Norvalith runs with its defaults and what you choose now" + keeps +
         "To keep your settings, move that folder out of the way and start Norvalith again."},
        {"a read-only file", [&] { ASSERT_EQ(::chmod(file.c_str(), 0400), 0); },
         "Norvalith cannot keep your settings.\n\n"
         "They are read from the file " + file + ", but nothing can be written there: the file is read-only.\n\n"
         "Norvalith runs with the settings it finds there and what you choose now, but keeps none of your changes: "
         "your options, the list of recent files and a machine chosen now are not saved.\n\n"
         "To keep your settings, close Norvalith, run\n\n    chmod u+w '" + file + "'\n\nand start it again."},
        {"a file of the user's that others may write", [&] { ASSERT_EQ(::chmod(file.c_str(), 0666), 0); },
         "Norvalith does not read your settings from the file " + file + ": other users may write it.\n\n"
         "Norvalith runs with its defaults and what you choose now" + keeps +
         "To have your settings read and kept, close Norvalith, run\n\n    chmod o-w '" + file +
         "'\n\nand start it again."},
        {"a file larger than any settings file", [&] { std::filesystem::resize_file(file, 17u << 20); },
         "Norvalith does not read your settings from the file " + file + ": it holds " +
         std::to_string(17u << 20) + " bytes, more than the 16 MiB a settings file may hold.\n\n"
         "Norvalith runs with its defaults and what you choose now" + keeps +
         "To keep your settings, move that file out of the way and start Norvalith again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings of the user's, as a first start leaves them.
        std::filesystem::remove_all(file);
        Stubs().machinePower = 45.0f;
        ASSERT_TRUE(Start());
        Quit();
        c.make();
        const auto before = std::filesystem::symlink_status(file);
        const auto size = std::filesystem::is_regular_file(before) ? std::filesystem::file_size(file) : 0;

        m_messages.clear();
        ASSERT_TRUE(Start());
        EXPECT_EQ(m_messages, std::vector<std::string> {c.told});
        m_messages.clear();
        Quit();
        EXPECT_TRUE(m_messages.empty()) << m_messages[0];
        const auto after = std::filesystem::symlink_status(file);
        EXPECT_EQ(after.type(), before.type());
        EXPECT_EQ(after.permissions(), before.permissions());
        if (std::filesystem::is_regular_file(after)) {
            EXPECT_EQ(std::filesystem::file_size(file), size);
        }
        ::chmod(file.c_str(), 0600);
    }
    std::filesystem::remove_all(file);
}

// Several folders at fault (the config folder and the home above it, both
// open to others) are named in one message with one command that shuts
// them all; once it has run, the next start says nothing. A settings folder
// not made yet is judged by the folders that would hold it, and is not
// made in them until they are shut.
TEST_F(AppTest, AStartNamesEveryFolderAtFaultWithOneCommandForThemAll)
{
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "the settings' folder there" : "the settings' folder not made yet");
        const std::string name = made ? "it's home" : "it's new home";
        const std::string home = m_dir.File(name);
        const std::string config = home + "/.config";
        const std::string folder = config + "/Corvanta, LLC";
        std::filesystem::create_directories(made ? folder : config);
        if (made) {
            ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
        }
        ASSERT_EQ(::chmod(config.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(home.c_str(), 0777), 0);
        const CProfile::CScopedFile settings(folder + "/Norvalith.ini");
        const std::string quoted = m_dir.File(made ? "it'\\''s home" : "it'\\''s new home");
        const std::string command = "chmod o-w '" + quoted + "/.config' '" + quoted + "'";
        m_messages.clear();
        ASSERT_TRUE(Start());
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0],
                  "Norvalith cannot keep your settings.\n\n"
                  "They are neither read from nor written in the folder " + folder + ":\n\n"
                  "other users may write the folder " + config + "\n"
                  "other users may write the folder " + home + "\n\n"
                  "Norvalith runs with its defaults and what you choose now, but keeps none of it: the next start asks "
                  "for the machine again, and your options and the list of recent files are not saved.\n\n"
                  "To keep your settings, close Norvalith, run\n\n    " + command + "\n\nand start it again.");
        m_messages.clear();
        Quit();
        EXPECT_EQ(std::filesystem::exists(folder), made);

        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        m_messages.clear();
        ASSERT_TRUE(Start());
        EXPECT_TRUE(m_messages.empty()) << m_messages[0];
        Quit();
        EXPECT_EQ(nvtest::PermissionsOf(folder), 0700u);
    }
}

// How the message says the settings' folder is mended, for each kind of
// folder at fault: a command for the user's own folders; their owner or
// the administrator for a folder open to others that is not the user's
// (no chmod of the user's can change it); the administrator for a folder
// at fault in another way (another user's, root's /tmp); for both, a
// folder of the user's own named by NORVALITH_SETTINGS as well; made
// writable for the user for a folder that only keeps the user from
// writing, whose settings are read.
TEST(SettingsNotKept, TheMessageSaysWhoMendsEachFolderAtFault)
{
    const std::string settings = "/h/u/.config/Corvanta, LLC";
    const NvFolderFault config {"/h/u/.config", "the group users may write the folder /h/u/.config, and that group "
                                                "has other members: bob", "g-w", true};
    const NvFolderFault homes {"/h", "other users may write the folder /h", "o-w", false};
    const NvFolderFault shared {"/srv", "the group staff may write the folder /srv, and that group has other members: "
                                        "carol", "g-w", false};
    const NvFolderFault planted {settings, "the folder " + settings + " belongs to another user", "", false};
    const NvFolderFault pinned {settings, "the folder " + settings + " cannot be written", "", true, true};
    const NvFolderFault ownPinned {settings, "the folder " + settings + " cannot be written", "u+w", true, true};
    const NvFolderFault tmp {"/tmp", "the folder /tmp belongs to another user", "", false, false, true};
    struct Case {
        const char* what;
        std::vector<NvFolderFault> faults;
        const char* fix;
        const char* mend;       // the message's last paragraph
    };
    const Case cases[] = {
        {"a folder of the user's", {config}, "chmod g-w '/h/u/.config'",
         "To keep your settings, close Norvalith, run\n\n    chmod g-w '/h/u/.config'\n\nand start it again."},
        {"a folder of root's", {homes}, "",
         "To keep your settings, ask its owner or your administrator to shut the folder /h to other users, then "
         "start Norvalith again. Or keep them in a folder of your own: start Norvalith with NORVALITH_SETTINGS naming a "
         "file there, such as NORVALITH_SETTINGS=\"$HOME/norvalith.ini\"."},
        {"one of each", {config, homes}, "chmod g-w '/h/u/.config'",
         "To keep your settings, close Norvalith, run\n\n    chmod g-w '/h/u/.config'\n\nand ask its owner or your "
         "administrator to shut the folder /h to other users, then start Norvalith again. Or keep them in a folder of your own: start Norvalith with NORVALITH_SETTINGS naming a "
         "file there, such as NORVALITH_SETTINGS=\"$HOME/norvalith.ini\"."},
        {"two of root's", {homes, shared}, "",
         "To keep your settings, ask their owners or your administrator to shut the folders /h and /srv to other "
         "users, then start Norvalith again. Or keep them in a folder of your own: start Norvalith with NORVALITH_SETTINGS naming a "
         "file there, such as NORVALITH_SETTINGS=\"$HOME/norvalith.ini\"."},
        {"the settings' folder another user's", {planted}, "",
         "To keep your settings, ask your administrator to make that folder yours, then start Norvalith again. Or keep them in a folder of your own: start Norvalith with NORVALITH_SETTINGS naming a "
         "file there, such as NORVALITH_SETTINGS=\"$HOME/norvalith.ini\"."},
        {"another user's and one of root's", {planted, homes}, "",
         "To keep your settings, ask its owner or your administrator to shut the folder /h to other users and your "
         "administrator to make that folder yours, then start Norvalith again. Or keep them in a folder of your own: start Norvalith with NORVALITH_SETTINGS naming a "
         "file there, such as NORVALITH_SETTINGS=\"$HOME/norvalith.ini\"."},
        {"the settings' folder shut to others, but not writable for the user", {pinned}, "",
         "To keep your settings, have that folder made writable for you, then start Norvalith again."},
        {"that, and one of the user's open to others", {pinned, config}, "chmod g-w '/h/u/.config'",
         "To keep your settings, close Norvalith, run\n\n    chmod g-w '/h/u/.config'\n\nand have that folder made "
         "writable for you, then start Norvalith again."},
        {"the settings' folder the user's, that only they cannot write (0500)", {ownPinned},
         "chmod u+w '/h/u/.config/Corvanta, LLC'",
         "To keep your settings, close Norvalith, run\n\n    chmod u+w '/h/u/.config/Corvanta, LLC'\n\nand start it "
         "again."},
        {"root's /tmp, shared by every user", {tmp}, "",
         "To keep your settings, keep them in a folder of your own: the folder /tmp is shared by every user, never "
         "yours alone. Start Norvalith with NORVALITH_SETTINGS naming a file in a folder of your own, such as "
         "NORVALITH_SETTINGS=\"$HOME/norvalith.ini\"."},
        {"root's /tmp, and one of root's open to others", {tmp, homes}, "",
         "To keep your settings, ask its owner or your administrator to shut the folder /h to other users, then "
         "start Norvalith again. Or keep them in a folder of your own: start Norvalith with NORVALITH_SETTINGS naming a "
         "file there, such as NORVALITH_SETTINGS=\"$HOME/norvalith.ini\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProfile::CFolderRefusal refusal;
        refusal.folder = settings;
        refusal.faults = c.faults;
        for (const NvFolderFault& fault : c.faults) refusal.why += (refusal.why.empty() ? "" : "; ") + fault.why;
        refusal.fix = c.fix;
        refusal.read = std::all_of(c.faults.begin(), c.faults.end(), [](const NvFolderFault& f) { return f.othersKeptOut; });
        const std::string text = CNVApp::SettingsNotKeptText(refusal);
        // Read all the same only where no one else can change the folder.
        EXPECT_EQ(text.rfind(std::string("Norvalith cannot keep your settings.\n\nThey are ") +
                                 (refusal.read ? "read from the folder " : "neither read from nor written in the folder ") +
                                 settings,
                             0),
                  0u)
            << text;
        const std::size_t last = text.rfind("\n\nTo keep your settings");
        ASSERT_NE(last, std::string::npos) << text;
        EXPECT_EQ(text.substr(last + 2), c.mend);
        for (const NvFolderFault& fault : c.faults) EXPECT_NE(text.find(fault.why), std::string::npos) << fault.why;
    }
}

// When no folder will hold the lock by which the copies find each other,
// the start says so once, with each folder tried and why, and the program
// runs on its own.
TEST_F(AppTest, AStartWithNoFolderForTheLockSaysSoAndRunsOnItsOwn)
{
    const std::string open = m_dir.File("open");
    const std::string run = open + "/run";
    const std::string tmp = open + "/tmp";
    const std::string data = open + "/data";
    for (const auto& [folder, mode] : {std::pair {run, 0700u}, std::pair {tmp, 01777u}, std::pair {data, 0700u}}) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), mode);
    }
    ::chmod(open.c_str(), 0777);
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", data.c_str());
    ASSERT_TRUE(Start());
    const std::string why = ": other users may write the folder " + open;
    ASSERT_EQ(m_messages.size(), 1u) << ::testing::PrintToString(m_messages);
    EXPECT_EQ(m_messages[0],
              "Norvalith cannot find a copy of itself that is already running: none of these folders is safe from "
              "other users for the lock by which the copies find each other.\n\n" +
                  run + why + "\n" + tmp + "/norvalith-" + std::to_string(::geteuid()) + why + "\n" + data +
                  "/Corvanta, LLC/instances" + why +
                  "\n\nNorvalith runs on its own: each later start, and each file opened from the desktop, opens a "
                  "Norvalith of its own rather than reaching this one. Nor can it keep your settings, whose changes "
                  "are written through a working copy in one of these folders: your options, the list of recent files "
                  "and a machine chosen now are not saved. To have the copies find each other and your settings kept, "
                  "make one of these folders yours alone, so that no other user may write it or a folder above it, and "
                  "start Norvalith again.");
    EXPECT_FALSE(std::filesystem::exists(data + "/Corvanta, LLC"));
    m_messages.clear();
    Quit();
    ::chmod(open.c_str(), 0755);
}

// Who can mend a folder for the lock, as the start judges the folders
// themselves: with the user's own runtime folder open to others (0755), a
// chmod of theirs mends it, and the start says so; with each folder held by
// another user (the runtime folder, "norvalith-<uid>" in the temporary
// folder, the data folder), only the administrator can, and the start
// sends the user there. Where another user holds "norvalith-<uid>", the
// run takes a private folder of a random name beside it, which keeps the
// settings' working copy though no later start finds it: the settings are
// kept, and only the hand-over is lost. With the temporary folder the
// user's and open to others instead, no folder holds that copy either.
TEST_F(AppTest, AStartWithNoFolderForTheLockSaysWhoCanMendOneOfThem)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can give a folder to another user";
    const std::string yours = "To have the copies find each other, make one of these folders yours alone, so that no "
                              "other user may write it or a folder above it, and start Norvalith again.";
    const std::string yoursAndSettings =
        "To have the copies find each other and your settings kept, make one of these folders yours alone, so that "
        "no other user may write it or a folder above it, and start Norvalith again.";
    const std::string administrator =
        "None of these folders is yours to mend: another user or the administrator holds each of them, or a folder on "
        "its way. To have the copies find each other, ask your administrator to make one of them safe from other "
        "users, and start Norvalith again.";
    const struct {
        const char* what;
        mode_t runMode;
        bool runTheUsers;
        bool nameTaken;         // another user's norvalith-<uid> in the sticky temporary folder, else that folder
                                // the user's and open to others (0777)
        const std::string& mend;
    } cases[] = {
        {"the user's runtime folder at 0755, the others another user's", 0755, true, true, yours},
        {"each folder another user's", 0700, false, true, administrator},
        {"the user's runtime folder at 0755, the temporary folder open to others", 0755, true, false,
         yoursAndSettings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CTempDir places;
        const std::string run = places.File("run");
        const std::string tmp = places.File("tmp");
        const std::string data = places.File("data");
        const std::string mine = tmp + "/norvalith-" + std::to_string(::geteuid());
        for (const auto& [folder, mode] : {std::pair {run, c.runMode}, std::pair {tmp, mode_t(c.nameTaken ? 01777 : 0777)},
                                           std::pair {mine, mode_t(0700)}, std::pair {data, mode_t(0755)}}) {
            if (folder == mine && !c.nameTaken) continue;
            ASSERT_TRUE(std::filesystem::create_directory(folder));
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        }
        for (const std::string& folder : {mine, data}) {
            if (folder == mine && !c.nameTaken) continue;
            ASSERT_EQ(::chown(folder.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
        }
        if (!c.runTheUsers) {
            ASSERT_EQ(::chown(run.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
        }
        const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
        const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
        const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", data.c_str());
        m_messages.clear();
        ASSERT_TRUE(Start());
        ASSERT_EQ(m_messages.size(), 1u) << ::testing::PrintToString(m_messages);
        const std::string& said = m_messages[0];
        EXPECT_EQ(said.rfind("Norvalith cannot find a copy of itself that is already running", 0), 0u) << said;
        for (const std::string& folder : {run, mine, data + "/Corvanta, LLC/instances"})
            EXPECT_NE(said.find("\n" + folder + ": "), std::string::npos) << folder << "\n" << said;
        ASSERT_GE(said.size(), c.mend.size());
        EXPECT_EQ(said.substr(said.size() - c.mend.size()), c.mend) << said;
        m_messages.clear();
        Quit();
    }
}

// Who can make a folder for the lock do is said with the folders tried:
// the user, when a chmod of theirs mends one of them; else only another
// user or the administrator, whom the message sends the user to. Settings
// that cannot be kept for want of such a folder are said in the same
// message.
TEST(OtherCopiesNotFound, TheMessageSaysWhoCanMendAFolder)
{
    const std::vector<std::string> refused {"/run/user/4000: the folder /run/user/4000 belongs to another user",
                                            "/scratch/norvalith-4000: the folder /scratch/norvalith-4000 belongs to another user"};
    const std::string yours = "make one of these folders yours alone, so that no other user may write it or a folder "
                              "above it, and start Norvalith again.";
    const std::string administrator = "None of these folders is yours to mend: another user or the administrator holds "
                                      "each of them, or a folder on its way. ";
    const std::string notKept = " Nor can it keep your settings, whose changes are written through a working copy in "
                                "one of these folders: your options, the list of recent files and a machine chosen now "
                                "are not saved.";
    struct Case {
        bool yoursToMend;
        bool settingsKept;
        std::string end;
    };
    const Case cases[] = {
        {true, true, " To have the copies find each other, " + yours},
        {true, false, notKept + " To have the copies find each other and your settings kept, " + yours},
        {false, true,
         " " + administrator + "To have the copies find each other, ask your administrator to make one of them safe "
                               "from other users, and start Norvalith again."},
        {false, false,
         notKept + " " + administrator + "To have the copies find each other and your settings kept, ask your "
                                         "administrator to make one of them safe from other users, and start Norvalith "
                                         "again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.yoursToMend ? "yours to mend" : "not yours") +
                     (c.settingsKept ? ", settings kept" : ", settings not kept"));
        EXPECT_EQ(CNVApp::OtherCopiesNotFoundText(refused, c.yoursToMend, c.settingsKept),
                  "Norvalith cannot find a copy of itself that is already running: none of these folders is safe from "
                  "other users for the lock by which the copies find each other.\n\n" +
                      refused[0] + "\n" + refused[1] +
                      "\n\nNorvalith runs on its own: each later start, and each file opened from the desktop, opens a "
                      "Norvalith of its own rather than reaching this one." + c.end);
    }
}

// A folder for the lock, but something else at the name of the socket
// through which a later start reaches this copy: the copy keeps no lock (a
// later start would wait for an answer that cannot come), runs on its
// own, and says so once.
TEST_F(AppTest, AStartWithoutASocketForALaterStartSaysSoAndRunsOnItsOwn)
{
    const std::string run = m_dir.File("run");
    std::string key = InstanceName();
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string own = run + "/norvalith";      // the programs' own folder in the runtime folder
    std::filesystem::create_directories(own + "/" + key + ".sock");
    ::chmod(run.c_str(), 0700);
    ::chmod(own.c_str(), 0700);
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    ASSERT_TRUE(Start());
    ASSERT_EQ(m_messages.size(), 1u) << ::testing::PrintToString(m_messages);
    EXPECT_EQ(m_messages[0], "Norvalith cannot tell a later start that it is running: the socket " + own + "/" + key +
                                 ".sock cannot be made: Address already in use.\n\nNorvalith runs on its own: each "
                                 "later start, and each file opened from the desktop, opens a Norvalith of its own "
                                 "rather than reaching this one.");
    EXPECT_FALSE(std::filesystem::exists(own + "/" + key + ".lock"));
    m_messages.clear();
    Quit();
}

// The user's copy of the program folder, open to others (0777): the
// databases the user edits are kept in the user's data folder, where no
// other user can put a link of theirs in place of nv.mch, and the start
// says so once, with the chmod that shuts the folder.
TEST_F(AppTest, AProgramFolderOthersMayWriteHoldsNoDatabaseAndTheStartSaysSo)
{
    const std::string program = m_dir.File("program");
    const std::string user = m_dir.File("user");
    ::chmod(program.c_str(), 0777);
    ASSERT_TRUE(Start());
    const std::string said = "Norvalith keeps your machines and materials databases in " + user +
                             ", not beside the program in " + program + ": other users may write the folder " +
                             program + ".\n\nTo keep them beside the program, shut its folder to other users:\n\n"
                             "chmod o-w '" + program + "'";
    EXPECT_EQ(std::count(m_messages.begin(), m_messages.end(), said), 1) << ::testing::PrintToString(m_messages);
    EXPECT_EQ(ReadAll(user + "/nv.mch"), ReadAll(program + "/nv.mch"));
    Quit();
    EXPECT_EQ(std::count(m_messages.begin(), m_messages.end(), said), 1);
    ::chmod(program.c_str(), 0755);
}

// Another user's link at nv.mch in the user's program folder, open to
// others (to her thesis): it is neither read nor copied, and with no other
// machines database the start says in one box what is in the way, whose
// it is and what will do, and ends: no second box of a copy it never made,
// no machine question.
TEST_F(AppTest, AnotherUsersLinkAtTheMachinesDatabaseIsSaidInOneBoxAndTheStartEnds)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can give a link to another user";
    const std::string program = m_dir.File("program");
    const std::string user = m_dir.File("user");
    const std::string thesis = m_dir.File("thesis.txt");
    WriteText(thesis, "Chapter 1.\n");
    std::filesystem::remove(program + "/nv.mch");
    std::filesystem::create_symlink(thesis, program + "/nv.mch");
    ASSERT_EQ(::lchown((program + "/nv.mch").c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
    ::chmod(program.c_str(), 0777);
    const bool started = Start();
    ::chmod(program.c_str(), 0755);
    EXPECT_FALSE(started);
    EXPECT_EQ(m_app->GetExitCode(), 1);
    std::string owner = NvSystemAccountLists().NameOf(nvtest::kNobody);
    if (owner.empty()) owner = "user " + std::to_string(nvtest::kNobody);
    EXPECT_EQ(m_messages,
              std::vector<std::string> {
                  "Norvalith keeps your machines and materials databases in " + user + ", not beside the program in " +
                  program + ": other users may write the folder " + program + ".\n\nTo keep them beside the program, "
                  "shut its folder to other users:\n\nchmod o-w '" + program + "'\n\nNorvalith does not read the "
                  "database " + program + "/nv.mch: it is another user's link, owned by " + owner + ". It must go: you "
                  "can remove it with\n\nrm '" + program + "/nv.mch'\n\nOnce it is gone, put the machines database "
                  "that came with Norvalith at " + program + "/nv.mch.\n\nNorvalith cannot start without its machines "
                  "database."});
    EXPECT_EQ(Stubs().machineCalls, 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(user + "/nv.mch")));
    EXPECT_EQ(ReadAll(user + "/nv.mtl"), ReadAll(program + "/nv.mtl"));
    EXPECT_EQ(ReadText(thesis), "Chapter 1.\n");
}

// An installed copy (a program folder on a read-only disk) whose data
// folder's name, in the user's ~/.local/share that others may write, is
// another user's folder: one box says what is in the way, whose it is and
// what will do, and the program runs on the databases as shipped; the
// exit says nothing more.
TEST_F(AppTest, AnInstalledCopyWhoseDataFolderIsAnotherUsersSaysSoOnceAndRunsOnTheShippedDatabases)
{
    if (!nvtest::CanRunAsAnotherUser() || !nvtest::PrivateMounts())
        GTEST_SKIP() << "only root can give a folder to another user and make a read-only disk";
    const std::string program = m_dir.File("program");
    const std::string share = m_dir.File("share");
    const std::string theirs = share + "/Corvanta, LLC";
    std::filesystem::create_directories(theirs);
    ::chmod(share.c_str(), 0777);
    ASSERT_EQ(::chown(theirs.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
    ASSERT_EQ(::mount(program.c_str(), program.c_str(), nullptr, MS_BIND, nullptr), 0);
    struct CUnmount {
        std::string path;
        ~CUnmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount {program};
    ASSERT_EQ(::mount(nullptr, program.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    // A start after the first: the machine is chosen.
    ASSERT_TRUE(CProfile::WriteString("Settings", "Machine", "Arcwright"));
    ASSERT_TRUE(CProfile::WriteString("Settings", "MachineModel", "AW-2440"));
    CNVAppOptions options = Options();
    options.strUserDataFolder = theirs + "/Norvalith";
    ASSERT_TRUE(Start({}, std::move(options), true)) << ::testing::PrintToString(m_messages);
    std::string owner = NvSystemAccountLists().NameOf(nvtest::kNobody);
    if (owner.empty()) owner = "user " + std::to_string(nvtest::kNobody);
    EXPECT_EQ(m_messages,
              std::vector<std::string> {
                  "Norvalith cannot keep your machines and materials databases in your data folder " + theirs +
                  "/Norvalith: the folder " + theirs + " belongs to another user; other users may write the folder " +
                  share + ".\n\nThe folder " + theirs + " is another user's, owned by " + owner + ". It must go: you "
                  "can move it out of the way with\n\nmv '" + theirs + "' '" + theirs + "." +
                  (owner.rfind("user ", 0) == 0 ? std::to_string(nvtest::kNobody) : owner) +
                  "'\n\nTo let your data folder hold them, shut it to other users:\n\n"
                  "chmod o-w '" + share + "'\n\nUntil then Norvalith runs on the databases that came with it in " +
                  program + ", and keeps none of the changes you make to machines and materials."});
    EXPECT_EQ(m_app->Env().m_machine.m_strPath, program + "/nv.mch");
    EXPECT_EQ(m_app->Env().m_material.m_strPath, program + "/nv.mtl");
    EXPECT_EQ(m_app->Env().m_machine.m_strModel, "AW-2440");
    Quit();
    EXPECT_EQ(m_messages.size(), 1u) << ::testing::PrintToString(m_messages);
    EXPECT_TRUE(std::filesystem::is_empty(theirs));
}

// A desktop's user (umask 002, a group of their own, a ~/.local/share that
// another tool made 0775) starts an installed copy with a photograph: the
// copy's working folder, and the photograph's working files in it, lie in
// the data folder's Temp.
TEST_F(AppTest, UnderUmask002AnInstalledCopyWorksInTheUsersDataFolder)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {true, 002}));
    const nvtest::CScopedUmask mask(002);
    const std::string home = m_dir.File("home");
    std::filesystem::create_directories(home + "/.local/share");
    const nvtest::CScopedVariable homeVariable("HOME", home.c_str());
    const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", nullptr);
    const std::string photo = WritePhoto("photo.bmp");
    CNVAppOptions options = Options();
    options.strUserDataFolder.clear();
    const std::string program = options.strProgramFolder;
    ::chmod(program.c_str(), 0555);
    const bool started = Start({photo}, std::move(options), true);
    ::chmod(program.c_str(), 0755);
    ASSERT_TRUE(started) << ::testing::PrintToString(m_messages);
    const std::string temp = home + "/.local/share/Corvanta, LLC/Norvalith/Temp";
    EXPECT_EQ(m_app->Env().m_strSharedTempFolder, temp);
    EXPECT_EQ(std::filesystem::path(m_app->Env().m_strTempFolder).parent_path(), std::filesystem::path(temp));
    bool any = false;
    for (const auto& e : std::filesystem::directory_iterator(m_app->Env().m_strTempFolder))
        any = any || e.path().extension() == ".tmp";
    EXPECT_TRUE(any);
    Quit();
}

// No folder will do for the working files: the start says which folders
// it tried and why, and ends before any working file is written.
TEST_F(AppTest, WithNoSafeWorkingFolderTheStartSaysWhyAndEnds)
{
    const std::string run = m_dir.File("run");
    const std::string tmp = m_dir.File("tmp");
    const std::string user = Options().strUserDataFolder;
    for (const std::string& folder : {m_dir.File("program/Temp"), user, run, tmp}) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
    }
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    const std::string photo = WritePhoto("photo.bmp");
    EXPECT_FALSE(Start({photo}));
    EXPECT_EQ(m_app->GetExitCode(), 1);
    ASSERT_EQ(m_messages.size(), 1u);
    for (const std::string& folder : {m_dir.File("program/Temp"), user + "/Temp", run})
        EXPECT_NE(m_messages[0].find("\n" + folder + ": other users may write the folder "), std::string::npos)
            << m_messages[0];
    for (const std::string& folder : {m_dir.File("program/Temp"), run, tmp})
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
    // Nothing is made in a folder that others may write.
    EXPECT_FALSE(std::filesystem::exists(user + "/Temp"));
}

TEST_F(AppTest, TheFirstRunAsksForTheMachineBeforeTheWindowShows)
{
    ASSERT_TRUE(CProfile::WriteInt(std::string(), "firstrun", 1));
    // The user picks another machine from the database.
    Stubs().machinePower = 45.0f;
    Stubs().machineMake = "Arcwright";
    Stubs().machineModel = "AW-2440";
    ASSERT_TRUE(Start());
    EXPECT_EQ(Stubs().machineCalls, 1);
    EXPECT_FALSE(Stubs().mainWindowVisibleAtMachine);
    EXPECT_FALSE(CProfile::HasValue(std::string(), "firstrun"));
    const CMachine& machine = m_app->Env().m_machine;
    EXPECT_EQ(machine.m_strMake, "Arcwright");
    EXPECT_EQ(CProfile::GetString("Settings", "Machine"), Cp1252ToUtf8(machine.m_strMake));
    EXPECT_EQ(CProfile::GetString("Settings", "MachineModel"), Cp1252ToUtf8(machine.m_strModel));
    std::vector<std::uint8_t> power;
    ASSERT_TRUE(CProfile::GetBinary("Settings", "MachinePower", power));
    ASSERT_EQ(power.size(), 4u);
    EXPECT_FLOAT_EQ(nv::GetF32(power.data()), 45.0f);
    Quit();

    // The next start does not ask, and keeps the machine.
    ASSERT_TRUE(Start());
    EXPECT_EQ(Stubs().machineCalls, 1);
    EXPECT_FLOAT_EQ(m_app->Env().m_machine.m_fPower, 45.0f);
}

TEST_F(AppTest, CheckForUpdatesStartsTheInstalledUpdaterOrSaysThereIsNone)
{
    ASSERT_TRUE(Start());
    m_app->OnCheckForUpdates();
    EXPECT_TRUE(m_launched.empty());
    // The message names the updater as it would be found here.
    const std::string updater = m_dir.File("program/nvupdate");
    EXPECT_EQ(m_messages, std::vector<std::string>{"No updater is installed for Norvalith, so it cannot look for a "
                                                   "newer version.\n\nThe updater would be the program " +
                                                   updater + "."});

    WriteAll(updater, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
    ::chmod(updater.c_str(), 0755);
    m_app->OnCheckForUpdates();
    ASSERT_EQ(m_launched.size(), 1u);
    EXPECT_EQ(m_launched[0], updater + " 0 Norvalith.exe");
}

TEST_F(AppTest, TheUpdatersCommandLineKeepsAProgramFolderWithBlanksInOneWord)
{
    namespace fs = std::filesystem;
    const std::string folder = m_dir.File("prog dir \"x\"/");
    fs::copy(m_dir.Path() / "program", folder, fs::copy_options::recursive);
    const std::string updater = folder + "nvupdate";
    WriteAll(updater, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
    ::chmod(updater.c_str(), 0755);
    CNVAppOptions options = Options();
    options.strProgramFolder = folder;
    ASSERT_TRUE(Start({}, options, true));
    m_app->OnCheckForUpdates();
    ASSERT_EQ(m_launched.size(), 1u);
    // The launcher splits the line as a shell would: the program stays one word.
    const QStringList words = QProcess::splitCommand(QString::fromStdString(m_launched[0]));
    ASSERT_EQ(words.size(), 3);
    EXPECT_EQ(words[0].toStdString(), updater);
    EXPECT_EQ(words[1], QStringLiteral("0"));
    EXPECT_EQ(words[2], QStringLiteral("Norvalith.exe"));
}

namespace {

struct CSplashSeen {
    int calls = 0;
    std::string path;
    int stepMs = 0, displayMs = 0, delayMs = 0;
};

CSplashSeen& SplashSeen()
{
    static CSplashSeen seen;
    return seen;
}

// Records what the program asks of the splash screen and shows the main
// window at once, as the splash does when it has no picture.
void* RecordSplash(NVSPLASHINFO* info)
{
    CSplashSeen& seen = SplashSeen();
    ++seen.calls;
    seen.path = info->pszBitmapPath ? info->pszBitmapPath : "";
    seen.stepMs = info->nStepMs;
    seen.displayMs = info->nDisplayMs;
    seen.delayMs = info->nDelayMs;
    static_cast<QWidget*>(info->hMainWnd)->show();
    return nullptr;
}

}  // namespace

TEST_F(AppTest, TheSplashGetsItsPictureOrNoneWhenThePathWouldBeCut)
{
    namespace fs = std::filesystem;
    // A folder whose path, with the picture's name, does not fit the
    // splash record's 512 bytes.
    std::string deep = m_dir.File("deep");
    while (deep.size() < 600) deep += "/" + std::string(40, 'd');
    deep += "/";
    fs::create_directories(deep);
    fs::copy(m_dir.Path() / "program", deep, fs::copy_options::recursive);

    struct Case {
        std::string folder;
        std::string expectedPath;
    };
    const Case cases[] = {
        {m_dir.File("program/"), m_dir.File("program/nv.sp")},
        {deep, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.size());
        SplashSeen() = CSplashSeen();
        CNVAppOptions options = Options();
        options.strProgramFolder = c.folder;
        options.bShowSplash = true;
        options.dialogs.pSplashScreen = &RecordSplash;
        ASSERT_TRUE(Start({}, options, true));
        EXPECT_EQ(SplashSeen().calls, 1);
        EXPECT_EQ(SplashSeen().path, c.expectedPath);
        EXPECT_EQ(SplashSeen().stepMs, 10);
        EXPECT_EQ(SplashSeen().displayMs, 2000);
        EXPECT_EQ(SplashSeen().delayMs, 2000);
        EXPECT_TRUE(Frame().isVisible());
        Quit();
    }
}

TEST_F(AppTest, SessionCommandsWithNoSessionOpenDoNothing)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_app->CloseAllSessions());
    Settle();
    EXPECT_TRUE(m_app->GetSessions().empty());
    EXPECT_EQ(Active(), nullptr);
    m_app->OnCloneActive();
    m_app->CompareSessions(1);
    m_app->CompareSessions(2);
    m_app->OnMaximizeSession();
    Settle();
    EXPECT_TRUE(m_app->GetSessions().empty());
    // The no-session menus; New Session works again.
    m_app->OnFileNew();
    Settle();
    EXPECT_EQ(m_app->GetSessions().size(), 1u);
}

TEST_F(AppTest, ExitDeletesTheProgramsTemporaryFiles)
{
    const std::string photo = WritePhoto("photo.bmp");
    ASSERT_TRUE(Start({photo}));
    const std::string temp = m_app->Env().m_strTempFolder;
    ASSERT_FALSE(temp.empty());
    bool any = false;
    for (const auto& e : std::filesystem::directory_iterator(temp)) any = any || e.path().extension() == ".tmp";
    EXPECT_TRUE(any);
    Quit();
    // This copy's folder goes whole, and nothing of it stays in Temp.
    EXPECT_FALSE(std::filesystem::exists(temp));
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(temp).parent_path()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

namespace {

// While it lives, a window that closes gives the focus back to the splash
// screen when it is still up, as the window system gives it to the window
// below (Qt's offscreen platform leaves no window active then).
class CFocusBackToTheSplash : public QObject {
public:
    CFocusBackToTheSplash() { qApp->installEventFilter(this); }
    ~CFocusBackToTheSplash() override { qApp->removeEventFilter(this); }

    static QWidget* Splash()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("SplashScreenClass") && w->isVisible()) return w;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
            if (QWidget* splash = Splash(); splash && splash != object) QApplication::setActiveWindow(splash);
        return false;
    }
};

// What the test saw of the start's message.
struct CStartMessageSeen {
    int shows = 0;
    std::string text;
    bool upAfterSplash = false;       // the message was still up once the splash had gone
    QWidget* ownerAfterSplash = nullptr;
    bool mainShownAfterSplash = false;
};

// Answers a message box with its default button, else its first.
void Answer(QMessageBox* box)
{
    QAbstractButton* button = box->defaultButton();
    if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
    if (button) button->click();
    else box->reject();
}

}  // namespace

// The program started as a double click starts it, splash screen and all,
// on a photo or on a session that holds one: the window that loads the
// photo ("Loading Image...") is never painted under the splash, which has
// given way to it; the main window is up with it, and the file opens.
TEST_F(AppTest, AStartOnAFileShowsItsLoadingWindowWithTheSplashOutOfTheWay)
{
    const std::string photo = WritePhoto("photo.png", 400, 300);
    const std::string session = m_dir.File("photo.nvs");
    {
        ASSERT_TRUE(Start({photo}));
        // The session's own questions about its machine are not asked.
        m_app->Env().m_bAlertSelectMachine = 0;
        m_app->Env().m_bAlertDpiMismatch = 0;
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        doc->m_bSaveImageWithSession = 1;
        ASSERT_TRUE(doc->DoSave(session, true));
        Quit();
    }
    for (const std::string& file : {photo, session}) {
        SCOPED_TRACE(file);
        CNVAppOptions options = Options();
        options.bShowSplash = true;
        options.dialogs.pSplashScreen = CDialogLibrary::Exports().pSplashScreen;
        CFirstPaintWatch loading([](QWidget* window) { return window->windowTitle() == QStringLiteral("Loading Image..."); });
        m_messages.clear();
        ASSERT_TRUE(Start({file}, std::move(options), true));
        EXPECT_TRUE(loading.splashShown);
        EXPECT_TRUE(loading.painted);
        EXPECT_FALSE(loading.splashAtFirstPaint) << "painted under the splash";
        EXPECT_FALSE(SplashUp());
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_TRUE(m_messages.empty());
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_nWidth, 400);
        Quit();
    }
}

// The program started as a user starts it, splash screen and all, on a file
// it cannot read (a double click on a damaged photo or session): the
// message is never painted under the splash, which has given way to it or
// to the window that loaded the photo; it stays up over the main window
// after the splash has deleted itself, and is answered by the user; the
// program runs on.
TEST_F(AppTest, AStartOnADamagedFileKeepsItsMessageUpAfterTheSplashHasGone)
{
    namespace fs = std::filesystem;
    // The files, and a session whose embedded photo is damaged, made by the
    // program itself, whole and cut.
    const std::string random = m_dir.File("random.png");
    {
        std::mt19937 bytes(17);
        std::vector<std::uint8_t> noise(20000);
        for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(bytes());
        WriteAll(random, noise);
    }
    const std::string whole = WritePhoto("whole.png", 400, 300);
    const std::string cut = m_dir.File("cut.png");
    {
        std::vector<std::uint8_t> png = ReadAll(whole);
        png.resize(png.size() / 2);
        WriteAll(cut, png);
    }
    const std::string session = m_dir.File("damaged.nvs");
    const std::string cutSession = m_dir.File("cut.nvs");
    {
        ASSERT_TRUE(Start({WritePhoto("small.png", 40, 30)}));
        // The session's own questions about its machine are not asked: the
        // start's message is the one to see.
        m_app->Env().m_bAlertSelectMachine = 0;
        m_app->Env().m_bAlertDpiMismatch = 0;
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        doc->m_bSaveImageWithSession = 1;
        ASSERT_TRUE(doc->DoSave(session, true));
        Quit();
        std::vector<std::uint8_t> file = ReadAll(session);
        const std::size_t data = SessionImageDataStart(file);
        ASSERT_NE(data, std::string::npos);
        for (std::size_t k = 0; k < 16 && data + k < file.size(); ++k) file[data + k] ^= 0x5A;
        WriteAll(session, file);
        file.resize(300);
        WriteAll(cutSession, file);
    }

    const struct {
        const char* what;
        std::string file;
        std::string says;       // the start of the message
    } cases[] = {
        {"random bytes named .png", random, "\"" + random + "\" is not a TIFF, JPEG, PNG or BMP image"},
        {"a cut PNG", cut, "The image in \"" + cut + "\" cannot be read."},
        {"a session whose photo is damaged", session, "The photograph stored in the session file \"" + session},
        {"a cut session", cutSession, "Cannot open " + cutSession + ".\n\nThe session file ends too early: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CNVAppOptions options = Options();
        options.bShowSplash = true;
        options.dialogs.pSplashScreen = CDialogLibrary::Exports().pSplashScreen;
        options.bWidgetMessageBox = true;
        CFocusBackToTheSplash focus;
        CFirstPaintWatch painted([](QWidget* window) { return qobject_cast<QMessageBox*>(window) != nullptr; });
        CStartMessageSeen seen;
        // Every message box is counted and answered, so a second one fails
        // the test rather than waiting for an answer. (The photo's progress
        // dialog, modal too, closes on its own.)
        nvtest::CModalAnswerer answerer([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box) return;
            if (++seen.shows > 1) {
                Answer(box);
                return;
            }
            seen.text = box->text().toStdString();
            QPointer<QMessageBox> message(box);
            // The message on the screen; the splash, gone from it, deletes
            // itself while the message is up.
            EXPECT_TRUE(nvtest::WaitForEvent(qApp, QEvent::Paint, [&] { return painted.painted; }));
            EXPECT_TRUE(nvtest::WaitForDeletion(painted.splash.data()));
            if (!message) return;
            seen.upAfterSplash = message->isVisible();
            seen.ownerAfterSplash = message->parentWidget();
            seen.mainShownAfterSplash = m_app->GetMainFrame() && m_app->GetMainFrame()->isVisible();
            Answer(message);
        });
        ASSERT_TRUE(Start({c.file}, std::move(options), true));
        EXPECT_EQ(seen.shows, 1);
        EXPECT_EQ(seen.text.rfind(c.says, 0), 0u) << seen.text;
        EXPECT_TRUE(painted.splashShown);
        EXPECT_TRUE(painted.painted);
        EXPECT_FALSE(painted.splashAtFirstPaint) << "painted under the splash";
        EXPECT_TRUE(seen.upAfterSplash);
        EXPECT_EQ(seen.ownerAfterSplash, &Frame());
        EXPECT_TRUE(seen.mainShownAfterSplash);
        EXPECT_EQ(CFocusBackToTheSplash::Splash(), nullptr);
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_FALSE(m_app->GetSessions().empty());
        Quit();
    }
}
