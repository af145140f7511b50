// Copies of the program as processes of their own (nvtest_norvalith_copy):
// two copies at once on one program folder each keep their photo's files
// to their end, and one's exit leaves the other's alone; File > Exit with
// the help window open ends the process and leaves no working copy of the
// help behind; a photo handed over while a question about unsaved work is
// up is always shown.
#include "AppFixture.h"
#include "NvEventWait.h"
#include "NvUnprivileged.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One copy of the program, driven through its standard input.
class CCopy {
public:
    CCopy(const std::string& programFolder, const std::string& userFolder, const std::string& instance,
          const std::string& settings, const std::vector<std::string>& files)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVALITH_SETTINGS"), QString::fromStdString(settings));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QString::fromStdString(programFolder), QString::fromStdString(userFolder),
                         QString::fromStdString(instance)};
        for (const std::string& f : files) args << QString::fromStdString(f);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            m_output += m_process.readAllStandardOutput().toStdString();
        });
        m_process.start(QStringLiteral(NV_APP_COPY), args);
    }
    ~CCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }

    // Waits until the copy runs (true) or has ended at its start, having
    // handed its files to another copy (false).
    bool WaitStarted()
    {
        const auto said = [&](const char* line) { return ("\n" + m_output).find(std::string("\n") + line) != std::string::npos; };
        const bool answered = nvtest::WaitForSignal(&m_process, &QProcess::readyReadStandardOutput,
                                                    [&] { return said("started\n") || said("ended "); });
        EXPECT_TRUE(answered) << "the copy said neither that it runs nor that it ended: " << m_output;
        return said("started\n");
    }

    // Sends a command without waiting for an answer.
    void Send(const std::string& command) { m_process.write(QByteArray::fromStdString(command + "\n")); }

    // Sends a command and waits for the line that ends its answer (one
    // beginning with last); the lines of the answer.
    std::vector<std::string> Ask(const std::string& command, const std::string& last)
    {
        m_output.clear();
        m_process.write(QByteArray::fromStdString(command + "\n"));
        const bool answered = nvtest::WaitForSignal(&m_process, &QProcess::readyReadStandardOutput, [&] {
            return Lines().size() > 0 && Lines().back().rfind(last, 0) == 0;
        });
        EXPECT_TRUE(answered) << command << " got: " << m_output;
        return Lines();
    }

    // This copy's temporary folder and, by photo, the original's and the
    // grey image's temporary files of its sessions.
    struct Report {
        std::string temp;
        bool windowShown = false;
        std::map<std::string, std::pair<std::string, std::string>> byPhoto;
    };
    Report Read()
    {
        Report r;
        for (const std::string& line : Ask("report", "end")) {
            if (line.rfind("temp ", 0) == 0) r.temp = line.substr(5);
            if (line == "window shown") r.windowShown = true;
            if (line.rfind("session ", 0) != 0) continue;
            const std::size_t photo = line.find(' ', 8) + 1;
            const std::size_t tab1 = line.find('\t', photo), tab2 = line.find('\t', tab1 + 1);
            r.byPhoto[line.substr(photo, tab1 - photo)] = {line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)};
        }
        return r;
    }

    // Chooses File > Exit (or sends the command that ends the copy) and
    // waits for the process to end; its exit code.
    int Exit(const std::string& command = "exit")
    {
        Send(command);
        return Ended();
    }

    // Waits for the process to end; its exit code.
    int Ended()
    {
        const bool ended = nvtest::WaitForSignal(&m_process, &QProcess::finished,
                                                 [&] { return m_process.state() == QProcess::NotRunning; });
        EXPECT_TRUE(ended) << "the copy still runs";
        if (!ended) return -1;
        EXPECT_NE(m_output.find("ended 0"), std::string::npos) << m_output;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QProcess& Process() { return m_process; }

private:
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = m_output.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(m_output.substr(start, end - start));
        return lines;
    }

    QProcess m_process;
    std::string m_output;
};

class AppCopies : public AppTest {
protected:
    AppCopies()
    {
        // The help the program ships, beside the databases.
        const fs::path shipped = QCoreApplication::applicationDirPath().toStdString();
        fs::copy(shipped / "help", m_dir.Path() / "program" / "help", fs::copy_options::recursive);
    }

    // A settings file of the copy's own that is not a first start's.
    std::string Settings(const std::string& name)
    {
        const std::string path = m_dir.File(name + ".ini");
        CProfile::CScopedFile file(path);
        EXPECT_TRUE(CProfile::WriteInt(std::string(), "firstrun", 0));
        return path;
    }

    std::unique_ptr<CCopy> Run(const std::string& name, const std::vector<std::string>& files)
    {
        // Each copy under a single-copy name of its own: each runs on its
        // own, as when the check for another copy cannot tell (another user
        // holds the shared folder's name, or the copies run under two
        // desktops with two runtime folders).
        return std::make_unique<CCopy>(m_dir.File("program"), m_dir.File("user"),
                                       InstanceName() + name, Settings(name), files);
    }
};

std::vector<std::uint8_t> Bytes(const std::string& path) { return ReadAll(path); }

// The names in a folder, in order.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(AppCopies, TwoCopiesAtOnceEachKeepTheirPhotoToTheEnd)
{
    const std::string photoA = WritePhoto("a.png", 240, 160);
    const std::string photoB = WritePhoto("b.png", 180, 300);

    auto a = Run("A", {photoA});
    const CCopy::Report ra = a->Read();
    ASSERT_EQ(ra.byPhoto.count(photoA), 1u);
    const auto [originalA, grayA] = ra.byPhoto.at(photoA);
    const std::vector<std::uint8_t> originalBytes = Bytes(originalA), grayBytes = Bytes(grayA);
    ASSERT_FALSE(originalBytes.empty());
    ASSERT_FALSE(grayBytes.empty());

    auto b = Run("B", {photoB});
    const CCopy::Report rb = b->Read();
    ASSERT_EQ(rb.byPhoto.count(photoB), 1u);
    const auto [originalB, grayB] = rb.byPhoto.at(photoB);
    EXPECT_NE(ra.temp, rb.temp);
    EXPECT_NE(originalA, originalB);
    EXPECT_NE(Bytes(originalB), originalBytes);
    // B's start left A's photo as it was.
    EXPECT_EQ(Bytes(originalA), originalBytes);
    EXPECT_EQ(Bytes(grayA), grayBytes);

    // B ends: its own files go, A's stay whole.
    EXPECT_EQ(b->Exit(), 0);
    EXPECT_FALSE(fs::exists(originalB));
    EXPECT_FALSE(fs::exists(rb.temp));
    EXPECT_EQ(Bytes(originalA), originalBytes);
    EXPECT_EQ(Bytes(grayA), grayBytes);
    const CCopy::Report again = a->Read();
    ASSERT_EQ(again.byPhoto.count(photoA), 1u);
    EXPECT_EQ(again.byPhoto.at(photoA).first, originalA);

    EXPECT_EQ(a->Exit(), 0);
    EXPECT_FALSE(fs::exists(ra.temp));
    // Nothing of either copy stays in the program's Temp folder.
    for (const auto& e : fs::directory_iterator(m_dir.File("program/Temp")))
        EXPECT_EQ(e.path().filename().string().rfind("copy-", 0), std::string::npos) << e.path();
}

TEST_F(AppCopies, ExitWithTheHelpWindowOpenEndsTheProgram)
{
    auto copy = Run("Help", {});
    const CCopy::Report report = copy->Read();
    ASSERT_FALSE(report.temp.empty());
    const std::vector<std::string> help = copy->Ask("help", "help");
    ASSERT_FALSE(help.empty());
    const std::string workCopy = help.back().substr(5);
    ASSERT_FALSE(workCopy.empty()) << "the help window did not open";
    EXPECT_TRUE(fs::exists(workCopy + "/norvalith.qhc"));

    EXPECT_EQ(copy->Exit(), 0);
    EXPECT_FALSE(fs::exists(workCopy));
    EXPECT_FALSE(fs::exists(report.temp));

    // The next start is a first copy of its own (nothing was left holding
    // the program's name): it runs, rather than handing its file to a
    // copy without a window.
    const std::string photo = WritePhoto("later.png");
    CCopy later(m_dir.File("program"), m_dir.File("user"), InstanceName() + "Help", Settings("Later"), {photo});
    EXPECT_EQ(later.Read().byPhoto.count(photo), 1u);
    EXPECT_EQ(later.Exit(), 0);
}

// A second start hands a photo over while the running copy asks "Save
// changes to Norvalith3-1?". During File > Exit that copy may end in a
// moment: the start is not taken, and shows the photo itself. During
// File > Close it is taken, and the photo opens once the question has
// closed; so it is once an Exit was cancelled. Nothing is raised over the
// question.
TEST_F(AppCopies, APhotoHandedOverWhileAQuestionIsUpIsAlwaysShown)
{
    const std::string photoA = WritePhoto("a.png", 240, 160);
    const std::string photoC = WritePhoto("c.png", 180, 300);
    struct Case {
        const char* what;
        const char* command;
        bool cancelled;          // answered Cancel before the second start
        bool ending;             // the first copy is ending at the second start
    };
    const Case cases[] = {
        {"Exit", "exit-asking", false, true},
        {"Close", "close-asking", false, false},
        {"ExitCancelled", "exit-asking", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = InstanceName() + c.what;
        CCopy first(m_dir.File("program"), m_dir.File("user"), name, Settings(name + "1"), {photoA});
        ASSERT_TRUE(first.WaitStarted());
        ASSERT_EQ(first.Read().byPhoto.count(photoA), 1u);
        const std::vector<std::string> asking = first.Ask(c.command, "asking");
        ASSERT_FALSE(asking.empty());
        EXPECT_EQ(asking.back(), "asking Save changes to Norvalith3-1?");
        if (c.cancelled) first.Ask("answer cancel", "asked");

        CCopy second(m_dir.File("program"), m_dir.File("user"), name, Settings(name + "2"), {photoC});
        const bool runsOnItsOwn = second.WaitStarted();
        // The question is still the topmost of the first copy's windows.
        const std::vector<std::string> raised = first.Ask("raised", "raised");
        ASSERT_FALSE(raised.empty());
        const std::string& order = raised.back();
        EXPECT_TRUE(order == "raised" || (order.size() >= 9 && order.compare(order.size() - 9, 9, " question") == 0))
            << order;

        if (c.ending) {
            EXPECT_TRUE(runsOnItsOwn) << "the second start ended, its photo shown nowhere";
            if (!runsOnItsOwn) continue;
            const CCopy::Report shown = second.Read();
            EXPECT_TRUE(shown.windowShown);
            EXPECT_EQ(shown.byPhoto.count(photoC), 1u);
            EXPECT_EQ(first.Exit("answer no"), 0);
            EXPECT_EQ(second.Read().byPhoto.count(photoC), 1u);
            EXPECT_EQ(second.Exit(), 0);
        } else {
            EXPECT_FALSE(runsOnItsOwn);
            EXPECT_EQ(second.Ended(), 0);
            if (!c.cancelled) first.Send("answer no");
            first.Ask("wait-handed", "handed");
            const CCopy::Report shown = first.Read();
            EXPECT_TRUE(shown.windowShown);
            EXPECT_EQ(shown.byPhoto.count(photoC), 1u);
            EXPECT_EQ(shown.byPhoto.count(photoA), 0u);
            EXPECT_EQ(first.Exit(), 0);
        }
    }
}

// Every program of the user shares the runtime folder: what another
// program keeps there, whatever its name (a folder "settings-daemon" that
// holds a file "owner", an empty folder "settings-x", a file
// "settings-y"), outlives a settings write, a start and File > Exit. The
// programs keep what they make in a folder of their own there, and the
// sweeps look only in it: a working copy a killed run left in it goes.
TEST_F(AppCopies, AnotherProgramsFilesInTheRuntimeFolderOutliveASettingsWriteAStartAndAnExit)
{
    const std::string run = m_dir.File("run");
    const std::string own = run + "/norvalith";
    ASSERT_TRUE(fs::create_directory(run));
    ASSERT_EQ(::chmod(run.c_str(), 0700), 0);
    ASSERT_TRUE(fs::create_directory(run + "/settings-daemon"));
    WriteText(run + "/settings-daemon/owner", "4242\n");
    WriteText(run + "/settings-daemon/data.txt", "the daemon's data\n");
    ASSERT_TRUE(fs::create_directory(run + "/settings-x"));
    WriteText(run + "/settings-y", "another program's\n");
    const std::vector<std::string> others = {"settings-daemon", "settings-x", "settings-y"};
    const auto expectOthersKept = [&](const char* after) {
        SCOPED_TRACE(after);
        std::vector<std::string> expected = others;
        expected.insert(expected.begin(), "norvalith");
        EXPECT_EQ(Names(run), expected);
        EXPECT_EQ(Names(run + "/settings-daemon"), (std::vector<std::string> {"data.txt", "owner"}));
        EXPECT_EQ(ReadText(run + "/settings-daemon/owner"), "4242\n");
        EXPECT_EQ(ReadText(run + "/settings-daemon/data.txt"), "the daemon's data\n");
        EXPECT_TRUE(fs::is_empty(run + "/settings-x"));
        EXPECT_EQ(ReadText(run + "/settings-y"), "another program's\n");
    };
    // A working copy's folder that a run killed midway left.
    const auto leaveKilledRunsCopy = [&] {
        fs::create_directories(own + "/settings-Dead01");
        ::chmod(own.c_str(), 0700);
        WriteText(own + "/settings-Dead01/owner", "");
        WriteText(own + "/settings-Dead01/settings.ini", "[S]\nV=1\n");
    };
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());

    leaveKilledRunsCopy();
    const std::string settings = Settings("Runtime");
    expectOthersKept("a settings write");
    EXPECT_EQ(Names(own), std::vector<std::string> {});

    leaveKilledRunsCopy();
    CCopy copy(m_dir.File("program"), m_dir.File("user"), InstanceName() + "Runtime", settings, {});
    ASSERT_TRUE(copy.WaitStarted());
    EXPECT_FALSE(copy.Read().temp.empty());
    expectOthersKept("a start");
    EXPECT_EQ(copy.Exit(), 0);
    expectOthersKept("File > Exit");
    EXPECT_EQ(Names(own), std::vector<std::string> {});
}

// Where another user holds the known name in the temporary folder, each
// run keeps its working files in a folder of a random name beside it. A
// run killed (SIGKILL) cannot remove its folder, with its photo's working
// copies: the next start removes it, and leaves the folder of the run it
// starts; File > Exit removes that one too. Only the known name, the
// other user's, stays.
TEST_F(AppCopies, AKilledRunsFolderOfARandomNameGoesAtTheNextStartAndARunsGoesAtItsExit)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can make a folder another user's";
    const std::string tmp = m_dir.File("tmp");
    const std::string known = tmp + "/norvalith-" + std::to_string(::geteuid());
    const std::string data = m_dir.File("data");
    ASSERT_TRUE(fs::create_directory(tmp));
    ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
    for (const std::string& theirs : {known, data}) {
        ASSERT_TRUE(fs::create_directory(theirs));
        ASSERT_EQ(::chown(theirs.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
    }
    // The program's Temp and the user's data folder are open to others:
    // the working folders go to the run's own folder.
    for (const std::string& open : {m_dir.File("program/Temp"), m_dir.File("user")}) {
        fs::create_directories(open);
        ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    }
    // The settings written before: the test itself keeps out of the
    // temporary folder the runs share.
    const std::string settingsKilled = Settings("Killed"), settingsNext = Settings("Next");
    const std::string photo = WritePhoto("photo.png");
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", data.c_str());
    const auto run = [&](const std::string& name, const std::string& settings) {
        return std::make_unique<CCopy>(m_dir.File("program"), m_dir.File("user"), InstanceName() + name, settings,
                                       std::vector<std::string> {photo});
    };
    // The programs' folders in the temporary folder (Qt keeps a runtime
    // folder of its own there too, without XDG_RUNTIME_DIR).
    const auto programs = [&] {
        std::vector<std::string> names;
        for (const std::string& name : Names(tmp))
            if (name.rfind("norvalith-", 0) == 0) names.push_back(name);
        return names;
    };
    // The run's folder: the one that holds its working folder.
    const auto runFolder = [&](const CCopy::Report& r) {
        const fs::path folder = fs::path(r.temp).parent_path().parent_path();
        EXPECT_EQ(folder.parent_path().string(), tmp) << r.temp;
        return folder.string();
    };

    auto killed = run("Killed", settingsKilled);
    const CCopy::Report first = killed->Read();
    ASSERT_EQ(first.byPhoto.count(photo), 1u);
    const std::string left = runFolder(first);
    killed->Process().kill();
    killed->Process().waitForFinished(-1);
    EXPECT_TRUE(fs::exists(first.byPhoto.at(photo).first)) << "a killed run leaves its working files";

    auto next = run("Next", settingsNext);
    const CCopy::Report second = next->Read();
    ASSERT_EQ(second.byPhoto.count(photo), 1u);
    const std::string running = runFolder(second);
    EXPECT_NE(running, left);
    EXPECT_FALSE(fs::exists(left)) << "the start left the killed run's folder";
    EXPECT_EQ(programs(), (std::vector<std::string> {fs::path(known).filename().string(),
                                                      fs::path(running).filename().string()}));
    EXPECT_EQ(next->Exit(), 0);
    EXPECT_EQ(programs(), std::vector<std::string> {fs::path(known).filename().string()});
    EXPECT_TRUE(fs::is_empty(known));
}

// A signal that asks the program to end (SIGTERM: the session ends, or
// `kill`) ends it by that signal, once its working folder is gone: the
// photo's working copies and the lock of the copy's folder, and no lock of
// the copies stays in Temp.
TEST_F(AppCopies, ASignalThatEndsTheProgramLeavesNoWorkingFolderBehind)
{
    const std::string photo = WritePhoto("photo.png");
    auto copy = Run("Signal", {photo});
    const CCopy::Report r = copy->Read();
    ASSERT_EQ(r.byPhoto.count(photo), 1u);
    ASSERT_TRUE(fs::exists(r.byPhoto.at(photo).first));
    QProcess& process = copy->Process();
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(nvtest::WaitForSignal(&process, &QProcess::finished,
                                      [&] { return process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "the program did not end by the signal";
    EXPECT_EQ(process.exitCode(), SIGTERM);
    EXPECT_FALSE(fs::exists(r.temp));
    EXPECT_EQ(Names(m_dir.File("program/Temp")), std::vector<std::string> {});
}
