#include "NvEndBySignal.h"

#include "NvWorkingFolder.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe by which the handler tells the event loop which signal came.
int g_told[2] = {-1, -1};

// The handler: only what a handler may do. The signal number goes into the
// pipe, and the handling of the signal is the system's again (SA_RESETHAND),
// so a second one ends the program at once.
void Tell(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    ssize_t ignored = ::write(g_told[1], &number, 1);
    (void)ignored;
    errno = saved;
}

// In the event loop: the working folders go, then the signal ends the
// program.
void EndBy(int signal)
{
    NvReleaseWorkingFolders();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);          // not reached: the signal ends the process
}

}  // namespace

void NvEndBySignals()
{
    if (g_told[0] >= 0 || !QCoreApplication::instance()) return;
    if (::pipe2(g_told, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_told[0] = g_told[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(g_told[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char number = 0;
        if (::read(g_told[0], &number, 1) == 1) EndBy(number);
    });
    for (const int signal : kEndingSignals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction take {};
        take.sa_handler = Tell;
        sigemptyset(&take.sa_mask);
        take.sa_flags = SA_RESTART | SA_RESETHAND;
        ::sigaction(signal, &take, nullptr);
    }
}
