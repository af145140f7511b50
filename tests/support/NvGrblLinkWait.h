// Waiting for a GRBL link in the tests: as long as the link works. The
// hang limit counts from the link's last word (a status report, an answer,
// its phase, the end of a job, a fault), not from the start of the wait: a
// job takes as long as the simulator needs on a loaded machine, while a link
// that says nothing for the limit has hung. A link that has closed (after a
// fault) says nothing more, and the wait ends at once.
#pragma once

#include "CGrblLink.h"
#include "NvEventWait.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace nvtest {

// Runs the event loop until done() holds, checked at each word of the
// link (its phase, a status report, an answer, the end of a job or a
// frame, a fault); false when the link closed first or said nothing for
// the hang limit.
inline bool WaitForTheLink(CGrblLink& link, const std::function<bool()>& done)
{
    if (done()) return true;
    QEventLoop loop;
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    bool reached = false;
    const auto heard = [&] {
        if (done()) {
            reached = true;
            loop.quit();
        } else if (link.Phase() == CGrblLink::EPhase::Closed) {
            loop.quit();
        } else {
            hang.start(kHangMs);
        }
    };
    QObject::connect(&link, &CGrblLink::PhaseChanged, &loop, heard);
    QObject::connect(&link, &CGrblLink::StatusChanged, &loop, heard);
    QObject::connect(&link, &CGrblLink::Progress, &loop, heard);
    QObject::connect(&link, &CGrblLink::JobFinished, &loop, heard);
    QObject::connect(&link, &CGrblLink::JobStopped, &loop, heard);
    QObject::connect(&link, &CGrblLink::Connected, &loop, heard);
    QObject::connect(&link, &CGrblLink::SettingsReread, &loop, heard);
    QObject::connect(&link, &CGrblLink::Faulted, &loop, heard);
    hang.start(kHangMs);
    loop.exec();
    // A link closes before it says why (its fault comes after its phase).
    return reached || done();
}

// The same until the link next emits signal.
template <class Signal>
inline bool WaitForTheLinkSignal(CGrblLink& link, Signal signal)
{
    bool came = false;
    QObject context;
    QObject::connect(&link, signal, &context, [&came] { came = true; });
    return WaitForTheLink(link, [&came] { return came; });
}

}  // namespace nvtest
