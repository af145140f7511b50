#include "nvw32.h"

#include "NvFormat.h"
#include "NvWorkingFolder.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMainWindow>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Requests are lines: "open <percent-encoded UTF-8 path>" for each file
// handed over, then "front". A connection that sends more than it may, or
// anything else, is closed without effect. The first copy answers a whole
// request, once it has taken it, with "done".
const char kFrontRequest[] = "front\n";
const char kOpenPrefix[] = "open ";
const char kDoneReply[] = "done\n";
constexpr qint64 kMaxLine = 3 * W32_kMaxHandedPath + 16;

// "Norvalith", "Norvalith.exe" and "/opt/x/Norvalith.exe" name the same
// program: the file name without folder and without ".exe", in lower case,
// reduced to letters, digits, '-' and '_'.
std::string InstanceKey(const char* name)
{
    std::string s = name ? name : "";
    std::size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s.erase(0, slash + 1);
    if (s.size() >= 4) {
        std::string tail = s.substr(s.size() - 4);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".exe") s.resize(s.size() - 4);
    }
    std::string key;
    for (unsigned char c : s) {
        char l = static_cast<char>(std::tolower(c));
        key += (std::isalnum(static_cast<unsigned char>(l)) || l == '-' || l == '_') ? l : '_';
    }
    if (key.empty()) key = "_";
    return key;
}

uid_t Me() { return ::geteuid(); }

// An entry of the private folder that this copy may believe: missing, or of
// the expected kind and owned by this user.
enum class EntryState { Missing, Ours, Foreign };
EntryState CheckEntry(const std::string& path, mode_t kind)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? EntryState::Missing : EntryState::Foreign;
    return (st.st_mode & S_IFMT) == kind && st.st_uid == Me() ? EntryState::Ours : EntryState::Foreign;
}

// The folder of the lock and the socket (see W32_InstanceFolder); each
// folder tried in vain is added to refused.
std::string InstanceFolder(std::vector<std::string>* refused = nullptr)
{
    NvRunFolderChoice run = NvChooseRunFolder();
    // A folder of a random name is this run's alone: no later start finds
    // a lock there, so none is kept, and the known places are said.
    if (!run.handOver) run.folder.clear();
    if (run.folder.empty() && refused) *refused = std::move(run.refused);
    return run.folder;
}

QString InstancePath(const std::string& folder, const std::string& key, const char* suffix)
{
    return QString::fromStdString(folder + "/" + key + suffix);
}

// The socket's name in the folder: "<key>.sock", and for a long key its
// first letters with a digest of the whole, so that the name stays short
// whatever the program is called.
std::string SocketName(const std::string& key)
{
    constexpr std::size_t kLongestKey = 40;
    if (key.size() <= kLongestKey) return key + ".sock";
    std::uint64_t digest = 14695981039346656037ull;      // FNV-1a
    for (unsigned char c : key) {
        digest ^= c;
        digest *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return key.substr(0, 20) + "-" + hex + ".sock";
}

// The folder of the socket, held open while the socket is in use, and
// the address by which bind and connect reach the socket's name in it.
// The system's address holds 108 bytes (a path of at most 107 and its
// end), and QLocalSocket::connectToServer takes only a path that leaves
// two of them spare (at most 106 bytes; it gives up on a longer one
// without trying to connect): a socket whose path is longer (a long
// TMPDIR) is reached through the descriptor of its folder, as
// /proc/self/fd/<n>/<name>, which the system resolves to the folder the
// descriptor holds. Both ends take the same address for the same path,
// and either form reaches the same socket.
class CSocketPlace {
public:
    CSocketPlace(const std::string& folder, std::string name) : m_name(std::move(name)), m_path(folder + "/" + m_name)
    {
        m_folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0) {
            m_why = "the folder " + folder + " cannot be opened: " + std::strerror(errno);
            return;
        }
        m_address = m_path.size() <= kLongestPathAddress
                        ? m_path
                        : "/proc/self/fd/" + std::to_string(m_folder) + "/" + m_name;
    }
    ~CSocketPlace()
    {
        if (m_folder >= 0) ::close(m_folder);
    }
    CSocketPlace(const CSocketPlace&) = delete;
    CSocketPlace& operator=(const CSocketPlace&) = delete;

    const std::string& Path() const { return m_path; }
    // What bind and connect are given; "" when the folder cannot be opened.
    const std::string& Address() const { return m_address; }
    const std::string& Why() const { return m_why; }

    // A new socket listening at the name (whatever a dead copy left there
    // removed first), readable and writable by this user alone; -1 with
    // Why() saying why it cannot be made.
    int Listen()
    {
        if (m_folder < 0) return -1;
        if (::unlinkat(m_folder, m_name.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR)
            return Fail(errno);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (m_address.size() >= sizeof address.sun_path) return Fail(ENAMETOOLONG);
        std::memcpy(address.sun_path, m_address.c_str(), m_address.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return Fail(errno);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::fchmodat(m_folder, m_name.c_str(), S_IRUSR | S_IWUSR, 0) != 0 || ::listen(fd, 64) != 0) {
            const int error = errno;
            ::close(fd);
            return Fail(error);
        }
        return fd;
    }
    // Removes the socket at the name (the copy that listened there ends).
    void Remove()
    {
        if (m_folder >= 0) ::unlinkat(m_folder, m_name.c_str(), 0);
    }

private:
    // The longest path Qt's local socket connects to (see above).
    static constexpr std::size_t kLongestPathAddress = sizeof(sockaddr_un::sun_path) - 2;

    int Fail(int error)
    {
        m_why = "the socket " + m_path + " cannot be made: " + std::strerror(error);
        return -1;
    }

    std::string m_name;
    std::string m_path;
    std::string m_address;
    std::string m_why;
    int m_folder = -1;
};

// The user id of the process at the other end of a local connection, or
// -1 when it cannot be told.
long long PeerUid(qintptr descriptor)
{
    if (descriptor < 0) return -1;
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 ||
        size != sizeof cred)
        return -1;
    return static_cast<long long>(cred.uid);
}

std::atomic<int> g_requestTimeoutMs {10000};

std::mutex g_mutex;
W32FrontHandler g_frontHandler;
W32OpenFilesHandler g_openHandler;

void DefaultBringToFront()
{
    QWidget* target = nullptr;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (qobject_cast<QMainWindow*>(w) && !w->isHidden()) {
            target = w;
            break;
        }
    }
    if (!target) {
        for (QWidget* w : tops) {
            if (w->isWindow() && !w->isHidden()) {
                target = w;
                break;
            }
        }
    }
    if (!target) return;
    if (target->isMinimized()) target->showNormal();
    target->raise();
    // Without a window manager that keeps a dialog above its window, the
    // raise would hide a question that is up: it goes back on top, with
    // each window between it and the one raised, and takes the input.
    QWidget* modal = QApplication::activeModalWidget();
    std::vector<QWidget*> above;
    for (QWidget* w = modal; w && w != target; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        above.push_back(w);
    for (auto it = above.rbegin(); it != above.rend(); ++it) (*it)->raise();
    (modal ? modal : target)->activateWindow();
}

void BringToFront()
{
    W32FrontHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_frontHandler;
    }
    if (handler) handler();
    else if (qobject_cast<QApplication*>(QCoreApplication::instance())) DefaultBringToFront();
}

// False when there are files and nothing to take them (the program is not
// ready for them yet): the request is then not answered as taken.
bool OpenHandedFiles(const std::vector<std::string>& paths)
{
    if (paths.empty()) return true;
    W32OpenFilesHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_openHandler;
    }
    if (!handler) return false;
    handler(paths);
    return true;
}

// The lock and the listening server of each program this process is the
// first copy of. They live until the application object goes.
struct Instance {
    QLockFile* lock = nullptr;
    QLocalServer* server = nullptr;
    std::shared_ptr<CSocketPlace> socket;   // the server's socket, while it listens
    bool ending = false;            // takes no request (W32_SetInstanceEnding)
    std::vector<std::string> refused;   // the folders tried in vain when none would do
    std::string unreachable;        // why no socket could be made for a later copy to reach this one
};

// The server goes, and its socket with it, before the lock: no later copy
// finds a lock without a copy to reach.
void EndListening(Instance& inst)
{
    if (QLocalServer* server = inst.server) {
        for (QLocalSocket* s : server->findChildren<QLocalSocket*>()) {
            s->disconnect();
            s->abort();
        }
        delete server;
        inst.server = nullptr;
    }
    if (inst.socket) inst.socket->Remove();
    inst.socket.reset();
    delete inst.lock;
    inst.lock = nullptr;
}
std::map<std::string, Instance>& Instances()
{
    static std::map<std::string, Instance> m;
    return m;
}

bool IsEnding(const std::string& key)
{
    const auto it = Instances().find(key);
    return it == Instances().end() || it->second.ending;
}

// Reads the request lines of one connection as they arrive. The files are
// handed on, and the program brought forward, when "front" ends the
// request; a connection that breaks off before that changes nothing, and
// so does a request that ends while the copy is ending (it is closed
// unanswered).
void ServeConnection(QLocalSocket* s, const std::string& key)
{
    auto files = std::make_shared<std::vector<std::string>>();
    auto done = std::make_shared<bool>(false);
    auto readLines = [s, files, done, key] {
        while (!*done && s->canReadLine()) {
            QByteArray line = s->readLine(kMaxLine + 1);
            if (!line.endsWith('\n') || line.size() > kMaxLine) {
                *done = true;
                break;
            }
            line.chop(1);
            if (line == QByteArray(kFrontRequest, sizeof kFrontRequest - 2)) {
                *done = true;
                if (IsEnding(key)) break;
                const bool taken = OpenHandedFiles(*files);
                BringToFront();
                // Written before the connection closes.
                if (taken) s->write(kDoneReply, sizeof kDoneReply - 1);
                break;
            }
            if (!line.startsWith(kOpenPrefix) || files->size() >= static_cast<std::size_t>(W32_kMaxHandedFiles)) {
                *done = true;
                break;
            }
            const QByteArray path = QByteArray::fromPercentEncoding(line.mid(sizeof kOpenPrefix - 1));
            if (path.isEmpty() || path.size() > W32_kMaxHandedPath || path.contains('\0')) {
                *done = true;
                break;
            }
            files->push_back(path.toStdString());
        }
        // A line longer than any request may be is never waited for.
        if (!*done && s->bytesAvailable() > kMaxLine) *done = true;
        if (*done) s->disconnectFromServer();
    };
    QObject::connect(s, &QLocalSocket::readyRead, s, readLines);
    QObject::connect(s, &QLocalSocket::disconnected, s, [s, readLines] {
        readLines();
        s->deleteLater();
    });
    // A request that never ends is not waited for: the connection goes.
    QTimer::singleShot(g_requestTimeoutMs.load(), s, [s, done] {
        if (*done) return;
        *done = true;
        s->abort();
    });
    readLines();
}

bool SendRequest(const char* programFileName, const QByteArray& request)
{
    // Only a socket of this user's, in this user's private folder, served
    // by a process of this user's, gets the request.
    const std::string folder = InstanceFolder();
    if (folder.empty()) return false;
    const CSocketPlace place(folder, SocketName(InstanceKey(programFileName)));
    if (place.Address().empty() || CheckEntry(place.Path(), S_IFSOCK) != EntryState::Ours) return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(place.Address()));
    if (!socket.waitForConnected(5000)) return false;
    if (PeerUid(socket.socketDescriptor()) != static_cast<long long>(Me())) {
        socket.abort();
        return false;
    }
    socket.write(request);
    bool ok = true;
    while (ok && socket.bytesToWrite() > 0) ok = socket.waitForBytesWritten(5000);
    if (!ok) {
        socket.abort();
        return false;
    }
    // The first copy answers once it has taken the request, then closes
    // the connection. A connection that closes without the answer was never
    // served (that copy was ending); one that stays open without it belongs
    // to a copy that is busy, which serves it when it can.
    const QByteArray done(kDoneReply, sizeof kDoneReply - 1);
    QByteArray reply;
    bool open = true;
    while (reply.size() < done.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(5000)) {
            open = socket.state() == QLocalSocket::ConnectedState;
            break;
        }
        reply += socket.read(done.size() - reply.size());
    }
    socket.abort();
    return reply == done || (open && reply.isEmpty());
}

void ReleaseInstances()
{
    for (auto& [key, inst] : Instances()) EndListening(inst);
    Instances().clear();
}

void CopyText(char* buffer, int size, const std::string& text)
{
    if (!buffer || size <= 0) return;
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string FileVersionText()
{
    return NvFormat("%d.%d.0.0", NV_VERSION_MAJOR, NV_VERSION_MINOR);
}

}  // namespace

int W32_IsFirstInstance(const char* appTitle)
{
    const std::string key = InstanceKey(appTitle);
    if (Instances().count(key)) return 1;    // this process is that first copy

    // Without a private folder, or with a lock there that is not this
    // user's, no other copy can be told apart from someone else's files:
    // this copy runs on its own, without a lock and without listening.
    std::vector<std::string> refused;
    const std::string folder = InstanceFolder(&refused);
    const QString lockPath = folder.empty() ? QString() : InstancePath(folder, key, ".lock");
    if (folder.empty() || CheckEntry(lockPath.toStdString(), S_IFREG) == EntryState::Foreign) {
        if (!folder.empty())
            std::fprintf(stderr, "The lock %s is not this user's; it is left alone.\n",
                         lockPath.toStdString().c_str());
        Instance alone;
        alone.refused = std::move(refused);
        Instances()[key] = std::move(alone);
        return 1;
    }
    auto* lock = new QLockFile(lockPath);
    lock->setStaleLockTime(0);               // a lock whose process is gone is taken over
    if (!lock->tryLock(0)) {
        delete lock;
        return 0;
    }
    Instance inst;
    inst.lock = lock;
    if (QCoreApplication::instance()) {
        // Holding the lock, any socket left at this name is a dead copy's
        // (the folder is this user's alone). Without a socket no later copy
        // could reach this one: the lock goes again, so that each later
        // copy runs on its own rather than wait for an answer that cannot
        // come, and the program says why.
        auto place = std::make_shared<CSocketPlace>(folder, SocketName(key));
        const int listening = place->Listen();
        auto* server = listening >= 0 ? new QLocalServer() : nullptr;
        if (server && !server->listen(listening)) {
            // The server holds the descriptor now, and closes it as it goes.
            inst.unreachable = "the socket " + place->Path() + " cannot be listened at: " +
                               server->errorString().toStdString();
            delete server;
            server = nullptr;
        }
        if (!server) {
            if (inst.unreachable.empty()) inst.unreachable = place->Why();
            place->Remove();
            delete lock;
            inst.lock = nullptr;
            std::fprintf(stderr, "A later copy cannot reach this one: %s.\n", inst.unreachable.c_str());
        } else {
            inst.socket = place;
            QObject::connect(server, &QLocalServer::newConnection, server, [server, key] {
                while (QLocalSocket* s = server->nextPendingConnection()) {
                    // Requests come from this user's own programs only.
                    if (PeerUid(s->socketDescriptor()) != static_cast<long long>(Me())) {
                        s->abort();
                        s->deleteLater();
                        continue;
                    }
                    ServeConnection(s, key);
                }
            });
            inst.server = server;
        }
        static bool releaseAtExit = false;
        if (!releaseAtExit) qAddPostRoutine(ReleaseInstances);
        releaseAtExit = true;
    }
    Instances()[key] = inst;
    return 1;
}

std::string W32_InstanceFolder() { return InstanceFolder(); }

std::vector<std::string> W32_InstanceFolderRefusals(const char* appTitle)
{
    const auto it = Instances().find(InstanceKey(appTitle));
    return it == Instances().end() ? std::vector<std::string>() : it->second.refused;
}

std::string W32_InstanceUnreachable(const char* appTitle)
{
    const auto it = Instances().find(InstanceKey(appTitle));
    return it == Instances().end() ? std::string() : it->second.unreachable;
}

void W32_EndInstance(const char* appTitle)
{
    const auto it = Instances().find(InstanceKey(appTitle));
    if (it == Instances().end()) return;
    // The server first: no request is taken once this copy is ending. The
    // connections it holds (its children) close unanswered, so their
    // senders run on their own.
    EndListening(it->second);
    Instances().erase(it);
}

void W32_SetInstanceEnding(const char* appTitle, bool ending)
{
    const auto it = Instances().find(InstanceKey(appTitle));
    if (it != Instances().end()) it->second.ending = ending;
}

int W32_SetRequestTimeout(int milliseconds)
{
    return g_requestTimeoutMs.exchange(std::max(1, milliseconds));
}

int W32_BringAppToFront(const char* programFileName)
{
    return SendRequest(programFileName, QByteArray(kFrontRequest, sizeof kFrontRequest - 1)) ? 1 : 0;
}

int W32_HandFilesToFirstInstance(const char* programFileName, const std::vector<std::string>& paths)
{
    QByteArray request;
    int sent = 0;
    for (const std::string& path : paths) {
        if (sent == W32_kMaxHandedFiles) break;
        if (path.empty() || path.size() > static_cast<std::size_t>(W32_kMaxHandedPath)) continue;
        request += kOpenPrefix;
        request += QByteArray::fromStdString(path).toPercentEncoding();
        request += '\n';
        ++sent;
    }
    request += QByteArray(kFrontRequest, sizeof kFrontRequest - 1);
    return SendRequest(programFileName, request) ? 1 : 0;
}

W32OpenFilesHandler W32_SetOpenFilesHandler(W32OpenFilesHandler handler)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    W32OpenFilesHandler previous = std::move(g_openHandler);
    g_openHandler = std::move(handler);
    return previous;
}

W32FrontHandler W32_SetBringToFrontHandler(W32FrontHandler handler)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    W32FrontHandler previous = std::move(g_frontHandler);
    g_frontHandler = std::move(handler);
    return previous;
}

int W32_GetFileVersion(const char* path, char* buffer, int bufferSize)
{
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        CopyText(buffer, bufferSize, "");
        return 0;
    }
    CopyText(buffer, bufferSize, FileVersionText());
    return 1;
}

int W32_GetVersionInfo(char* buffer, int bufferSize, const char* key, const void* /*module*/)
{
    const std::string k = key ? key : "";
    std::string text;
    // The description follows the product's name in the about box's
    // caption ("About Norvalith Photo Engraving").
    if (k == "FileDescription") text = "Photo Engraving";
    else if (k == "ProductName") text = "Norvalith";
    else if (k == "ProductNameVer") text = NvFormat("Norvalith %d.%d", NV_VERSION_MAJOR, NV_VERSION_MINOR);
    else if (k == "LegalCopyright") text = "Copyright (C) Corvanta, LLC. All rights reserved.";
    else if (k == "CompanyName") text = "Corvanta, LLC";
    else if (k == "FileVersion" || k == "ProductVersion") text = FileVersionText();
    else {
        CopyText(buffer, bufferSize, "");
        return 0;
    }
    CopyText(buffer, bufferSize, text);
    return 1;
}

W32Rect W32_GetTrayRect()
{
    W32Rect r;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) return r;
    const QRect g = screen->geometry();
    const QRect a = screen->availableGeometry();
    if (a == g || a.isEmpty()) return r;
    // The panel is the largest strip between the screen's edge and the
    // available area (right and bottom exclusive).
    struct Strip { int l, t, rr, b; };
    const Strip strips[4] = {
        {g.left(), g.top(), g.right() + 1, a.top()},
        {g.left(), a.bottom() + 1, g.right() + 1, g.bottom() + 1},
        {g.left(), g.top(), a.left(), g.bottom() + 1},
        {a.right() + 1, g.top(), g.right() + 1, g.bottom() + 1},
    };
    long long best = 0;
    for (const Strip& s : strips) {
        long long area = static_cast<long long>(s.rr - s.l) * (s.b - s.t);
        if (s.rr > s.l && s.b > s.t && area > best) {
            best = area;
            r = W32Rect{s.l, s.t, s.rr, s.b};
        }
    }
    return r;
}

std::uint64_t W32_GetFileSizeOnDisk(const char* path)
{
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

int W32_LaunchNewProcessModal(const char* commandLine)
{
    const QStringList parts = QProcess::splitCommand(QString::fromUtf8(commandLine ? commandLine : ""));
    if (parts.isEmpty()) return -1;
    QProcess process;
    process.setProgram(parts.front());
    process.setArguments(parts.mid(1));
    // The child writes to our own output: a full pipe nobody reads would
    // stop it.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) return -1;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        process.waitForFinished(-1);
    }
    if (process.state() != QProcess::NotRunning) process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QCursor W32_CreateCursorFromBitmap(const QImage& bitmap, QColor transparent, int hotX, int hotY)
{
    QImage img = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb() & 0x00FFFFFFu;
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0x00FFFFFFu) == key) row[x] = 0;
    }
    return QCursor(QPixmap::fromImage(img), hotX, hotY);
}
