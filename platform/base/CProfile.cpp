#include "CProfile.h"

#include "CPrivateLock.h"
#include "NvFile.h"
#include "NvPlaces.h"
#include "NvWorkingFolder.h"

#include <QByteArray>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_profileMutex;
std::string g_file;          // guarded by g_profileMutex; empty = standard location

std::string SettingsPath()
{
    std::string file = g_file;
    if (file.empty()) {
        if (const char* env = std::getenv("NORVALITH_SETTINGS"); env && *env) file = env;
    }
    if (!file.empty()) return file;
    // Where QSettings keeps a user's INI file of the organisation and the
    // application, named without making a QSettings: one would open and
    // read the file by its name at once, before anything was judged.
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Corvanta, LLC/Norvalith.ini"))
        .toStdString();
}

// A scratch folder of this process's in the user's private folder for the
// run (NvChooseRunFolder: a folder of theirs alone at mode 0700, judged
// along the whole way to it, as the single-copy lock's), "settings-XXXXXX"
// (mode 0700), where a change of the settings is formatted: another user
// can neither put anything in its place nor reach into it, as anyone could
// in a temporary folder others may write. Nothing is made when no such
// folder can be had.
//
// The folder is in use for as long as its maker holds the folder itself
// locked (flock on the folder). Other processes of the same user sweep the
// folders whose makers are gone, and must never take one that is still in
// use, even one that was made a moment ago and is not locked yet. So the
// folder tells the two apart by a mark, the file "owner", that its maker
// creates only once it holds the lock:
// - a sweep that gets the lock of a marked folder knows its maker ended
//   (the maker keeps the lock from before the mark until the folder is
//   gone), and empties and removes it;
// - an unmarked folder whose lock a sweep gets is either left by a maker
//   killed before it marked it, or is still on its way to being marked; the
//   sweep removes it only when it is empty (rmdir), and a maker that finds
//   its folder gone when it comes to mark it simply makes another.
// What a folder holds is removed through the descriptor of the folder that
// was locked, so a folder that took the place of a removed one of the same
// name is never emptied by mistake; a removal by name takes only an empty
// folder, and an empty folder is never one in use.
//
// A sweep looks only in the private folder for the run, which is the
// programs' own (never the runtime folder every program of the user
// shares), and takes only what this code makes: a real folder of the
// user's named "settings-" and six of mkdtemp's letters, holding nothing
// but the names written there (IsScratchFileName). Anything else, whatever it
// is called, stays as it is.
constexpr char kScratchPrefix[] = "settings-";
constexpr std::size_t kScratchRandom = 6;      // mkdtemp's XXXXXX
constexpr char kScratchMark[] = "owner";
// The working copy, in a scratch folder.
constexpr char kCopyName[] = "settings.ini";

// Whether c is one of the letters mkdtemp and QSaveFile put in a name.
bool IsTemplateLetter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether name is head followed by six template letters.
bool IsMadeName(const std::string& name, const std::string& head)
{
    return name.size() == head.size() + kScratchRandom && name.compare(0, head.size(), head) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(head.size()), name.end(), IsTemplateLetter);
}

// A name a scratch folder holds: "settings-XXXXXX".
bool IsScratchName(const std::string& name) { return IsMadeName(name, kScratchPrefix); }

// A name written in a scratch folder: its mark, the copy, and what QSettings
// makes beside the copy as it writes it (its lock, and the temporary its
// save renames into place where the file system has no unnamed files).
bool IsScratchFileName(const std::string& name)
{
    const std::string copy = kCopyName;
    return name == kScratchMark || name == copy || name == copy + ".lock" || IsMadeName(name, copy + ".");
}

// A folder of this user's (not a link: the descriptor was opened without
// following one).
bool IsOwnFolder(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Empties a scratch folder, when it holds only what is written there
// (IsScratchFileName): the mark last, so a removal cut off midway still
// leaves a marked folder for the next sweep. False, with nothing removed,
// when it holds anything else: it is not only this code's.
bool EmptyScratchFolder(int dirFd)
{
    std::vector<std::string> names;
    if (!NvNamesInFolder(dirFd, names) || !std::all_of(names.begin(), names.end(), IsScratchFileName)) return false;
    std::stable_partition(names.begin(), names.end(), [](const std::string& name) { return name != kScratchMark; });
    for (const std::string& name : names)
        if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) return false;
    return true;
}

// Removes the scratch folders of this user's that no running process uses.
void RemoveStaleScratchFolders(const std::string& temp)
{
    const int tempFd = ::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tempFd < 0) return;
    std::vector<std::string> names;
    NvNamesInFolder(tempFd, names);
    for (const std::string& name : names) {
        if (!IsScratchName(name)) continue;
        const int fd = ::openat(tempFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // In use while its maker holds it: the lock is only tried.
        if (IsOwnFolder(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat mark {};
            if (::fstatat(fd, kScratchMark, &mark, AT_SYMLINK_NOFOLLOW) == 0) {
                // Its maker ended: the folder is still under its name
                // (only the holder of its lock removes a marked folder).
                if (EmptyScratchFolder(fd)) ::unlinkat(tempFd, name.c_str(), AT_REMOVEDIR);
            } else {
                // Removed only when empty: a maker that has not marked it
                // yet makes another.
                ::unlinkat(tempFd, name.c_str(), AT_REMOVEDIR);
            }
        }
        ::close(fd);
    }
    ::close(tempFd);
}

class CScratchFolder {
public:
    CScratchFolder()
    {
        NvRunFolderChoice run = NvChooseRunFolder();
        m_folder = std::move(run.folder);
        if (m_folder.empty()) {
            m_error = "no folder of yours alone can hold the working copy of the settings";
            for (std::size_t i = 0; i < run.refused.size(); ++i) m_error += (i == 0 ? ": " : "; ") + run.refused[i];
            return;
        }
        RemoveStaleScratchFolders(m_folder);
        // A folder swept away before it was marked is made again; many
        // turns in a row only when sweeps run without end.
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string tmpl = m_folder + "/" + kScratchPrefix + "XXXXXX";
            if (!::mkdtemp(tmpl.data())) {
                m_error = NoCopyText(errno);
                return;
            }
            const int fd = ::open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            // A sweep holds the lock only while it looks at the folder.
            if (IsOwnFolder(fd) && NvFlock(fd, LOCK_EX)) {
                const int mark = ::openat(fd, kScratchMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (mark >= 0) {
                    ::close(mark);
                    m_dir = fd;
                    m_path = tmpl;
                    return;
                }
            }
            ::close(fd);
        }
        m_error = NoCopyText(0);
    }
    ~CScratchFolder()
    {
        if (m_dir < 0) return;
        // Still this folder under its name: nobody else removes a marked
        // folder while its lock is held.
        if (EmptyScratchFolder(m_dir)) ::rmdir(m_path.c_str());
        ::close(m_dir);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    bool IsValid() const { return m_dir >= 0; }
    // The descriptor of the folder, which its files are opened through.
    int Handle() const { return m_dir; }
    // The private folder for the run the scratch folder is made in.
    const std::string& Folder() const { return m_folder; }
    std::string FilePath(const char* name) const { return m_path + "/" + name; }
    // Why no scratch folder could be had, in a few words ("" when it was).
    const std::string& Error() const { return m_error; }

private:
    static constexpr int kAttempts = 100;

    std::string NoCopyText(int error) const
    {
        std::string text = "no working copy of the settings can be made in the folder " + m_folder;
        if (error != 0) text += ": " + NvWriteFailureText(error);
        return text;
    }

    std::string m_folder;
    std::string m_path;
    int m_dir = -1;
    std::string m_error;
};

// Writes of one settings file by any number of processes take turns: each
// holds "<settings file>.lock" beside it locked from before it reads the
// file until its new version has replaced it, so no write works on a
// version that another is replacing and no value written is lost. The lock
// file is a private one of this user's (CPrivateLock): whatever else lies
// under its name (a file root left, one that others may read, a folder, a
// link) is replaced, so no other user can hold the turn, and a write waits
// for its turn only for a while. The holder removes the lock file as it
// lets go, so none is left beside the settings. A write that cannot have
// its turn is not made, and says why.
//
// Reads need no turn: a new version replaces the file by a rename, so a
// read sees the old file or the new one, whole.
class CWriteTurn {
public:
    CWriteTurn(const std::string& settingsPath, std::chrono::milliseconds wait)
    {
        m_lock.Take(settingsPath + ".lock", wait);
    }
    ~CWriteTurn() { m_lock.Release(true); }
    CWriteTurn(const CWriteTurn&) = delete;
    CWriteTurn& operator=(const CWriteTurn&) = delete;

    bool IsHeld() const { return m_lock.IsHeld(); }
    int Error() const { return m_lock.Error(); }

private:
    CPrivateLock m_lock;
};

// Writes every byte to fd; 0, or the error number of the failure.
int WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Gives a copy a time of its own: QSettings keeps what it read of a file
// by the file's name, and takes it again for a file of that name with the
// same size and time. A copy's name may come again (a descriptor's number,
// a scratch folder's name), its time never does.
void StampAsNew(int fd)
{
    static std::atomic<long long> s_copies {0};
    const timespec stamp {static_cast<time_t>(++s_copies), 0};
    const timespec times[2] = {stamp, stamp};
    (void)::futimens(fd, times);
}

// Writes the bytes into a new file name in the folder of descriptor
// folderFd; 0, or the error number of the failure.
int WriteNewFile(int folderFd, const char* name, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = WriteAll(fd, bytes);
    StampAsNew(fd);
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    return error;
}

// The largest settings file read: far beyond any the programs write. A
// larger file is neither read nor written over.
constexpr std::uint64_t kMaxSettingsBytes = 16ull << 20;

// Reads the whole of what fd holds, to one byte past max at most; 0, or
// the error number of the failure.
int ReadUpTo(int fd, std::size_t sizeHint, std::size_t max, std::vector<std::uint8_t>& bytes)
{
    bytes.assign(std::min(sizeHint, max) + 1, 0);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > max) break;
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, max + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return 0;
}

// What lies at the settings' name, as a read and a write take it (way: the
// place judged by NvJudgeFileWay). The user's own file is opened once,
// without following a link at its name and without waiting (a pipe put
// there never stalls the program), and everything is judged and read
// through that one handle: a regular file of the user's or of root's that
// no one else may write and that is no larger than kMaxSettingsBytes.
struct CSettingsFile {
    // Why it is not read, in words that follow "the file ...: " ("" when
    // it is read, or nothing is there).
    std::string why;
    // A write puts a new file of the user's own in its place, keeping
    // nothing of it (through no link). False for what a write must not
    // replace (a folder, a file too large or that cannot be read).
    bool replaced = false;
    // Why no write is made, in words that follow a colon ("" when one may
    // be): what lies there must not be replaced, or the file is read-only.
    std::string notKept;
    std::string target;                  // what a write replaces
    std::string fix;                     // for a read-only file of the user's: the command that lets it be written
    std::vector<std::uint8_t> bytes;     // what was read
};

CSettingsFile LookAtSettings(const NvFileWay& way, bool read)
{
    CSettingsFile file;
    file.target = way.what == NvOwnFile::Own || way.what == NvOwnFile::LinkToNewFile ? way.file : way.name;
    const auto notRead = [&file](std::string why) {
        file.why = std::move(why);
        file.replaced = true;
        return file;
    };
    switch (way.what) {
    case NvOwnFile::Missing:
    case NvOwnFile::LinkToNewFile: return file;       // a write makes the file (where the user's link leads)
    case NvOwnFile::Folder:
        file.why = "it is a folder, not a file";
        file.notKept = NvWriteFailureText(EISDIR);
        return file;
    case NvOwnFile::NotAFile: return notRead("it is not a plain file");
    case NvOwnFile::ForeignFile: return notRead("it belongs to another user");
    case NvOwnFile::ForeignLink: return notRead("it is a link that belongs to another user");
    case NvOwnFile::LinkToForeignFile: return notRead("it is a link to a file that belongs to another user");
    case NvOwnFile::LinkToNoFile: return notRead("it is a link that leads to no plain file");
    case NvOwnFile::Own: break;
    }
    const int fd = ::open(way.file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return file;               // gone since: a write makes it anew
        if (error == ELOOP) return notRead("it is a link that leads to no plain file");
        file.why = std::string("it cannot be read: ") + std::strerror(error);
        file.notKept = "the file cannot be read";
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.why = std::string("it cannot be read: ") + std::strerror(errno);
        file.notKept = "the file cannot be read";
    } else if (!S_ISREG(st.st_mode)) {
        notRead("it is not a plain file");
    } else if (!NvOwnRegularFile(st)) {
        notRead("it belongs to another user");
    } else if (NvOthersWrite others = NvOthersMayWrite("it", way.file, fd, st); !others.why.empty()) {
        if (st.st_uid == ::geteuid()) {
            // The user's own file, which others may write: not read, as a
            // folder others may write is not, and not written over either,
            // for it may still hold the user's settings: their chmod lets
            // it be read again.
            file.why = std::move(others.why);
            file.notKept = NvWriteFailureText(kNvWriteOpenToOthers);
            file.fix = NvJudgeOwnFile(way.file, fd, st).fix;
        } else {
            notRead(std::move(others.why));
        }
    } else if (static_cast<std::uint64_t>(st.st_size) > kMaxSettingsBytes) {
        file.why = "it holds " + std::to_string(st.st_size) + " bytes, more than the " +
                   std::to_string(kMaxSettingsBytes >> 20) + " MiB a settings file may hold";
        file.notKept = "the file is larger than a settings file may be";
    } else {
        const bool noWriteBit = (st.st_mode & 0222) == 0;
        if (noWriteBit || ::access(way.file.c_str(), W_OK) != 0) {
            const bool disk = !noWriteBit && errno == EROFS;
            file.notKept = NvWriteFailureText(disk ? EROFS : kNvWriteReadOnlyFile);
            if (!disk && st.st_uid == ::geteuid()) file.fix = "chmod u+w " + NvShellQuoted(way.file);
        }
        // Read to its end, or to one byte past the limit, through this
        // handle only.
        std::vector<std::uint8_t> bytes;
        if (!read) {
        } else if (const int error = ReadUpTo(fd, static_cast<std::size_t>(st.st_size), kMaxSettingsBytes, bytes)) {
            file.why = std::string("it cannot be read: ") + std::strerror(error);
            file.notKept = "the file cannot be read";
        } else if (bytes.size() > kMaxSettingsBytes) {
            file.why = "it holds more than the " + std::to_string(kMaxSettingsBytes >> 20) +
                       " MiB a settings file may hold";
            file.notKept = "the file is larger than a settings file may be";
        } else {
            file.bytes.swap(bytes);
        }
    }
    ::close(fd);
    return file;
}

// The settings file through a working copy: QSettings reads and formats
// the copy, never the settings file itself, and a changed copy replaces
// the settings file through the program's replace-on-success writer
// (CAtomicFile), so a write cut short leaves the file whole and no
// temporary of its own beside it. A fresh copy each time also keeps
// QSettings from answering out of what it read of an earlier version. A
// copy made for a change holds the file's write turn (CWriteTurn) from
// before it is read until it is committed. Every write leaves the file the
// user's alone (mode 0600).
//
// The copy is made of what was read through one handle (LookAtSettings).
// A read's copy is kept in memory, where no one else can reach it (in a
// scratch folder, as a change's, only where the system gives no memory
// file). A change's copy lies in a scratch folder of the user's private
// folder for the run (CScratchFolder), since QSettings writes a copy only
// to a file in a folder (one held in memory it would write by the name its
// descriptor's link shows, wherever that is), and it is read back through
// that folder's handle. Without such a folder no change is written: it
// fails, and Error() says why.
//
// Nothing is read from a place that its judgement (NvJudgeFileWay) refuses
// for a fault that lets others change it: the settings then hold no
// value; a place that only keeps the user from writing is read. Nor is
// anything read from a file that is not the user's own, that others may
// write or that is too large (LookAtSettings): a change starts from no
// value and replaces it, or for what must not be replaced, is refused.
// The user's own file behind a link is read where the link leads, and a
// change is written there.
class CSettingsCopy {
public:
    enum Use { kRead, kChange };

    explicit CSettingsCopy(Use use = kRead, std::chrono::milliseconds turnWait = CPrivateLock::kWait)
        : m_path(SettingsPath())
    {
        if (use == kRead) Read();
        else Prepare(turnWait);
    }
    ~CSettingsCopy()
    {
        m_settings.reset();
        if (m_memory >= 0) ::close(m_memory);
    }
    CSettingsCopy(const CSettingsCopy&) = delete;
    CSettingsCopy& operator=(const CSettingsCopy&) = delete;

    // The values read (none when nothing could be read).
    QVariant Value(const QString& key) const { return m_settings ? m_settings->value(key) : QVariant(); }
    bool Contains(const QString& key) const { return m_settings && m_settings->contains(key); }
    bool HoldsNothing() const { return !m_settings || m_settings->allKeys().isEmpty(); }

    // The copy to change; only while Writable().
    QSettings* operator->() { return m_settings.get(); }
    // Whether a change may be made: only on a copy made for a change.
    bool Writable() const { return m_copied; }

    // Writes the changed copy out (QSettings formats it in its file); false
    // when it cannot be written.
    bool Format()
    {
        if (!m_copied) return false;
        m_settings->sync();
        if (m_settings->status() != QSettings::NoError) return CopyFailed(EIO);
        m_formatted = true;
        return true;
    }

    // The copy Format wrote, read back through the scratch folder's handle,
    // in place of the settings file.
    bool Replace()
    {
        if (!m_formatted) return false;
        std::vector<std::uint8_t> bytes;
        if (const int read = ReadCopy(bytes)) return CopyFailed(read);
        int error = 0;
        if (!NvWriteFileAtomic(m_target, bytes.data(), bytes.size(), error, NvSaveTarget::OwnFile)) {
            m_error = NvWriteFailureText(error);
            return false;
        }
        return true;
    }

    // The working copy's name in its scratch folder; "" without a copy to
    // change.
    std::string CopyPath() const { return m_copied ? m_scratch->FilePath(kCopyName) : std::string(); }

    // Why the copy cannot be changed or the change was not written, in a
    // few words; empty when nothing failed.
    const std::string& Error() const { return m_error; }

private:
    bool CopyFailed(int error)
    {
        m_error = "no working copy of the settings could be written in the folder " + m_scratch->Folder() + ": " +
                  NvWriteFailureText(error);
        return false;
    }

    // A read needs no judgement when nothing is at the settings' name (and
    // then reads nothing, whatever comes there meanwhile); else only a
    // place that no other user may change is read.
    void Read()
    {
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) != 0 && errno == ENOENT) return;
        const NvFileWay way = NvJudgeFileWay(m_path, false);
        if (!way.verdict.OthersKeptOut()) return;
        const CSettingsFile file = LookAtSettings(way, true);
        if (file.bytes.empty() || InMemory(file.bytes)) return;
        m_scratch = std::make_unique<CScratchFolder>();
        if (m_scratch->IsValid() && WriteNewFile(m_scratch->Handle(), kCopyName, file.bytes) == 0)
            m_settings = std::make_unique<QSettings>(QString::fromStdString(m_scratch->FilePath(kCopyName)),
                                                     QSettings::IniFormat);
    }

    // A copy in memory, which QSettings reads by the name the system gives
    // its descriptor (only when that name leads to it); false when the
    // system gives none.
    bool InMemory(const std::vector<std::uint8_t>& bytes)
    {
        m_memory = ::memfd_create("norvalith-settings", MFD_CLOEXEC);
        if (m_memory < 0) return false;
        const std::string name = "/proc/self/fd/" + std::to_string(m_memory);
        struct stat held {};
        struct stat named {};
        const bool made = WriteAll(m_memory, bytes) == 0 && ::fstat(m_memory, &held) == 0 &&
                          ::stat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        if (!made) {
            ::close(m_memory);
            m_memory = -1;
            return false;
        }
        StampAsNew(m_memory);
        m_settings = std::make_unique<QSettings>(QString::fromStdString(name), QSettings::IniFormat);
        return true;
    }

    // What QSettings left in the copy, read through the scratch folder's
    // handle: only a regular file of the user's, no larger than a settings
    // file may be. 0, or the error number of the failure.
    int ReadCopy(std::vector<std::uint8_t>& bytes) const
    {
        const int fd = ::openat(m_scratch->Handle(), kCopyName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno;
        struct stat st {};
        int error = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ? EPERM : 0;
        if (error == 0) error = ReadUpTo(fd, static_cast<std::size_t>(st.st_size), kMaxSettingsBytes, bytes);
        if (error == 0 && bytes.size() > kMaxSettingsBytes) error = EFBIG;
        ::close(fd);
        return error;
    }

    // A copy to change: made only with the turn held, in a place no other
    // user may change, of a file a write may replace.
    void Prepare(std::chrono::milliseconds wait)
    {
        m_scratch = std::make_unique<CScratchFolder>();
        if (!m_scratch->IsValid()) {
            m_error = m_scratch->Error();
            return;
        }
        const NvFileWay way = NvJudgeFileWay(m_path, true);
        if (!way.verdict.why.empty()) {
            m_error = way.verdict.why;
            return;
        }
        // The turn is taken only in a folder that no other user may change:
        // in one they may, they could swap the lock or the file at any
        // time, and writes would be lost or undone without a word.
        m_turn = std::make_unique<CWriteTurn>(way.name, wait);
        if (!m_turn->IsHeld()) {
            m_error = NvWriteFailureText(m_turn->Error()) + " (" + way.name + ".lock)";
            return;
        }
        // What the write that had the turn before left, judged again.
        const NvFileWay now = NvJudgeFileWay(m_path, false);
        if (!now.verdict.why.empty()) {
            m_error = now.verdict.why;
            return;
        }
        const CSettingsFile file = LookAtSettings(now, true);
        if (!file.notKept.empty()) {
            m_error = file.notKept;
            return;
        }
        m_target = file.target;
        if (!file.bytes.empty()) {
            if (const int error = WriteNewFile(m_scratch->Handle(), kCopyName, file.bytes)) {
                m_error = "no working copy of the settings can be made in the folder " + m_scratch->Folder() + ": " +
                          NvWriteFailureText(error);
                return;
            }
        }
        m_copied = true;
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_scratch->FilePath(kCopyName)),
                                                 QSettings::IniFormat);
    }

    // In this order: the settings let go of the copy before the turn ends,
    // and the turn ends before the scratch folder goes.
    std::string m_path;
    std::string m_target;     // the file a change replaces
    std::unique_ptr<CScratchFolder> m_scratch;
    std::unique_ptr<CWriteTurn> m_turn;
    int m_memory = -1;        // a read's copy in memory
    std::unique_ptr<QSettings> m_settings;
    bool m_copied = false;
    bool m_formatted = false;
    std::string m_error;
};

// Why the last write of this thread failed.
thread_local std::string t_lastError;

// A change of the settings, made by edit on a copy and written in one
// write; the cause of a failure goes to t_lastError.
template <class Edit>
bool Change(Edit edit, std::chrono::milliseconds turnWait = CPrivateLock::kWait)
{
    CSettingsCopy s(CSettingsCopy::kChange, turnWait);
    bool done = s.Writable();
    if (done) {
        edit(s);
        done = s.Format() && s.Replace();
    }
    t_lastError = done ? std::string() : s.Error();
    return done;
}

QString Key(const std::string& section, const std::string& entry)
{
    QString e = QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
    if (section.empty()) return e;
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + u'/' + e;
}

QVariant Value(const std::string& section, const std::string& entry)
{
    return CSettingsCopy().Value(Key(section, entry));
}

std::string TextOf(const QVariant& v, const std::string& defaultValue)
{
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return defaultValue;
    return v.toString().toStdString();
}

// False (out unchanged) when the value is missing or is not a byte block.
bool BytesOf(const QVariant& v, std::vector<std::uint8_t>& out)
{
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return false;
    const QByteArray b = v.toByteArray();
    out.assign(reinterpret_cast<const std::uint8_t*>(b.constData()),
               reinterpret_cast<const std::uint8_t*>(b.constData()) + b.size());
    return true;
}

}  // namespace

void CProfile::SetFile(const std::string& iniPath)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    g_file = iniPath;
}

std::string CProfile::GetFilePath()
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return SettingsPath();
}

int CProfile::GetInt(const std::string& section, const std::string& entry, int defaultValue)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    QVariant v = Value(section, entry);
    if (!v.isValid()) return defaultValue;
    bool ok = false;
    int n = v.toInt(&ok);
    return ok ? n : defaultValue;
}

bool CProfile::WriteInt(const std::string& section, const std::string& entry, int value)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return Change([&](CSettingsCopy& s) { s->setValue(Key(section, entry), value); });
}

std::string CProfile::GetString(const std::string& section, const std::string& entry,
                                const std::string& defaultValue)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return TextOf(Value(section, entry), defaultValue);
}

bool CProfile::WriteString(const std::string& section, const std::string& entry,
                           const std::string& value)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return Change([&](CSettingsCopy& s) {
        s->setValue(Key(section, entry), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    });
}

bool CProfile::GetBinary(const std::string& section, const std::string& entry,
                         std::vector<std::uint8_t>& out)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return BytesOf(Value(section, entry), out);
}

bool CProfile::WriteBinary(const std::string& section, const std::string& entry,
                           const void* data, std::size_t size)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return Change([&](CSettingsCopy& s) {
        s->setValue(Key(section, entry), QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
    });
}

bool CProfile::HasValue(const std::string& section, const std::string& entry)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return CSettingsCopy().Contains(Key(section, entry));
}

bool CProfile::IsEmpty()
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return CSettingsCopy().HoldsNothing();
}

bool CProfile::DeleteValue(const std::string& section, const std::string& entry)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return Change([&](CSettingsCopy& s) { s->remove(Key(section, entry)); });
}

struct CProfile::CSnapshot::CImpl {
    CSettingsCopy copy;
};

CProfile::CSnapshot::CSnapshot()
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    m_impl = std::make_unique<CImpl>();
}

CProfile::CSnapshot::~CSnapshot() = default;

std::string CProfile::CSnapshot::GetString(const std::string& section, const std::string& entry,
                                           const std::string& defaultValue) const
{
    return TextOf(m_impl->copy.Value(Key(section, entry)), defaultValue);
}

bool CProfile::CSnapshot::GetBinary(const std::string& section, const std::string& entry,
                                    std::vector<std::uint8_t>& out) const
{
    return BytesOf(m_impl->copy.Value(Key(section, entry)), out);
}

void CProfile::CChanges::WriteString(const std::string& section, const std::string& entry, const std::string& value)
{
    m_items.push_back({Kind::String, section, entry, value});
}

void CProfile::CChanges::WriteBinary(const std::string& section, const std::string& entry, const void* data,
                                     std::size_t size)
{
    m_items.push_back({Kind::Binary, section, entry, std::string(static_cast<const char*>(data), size)});
}

void CProfile::CChanges::DeleteValue(const std::string& section, const std::string& entry)
{
    m_items.push_back({Kind::Delete, section, entry, std::string()});
}

bool CProfile::Write(const CChanges& changes, std::chrono::milliseconds turnWait)
{
    if (changes.IsEmpty()) {
        t_lastError.clear();
        return true;
    }
    CStagedWrite write(changes, turnWait);
    return write.Format() && write.Commit();
}

struct CProfile::CStagedWrite::CImpl {
    CImpl(const CChanges& changes, std::chrono::milliseconds turnWait)
        : copy(CSettingsCopy::kChange, turnWait), items(changes.m_items)
    {
    }
    // Held from before the copy is made until it is gone.
    std::lock_guard<std::mutex> lock {g_profileMutex};
    CSettingsCopy copy;
    std::vector<CChanges::Item> items;
};

CProfile::CStagedWrite::CStagedWrite(const CChanges& changes, std::chrono::milliseconds turnWait)
    : m_impl(std::make_unique<CImpl>(changes, turnWait))
{
}

CProfile::CStagedWrite::~CStagedWrite() = default;

bool CProfile::CStagedWrite::Format()
{
    CSettingsCopy& s = m_impl->copy;
    bool done = s.Writable();
    if (done) {
        for (const CChanges::Item& item : m_impl->items) {
            const QString key = Key(item.section, item.entry);
            const auto size = static_cast<qsizetype>(item.bytes.size());
            switch (item.kind) {
            case CChanges::Kind::String: s->setValue(key, QString::fromUtf8(item.bytes.data(), size)); break;
            case CChanges::Kind::Binary: s->setValue(key, QByteArray(item.bytes.data(), size)); break;
            case CChanges::Kind::Delete: s->remove(key); break;
            }
        }
        done = s.Format();
    }
    t_lastError = done ? std::string() : s.Error();
    return done;
}

std::string CProfile::CStagedWrite::CopyPath() const { return m_impl->copy.CopyPath(); }

bool CProfile::CStagedWrite::Commit()
{
    CSettingsCopy& s = m_impl->copy;
    const bool done = s.Replace();
    t_lastError = done ? std::string() : s.Error();
    return done;
}

std::string CProfile::LastError() { return t_lastError; }

CProfile::CFolderRefusal CProfile::FolderRefusal()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_profileMutex);
        path = SettingsPath();
    }
    // Judged as a write judges it: the folder made when missing, where
    // the folder that would hold it will do.
    CFolderRefusal refusal;
    refusal.folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    const NvFileWay way = NvJudgeFileWay(path, true);
    refusal.why = way.verdict.why;
    refusal.fix = way.verdict.fix;
    refusal.faults = way.verdict.faults;
    refusal.read = way.verdict.OthersKeptOut();
    return refusal;
}

std::string CProfile::WorkingCopyRefusal()
{
    const CScratchFolder scratch;
    return scratch.IsValid() ? std::string() : scratch.Error();
}

CProfile::CFileRefusal CProfile::FileRefusal()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_profileMutex);
        path = SettingsPath();
    }
    CFileRefusal refusal;
    refusal.file = path;
    const NvFileWay way = NvJudgeFileWay(path, false);
    const CSettingsFile file = LookAtSettings(way, false);
    refusal.why = file.why;
    refusal.folder = way.what == NvOwnFile::Folder;
    refusal.replaced = file.replaced;
    refusal.notKept = file.notKept;
    refusal.fix = file.fix;
    return refusal;
}

CProfile::CScopedFile::CScopedFile(const std::string& iniPath)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    m_previous = g_file;
    g_file = iniPath;
}

CProfile::CScopedFile::~CScopedFile()
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    g_file = m_previous;
}
