// The progress windows as the program makes them (CAppJobs), watched paint
// by paint over work slow enough to be seen: the dialog of a worker job is
// painted, message and bar at 0, before its job starts, and every position
// the job reaches is painted while it runs, never a stale one; the window
// of work on the user-interface thread is painted before that work starts
// and at each position, though the work gives the event loop no turn; a
// message box raised while that window is up belongs to the main window
// and outlives it; a splash screen up when either window shows gives way
// to it.
#include "AppFixture.h"

#include "CAppJobs.h"
#include "CDlgWorkerWithProgress.h"
#include "CProgressWnd.h"
#include "CThreadJob.h"
#include "NvEventWait.h"
#include "NvModalAnswerer.h"
#include "NvWidgetMessageBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// The paints of the progress bars and message lines of the windows that
// `of` picks: each paint of a bar with the value it showed.
class CPaintLog : public QObject {
public:
    explicit CPaintLog(std::function<bool(QWidget* window)> of, std::function<void(int value)> onBar = {})
        : m_of(std::move(of)), m_onBar(std::move(onBar))
    {
        qApp->installEventFilter(this);
    }
    ~CPaintLog() override { qApp->removeEventFilter(this); }

    std::vector<int> bars;    // the values, paint by paint
    int messages = 0;         // paints of the message line

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!m_of(w->window())) return false;
        if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            bars.push_back(bar->value());
            if (m_onBar) m_onBar(bar->value());
        } else if (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty()) {
            ++messages;
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> m_of;
    std::function<void(int)> m_onBar;
};

// A job in steps that waits for the test before each one: a step is a run
// of reports posted together, and the job goes on once the test has let it
// (after it saw the step before painted). Its start is noted with what the
// screen showed by then.
class CSteppedJob : public CThreadJob {
public:
    explicit CSteppedJob(std::vector<std::vector<int>> steps) : m_steps(std::move(steps)) {}
    ~CSteppedJob() override
    {
        Let(static_cast<int>(m_steps.size()) + 1);
        Wait();
    }

    // User-interface thread: the screen as the job starts.
    std::function<void()> onStart;
    bool Start(CJobOwner* owner, unsigned message) override
    {
        if (onStart) onStart();
        started = true;
        return CThreadJob::Start(owner, message);
    }

    // Lets the job take step n (0 = the first); any thread.
    void Let(int n)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_let = std::max(m_let, n + 1);
        }
        m_changed.notify_all();
    }
    // Waits until step n has been reported whole; false after the limit.
    bool WaitPosted(int n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(nvtest::kHangMs / 1000), [&] { return m_posted > n; });
    }

    int Run() override
    {
        for (int n = 0; n < static_cast<int>(m_steps.size()); ++n) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The limit only ends a test that went wrong; its checks fail.
                m_changed.wait_for(lock, std::chrono::seconds(nvtest::kHangMs / 1000), [&] { return m_let > n; });
            }
            for (int position : m_steps[n]) ReportProgress(position);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_posted = n + 1;
            }
            m_changed.notify_all();
        }
        ReportProgress(kFinished);
        return 0;
    }

    std::atomic<bool> started{false};

private:
    std::vector<std::vector<int>> m_steps;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_let = 0;
    int m_posted = 0;
};

// The paints of the step's reports: those from the first paint of a value
// of the step up to the paint of its last value.
std::vector<int> PaintsOfStep(const std::vector<int>& bars, std::size_t from, int last)
{
    std::vector<int> seen;
    for (std::size_t i = from; i < bars.size(); ++i) {
        seen.push_back(bars[i]);
        if (bars[i] == last) break;
    }
    return seen;
}

}  // namespace

// A splash screen up when the program shows a progress window (a photo
// named at the start is loaded while the start's splash is up) gives way
// to it: the window is never painted under the splash, and the main window
// the splash kept hidden is up with it.
TEST_F(AppTest, ASplashScreenGivesWayToEitherProgressWindow)
{
    const struct {
        const char* what;
        std::function<bool(QWidget* window)> is;
        std::function<void(CJobProgressUi& jobs)> run;
    } cases[] = {
        {"the dialog of a worker job",
         [](QWidget* window) { return qobject_cast<CDlgWorkerWithProgress*>(window) != nullptr; },
         [](CJobProgressUi& jobs) {
             CSteppedJob job({});
             EXPECT_EQ(jobs.RunJobWithMessage(job, "Loading Image...", "Loading Image....Please Wait"), IDOK);
         }},
        {"the window of work on the user-interface thread",
         [](QWidget* window) {
             return !qobject_cast<QDialog*>(window) &&
                    window->windowTitle().startsWith(QStringLiteral("Processing Image..."));
         },
         [](CJobProgressUi& jobs) {
             std::unique_ptr<CProgressSink> sink = jobs.CreateProgress("Processing Image...", "Processing....Please Wait");
             ASSERT_TRUE(sink);
             sink->ReportProgress(1000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(ShowLastingSplash());

        CFirstPaintWatch watch(c.is);
        c.run(m_app->Jobs());
        EXPECT_TRUE(watch.painted);
        EXPECT_FALSE(watch.splashAtFirstPaint) << "painted under the splash";
        EXPECT_FALSE(SplashUp());
        EXPECT_TRUE(Frame().isVisible());
        Quit();
    }
}

// The Final Process's dialog as the program runs it, over a job that goes
// a step at a time, each once the test has seen the step before on the
// screen: the dialog is painted with its message and its bar at 0 before
// the job starts; each step is painted before the next begins; and
// reports that queued up while the window was busy are painted at the
// latest one, without painting each stale one first (on a slow display
// each paint waits for the server, and the window would fall behind its
// job and stay up after it ended).
TEST_F(AppTest, TheProgressDialogIsPaintedBeforeItsJobAndAtEveryStepWhileItRuns)
{
    ASSERT_TRUE(Start());
    const std::vector<std::vector<int>> steps = {{100}, {200, 400, 600, 800}, {900}, {1000}};
    CSteppedJob job(steps);
    struct {
        std::size_t barPaints = 0;
        int messagePaints = 0;
    } atStart;
    // After each paint of the value the job waits to have seen, the next
    // step may go; the window's thread is held until that step has been
    // reported whole, so its reports reach the window together.
    int next = 0;
    std::vector<std::size_t> stepFrom;
    bool held = false;
    std::unique_ptr<CPaintLog> log;
    const auto dialog = [](QWidget* window) { return qobject_cast<CDlgWorkerWithProgress*>(window) != nullptr; };
    log = std::make_unique<CPaintLog>(dialog, [&](int value) {
        const int awaited = next == 0 ? 0 : steps[next - 1].back();
        if (value != awaited || next >= static_cast<int>(steps.size())) return;
        const int n = next++;
        stepFrom.push_back(log->bars.size());
        QMetaObject::invokeMethod(
            qApp,
            [&job, &held, n] {
                job.Let(n);
                if (job.started) held = job.WaitPosted(n) || held;
            },
            Qt::QueuedConnection);
    });
    job.onStart = [&] {
        atStart.barPaints = log->bars.size();
        atStart.messagePaints = log->messages;
    };
    CScopedMessageBoxHandler noBoxes([](const std::string&, const std::string&, unsigned) {
        ADD_FAILURE() << "no question expected";
        return IDNO;
    });
    const int result = m_app->Jobs().RunJobWithMessage(job, "Processing Image...", "Processing....Please Wait");
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(held);

    // On the screen before the job's work: the message and the bar at 0.
    EXPECT_GE(atStart.barPaints, 1u) << "the job started before its dialog was painted";
    EXPECT_GE(atStart.messagePaints, 1);
    ASSERT_FALSE(log->bars.empty());
    EXPECT_EQ(log->bars.front(), 0);
    // Every step painted while the job ran, and a step that came in a burst
    // painted at its latest value only.
    ASSERT_EQ(stepFrom.size(), steps.size());
    for (std::size_t n = 0; n < steps.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<int> seen = PaintsOfStep(log->bars, stepFrom[n], steps[n].back());
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), steps[n].back()) << "step not painted";
        const int before = n == 0 ? 0 : steps[n - 1].back();
        for (int v : seen) EXPECT_TRUE(v == steps[n].back() || v == before) << "stale " << v;
    }
}

// The window over work on the user-interface thread (the preview), which
// gives the event loop no turn until it ends: the window is on the screen,
// painted with its message and bar, when the work starts, and each
// position the work reports is painted at once.
TEST_F(AppTest, TheProgressWindowIsPaintedBeforeItsWorkAndAtEveryStep)
{
    ASSERT_TRUE(Start());
    // The progress window: the program's one window of that title that is
    // not a dialog.
    CPaintLog log([](QWidget* window) {
        return !qobject_cast<QDialog*>(window) &&
               window->windowTitle().startsWith(QStringLiteral("Processing Image..."));
    });
    std::unique_ptr<CProgressSink> sink =
        m_app->Jobs().CreateProgress("Processing Image...", "Processing....Please Wait");
    ASSERT_TRUE(sink);
    auto* wnd = static_cast<CProgressWnd*>(sink.get());
    ASSERT_TRUE(wnd->GetWindow());
    EXPECT_TRUE(wnd->GetWindow()->isVisible());
    // The work starts here, and lets no event through.
    ASSERT_FALSE(log.bars.empty()) << "the window was not painted before the work";
    EXPECT_EQ(log.bars.back(), 0);
    EXPECT_GE(log.messages, 1);
    for (int position : {250, 500, 750, 1000}) {
        SCOPED_TRACE(position);
        sink->ReportProgress(position);
        ASSERT_FALSE(log.bars.empty());
        EXPECT_EQ(log.bars.back(), position);
    }
    EXPECT_EQ(wnd->GetCaption(), "Processing Image... [100%]");
}

// A message box raised while the progress window is up and active (an
// error of the work it shows) belongs to the main window, not to the
// progress window, which its work destroys whatever is up: destroying it
// leaves the box up, shown once, and the user's answer is the call's.
TEST_F(AppTest, AMessageBoxRaisedOverTheProgressWindowOutlivesIt)
{
    ASSERT_TRUE(Start());
    std::unique_ptr<CProgressSink> sink =
        m_app->Jobs().CreateProgress("Processing Image...", "Processing....Please Wait");
    ASSERT_TRUE(sink);
    auto* wnd = static_cast<CProgressWnd*>(sink.get());
    QPointer<QWidget> progress = wnd->GetWindow();
    ASSERT_TRUE(progress);
    QApplication::setActiveWindow(progress);
    ASSERT_EQ(QApplication::activeWindow(), progress.data());

    int shows = 0;
    QWidget* ownerAtShow = nullptr;
    nvtest::CModalAnswerer answerer([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) return;
        if (++shows == 1) {
            ownerAtShow = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            // The work ends while the box is up.
            wnd->DestroyWindow();
            if (!box->isVisible()) return;     // gone with its owner
        }
        box->button(QMessageBox::No)->click();
    });
    const int answer =
        NvShowMessageBox(nullptr, "Cannot read the image.", "Norvalith", NvMb::YesNo | NvMb::IconWarning);
    EXPECT_EQ(ownerAtShow, static_cast<QWidget*>(&Frame()));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(answer, IDNO);
    EXPECT_FALSE(progress);
    EXPECT_TRUE(Frame().isEnabled());
}
