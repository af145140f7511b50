#include "CProgramFolders.h"

#include "CFixedText.h"
#include "NvFile.h"
#include "NvKeptFiles.h"
#include "NvModulePath.h"
#include "NvPlaces.h"
#include "NvWorkingFolder.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nv2 {

namespace {

std::string WithSlash(std::string folder)
{
    if (folder.empty()) folder = ".";
    if (folder.back() != '/') folder += '/';
    return folder;
}

// The folder of a run's working files in the user's private folder for
// the run, when neither TEMP will do.
constexpr char kRunTemp[] = "norvalith2-temp";

bool FolderWritable(const std::string& folder)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The user's home folder, with '/': $HOME, else the user list's entry;
// "" when neither names a folder.
std::string HomeFolder()
{
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && *variable == '/') {
        home = variable;
    } else {
        std::vector<char> buffer(16384);
        passwd entry {};
        passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
            *found->pw_dir == '/')
            home = found->pw_dir;
    }
    struct stat st {};
    if (home.empty() || ::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return WithSlash(home);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals part without regard to case (the
// first in name order when several do), or "".
std::string MatchInFolder(const std::string& folder, std::string_view part)
{
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return {};
    std::vector<std::string> hits;
    while (dirent* e = ::readdir(d))
        if (EqualNoCase(e->d_name, part)) hits.emplace_back(e->d_name);
    ::closedir(d);
    if (hits.empty()) return {};
    return *std::min_element(hits.begin(), hits.end());
}

}  // namespace

CProgramFolders::CProgramFolders(std::string appFolder, std::string dataFolder, std::string userDataFolder)
    : m_app(WithSlash(std::move(appFolder))), m_data(WithSlash(std::move(dataFolder))),
      m_user(userDataFolder.empty() ? DefaultUserDataFolder() : WithSlash(std::move(userDataFolder)))
{
}

CProgramFolders CProgramFolders::Resolve(const std::string& appFolder, const std::string& userDataFolder,
                                         bool (*canWrite)(const std::string&))
{
    const std::string app = WithSlash(appFolder);
    const std::string user = userDataFolder.empty() ? DefaultUserDataFolder() : userDataFolder;
    // A folder the user cannot write (an installed copy) sends the state to
    // the user's data folder without a word; one that others may change
    // as well, with the walk's verdict for the start to say.
    if (!(canWrite ? canWrite : FolderWritable)(app)) return CProgramFolders(app, user, user);
    NvFolderVerdict verdict = NvJudgeKeepingFolder(app);
    if (verdict.faults.empty()) return CProgramFolders(app, app, user);
    CProgramFolders folders(app, user, user);
    folders.m_appRefusal = std::move(verdict);
    return folders;
}

CProgramFolders CProgramFolders::ForRunningProgram()
{
    return Resolve(RunningProgramFolder());
}

std::string CProgramFolders::RunningProgramFolder()
{
    return WithSlash(NvRunningProgramFolder());
}

std::string CProgramFolders::DefaultUserDataFolder()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
    else base = std::filesystem::temp_directory_path().string();
    return WithSlash(base + "/Corvanta, LLC/Norvalith2");
}

std::string CProgramFolders::AppPath(std::string_view relative) const
{
    return ResolvePathNoCase(m_app, relative);
}

std::string CProgramFolders::MaterialDataFile(std::string_view stem) const
{
    const std::string name = PlainFileName(stem);
    return name.empty() ? std::string() : AppPath("MATERIAL/" + name + ".DAT");
}

std::string CProgramFolders::MaterialPictureFile(std::string_view stem) const
{
    const std::string name = PlainFileName(stem);
    return name.empty() ? std::string() : AppPath("MATERIAL/" + name + ".BMP");
}

NvFolderVerdict CProgramFolders::PrepareDataFolders() const
{
    if (KeepsStateForRunAlone()) return NvJudgeKeepingFolder(m_data);
    // Each made with the program's own mode, never group-writable by what
    // the umask left, and only where the walk allows it: TEMP and the
    // folders above it are judged by who may write them.
    NvFolderVerdict verdict = NvMakeKeepingFolders(m_data, 0755);
    if (!verdict.faults.empty()) return verdict;
    verdict = NvMakeKeepingFolders(DefaultParamFolder(), 0755);
    if (!verdict.faults.empty()) return verdict;
    // The state's files are judged as their folder is: one of the user's
    // that others may write may hold what they put there, and is neither
    // read nor written over until the user's chmod shuts it.
    verdict = NvJudgeOwnFiles({StateFile(), CurrentMachineFile()});
    if (!verdict.faults.empty()) return verdict;
    // TEMP holds only the copies' own folders: one that will not do for
    // them (ClaimTempFolder) leaves them to the user's data folder.
    NvMakeFolders(SharedTempFolder(), 0755);
    return verdict;
}

bool CProgramFolders::MakeDataFolders() const
{
    return PrepareDataFolders().faults.empty();
}

std::string CProgramFolders::TempFolder() const
{
    return m_copy && m_copy->IsClaimed() ? m_copy->Path() + "/" : SharedTempFolder();
}

std::string CProgramFolders::TempPath(std::string_view name) const
{
    if (m_copy && m_copy->IsClaimed()) return ResolvePathNoCase(TempFolder(), name);
    return ResolvePathNoCase(m_data, "TEMP/" + std::string(name));
}

bool CProgramFolders::ClaimTempFolder()
{
    if (!m_copy) m_copy = std::make_shared<CCopyFolder>();
    NvWorkingFolderClaim claim = NvClaimWorkingFolder(*m_copy, SharedTempFolder(), m_user + "TEMP/", kRunTemp);
    m_tempRefused = std::move(claim.refused);
    return !claim.folder.empty();
}

void CProgramFolders::ReleaseTempFolder()
{
    if (m_copy) m_copy->Release();
}

bool CProgramFolders::KeepStateForRunAlone(NvFolderVerdict refusal)
{
    if (!m_copy || !m_copy->IsClaimed()) return false;
    m_refusedData = m_data;
    m_dataRefusal = std::move(refusal);
    m_data = WithSlash(m_copy->Path());
    // A parameter set saved in this run's folder would go with it: the
    // dialogs open where a set stays.
    m_params = HomeFolder();
    if (m_params.empty()) {
        m_params = m_data + "PARAMS/";
        NvMakeFolders(m_params, 0700);
    }
    return true;
}

int CProgramFolders::RemoveStaleTemporaries() const
{
    if (KeepsStateForRunAlone()) return 0;
    int removed = 0;
    for (const std::string& f : {m_data, DefaultParamFolder(), SharedTempFolder()})
        removed += NvRemoveStaleTemporariesIn(f);
    return removed;
}

std::string PlainFileName(std::string_view text)
{
    std::string_view t = TrimText(text);
    const std::size_t slash = t.find_last_of("/\\");
    if (slash != std::string_view::npos) t.remove_prefix(slash + 1);
    if (t.empty() || t == "." || t == ".." || t.find('\0') != std::string_view::npos) return {};
    return std::string(t);
}

std::string ResolvePathNoCase(const std::string& root, std::string_view relative)
{
    std::string path = root;
    bool matching = true;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (!path.empty() && path.back() != '/') path += '/';
        std::string exact = path + std::string(part);
        if (matching && !Exists(exact)) {
            const std::string hit = MatchInFolder(path, part);
            if (!hit.empty()) {
                path += hit;
                continue;
            }
            matching = false;   // nothing below a missing part can match
        }
        path = std::move(exact);
    }
    return path;
}

}  // namespace nv2
