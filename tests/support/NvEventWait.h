// Waiting for what a test checks through an event or a signal the code
// offers, never by the clock: the event loop runs until the awaited signal
// or event arrives (and, where given, a condition holds after it). The only
// time is a hang limit far beyond any honest run, under sanitizers and a
// loaded machine; reaching it is a failure, never a way to pass.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

namespace nvtest {

// A wait that reaches this has hung.
inline constexpr int kHangMs = 120000;

namespace detail {

// Runs a loop that the caller's connections quit; false when the hang limit
// ended it (or the watched object went first).
inline bool RunUntilQuit(QEventLoop& loop, bool& reached)
{
    if (reached) return true;
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    hang.start(kHangMs);
    loop.exec();
    return reached;
}

}  // namespace detail

// Runs the event loop until sender emits signal and done() holds (checked
// before the wait and after each emission). A signal from another thread
// arrives queued; the wait ends when it is delivered here.
template <class Sender, class Signal>
bool WaitForSignal(Sender* sender, Signal signal, const std::function<bool()>& done = {})
{
    if (!sender) return false;
    bool reached = done && done();
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (!done || done()) {
            reached = true;
            loop.quit();
        }
    });
    QObject::connect(sender, &QObject::destroyed, &loop, [&loop] { loop.exit(1); });
    return detail::RunUntilQuit(loop, reached);
}

// Runs the event loop until target receives an event of the type and
// done() holds (checked before the wait and after each such event has been
// handled by the target).
inline bool WaitForEvent(QObject* target, QEvent::Type type, const std::function<bool()>& done = {})
{
    if (!target) return false;
    bool reached = done && done();
    if (reached) return true;
    QEventLoop loop;

    class Filter : public QObject {
    public:
        Filter(QEvent::Type t, std::function<void()> seen) : m_type(t), m_seen(std::move(seen)) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Checked once the target has handled the event.
            if (event->type() == m_type) QMetaObject::invokeMethod(this, m_seen, Qt::QueuedConnection);
            return false;
        }

    private:
        QEvent::Type m_type;
        std::function<void()> m_seen;
    } filter(type, [&] {
        if (!done || done()) {
            reached = true;
            loop.quit();
        }
    });
    QPointer<QObject> alive(target);
    target->installEventFilter(&filter);
    QObject::connect(target, &QObject::destroyed, &loop, [&loop] { loop.exit(1); });
    const bool ok = detail::RunUntilQuit(loop, reached);
    if (alive) target->removeEventFilter(&filter);
    return ok;
}

// Runs the event loop until the object is deleted (true), e.g. by a
// deleteLater or its owner's end.
inline bool WaitForDeletion(QObject* object)
{
    if (!object) return true;
    QPointer<QObject> watched(object);
    bool reached = false;
    QEventLoop loop;
    QObject::connect(object, &QObject::destroyed, &loop, [&] {
        reached = true;
        loop.quit();
    });
    return detail::RunUntilQuit(loop, reached) && watched.isNull();
}

// Wakes a waiting event loop from any thread: Post() queues the wake-up;
// Wait() runs the event loop until a post arrives and done() holds.
class CWake : public QObject {
    Q_DISABLE_COPY(CWake)

public:
    CWake() = default;
    void Post()
    {
        QMetaObject::invokeMethod(this, [this] { Posted(); }, Qt::QueuedConnection);
    }
    bool Wait(const std::function<bool()>& done = {})
    {
        bool reached = done && done();
        if (reached) return true;
        QEventLoop loop;
        m_wake = [&] {
            if (!done || done()) {
                reached = true;
                loop.quit();
            }
        };
        const bool ok = detail::RunUntilQuit(loop, reached);
        m_wake = nullptr;
        return ok;
    }

private:
    void Posted()
    {
        if (m_wake) m_wake();
    }
    std::function<void()> m_wake;
};

}  // namespace nvtest
