#include "CProfile.h"

#include "CPrivateLock.h"
#include "NvFile.h"
#include "NvWorkingFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvanta, LLC"),
                     QStringLiteral("Norvalith"))
        .fileName()
        .toStdString();
}

// A scratch folder of this process's in the temporary folder,
// "norvalith-settings-XXXXXX" (mode 0700), in use for as long as its maker
// holds the folder itself locked (flock on the folder). Other processes of
// the same user sweep the folders whose makers are gone, and must never
// take one that is still in use, even one that was made a moment ago and is
// not locked yet. So the folder tells the two apart by a mark, the file
// "owner", that its maker creates only once it holds the lock:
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
constexpr char kScratchPrefix[] = "norvalith-settings-";
constexpr char kScratchMark[] = "owner";

// A folder of this user's (not a link: the descriptor was opened without
// following one).
bool IsOwnFolder(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// flock, again when a signal cut it short.
bool TakeLock(int fd, int how)
{
    for (;;) {
        if (::flock(fd, how) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// Removes what the folder holds (plain files, and folders that are empty),
// the mark last, so a removal cut off midway still leaves a marked folder
// for the next sweep.
void EmptyFolder(int dirFd)
{
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && name != kScratchMark) names.push_back(name);
    }
    ::closedir(d);
    names.push_back(kScratchMark);
    for (const std::string& name : names)
        if (::unlinkat(dirFd, name.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM))
            ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
}

// Removes the scratch folders of this user's that no running process uses.
void RemoveStaleScratchFolders(const std::string& temp)
{
    const int tempFd = ::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tempFd < 0) return;
    std::vector<std::string> names;
    if (const int listFd = ::dup(tempFd); listFd >= 0) {
        if (DIR* d = ::fdopendir(listFd)) {
            while (const dirent* e = ::readdir(d))
                if (std::strncmp(e->d_name, kScratchPrefix, sizeof kScratchPrefix - 1) == 0) names.push_back(e->d_name);
            ::closedir(d);
        } else {
            ::close(listFd);
        }
    }
    for (const std::string& name : names) {
        const int fd = ::openat(tempFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // In use while its maker holds it: the lock is only tried.
        if (IsOwnFolder(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat mark {};
            if (::fstatat(fd, kScratchMark, &mark, AT_SYMLINK_NOFOLLOW) == 0) {
                // Its maker ended: the folder is still under its name
                // (only the holder of its lock removes a marked folder).
                EmptyFolder(fd);
                ::unlinkat(tempFd, name.c_str(), AT_REMOVEDIR);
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
    CScratchFolder() : m_temp(QDir::tempPath().toStdString())
    {
        const std::string& temp = m_temp;
        if (temp.empty()) return;            // no such folder
        RemoveStaleScratchFolders(temp);
        // A folder swept away before it was marked is made again; many
        // turns in a row only when sweeps run without end.
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string tmpl = temp + "/" + kScratchPrefix + "XXXXXX";
            if (!::mkdtemp(tmpl.data())) {
                m_error = errno;
                return;
            }
            const int fd = ::open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            // A sweep holds the lock only while it looks at the folder.
            if (IsOwnFolder(fd) && TakeLock(fd, LOCK_EX)) {
                const int mark = ::openat(fd, kScratchMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (mark >= 0) {
                    ::close(mark);
                    m_dir = fd;
                    m_path = QString::fromStdString(tmpl);
                    return;
                }
            }
            ::close(fd);
        }
    }
    ~CScratchFolder()
    {
        if (m_dir < 0) return;
        // Still this folder under its name: nobody else removes a marked
        // folder while its lock is held.
        EmptyFolder(m_dir);
        ::rmdir(m_path.toStdString().c_str());
        ::close(m_dir);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    bool IsValid() const { return m_dir >= 0; }
    QString FilePath(const char* name) const { return m_path + u'/' + QLatin1String(name); }
    // The temporary folder the scratch folder is made in.
    const std::string& TempFolder() const { return m_temp; }
    // Why no scratch folder could be made (an error number; 0 when none is
    // known).
    int Error() const { return m_error; }

private:
    static constexpr int kAttempts = 100;

    std::string m_temp;
    QString m_path;
    int m_dir = -1;
    int m_error = 0;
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

// Writes the bytes into a new file; 0, or the error number of the failure.
int WriteNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    return error;
}

// The settings' folder, judged as the working folders are: every write,
// every read of a file there, and the start's question whether the
// settings can be kept, judge it this one way. When it is missing, the
// nearest folder up its path that is there is judged first the same way,
// and the folder is made (mode 0700) only when that one will do: nothing
// is made in a folder that others may change. Otherwise that folder's
// faults are the answer.
constexpr mode_t kSettingsFolderMode = 0700;

NvFolderVerdict JudgeSettingsFolder(const std::string& folder)
{
    std::string there = folder;
    struct stat st {};
    while (::lstat(there.c_str(), &st) != 0 && errno == ENOENT && there.size() > 1) {
        const std::size_t slash = there.find_last_of('/');
        if (slash == std::string::npos) break;
        there = slash == 0 ? std::string("/") : there.substr(0, slash);
    }
    if (there != folder) {
        NvFolderVerdict holder = NvJudgeWorkingParent(there);
        if (!holder.faults.empty()) return holder;
        NvMakeFolders(folder, kSettingsFolderMode);
    }
    return NvJudgeWorkingParent(folder);
}

// Why what lies at the settings' name is not read as the user's settings,
// in words that follow "the file ...: " ("" when nothing is there, or it is
// the user's own file: a regular file of the user's or of root's, as the
// folders above may be root's, at the name or behind a link of theirs,
// as into a folder of dotfiles; NvLookUpOwnFile, the rule the write
// follows too). Another user may have put it there while the folder was
// open to them, and it stays theirs once the folder is shut; their link
// may lead anywhere. The next write replaces it with the user's own.
std::string NotOwnSettingsReason(NvOwnFile what)
{
    switch (what) {
    case NvOwnFile::Missing:
    case NvOwnFile::Own: return std::string();
    case NvOwnFile::ForeignFile: return "it belongs to another user";
    case NvOwnFile::Folder:
    case NvOwnFile::NotAFile: return "it is not a plain file";
    case NvOwnFile::ForeignLink: return "it is a link that belongs to another user";
    case NvOwnFile::LinkToForeignFile: return "it is a link to a file that belongs to another user";
    case NvOwnFile::LinkToNoFile: return "it is a link that leads to no plain file";
    }
    return std::string();
}

// The settings file through a copy in a scratch folder: QSettings reads and
// formats the copy, and a changed copy replaces the settings file through
// the program's replace-on-success writer (CAtomicFile), so a write cut
// short leaves the file whole, with its permission bits, and no temporary
// of its own beside it (a scratch folder it leaves goes at the next use). A
// fresh copy each time also keeps QSettings from answering out of what it
// read of an earlier version. A copy made for a change holds the file's
// write turn (CWriteTurn) from before it is read until it is committed.
//
// Without a whole copy (no room in the temporary folder, say) the values
// are read from the file itself, as they are, but none is written: a
// change fails and Error() says why.
//
// Nothing is read from a folder that the judgement of the settings' folder
// refuses for a fault that lets others change it (a change judges it as
// it takes its turn, a read as soon as it finds something at the file's
// name): the settings then hold no value. A folder that only keeps the
// user from writing is read. Nor is anything read from a file that is not
// the user's own (NotOwnSettingsReason): a change starts from no value and
// replaces it. The user's own file behind a link is read where the link
// leads, and a change is written there.
class CSettingsCopy {
public:
    enum Use { kRead, kChange };

    explicit CSettingsCopy(Use use = kRead, std::chrono::milliseconds turnWait = CPrivateLock::kWait)
        : m_path(SettingsPath())
    {
        if (use == kRead && !MayRead()) return;
        const QString copy = m_scratch.FilePath("settings.ini");
        if (!m_scratch.IsValid()) {
            m_error = NoCopyText(m_scratch.Error());
        } else if (use == kChange && !TakeTurn(turnWait)) {
            // m_error says why.
        } else {
            if (use == kChange) LookAtTheName();
            std::vector<std::uint8_t> bytes;
            // A file that is there but cannot be read is never written over.
            if (m_there && NvFileExists(m_file) && !NvReadFile(m_file, bytes, kMaxSettingsBytes)) {
                m_error = "the file cannot be read";
            } else if (!bytes.empty()) {
                if (const int error = WriteNewFile(copy.toStdString(), bytes)) m_error = NoCopyText(error);
            }
            m_copied = m_error.empty();
        }
        if (m_copied) m_settings = std::make_unique<QSettings>(copy, QSettings::IniFormat);
        else if (use == kRead && m_there)
            m_settings = std::make_unique<QSettings>(QString::fromStdString(m_file), QSettings::IniFormat);
    }

    // The values read (none when nothing could be read).
    QVariant Value(const QString& key) const { return m_settings ? m_settings->value(key) : QVariant(); }
    bool Contains(const QString& key) const { return m_settings && m_settings->contains(key); }
    bool HoldsNothing() const { return !m_settings || m_settings->allKeys().isEmpty(); }

    // The copy to change; only while Writable().
    QSettings* operator->() { return m_settings.get(); }
    // Whether a change may be made: only on a copy (a change to the
    // QSettings of the file itself would be written by QSettings).
    bool Writable() const { return m_copied; }

    bool Commit()
    {
        if (!m_copied) return false;
        m_settings->sync();
        std::vector<std::uint8_t> bytes;
        if (m_settings->status() != QSettings::NoError ||
            !NvReadFile(m_settings->fileName().toStdString(), bytes, kMaxSettingsBytes)) {
            m_error = "no working copy of the settings could be written in the temporary folder " +
                      m_scratch.TempFolder();
            return false;
        }
        if (!NvMakeFolders(Folder(), kSettingsFolderMode)) {
            m_error = NvWriteFailureText(errno);
            return false;
        }
        int error = 0;
        if (!NvWriteFileAtomic(m_path, bytes.data(), bytes.size(), error, NvSaveTarget::OwnFile)) {
            m_error = NvWriteFailureText(error);
            return false;
        }
        return true;
    }

    // Why the copy cannot be changed or the change was not written, in a
    // few words; empty when nothing failed.
    const std::string& Error() const { return m_error; }

private:
    static constexpr std::uint64_t kMaxSettingsBytes = 16ull << 20;

    std::string Folder() const { return QFileInfo(QString::fromStdString(m_path)).absolutePath().toStdString(); }

    // A read needs no judgement when nothing of the user's is at the
    // file's name (and then reads nothing, whatever comes there
    // meanwhile); else only a folder that no other user may change is
    // read: in one they may, the file may be theirs.
    bool MayRead()
    {
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) != 0 && errno == ENOENT) {
            m_there = false;
            return true;
        }
        LookAtTheName();
        return !m_there || JudgeSettingsFolder(Folder()).OthersKeptOut();
    }

    // What is read: the user's own file at the file's name, or where the
    // user's link there leads; nothing (m_there false) when something else
    // lies there.
    void LookAtTheName()
    {
        const NvOwnFileLookup own = NvLookUpOwnFile(m_path);
        if (own.what == NvOwnFile::Own) m_file = own.file;
        else if (own.what != NvOwnFile::Missing) m_there = false;
    }

    // The turn is taken only in a folder that no other user may change: in
    // one they may, they could swap the lock or the file at any time, and
    // writes would be lost or undone without a word.
    bool TakeTurn(std::chrono::milliseconds wait)
    {
        const std::string folder = Folder();
        if (std::string why = JudgeSettingsFolder(folder).why; !why.empty()) {
            m_error = why;
            return false;
        }
        m_turn = std::make_unique<CWriteTurn>(m_path, wait);
        if (m_turn->IsHeld()) return true;
        m_error = NvWriteFailureText(m_turn->Error()) + " (" + m_path + ".lock)";
        return false;
    }

    std::string NoCopyText(int error) const
    {
        std::string text = "no working copy of the settings can be made in the temporary folder " +
                           m_scratch.TempFolder();
        if (error != 0) text += ": " + NvWriteFailureText(error);
        return text;
    }

    // In this order: the settings let go of the copy before the turn ends,
    // and the turn ends before the scratch folder goes.
    std::string m_path;
    std::string m_file = m_path;   // the file read (LookAtTheName)
    CScratchFolder m_scratch;
    std::unique_ptr<CWriteTurn> m_turn;
    std::unique_ptr<QSettings> m_settings;
    bool m_copied = false;
    bool m_there = true;      // a file of the user's may be at the file's name (LookAtTheName)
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
        done = s.Commit();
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
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return Change([&](CSettingsCopy& s) {
        for (const CChanges::Item& item : changes.m_items) {
            const QString key = Key(item.section, item.entry);
            const auto size = static_cast<qsizetype>(item.bytes.size());
            switch (item.kind) {
            case CChanges::Kind::String: s->setValue(key, QString::fromUtf8(item.bytes.data(), size)); break;
            case CChanges::Kind::Binary: s->setValue(key, QByteArray(item.bytes.data(), size)); break;
            case CChanges::Kind::Delete: s->remove(key); break;
            }
        }
    }, turnWait);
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
    // the folder that holds it will do.
    CFolderRefusal refusal;
    refusal.folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    const NvFolderVerdict verdict = JudgeSettingsFolder(refusal.folder);
    refusal.why = verdict.why;
    refusal.fix = verdict.fix;
    refusal.faults = verdict.faults;
    refusal.read = verdict.OthersKeptOut();
    return refusal;
}

std::string CProfile::FileRefusal()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_profileMutex);
        path = SettingsPath();
    }
    return NotOwnSettingsReason(NvLookUpOwnFile(path).what);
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
