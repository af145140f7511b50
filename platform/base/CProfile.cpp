#include "CProfile.h"

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_file;          // guarded by g_mutex; empty = standard location

std::unique_ptr<QSettings> OpenSettings()
{
    std::string file = g_file;
    if (file.empty()) {
        if (const char* env = std::getenv("NORVALITH_SETTINGS"); env && *env) file = env;
    }
    if (!file.empty())
        return std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Corvanta, LLC"), QStringLiteral("Norvalith"));
}

QString Key(const std::string& section, const std::string& entry)
{
    QString e = QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
    if (section.empty()) return e;
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + u'/' + e;
}

bool Commit(QSettings& s)
{
    s.sync();
    return s.status() == QSettings::NoError;
}

}  // namespace

void CProfile::SetFile(const std::string& iniPath)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_file = iniPath;
}

std::string CProfile::GetFilePath()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return OpenSettings()->fileName().toStdString();
}

int CProfile::GetInt(const std::string& section, const std::string& entry, int defaultValue)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    QVariant v = OpenSettings()->value(Key(section, entry));
    if (!v.isValid()) return defaultValue;
    bool ok = false;
    int n = v.toInt(&ok);
    return ok ? n : defaultValue;
}

bool CProfile::WriteInt(const std::string& section, const std::string& entry, int value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto s = OpenSettings();
    s->setValue(Key(section, entry), value);
    return Commit(*s);
}

std::string CProfile::GetString(const std::string& section, const std::string& entry,
                                const std::string& defaultValue)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    QVariant v = OpenSettings()->value(Key(section, entry));
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return defaultValue;
    return v.toString().toStdString();
}

bool CProfile::WriteString(const std::string& section, const std::string& entry,
                           const std::string& value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto s = OpenSettings();
    s->setValue(Key(section, entry),
                QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return Commit(*s);
}

bool CProfile::GetBinary(const std::string& section, const std::string& entry,
                         std::vector<std::uint8_t>& out)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    QVariant v = OpenSettings()->value(Key(section, entry));
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return false;
    QByteArray b = v.toByteArray();
    out.assign(reinterpret_cast<const std::uint8_t*>(b.constData()),
               reinterpret_cast<const std::uint8_t*>(b.constData()) + b.size());
    return true;
}

bool CProfile::WriteBinary(const std::string& section, const std::string& entry,
                           const void* data, std::size_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto s = OpenSettings();
    s->setValue(Key(section, entry),
                QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
    return Commit(*s);
}

bool CProfile::HasValue(const std::string& section, const std::string& entry)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return OpenSettings()->contains(Key(section, entry));
}

bool CProfile::IsEmpty()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return OpenSettings()->allKeys().isEmpty();
}

bool CProfile::DeleteValue(const std::string& section, const std::string& entry)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto s = OpenSettings();
    s->remove(Key(section, entry));
    return Commit(*s);
}

CProfile::CScopedFile::CScopedFile(const std::string& iniPath)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    m_previous = g_file;
    g_file = iniPath;
}

CProfile::CScopedFile::~CScopedFile()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_file = m_previous;
}
