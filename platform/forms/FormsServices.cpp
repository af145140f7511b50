/*
 * Gives the windows the instance claim, free disk space and the beep. The instance functions hand
 * the title straight to the W32 layer, while the disk and beep calls first look for a replacement
 * function kept under one shared mutex.
 */
#include "FormsServices.h"

#include "nvw32.h"

#include <QApplication>
#include <QFileInfo>
#include <QStorageInfo>

#include <mutex>

namespace {

std::mutex g_servicesMutex;
FreeDiskProbe g_probe;
BeepHook g_beep;

}  // namespace

bool PrevInstance(const std::string& appTitle)
{
    return W32_IsFirstInstance(appTitle.c_str()) == 0;
}

void EndInstance(const std::string& appTitle) { W32_EndInstance(appTitle.c_str()); }

std::vector<std::string> PrevInstanceRefusals(const std::string& appTitle)
{
    return W32_InstanceFolderRefusals(appTitle.c_str());
}

std::string PrevInstanceUnreachable(const std::string& appTitle)
{
    return W32_InstanceUnreachable(appTitle.c_str());
}

std::uint64_t FreeDiskBytes(const std::string& path)
{
    FreeDiskProbe probe;
    {
        std::lock_guard<std::mutex> lock(g_servicesMutex);
        // The probe is copied under the lock and called after its release, so it may itself call
        // SetFreeDiskProbe without a deadlock.
        probe = g_probe;
    }
    if (probe) return probe(path);
    // The folder itself, or the nearest existing folder above it.
    QFileInfo fi(QString::fromStdString(path));
    // For /data/new/sub where only /data exists, the search starts at /data/new and climbs to
    // /data.
    QString dir = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    while (!dir.isEmpty() && !QFileInfo(dir).exists()) {
        const QString up = QFileInfo(dir).absolutePath();
        // The root is its own parent, which ends the climb.
        if (up == dir) break;
        dir = up;
    }
    const QStorageInfo info(dir);
    if (!info.isValid() || !info.isReady()) return 0;
    const qint64 bytes = info.bytesAvailable();
    return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
}

FreeDiskProbe SetFreeDiskProbe(FreeDiskProbe probe)
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    // The caller gets the old probe back to restore later; setting an empty one returns to the
    // real disk query.
    FreeDiskProbe previous = std::move(g_probe);
    g_probe = std::move(probe);
    return previous;
}

void Beep()
{
    BeepHook hook;
    {
        std::lock_guard<std::mutex> lock(g_servicesMutex);
        hook = g_beep;
    }
    if (hook) hook();
    else QApplication::beep();
}

BeepHook SetBeepHook(BeepHook hook)
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    BeepHook previous = std::move(g_beep);
    g_beep = std::move(hook);
    return previous;
}
