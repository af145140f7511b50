// The Debian package as a user gets it. What it holds is read with
// dpkg-deb: every file in its place, with its mode and owner, the programs'
// data the same bytes as the repository's, the class store naming the
// installed module, the binaries stripped and without a path into the
// build, the desktop files and documents as Debian keeps them, and nothing
// else. Then the package is unpacked into a scratch root and both programs
// run from it as a made-up ordinary user runs them installed: the root's
// usr lies over the system's /usr in a mount namespace of the run's own
// (an overlay whose upper layer takes any write), so the programs, their
// links on the PATH and the paths the package names are where an
// installation puts them, and the system's Qt is what they load. The
// user's hands are the driver library tests/package/drive, preloaded into
// the installed program, with a script of what the user does.
#include "NvMadeUpSystem.h"
#include "NvTestSupport.h"
#include "ParameterSetFiles.h"

#include <QImage>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The package Package.Make made for this build (CTest's fixture "package").
std::string PackageFile()
{
    const std::string file =
        std::string(NV_PACKAGE_DIR) + "/norvalith_" + NV_PACKAGE_VERSION + "_amd64.deb";
    return fs::exists(file) ? file : std::string();
}

#define NV_NEED_PACKAGE(package)                                                                             \
    const std::string package = PackageFile();                                                               \
    if (package.empty())                                                                                     \
        GTEST_FAIL() << "no package in " NV_PACKAGE_DIR ": the test Package.Make makes it (ctest -R Package " \
                        "runs it first)"

struct CCommand {
    int status = -1;
    std::string output;
};

// A tool run to its end (output and errors together).
CCommand RunTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    CCommand c;
    if (!p.waitForStarted(30000)) {
        c.output = "cannot start " + program.toStdString();
        return c;
    }
    p.waitForFinished(120000);
    c.output = p.readAll().toStdString();
    c.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return c;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// --- what the package holds ---------------------------------------------------

struct CEntry {
    std::string mode;     // as dpkg-deb -c shows it: "-rw-r--r--", "drwxr-xr-x", "lrwxrwxrwx"
    std::string owner;    // "root/root"
    std::string target;   // a link's
};

// dpkg-deb -c: path (without "./" and a folder's trailing '/') to entry.
std::map<std::string, CEntry> ListPackage(const std::string& package, std::string& error)
{
    std::map<std::string, CEntry> entries;
    const CCommand c = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), QString::fromStdString(package)});
    if (c.status != 0) {
        error = c.output;
        return entries;
    }
    // drwxr-xr-x root/root         0 2026-12-17 04:21 ./usr/
    static const std::regex line(R"(^(\S+) (\S+) +\d+ \S+ \S+ \./(.*?)/?(?: -> (.*))?$)");
    for (const std::string& l : Lines(c.output)) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) {
            error += "unread line: " + l + "\n";
            continue;
        }
        if (m[3].str().empty()) continue;   // "./" itself
        entries[m[3].str()] = CEntry{m[1].str(), m[2].str(), m[4].str()};
    }
    return entries;
}

// The files of a folder of the repository, by their path inside it.
std::vector<std::string> FilesUnder(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

constexpr char kFile[] = "-rw-r--r--";
constexpr char kProgram[] = "-rwxr-xr-x";
constexpr char kFolder[] = "drwxr-xr-x";
constexpr char kLink[] = "lrwxrwxrwx";

// What the package must hold: the programs' folders, the links on the
// PATH, the desktop's files and Debian's documents.
std::map<std::string, CEntry> ExpectedEntries()
{
    std::map<std::string, CEntry> e;
    const auto file = [&e](const std::string& path, const char* mode = kFile) {
        e[path] = CEntry{mode, "root/root", ""};
        for (fs::path p = fs::path(path).parent_path(); !p.empty(); p = p.parent_path())
            e[p.string()] = CEntry{kFolder, "root/root", ""};
    };
    const std::string v3 = "usr/lib/norvalith/", v2 = "usr/lib/norvalith2/";
    // Version 3: the program, its dialog library, the levels control and
    // the class store, the help; the databases and pictures it ships.
    file(v3 + "norvalith", kProgram);
    for (const char* name : {"libnvdg.so", "NVLevelsCtrl.ocx", "NvClasses.ini", "help/norvalith.qch",
                             "help/norvalith.qhc"})
        file(v3 + name);
    for (const std::string& f : FilesUnder(std::string(NV_TEST_SOURCE_DIR) + "/data/program"))
        if (fs::path(f).filename() != ".keep") file(v3 + f);
    // Version 2's program folder: what it ships, the wood pictures and the
    // noise pattern under version 2's names, the sample made at build time
    // and its help.
    file(v2 + "norvalith2", kProgram);
    for (const std::string& f : FilesUnder(std::string(NV_TEST_SOURCE_DIR) + "/data/program2")) file(v2 + f);
    for (const char* name : {"MATERIAL/CHERRY.BMP", "MATERIAL/MAPLE.BMP", "MATERIAL/WALNUT.BMP", "SCREENS/FR1000.BMP",
                             "SAMPLES/BIGPHOTO.BMP", "HELP/NVHLP1.TXT", "HELP/NVHLP2.qch", "HELP/NVHLP2.qhc"})
        file(v2 + name);
    // The programs on the PATH.
    e["usr/bin"] = CEntry{kFolder, "root/root", ""};
    e["usr/bin/norvalith"] = CEntry{kLink, "root/root", "../lib/norvalith/norvalith"};
    e["usr/bin/norvalith2"] = CEntry{kLink, "root/root", "../lib/norvalith2/norvalith2"};
    // The desktop and Debian's documents.
    for (const char* name :
         {"usr/share/applications/norvalith.desktop", "usr/share/applications/norvalith2.desktop",
          "usr/share/mime/packages/norvalith.xml", "usr/share/icons/hicolor/scalable/apps/norvalith.svg",
          "usr/share/icons/hicolor/scalable/apps/norvalith2.svg",
          "usr/share/icons/hicolor/scalable/mimetypes/application-x-norvalith-session.svg",
          "usr/share/man/man1/norvalith.1.gz", "usr/share/man/man1/norvalith2.1.gz",
          "usr/share/doc/norvalith/copyright", "usr/share/doc/norvalith/changelog.gz"})
        file(name);
    return e;
}

std::string Describe(const std::string& path, const CEntry& e)
{
    return e.mode + " " + e.owner + " " + path + (e.target.empty() ? "" : " -> " + e.target);
}

// readelf's word on a binary: its dynamic section and section headers.
std::string ElfFacts(const std::string& file)
{
    return RunTool(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-S"), QString::fromStdString(file)})
        .output;
}

// What Debian's hardening leaves in a binary, as readelf reads it.
struct CHardening {
    bool read = false;             // readelf read it
    bool bindNow = false;          // every symbol bound at start (-z now)
    bool relro = false;            // relocations made read-only after that (-z relro)
    bool stackProtector = false;   // it calls __stack_chk_fail (-fstack-protector-strong)
    std::set<std::string> fortified;   // the checked functions it calls (__memcpy_chk, ...: _FORTIFY_SOURCE)
    std::string facts;
};

CHardening HardeningOf(const std::string& file)
{
    CHardening h;
    const CCommand c = RunTool(QStringLiteral("readelf"), {QStringLiteral("-W"), QStringLiteral("-d"),
                                                           QStringLiteral("-l"), QStringLiteral("--dyn-syms"),
                                                           QString::fromStdString(file)});
    h.facts = c.output;
    h.read = c.status == 0 && Contains(c.output, "Dynamic section") && Contains(c.output, "Program Headers");
    //  0x000000000000001e (FLAGS)              BIND_NOW
    //  0x000000006ffffffb (FLAGS_1)            Flags: NOW PIE
    static const std::regex flags(R"(\((FLAGS|FLAGS_1)\) +(Flags: )?([A-Z_ ]*))");
    for (auto it = std::sregex_iterator(c.output.begin(), c.output.end(), flags); it != std::sregex_iterator(); ++it) {
        std::istringstream words((*it)[3].str());
        for (std::string word; words >> word;)
            if (word == "BIND_NOW" || ((*it)[1] == "FLAGS_1" && word == "NOW")) h.bindNow = true;
    }
    static const std::regex segment(R"((^|\n) +GNU_RELRO )");
    h.relro = std::regex_search(c.output, segment);
    //     12: 0000000000000000     0 FUNC    GLOBAL DEFAULT  UND __memcpy_chk@GLIBC_2.3.4 (5)
    static const std::regex symbol(R"(^ *\d+: [0-9a-f]+ +\d+ FUNC +\S+ +\S+ +UND (\w+))");
    for (const std::string& line : Lines(c.output)) {
        std::smatch m;
        if (!std::regex_search(line, m, symbol)) continue;
        const std::string name = m[1].str();
        if (name == "__stack_chk_fail") h.stackProtector = true;
        else if (name.size() > 6 && name.rfind("__", 0) == 0 && name.compare(name.size() - 4, 4, "_chk") == 0)
            h.fortified.insert(name);
    }
    return h;
}

// A field of the package's control file.
std::string ControlField(const std::string& package, const char* name)
{
    std::string value = RunTool(QStringLiteral("dpkg-deb"),
                                {QStringLiteral("-f"), QString::fromStdString(package), QString::fromLatin1(name)})
                            .output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

// The packages a Depends field names (each alternative), without versions
// or architectures.
std::set<std::string> NamedPackages(const std::string& depends)
{
    std::set<std::string> names;
    static const std::regex name(R"((^|[,|]) *([a-z0-9][a-z0-9+.-]*))");
    for (auto it = std::sregex_iterator(depends.begin(), depends.end(), name); it != std::sregex_iterator(); ++it)
        names.insert((*it)[2].str());
    return names;
}

// The packages dpkg says a file of the system came with.
std::set<std::string> OwnersOf(const std::string& path)
{
    std::set<std::string> owners;
    const CCommand c = RunTool(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), QString::fromStdString(path)});
    // libqt6gui6:amd64: /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqoffscreen.so
    const std::string end = ": " + path;
    for (const std::string& line : Lines(c.output)) {
        if (line.size() <= end.size() || line.compare(line.size() - end.size(), end.size(), end) != 0) continue;
        std::istringstream list(line.substr(0, line.size() - end.size()));
        for (std::string owner; std::getline(list, owner, ',');) {
            owner.erase(0, owner.find_first_not_of(' '));
            owners.insert(owner.substr(0, owner.find(':')));
        }
    }
    return owners;
}

// A gzip file as Debian keeps them: no file name, no time.
bool GzipWithoutNameOrTime(const std::string& file)
{
    const std::vector<std::uint8_t> b = ReadAll(file);
    return b.size() > 10 && b[0] == 0x1f && b[1] == 0x8b && (b[3] & 0x08) == 0 && b[4] == 0 && b[5] == 0 &&
           b[6] == 0 && b[7] == 0;
}

// --- the programs installed, run as an ordinary user ------------------------------

constexpr uid_t kUser = 4000;
constexpr gid_t kGroup = 4000;
constexpr int kRunLimitMs = 120000;

struct CProgramRun {
    int status = -1;          // exit code, minus the signal, or -999 when it hung
    std::string output;       // the program's standard output and errors
    std::vector<std::string> said;   // the driver's lines, without "nvdrive: "
};

// Each path under a folder with what shows a write: type, mode, owner,
// size and time of the last change.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> shot;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        shot[fs::relative(it->path(), folder).string()] =
            std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
            std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
            std::to_string(st.st_ctim.tv_nsec);
    }
    return shot;
}

// The paths under a folder (folders with a trailing '/').
std::set<std::string> PathsUnder(const fs::path& folder)
{
    std::set<std::string> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        paths.insert(fs::relative(it->path(), folder).string() + (it->is_directory() && !it->is_symlink() ? "/" : ""));
    return paths;
}

std::string Join(const std::set<std::string>& items)
{
    std::string text;
    for (const std::string& i : items) text += "  " + i + "\n";
    return text;
}

std::string JoinWords(const std::set<std::string>& words)
{
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
    return text.empty() ? "no package" : text;
}

// The package unpacked into a scratch root, and a made-up user with a home
// of their own, a runtime folder and a temporary folder as a desktop
// gives them.
class CInstalled {
public:
    explicit CInstalled(const std::string& package)
    {
        ::chmod(m_dir.Path().c_str(), 0755);
        for (const std::string& f : {root, upper, work}) fs::create_directories(f);
        const CCommand unpacked = RunTool(QStringLiteral("dpkg-deb"),
                                          {QStringLiteral("-x"), QString::fromStdString(package),
                                           QString::fromStdString(root)});
        m_ready = unpacked.status == 0;
        m_why = unpacked.output;
        for (const auto& [folder, mode] : {std::pair{home, 0700}, std::pair{runtime, 0700}}) {
            fs::create_directories(folder);
            m_ready = m_ready && ::chown(folder.c_str(), kUser, kGroup) == 0 && ::chmod(folder.c_str(), mode) == 0;
        }
        fs::create_directories(temp);
        ::chmod(temp.c_str(), 01777);
        fs::copy_file(NV_DRIVE_LIBRARY, driver);
        ::chmod(driver.c_str(), 0644);
        usrBefore = Snapshot(root + "/usr");
    }

    bool Ready(std::string& why) const
    {
        why = m_why;
        return m_ready;
    }

    // The first folder above the scratch folder that the made-up user may
    // not pass (its modes alone: a private 0700 TMPDIR, as libpam-tmpdir
    // gives every user), else "". The user's home is in the scratch
    // folder, so such a folder keeps the programs out of it.
    std::string ClosedToTheUser() const
    {
        for (fs::path p = fs::path(m_dir.Path()).parent_path(); !p.empty(); p = p.parent_path()) {
            struct stat st {};
            if (::stat(p.c_str(), &st) != 0) return p.string();
            const mode_t search = st.st_uid == kUser ? S_IXUSR : st.st_gid == kGroup ? S_IXGRP : S_IXOTH;
            if ((st.st_mode & search) == 0) return p.string();
            if (p == p.root_path()) break;
        }
        return {};
    }

    // A file of the user's in their home.
    void GiveUser(const std::string& path) const
    {
        EXPECT_EQ(::chown(path.c_str(), kUser, kGroup), 0) << path;
        ::chmod(path.c_str(), 0644);
    }

    // Runs the installed program with the arguments, as the user, worked
    // by the script; waits for its end (at most kRunLimitMs: then it is
    // killed and the run counts as hung).
    CProgramRun Run(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& script) const
    {
        const std::string scriptFile = m_dir.File("script-" + std::to_string(++m_runs) + ".txt");
        WriteText(scriptFile, script);
        ::chmod(scriptFile.c_str(), 0644);

        // Everything the child needs is made before the fork: after it the
        // child runs only system calls.
        std::vector<std::string> args{program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env{"HOME=" + home,
                                     "USER=engraver",
                                     "LOGNAME=engraver",
                                     "PATH=/usr/bin:/bin",
                                     "LANG=C.UTF-8",
                                     "XDG_RUNTIME_DIR=" + runtime,
                                     "TMPDIR=" + temp,
                                     "QT_QPA_PLATFORM=offscreen",
                                     "LD_PRELOAD=" + driver,
                                     "NVDRIVE_SCRIPT=" + scriptFile};
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string lower = root + "/usr:/usr";
        const std::string options = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work;
        const gid_t groups[] = {kGroup};

        CProgramRun run;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return run;
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            if (!m_system.Mount()) ::_exit(120);
            if (::mount("overlay", "/usr", "overlay", 0, options.c_str()) != 0) ::_exit(121);
            if (::syscall(SYS_setgroups, 1, groups) != 0 || ::syscall(SYS_setgid, kGroup) != 0 ||
                ::syscall(SYS_setuid, kUser) != 0)
                ::_exit(122);
            if (::chdir(home.c_str()) != 0) ::_exit(123);
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(124);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return run;
        }
        // The output until the program ends and the pipe closes, at most
        // until the limit.
        timespec start {};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        bool hung = false;
        for (;;) {
            timespec now {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (spent >= kRunLimitMs) {
                hung = true;
                break;
            }
            pollfd p {fds[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(kRunLimitMs - spent));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        if (hung) ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.status = hung ? -999 : WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
        if (hung) run.output += "\n(the program was still running after " + std::to_string(kRunLimitMs / 1000) +
                                " s and was killed)";
        // The child's own failures, before the program started.
        static const std::map<int, const char*> before{
            {120, "the made-up user and group lists could not be mounted"},
            {121, "the overlay of the package's usr over /usr could not be mounted"},
            {122, "the child could not become the made-up user"},
            {123, "the child could not go into the user's home"},
            {124, "the program could not be started"}};
        if (const auto it = before.find(run.status); it != before.end() && run.output.empty())
            run.output = std::string("(") + it->second + ")";
        for (const std::string& line : Lines(run.output))
            if (line.rfind("nvdrive: ", 0) == 0) run.said.push_back(line.substr(9));
        return run;
    }

    // The driver's lines that begin with the word.
    static std::vector<std::string> Said(const CProgramRun& run, const std::string& word)
    {
        std::vector<std::string> lines;
        for (const std::string& line : run.said)
            if (line.rfind(word + " ", 0) == 0) lines.push_back(line.substr(word.size() + 1));
        return lines;
    }

    // What the run wrote outside the user's folders: anything that went
    // through to /usr's upper layer, any change to the unpacked root.
    std::string WrittenUnderUsr() const
    {
        std::string written;
        for (const std::string& p : PathsUnder(upper)) written += "  /usr/" + p + " (through the overlay)\n";
        const std::map<std::string, std::string> after = Snapshot(root + "/usr");
        for (const auto& [path, facts] : after) {
            const auto was = usrBefore.find(path);
            if (was == usrBefore.end()) written += "  /usr/" + path + " (new)\n";
            else if (was->second != facts) written += "  /usr/" + path + " (changed)\n";
        }
        for (const auto& [path, facts] : usrBefore)
            if (!after.count(path)) written += "  /usr/" + path + " (removed)\n";
        return written;
    }

private:
    CTempDir m_dir;

public:
    const std::string root = m_dir.File("root");
    const std::string upper = m_dir.File("upper");
    const std::string work = m_dir.File("work");
    const std::string home = m_dir.File("home");
    const std::string runtime = m_dir.File("run");
    const std::string temp = m_dir.File("tmp");
    const std::string driver = m_dir.File("libnvtest_drive.so");
    std::map<std::string, std::string> usrBefore;

private:
    const nvtest::MadeUpSystem m_system{"root:x:0:0:root:/root:/bin/sh\n"
                                        "engraver:x:4000:4000:Engraver:" + home + ":/bin/sh\n",
                                        "root:x:0:\n"
                                        "engraver:x:4000:\n"};
    bool m_ready = false;
    std::string m_why;
    mutable int m_runs = 0;
};

#define NV_NEED_ROOT()                                                                                   \
    if (!nvtest::CanRunAsAnotherUser())                                                                  \
    GTEST_SKIP() << "a made-up user, the mount namespace and the overlay over /usr take root"

#define NV_NEED_OPEN_PATH(installed)                                                                     \
    if (const std::string closed = (installed).ClosedToTheUser(); !closed.empty())                        \
    GTEST_SKIP() << "the made-up user may not pass " << closed                                            \
                 << ", which holds the test's scratch folder: run with a TMPDIR that others may pass through"

// Every step of the script done and the program ended by itself, with 0.
void ExpectWholeRun(const CProgramRun& run, const char* what)
{
    EXPECT_EQ(run.status, 0) << what << ":\n" << run.output;
    EXPECT_NE(std::find(run.said.begin(), run.said.end(), "all steps done"), run.said.end())
        << what << ": the script did not end:\n" << run.output;
    for (const std::string& line : run.said)
        EXPECT_EQ(line.find("not in the script"), std::string::npos) << what << ": " << line;
}

// A first start as installed that started the program again on the way:
// the whole script done, nothing written under /usr, the first window shown
// the one named (the question for the engraver), and the second start,
// which found this copy, ended at once.
void ExpectFirstStart(const CInstalled& installed, const CProgramRun& run, const std::string& program,
                      const std::string& firstWindow)
{
    ExpectWholeRun(run, "the first start");
    EXPECT_EQ(installed.WrittenUnderUsr(), "") << "the first start wrote under /usr";
    const std::vector<std::string> shows = CInstalled::Said(run, "shows");
    ASSERT_FALSE(shows.empty()) << run.output;
    EXPECT_EQ(shows.front().rfind(firstWindow + " ", 0), 0u) << "the first start asks for the engraver first:\n"
                                                             << run.output;
    EXPECT_EQ(CInstalled::Said(run, "ended"), std::vector<std::string>{program + " 0"}) << run.output;
}

// What the runs left: in the home exactly what is expected, in the runtime
// folder only the programs' own folder, empty, and nothing in the
// temporary folder.
void ExpectLeftInTheHome(const CInstalled& installed, const std::set<std::string>& expected)
{
    const std::set<std::string> kept = PathsUnder(installed.home);
    EXPECT_EQ(kept, expected) << "in the home:\n" << Join(kept);
    EXPECT_EQ(PathsUnder(installed.runtime), std::set<std::string> {"norvalith/"}) << Join(PathsUnder(installed.runtime));
    EXPECT_TRUE(PathsUnder(installed.temp).empty()) << Join(PathsUnder(installed.temp));
}

// Every Qt plugin the run loaded (the script's "loaded /qt6/plugins/")
// came with a package the package's Depends names: the libraries the
// binaries link bring their packages by themselves, but a plugin is looked
// for at run time, and only Depends has it installed.
void ExpectPluginsFromDepends(const CProgramRun& run, const std::string& package)
{
    const std::string depends = ControlField(package, "Depends");
    const std::set<std::string> named = NamedPackages(depends);
    std::vector<std::string> plugins;
    for (const std::string& path : CInstalled::Said(run, "loaded"))
        if (Contains(path, "/qt6/plugins/")) plugins.push_back(path);
    ASSERT_FALSE(plugins.empty()) << "no Qt plugin was said loaded:\n" << run.output;
    for (const std::string& plugin : plugins) {
        const std::set<std::string> owners = OwnersOf(plugin);
        const auto isNamed = [&named](const std::string& owner) { return named.count(owner) > 0; };
        EXPECT_TRUE(std::any_of(owners.begin(), owners.end(), isNamed))
            << plugin << " came with " << JoinWords(owners) << ", which Depends does not name: " << depends;
    }
}

}  // namespace

// dpkg-deb -c against what the package installs: each file in its place
// with its mode and owner, and nothing else (no test program, tool, build
// file or state a run left in a build folder); the control fields; then,
// unpacked, the contents themselves.
TEST(Package, HoldsTheProgramsTheirFilesAndTheDesktopsAndNothingElse)
{
    NV_NEED_PACKAGE(package);
    std::string error;
    const std::map<std::string, CEntry> listed = ListPackage(package, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::map<std::string, CEntry> expected = ExpectedEntries();
    std::set<std::string> missing, extra, wrong;
    for (const auto& [path, entry] : expected) {
        const auto it = listed.find(path);
        if (it == listed.end()) missing.insert(Describe(path, entry));
        else if (it->second.mode != entry.mode || it->second.owner != entry.owner || it->second.target != entry.target)
            wrong.insert(Describe(path, it->second) + " (expected " + Describe(path, entry) + ")");
    }
    for (const auto& [path, entry] : listed)
        if (!expected.count(path)) extra.insert(Describe(path, entry));
    EXPECT_TRUE(missing.empty()) << "missing from the package:\n" << Join(missing);
    EXPECT_TRUE(extra.empty()) << "in the package, but not what it installs:\n" << Join(extra);
    EXPECT_TRUE(wrong.empty()) << "with the wrong mode, owner or target:\n" << Join(wrong);

    // The control fields: the libraries it links bring their packages,
    // and what it loads at run time (the platform plugins) is named.
    const auto field = [&package](const char* name) { return ControlField(package, name); };
    EXPECT_EQ(field("Package"), "norvalith");
    EXPECT_EQ(field("Version"), NV_PACKAGE_VERSION);
    EXPECT_EQ(field("Architecture"), "amd64");
    EXPECT_EQ(field("Section"), "graphics");
    EXPECT_EQ(field("Priority"), "optional");
    EXPECT_TRUE(Contains(field("Maintainer"), "@")) << field("Maintainer");
    EXPECT_FALSE(field("Description").empty());
    const std::string depends = field("Depends");
    const std::set<std::string> named = NamedPackages(depends);
    for (const char* p : {"libqt6widgets6", "libqt6help6", "libtiff6", "libc6", "qt6-qpa-plugins", "libqt6sql6-sqlite"})
        EXPECT_TRUE(named.count(p)) << p << " is not in Depends: " << depends;
    // The libraries' packages as dpkg-shlibdeps names them, with the least
    // version the binaries need.
    EXPECT_TRUE(Contains(depends, "libc6 (>= ")) << depends;
    // No maintainer scripts: the package puts its files in place and
    // nothing else. Its libraries lie in its program folders, outside the
    // loader's path, so there is no cache of the loader's to refresh.
    CTempDir control;
    ASSERT_EQ(RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), QString::fromStdString(package),
                                                   QString::fromStdString(control.File("DEBIAN"))})
                  .status,
              0);
    EXPECT_EQ(FilesUnder(control.File("DEBIAN")), (std::vector<std::string>{"control", "md5sums"}));

    // Unpacked: the data are the repository's own bytes.
    CTempDir unpacked;
    const std::string root = unpacked.File("root");
    ASSERT_EQ(RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), QString::fromStdString(package),
                                                   QString::fromStdString(root)})
                  .status,
              0);
    for (const auto& [from, to] : {std::pair{"data/program", "usr/lib/norvalith"},
                                   std::pair{"data/program2", "usr/lib/norvalith2"}})
        for (const std::string& f : FilesUnder(std::string(NV_TEST_SOURCE_DIR) + "/" + from)) {
            if (fs::path(f).filename() == ".keep") continue;
            EXPECT_EQ(ReadAll(std::string(NV_TEST_SOURCE_DIR) + "/" + from + "/" + f),
                      ReadAll(root + "/" + to + "/" + f))
                << to << "/" << f;
        }
    // The class store names the control where it is installed, and
    // nothing of the build.
    const std::string store = ReadText(root + "/usr/lib/norvalith/NvClasses.ini");
    EXPECT_TRUE(Contains(store, "\n@=/usr/lib/norvalith/NVLevelsCtrl.ocx\n")) << store;
    EXPECT_FALSE(Contains(store, NV_TEST_BINARY_DIR)) << store;
    // The binaries: stripped (symbols and the compiler's comment), and the
    // loader looks only beside the program (for its dialog library), never
    // into the build.
    for (const auto& [file, runpath] :
         {std::pair{"usr/lib/norvalith/norvalith", "[$ORIGIN]"}, std::pair{"usr/lib/norvalith/libnvdg.so", ""},
          std::pair{"usr/lib/norvalith/NVLevelsCtrl.ocx", ""}, std::pair{"usr/lib/norvalith2/norvalith2", ""}}) {
        const std::string facts = ElfFacts(root + "/" + file);
        ASSERT_TRUE(Contains(facts, "Dynamic section")) << file << ":\n" << facts;
        EXPECT_FALSE(Contains(facts, ".symtab")) << file << " is not stripped";
        EXPECT_FALSE(Contains(facts, " .comment ")) << file << " keeps the compiler's .comment section";
        EXPECT_FALSE(Contains(facts, NV_TEST_BINARY_DIR)) << file;
        EXPECT_FALSE(Contains(facts, "(RPATH)")) << file;
        if (*runpath) {
            EXPECT_TRUE(Contains(facts, std::string("Library runpath: ") + runpath)) << file << facts;
        } else {
            EXPECT_FALSE(Contains(facts, "(RUNPATH)")) << file << facts;
        }
    }
    // The desktop: the menu starts both programs from the PATH, and a
    // session file opens in version 3.
    const std::string entry = ReadText(root + "/usr/share/applications/norvalith.desktop");
    for (const char* line : {"\nExec=norvalith %F\n", "\nIcon=norvalith\n", "\nMimeType=application/x-norvalith-session;\n",
                             "\nType=Application\n"})
        EXPECT_TRUE(Contains(entry, line)) << line << " is not in\n" << entry;
    const std::string entry2 = ReadText(root + "/usr/share/applications/norvalith2.desktop");
    for (const char* line : {"\nExec=norvalith2\n", "\nIcon=norvalith2\n", "\nType=Application\n"})
        EXPECT_TRUE(Contains(entry2, line)) << line << " is not in\n" << entry2;
    const std::string mime = ReadText(root + "/usr/share/mime/packages/norvalith.xml");
    EXPECT_TRUE(Contains(mime, "type=\"application/x-norvalith-session\"")) << mime;
    EXPECT_TRUE(Contains(mime, "<glob pattern=\"*.nvs\"/>")) << mime;
    // Debian's documents: the copyright file in its machine-readable form,
    // the changelog and the manual pages compressed without name or time.
    EXPECT_EQ(ReadText(root + "/usr/share/doc/norvalith/copyright")
                  .rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
              0u);
    for (const char* gz : {"usr/share/doc/norvalith/changelog.gz", "usr/share/man/man1/norvalith.1.gz",
                           "usr/share/man/man1/norvalith2.1.gz"})
        EXPECT_TRUE(GzipWithoutNameOrTime(root + "/" + gz)) << gz;
}

// The four binaries are built with Debian's hardening: bound at start
// with read-only relocations, the stack protector, and the fortified
// (checked) forms of the string and memory functions.
TEST(Package, TheBinariesCarryDebiansHardening)
{
    NV_NEED_PACKAGE(package);
    CTempDir unpacked;
    const std::string root = unpacked.File("root");
    ASSERT_EQ(RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), QString::fromStdString(package),
                                                   QString::fromStdString(root)})
                  .status,
              0);
    for (const char* file : {"usr/lib/norvalith/norvalith", "usr/lib/norvalith/libnvdg.so",
                             "usr/lib/norvalith/NVLevelsCtrl.ocx", "usr/lib/norvalith2/norvalith2"}) {
        const CHardening h = HardeningOf(root + "/" + file);
        ASSERT_TRUE(h.read) << file << ":\n" << h.facts;
        EXPECT_TRUE(h.bindNow) << file << " is not bound at start (-z now)";
        EXPECT_TRUE(h.relro) << file << " has no read-only relocations (-z relro)";
        EXPECT_TRUE(h.stackProtector) << file << " has no stack protector";
        EXPECT_FALSE(h.fortified.empty()) << file << " calls no fortified function (_FORTIFY_SOURCE)";
    }
}

// Version 3 as installed, run by an ordinary user: the first start asks
// for the engraver, a TIFF photograph opens, the Final Process runs, the
// session is saved with its photo, a second start hands a JPEG photograph
// to the running copy and ends, and the program exits; the image formats
// were read through Qt plugins that Depends brings. A start with the
// saved session opens it, and the levels control comes from the module
// the installed class store names. Nothing is written under /usr; the
// settings and the databases the user edits are in the user's folders.
TEST(Package, Version3RunsInstalledForAnOrdinaryUser)
{
    NV_NEED_ROOT();
    NV_NEED_PACKAGE(package);
    CInstalled installed(package);
    NV_NEED_OPEN_PATH(installed);
    std::string why;
    ASSERT_TRUE(installed.Ready(why)) << why;
    const std::string& home = installed.home;
    const QImage sample(QString::fromStdString(installed.root + "/usr/lib/norvalith2/SAMPLES/STILLIFE.BMP"));
    ASSERT_FALSE(sample.isNull());
    for (const auto& [name, format] : {std::pair{"photo.tif", "TIFF"}, std::pair{"second.jpg", "JPEG"}}) {
        ASSERT_TRUE(sample.save(QString::fromStdString(home + "/" + name), format)) << format;
        installed.GiveUser(home + "/" + name);
    }
    const std::string session = home + "/engraving.nvs";

    const CProgramRun first = installed.Run("/usr/bin/norvalith", {},
                                            "click nvDlgItem1\n"          // the engraver the first start offers
                                            "menu Open Image...\n"
                                            "file " + home + "/photo.tif\n"
                                            "menu Final Process\n"
                                            "click YES\n"                 // on, at the photo's resolution
                                            "menu Save Session As...\n"
                                            "click YES\n"                 // the photo kept in the session
                                            "file " + session + "\n"
                                            "start /usr/bin/norvalith " + home + "/second.jpg\n"
                                            "seen CDlgWorkerWithProgress\n"   // the photo handed over loads
                                            "ended\n"
                                            "loaded /qt6/plugins/\n"
                                            "answer Save changes = No\n"
                                            "menu Exit\n");
    ExpectFirstStart(installed, first, "/usr/bin/norvalith", "CDlgSelectMachine");
    // The second start handed its photograph over; it came into the active
    // session, which is now changed.
    EXPECT_EQ(CInstalled::Said(first, "box"),
              std::vector<std::string>{"Norvalith | Save changes to " + session + "? -> No"})
        << first.output;
    ExpectPluginsFromDepends(first, package);
    ASSERT_TRUE(fs::exists(session));

    // The saved session opens again, and the interactive mode makes the
    // levels control from the installed module.
    const CProgramRun again = installed.Run("/usr/bin/norvalith", {session},
                                            "click NO\n"                  // the session's engraver stays
                                            "title engraving.nvs\n"
                                            "menu Interactive Mode\n"
                                            "loaded NVLevelsCtrl.ocx\n"
                                            "answer Save changes = No\n"
                                            "menu Exit\n");
    ExpectWholeRun(again, "the start with the session");
    EXPECT_EQ(CInstalled::Said(again, "loaded"), std::vector<std::string>{"/usr/lib/norvalith/NVLevelsCtrl.ocx"})
        << again.output;
    for (const std::string& box : CInstalled::Said(again, "box"))
        EXPECT_EQ(box, "Norvalith | Save changes to " + session + "? -> No") << again.output;

    EXPECT_EQ(installed.WrittenUnderUsr(), "") << "the second start wrote under /usr";
    // What the program keeps is in the user's folders: the settings, the
    // databases the user edits, the working folders (empty once the
    // program has ended), and Qt's own record of the file dialog.
    ExpectLeftInTheHome(installed, {".config/",
                                         ".config/Corvanta, LLC/",
                                         ".config/Corvanta, LLC/Norvalith.ini",
                                         ".config/QtProject.conf",
                                         ".local/",
                                         ".local/share/",
                                         ".local/share/Corvanta, LLC/",
                                         ".local/share/Corvanta, LLC/Norvalith/",
                                         ".local/share/Corvanta, LLC/Norvalith/Temp/",
                                         ".local/share/Corvanta, LLC/Norvalith/nv.mch",
                                         ".local/share/Corvanta, LLC/Norvalith/nv.mtl",
                                         "engraving.nvs",
                                         "photo.tif",
                                         "second.jpg"});
    struct stat st {};
    ASSERT_EQ(::stat((home + "/.config/Corvanta, LLC/Norvalith.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The databases are the user's copies of the shipped ones.
    EXPECT_EQ(ReadAll(home + "/.local/share/Corvanta, LLC/Norvalith/nv.mtl"),
              ReadAll(installed.root + "/usr/lib/norvalith/nv.mtl"));
}

// Version 2 as installed, run by an ordinary user: the first start asks
// for the engraver, a photograph opens, the interactive process proceeds
// to the results, a parameter set is saved where the dialog opens (the
// user's parameter sets), a second start ends at once, and the program
// exits, having loaded only Qt plugins that Depends brings; a start after
// it loads the set again. The state is in the user's data folder, and
// nothing is said about the program folder.
TEST(Package, Version2RunsInstalledForAnOrdinaryUser)
{
    NV_NEED_ROOT();
    NV_NEED_PACKAGE(package);
    CInstalled installed(package);
    NV_NEED_OPEN_PATH(installed);
    std::string why;
    ASSERT_TRUE(installed.Ready(why)) << why;
    const std::string& home = installed.home;
    fs::copy_file(installed.root + "/usr/lib/norvalith2/SAMPLES/STILLIFE.BMP", home + "/photo.bmp");
    installed.GiveUser(home + "/photo.bmp");
    const std::string data = home + "/.local/share/Corvanta, LLC/Norvalith2";

    const CProgramRun first = installed.Run("/usr/bin/norvalith2", {},
                                            "click imgFirst\n"            // past the splash
                                            "click cmdOK\n"               // the engraver the first start offers
                                            "menu mnuOpenImage\n"
                                            "file " + home + "/photo.bmp\n"
                                            "menu mnuManualProcess\n"
                                            "window frmProcess\n"
                                            "menu mnuProceed\n"
                                            "window frmEngrave\n"
                                            "menu mnuSaveParams\n"
                                            "file engraving.prm\n"
                                            "type txtDescrip Cherry at 40 watts\n"
                                            "click cmdOK\n"
                                            "start /usr/bin/norvalith2\n"
                                            "ended\n"
                                            "loaded /qt6/plugins/\n"
                                            "answer NOT saved = No\n"
                                            "menu mnuExit\n");
    ExpectFirstStart(installed, first, "/usr/bin/norvalith2", "CFrmWelcome");
    // The pass made both results, which the exit asks about; nothing else
    // is said.
    EXPECT_EQ(CInstalled::Said(first, "box"),
              (std::vector<std::string>{"Engraved Image NOT saved | You have NOT saved the Engraved Image.  Do you "
                                        "want to save that image before exiting? -> No",
                                        "Simulation Image NOT saved | You have NOT saved the Simulation Image.  Do "
                                        "you want to save that image before exiting? -> No"}))
        << first.output;
    ExpectPluginsFromDepends(first, package);
    // The set went to the user's parameter sets, whole.
    const std::vector<std::uint8_t> set = ReadAll(data + "/PARAMS/engraving.prm");
    nv2::CFixedText<100> description;
    nv2::ParameterRecord params;
    ASSERT_TRUE(nv2::ParseParameterSetFile(set.data(), set.size(), description, params)) << set.size();
    EXPECT_EQ(description.Trimmed(), "Cherry at 40 watts");

    // A start after it: no first-run question, and the set loads.
    const CProgramRun again = installed.Run("/usr/bin/norvalith2", {},
                                            "click imgFirst\n"
                                            "window frmImage\n"
                                            "menu mnuSavedParams\n"
                                            "file engraving.prm\n"
                                            "menu mnuExit\n");
    ExpectWholeRun(again, "the second start");
    EXPECT_TRUE(CInstalled::Said(again, "shows").empty()) << again.output;
    EXPECT_EQ(CInstalled::Said(again, "box"),
              std::vector<std::string>{
                  "Are You Sure You Want to EXIT? | Do you really want to EXIT the Norvalith Program? -> Yes"})
        << again.output;

    EXPECT_EQ(installed.WrittenUnderUsr(), "") << "the second start wrote under /usr";
    ExpectLeftInTheHome(installed, {".config/",
                                         ".config/QtProject.conf",
                                         ".local/",
                                         ".local/share/",
                                         ".local/share/Corvanta, LLC/",
                                         ".local/share/Corvanta, LLC/Norvalith2/",
                                         ".local/share/Corvanta, LLC/Norvalith2/NORVALTH.INI",
                                         ".local/share/Corvanta, LLC/Norvalith2/NVcurrnt.mch",
                                         ".local/share/Corvanta, LLC/Norvalith2/PARAMS/",
                                         ".local/share/Corvanta, LLC/Norvalith2/PARAMS/engraving.prm",
                                         ".local/share/Corvanta, LLC/Norvalith2/TEMP/",
                                         "photo.bmp"});
}
