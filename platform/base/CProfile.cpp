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

#include <cstdlib>
#include <memory>
#include <mutex>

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
// "norvalith-settings-XXXXXX" (mode 0700), holding a "lock" file locked for
// as long as the folder is in use. Making one first removes those of this
// user whose lock can be taken: their writes were cut off.
class CScratchFolder {
public:
    CScratchFolder()
    {
        const std::string temp = QDir::tempPath().toStdString();
        if (temp.empty()) return;            // no such folder
        RemoveStale(temp);
        std::string tmpl = temp + "/" + kPrefix + "XXXXXX";
        if (!::mkdtemp(tmpl.data())) return;
        m_lock = ::open((tmpl + "/lock").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
            Remove(tmpl);
            return;
        }
        m_path = QString::fromStdString(tmpl);
    }
    ~CScratchFolder()
    {
        if (!m_path.isEmpty()) Remove(m_path.toStdString());
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    bool IsValid() const { return !m_path.isEmpty(); }
    QString FilePath(const char* name) const { return m_path + u'/' + QLatin1String(name); }

private:
    static constexpr char kPrefix[] = "norvalith-settings-";

    void Remove(const std::string& path)
    {
        QDir(QString::fromStdString(path)).removeRecursively();
        if (m_lock >= 0) ::close(m_lock);
        m_lock = -1;
    }

    static void RemoveStale(const std::string& temp)
    {
        const QStringList names = QDir(QString::fromStdString(temp))
                                      .entryList({QString::fromLatin1(kPrefix) + u'*'},
                                                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& name : names) {
            const std::string path = temp + "/" + name.toStdString();
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
            const int fd = ::open((path + "/lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) QDir(QString::fromStdString(path)).removeRecursively();
            ::close(fd);
        }
    }

    QString m_path;
    int m_lock = -1;
};

// The settings file through a copy in a scratch folder: QSettings reads and
// formats the copy, and a changed copy replaces the settings file through
// the program's replace-on-success writer (CAtomicFile), so a write cut
// short leaves the file whole, with its permission bits, and no temporary
// of its own beside it (a scratch folder it leaves goes at the next use). A
// fresh copy each time also keeps QSettings from answering out of what it
// read of an earlier version.
class CSettingsCopy {
public:
    CSettingsCopy() : m_path(SettingsPath())
    {
        const QString copy = m_scratch.FilePath("settings.ini");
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

    std::string m_path;
    CScratchFolder m_scratch;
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
    CSettingsCopy s;
    if (!s.Writable()) return false;
    s->setValue(Key(section, entry), value);
    return s.Commit();
}

std::string CProfile::GetString(const std::string& section, const std::string& entry,
                                const std::string& defaultValue)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    QVariant v = Value(section, entry);
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return defaultValue;
    return v.toString().toStdString();
}

bool CProfile::WriteString(const std::string& section, const std::string& entry,
                           const std::string& value)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    CSettingsCopy s;
    if (!s.Writable()) return false;
    s->setValue(Key(section, entry), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return s.Commit();
}

bool CProfile::GetBinary(const std::string& section, const std::string& entry,
                         std::vector<std::uint8_t>& out)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    QVariant v = Value(section, entry);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return false;
    QByteArray b = v.toByteArray();
    out.assign(reinterpret_cast<const std::uint8_t*>(b.constData()),
               reinterpret_cast<const std::uint8_t*>(b.constData()) + b.size());
    return true;
}

bool CProfile::WriteBinary(const std::string& section, const std::string& entry,
                           const void* data, std::size_t size)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    CSettingsCopy s;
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
    CSettingsCopy s;
    if (!s.Writable()) return false;
    s->remove(Key(section, entry));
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
