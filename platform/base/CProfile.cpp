#include "CProfile.h"

#include "NvFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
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
    CScratchFolder()
    {
        const std::string temp = QDir::tempPath().toStdString();
        if (temp.empty()) return;            // no such folder
        RemoveStaleScratchFolders(temp);
        // A folder swept away before it was marked is made again; many
        // turns in a row only when sweeps run without end.
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string tmpl = temp + "/" + kScratchPrefix + "XXXXXX";
            if (!::mkdtemp(tmpl.data())) return;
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

private:
    static constexpr int kAttempts = 100;

    QString m_path;
    int m_dir = -1;
};

// Writes of one settings file by any number of processes take turns: each
// holds "<settings file>.lock" beside it locked (flock) from before it reads
// the file until its new version has replaced it, so no write works on a
// version that another is replacing and no value written is lost. The
// holder removes the lock file as it lets go, so none is left beside the
// settings; a process that opened the file before it was removed finds, once
// it gets the lock, that the name no longer leads to it, and takes the
// lock file there now. A lock file that cannot be made or used (a folder
// that may only be read, a file of another user's or a link in its place)
// leaves the write to go ahead as it would alone.
//
// Reads need no turn: a new version replaces the file by a rename, so a
// read sees the old file or the new one, whole.
class CWriteTurn {
public:
    explicit CWriteTurn(const std::string& settingsPath) : m_path(settingsPath + ".lock")
    {
        for (;;) {
            const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            if (fd < 0) return;
            struct stat held {};
            if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid() ||
                !TakeLock(fd, LOCK_EX)) {
                ::close(fd);
                return;
            }
            struct stat named {};
            if (::lstat(m_path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
                m_fd = fd;
                return;
            }
            ::close(fd);                     // its holder removed it: the next one
        }
    }
    ~CWriteTurn()
    {
        if (m_fd < 0) return;
        ::unlink(m_path.c_str());
        ::close(m_fd);
    }
    CWriteTurn(const CWriteTurn&) = delete;
    CWriteTurn& operator=(const CWriteTurn&) = delete;

private:
    std::string m_path;
    int m_fd = -1;
};

// The settings file through a copy in a scratch folder: QSettings reads and
// formats the copy, and a changed copy replaces the settings file through
// the program's replace-on-success writer (CAtomicFile), so a write cut
// short leaves the file whole, with its permission bits, and no temporary
// of its own beside it (a scratch folder it leaves goes at the next use). A
// fresh copy each time also keeps QSettings from answering out of what it
// read of an earlier version. A copy made for a change holds the file's
// write turn (CWriteTurn) from before it is read until it is committed.
class CSettingsCopy {
public:
    enum Use { kRead, kChange };

    explicit CSettingsCopy(Use use = kRead) : m_path(SettingsPath())
    {
        const QString copy = m_scratch.FilePath("settings.ini");
        if (use == kChange && m_scratch.IsValid()) {
            QDir().mkpath(QFileInfo(QString::fromStdString(m_path)).absolutePath());
            m_turn = std::make_unique<CWriteTurn>(m_path);
        }
        std::vector<std::uint8_t> bytes;
        // A file that is there but cannot be read is never written over.
        m_copied = m_scratch.IsValid() && (!NvFileExists(m_path) || NvReadFile(m_path, bytes, kMaxSettingsBytes));
        if (m_copied && !bytes.empty()) {
            QFile file(copy);
            m_copied = file.open(QIODevice::WriteOnly) &&
                       file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
                           static_cast<qint64>(bytes.size());
        }
        // Without a copy (no room in the temporary folder, say) the values
        // are still read, from the file itself, but none is written.
        m_settings = std::make_unique<QSettings>(m_copied ? copy : QString::fromStdString(m_path), QSettings::IniFormat);
    }

    QSettings* operator->() { return m_settings.get(); }
    // Whether a change may be made: only on a copy (a change to the
    // QSettings of the file itself would be written by QSettings).
    bool Writable() const { return m_copied; }

    bool Commit()
    {
        if (!m_copied) return false;
        m_settings->sync();
        if (m_settings->status() != QSettings::NoError) return false;
        std::vector<std::uint8_t> bytes;
        if (!NvReadFile(m_settings->fileName().toStdString(), bytes, kMaxSettingsBytes)) return false;
        const QString folder = QFileInfo(QString::fromStdString(m_path)).absolutePath();
        if (!QDir().mkpath(folder)) return false;
        return NvWriteFileAtomic(m_path, bytes.data(), bytes.size());
    }

private:
    static constexpr std::uint64_t kMaxSettingsBytes = 16ull << 20;

    // In this order: the settings let go of the copy before the turn ends,
    // and the turn ends before the scratch folder goes.
    std::string m_path;
    CScratchFolder m_scratch;
    std::unique_ptr<CWriteTurn> m_turn;
    std::unique_ptr<QSettings> m_settings;
    bool m_copied = false;
};

QString Key(const std::string& section, const std::string& entry)
{
    QString e = QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
    if (section.empty()) return e;
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + u'/' + e;
}

QVariant Value(const std::string& section, const std::string& entry)
{
    CSettingsCopy s;
    return s->value(Key(section, entry));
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
    CSettingsCopy s(CSettingsCopy::kChange);
    if (!s.Writable()) return false;
    s->setValue(Key(section, entry), value);
    return s.Commit();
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
    CSettingsCopy s(CSettingsCopy::kChange);
    if (!s.Writable()) return false;
    s->setValue(Key(section, entry), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return s.Commit();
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
    CSettingsCopy s(CSettingsCopy::kChange);
    if (!s.Writable()) return false;
    s->setValue(Key(section, entry), QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
    return s.Commit();
}

bool CProfile::HasValue(const std::string& section, const std::string& entry)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    CSettingsCopy s;
    return s->contains(Key(section, entry));
}

bool CProfile::IsEmpty()
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    CSettingsCopy s;
    return s->allKeys().isEmpty();
}

bool CProfile::DeleteValue(const std::string& section, const std::string& entry)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    CSettingsCopy s(CSettingsCopy::kChange);
    if (!s.Writable()) return false;
    s->remove(Key(section, entry));
    return s.Commit();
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
    return TextOf(m_impl->copy->value(Key(section, entry)), defaultValue);
}

bool CProfile::CSnapshot::GetBinary(const std::string& section, const std::string& entry,
                                    std::vector<std::uint8_t>& out) const
{
    return BytesOf(m_impl->copy->value(Key(section, entry)), out);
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

bool CProfile::Write(const CChanges& changes)
{
    if (changes.IsEmpty()) return true;
    std::lock_guard<std::mutex> lock(g_profileMutex);
    CSettingsCopy s(CSettingsCopy::kChange);
    if (!s.Writable()) return false;
    for (const CChanges::Item& item : changes.m_items) {
        const QString key = Key(item.section, item.entry);
        const auto size = static_cast<qsizetype>(item.bytes.size());
        switch (item.kind) {
        case CChanges::Kind::String: s->setValue(key, QString::fromUtf8(item.bytes.data(), size)); break;
        case CChanges::Kind::Binary: s->setValue(key, QByteArray(item.bytes.data(), size)); break;
        case CChanges::Kind::Delete: s->remove(key); break;
        }
    }
    return s.Commit();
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
