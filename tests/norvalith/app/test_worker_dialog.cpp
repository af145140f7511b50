#include "CDlgWorkerWithProgress.h"
#include "GrabWidget.h"
#include "NvMessageBox.h"
#include "NvWidgetMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A worker's wait for the test, with a limit only for a test that went
// wrong (then the worker goes on, and the test's checks fail).
class CWorkerGate {
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_opened;
        }
        m_changed.notify_all();
    }
    // Waits until the gate has been opened more than `seen` times; gives the count.
    int WaitPast(int seen)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::minutes(2), [&] { return m_opened > seen; });
        return m_opened;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_opened = 0;
};

// Reports 0, 100, ..., 1000; when the test asks a question at all, it then
// holds the run until the user's cancel request has been answered, taking
// each request to its question by the next report, so the user's click
// always meets a running job; ends like a job does.
class CLoopJob : public CThreadJob {
public:
    ~CLoopJob() override { Wait(); }
    void RequestCancel(int value) override
    {
        CThreadJob::RequestCancel(value);
        m_requests.Open();
    }
    int Run() override
    {
        for (int p = 0; p <= 1000; p += 100) {
            ReportProgress(p);
            if (IsCancelled()) break;
        }
        int requests = 0;
        while (m_waitForAnswer && !m_answered.load() && !IsCancelled()) {
            const int now = m_requests.WaitPast(requests);
            if (now == requests) break;              // no request came
            requests = now;
            ReportProgress(1000);                    // asks about the request
        }
        if (!IsCancelled()) ReportProgress(1000);   // a report after the answer: where Yes takes effect
        ReportProgress(IsCancelled() ? kCancelled : kFinished);
        ++m_runs;
        return 0;
    }
    bool m_waitForAnswer = false;
    std::atomic<bool> m_answered{false};
    std::atomic<int> m_runs{0};

private:
    CWorkerGate m_requests;
};

// Reports its end twice: the second report must not end a later run. It is
// sent once the dialog handles the first, while the dialog joins this
// worker, so it is queued after the run has ended.
class CDoubleEndJob : public CThreadJob {
public:
    ~CDoubleEndJob() override { Wait(); }
    int Run() override
    {
        ReportProgress(500);
        ReportProgress(kFinished);
        m_endSeen.WaitPast(0);
        ReportProgress(kFinished);
        return 0;
    }
    void EndSeen() { m_endSeen.Open(); }

private:
    CWorkerGate m_endSeen;
};

class CUnstartableJob : public CLoopJob {
public:
    bool Start(CJobOwner*, unsigned) override { return false; }
};

// Records the thread and value of every report the dialog handles.
class CTestDialog : public CDlgWorkerWithProgress {
public:
    std::vector<int> m_positions;
    std::vector<QThread*> m_threads;
    std::vector<QThread*> m_titleThreads;
    std::function<void(int position)> m_onReport;     // before the dialog handles a report

protected:
    int OnProgress(int position, int value) override
    {
        if (m_onReport) m_onReport(position);
        m_positions.push_back(position);
        m_threads.push_back(QThread::currentThread());
        return CDlgWorkerWithProgress::OnProgress(position, value);
    }
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::WindowTitleChange) m_titleThreads.push_back(QThread::currentThread());
        CDlgWorkerWithProgress::changeEvent(e);
    }
};

// Every widget of the program lives on the user-interface thread.
bool AllWidgetsOnGuiThread()
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->thread() != qApp->thread()) return false;
    return true;
}

// Sees every event of the program while it lives (an application event
// filter).
class CEventWatcher : public QObject {
public:
    explicit CEventWatcher(std::function<void(QObject*, QEvent*)> look) : m_look(std::move(look))
    {
        qApp->installEventFilter(this);
    }
    ~CEventWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        m_look(o, e);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_look;
};

struct CQuestion {
    std::string caption;
    std::string text;
    unsigned type = 0;
    bool onGuiThread = false;
    bool widgetsOnGuiThread = false;
};

// A looping job in its dialog whose abort question is answered with
// `answer`, counting the times it is asked.
struct CAnsweredRun {
    explicit CAnsweredRun(int answer)
        : handler([this, answer](const std::string&, const std::string&, unsigned) {
              ++asked;
              job.m_answered = true;
              return answer;
          })
    {
        job.m_waitForAnswer = true;
        dlg.SetJob(&job);
    }

    CLoopJob job;
    CTestDialog dlg;
    int asked = 0;
    CScopedMessageBoxHandler handler;
};

}  // namespace

TEST(WorkerDialog, HasItsTemplateLayout)
{
    CDlgWorkerWithProgress dlg;
    const CDialogTemplate t = CDlgWorkerWithProgress::MakeTemplate();
    EXPECT_EQ(t.id, 194);
    EXPECT_EQ(t.cx, 257);
    EXPECT_EQ(t.cy, 84);
    EXPECT_EQ(t.fontName, "MS Shell Dlg");
    ASSERT_TRUE(dlg.InitDialog());
    auto* bar = dlg.GetDlgItemAs<QProgressBar>(CDlgWorkerWithProgress::kProgressId);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 1000);
    auto* cancel = dlg.GetDlgItemAs<QPushButton>(IDCANCEL);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dlg.GetDlgItem(IDOK), nullptr);
    EXPECT_EQ(dlg.GetProgressMessage(), NvRegisterWindowMessage("WMU_PROGRESS"));
    dlg.setWindowTitle("Processing Image...");
    bar->setValue(430);
    EXPECT_TRUE(GrabWidget(&dlg, "worker_with_progress"));
}

// A whole threaded run: the reports reach the dialog on the user-interface
// thread in order, the bar follows them and the run ends with IDOK.
TEST(WorkerDialog, ShowsProgressOnTheGuiThreadAndEndsWithOk)
{
    CLoopJob job;
    CTestDialog dlg;
    dlg.SetJob(&job);
    dlg.m_strCaption = "Processing Image...";
    CScopedMessageBoxHandler noBoxes([](const std::string&, const std::string&, unsigned) {
        ADD_FAILURE() << "no question expected";
        return IDNO;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(job.m_runs.load(), 1);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Processing Image..."));
    ASSERT_FALSE(dlg.m_positions.empty());
    EXPECT_EQ(dlg.m_positions.front(), 0);
    EXPECT_EQ(dlg.m_positions.back(), CThreadJob::kFinished);
    for (std::size_t i = 1; i + 1 < dlg.m_positions.size(); ++i) EXPECT_LE(dlg.m_positions[i - 1], dlg.m_positions[i]);
    for (QThread* t : dlg.m_threads) EXPECT_EQ(t, qApp->thread());
    EXPECT_EQ(dlg.m_ctrlProgress->value(), 1000);

    // The dialog lives on and runs the job again: the bar starts over.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(job.m_runs.load(), 2);
    EXPECT_TRUE(AllWidgetsOnGuiThread());
}

// Cancel asks the question through the job: No lets the job finish (IDOK),
// Yes stops it (IDCANCEL) and the caption shows the cancelling text. The
// question is asked on the user-interface thread.
TEST(WorkerDialog, ConfirmsACancelOnTheGuiThread)
{
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        CLoopJob job;
        job.m_waitForAnswer = true;
        job.m_strConfirmCaption = "Aborting Job...";
        job.m_strConfirmText = "Are you sure you would want to ABORT this job?";
        job.m_strCancellingCaption = "Cancelling Job...Please Wait";
        CTestDialog dlg;
        dlg.SetJob(&job);
        dlg.m_strCaption = "Processing Image...";
        std::vector<CQuestion> questions;
        CScopedMessageBoxHandler handler([&](const std::string& text, const std::string& caption, unsigned type) {
            questions.push_back({caption, text, type, QThread::currentThread() == qApp->thread(),
                                 AllWidgetsOnGuiThread()});
            job.m_answered = true;
            return answer;
        });
        // The user presses Cancel once the dialog shows.
        QTimer::singleShot(0, &dlg, [&dlg] {
            QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDCANCEL), Qt::LeftButton);
            EXPECT_TRUE(dlg.isVisible());   // Cancel only requests
        });
        const int result = dlg.DoModal();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].caption, "Aborting Job...");
        EXPECT_EQ(questions[0].text, "Are you sure you would want to ABORT this job?");
        EXPECT_EQ(questions[0].type & NvMb::ButtonsMask, NvMb::YesNo);
        EXPECT_EQ(questions[0].type & NvMb::IconMask, NvMb::IconQuestion);
        EXPECT_TRUE(questions[0].onGuiThread);
        EXPECT_TRUE(questions[0].widgetsOnGuiThread);
        for (QThread* t : dlg.m_threads) EXPECT_EQ(t, qApp->thread());
        for (QThread* t : dlg.m_titleThreads) EXPECT_EQ(t, qApp->thread());
        EXPECT_FALSE(job.IsRunning());
        if (answer == IDYES) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(job.IsCancelled());
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Cancelling Job...Please Wait"));
            EXPECT_EQ(dlg.m_positions.back(), CThreadJob::kCancelled);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_FALSE(job.IsCancelled());
            EXPECT_FALSE(job.IsCancelRequestPending());
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Processing Image..."));
            EXPECT_EQ(dlg.m_positions.back(), CThreadJob::kFinished);
        }
    }
}

// A Cancel pressed as the dialog shows, before its job has started (it
// starts once the dialog is painted), is not lost: the job asks at its
// first report, and Yes stops it.
TEST(WorkerDialog, ACancelPressedBeforeTheJobStartsReachesIt)
{
    CAnsweredRun run(IDYES);
    CLoopJob& job = run.job;
    CTestDialog& dlg = run.dlg;
    bool runningAtCancel = true;
    CEventWatcher watcher([&](QObject* o, QEvent* e) {
        if (o != &dlg || e->type() != QEvent::Show) return;
        runningAtCancel = job.IsRunning();
        dlg.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(runningAtCancel);
    EXPECT_EQ(run.asked, 1);
    EXPECT_TRUE(job.IsCancelled());
}

// Escape and the close box request a cancel like the button; Enter does
// nothing. With the question answered No the run still ends normally.
TEST(WorkerDialog, EscapeRequestsACancelAndEnterDoesNothing)
{
    CAnsweredRun run(IDNO);
    CLoopJob& job = run.job;
    CTestDialog& dlg = run.dlg;
    // The keys, once the job runs (its first report).
    dlg.m_onReport = [&dlg, &job](int position) {
        if (position != 0) return;
        QMetaObject::invokeMethod(
            &dlg,
            [&dlg, &job] {
                dlg.GetDlgItem(IDCANCEL)->setFocus();
                QTest::keyClick(&dlg, Qt::Key_Return);
                QTest::keyClick(dlg.GetDlgItem(IDCANCEL), Qt::Key_Return);
                EXPECT_TRUE(dlg.isVisible());
                EXPECT_FALSE(job.IsCancelRequestPending());
                QTest::keyClick(&dlg, Qt::Key_Escape);
                EXPECT_TRUE(dlg.isVisible());
                EXPECT_TRUE(job.IsCancelRequestPending() || job.m_answered.load());
                // Closing the window only asks too.
                dlg.close();
                EXPECT_TRUE(dlg.isVisible());
            },
            Qt::QueuedConnection);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(run.asked, 1);
}

// A job whose worker cannot be started does not leave the dialog waiting:
// the error is shown and the run ends with IDCANCEL.
TEST(WorkerDialog, ClosesWithAnErrorWhenTheWorkerCannotStart)
{
    CUnstartableJob job;
    CLoopJob good;
    CTestDialog dlg;
    dlg.SetJob(&job);
    dlg.m_strCaption = "Processing Image...";
    std::vector<CQuestion> shown;
    CScopedMessageBoxHandler handler([&](const std::string& text, const std::string& caption, unsigned type) {
        shown.push_back({caption, text, type, QThread::currentThread() == qApp->thread(), true});
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.StartFailed());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Processing Image...");
    EXPECT_EQ(shown[0].type & NvMb::IconMask, NvMb::IconError);
    EXPECT_NE(shown[0].text.find("could not be started"), std::string::npos);
    EXPECT_TRUE(shown[0].onGuiThread);
    EXPECT_EQ(job.m_runs.load(), 0);

    // The same dialog with a job that starts runs normally afterwards.
    dlg.SetJob(&good);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.StartFailed());
}

// Reports that arrive after their run has ended are dropped, so they can
// never end the next run of the same dialog.
TEST(WorkerDialog, DropsReportsOfAnEndedRun)
{
    CDoubleEndJob twice;
    CLoopJob loop;
    CTestDialog dlg;
    dlg.SetJob(&twice);
    dlg.m_onReport = [&twice](int position) {
        if (position == CThreadJob::kFinished) twice.EndSeen();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    dlg.m_onReport = nullptr;
    dlg.m_positions.clear();
    dlg.SetJob(&loop);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_FALSE(dlg.m_positions.empty());
    EXPECT_EQ(dlg.m_positions.front(), 0);
    EXPECT_EQ(std::count(dlg.m_positions.begin(), dlg.m_positions.end(), CThreadJob::kFinished), 1);
    EXPECT_EQ(dlg.m_positions.back(), CThreadJob::kFinished);
    EXPECT_EQ(dlg.m_ctrlProgress->value(), 1000);
}

// The question whether to abort, on the screen as the program shows it,
// leaves the progress bar it asks about in sight (the box goes below the
// bar, or above it where the screen ends), and is answered there.
TEST(WorkerDialog, TheAbortQuestionDoesNotCoverTheProgressBar)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The dialog in the middle of the screen, then low on it.
    for (int dialogTop : {screen.center().y() - 60, screen.bottom() - 130}) {
        SCOPED_TRACE(dialogTop);
        CLoopJob job;
        job.m_waitForAnswer = true;
        job.m_strConfirmCaption = "Aborting Job...";
        job.m_strConfirmText = "Are you sure you would want to ABORT this job?";
        CTestDialog dlg;
        dlg.SetJob(&job);
        dlg.m_strCaption = "Processing Image...";
        CScopedMessageBoxHandler onScreen([&](const std::string& text, const std::string& caption, unsigned type) {
            const int answer = NvShowMessageBox(nullptr, text, caption, type);
            job.m_answered = true;
            return answer;
        });
        // Looks at the box once it shows, then answers No.
        QRect boxRect, barRect;
        bool seen = false;
        CEventWatcher watcher([&](QObject* o, QEvent* e) {
            auto* box = qobject_cast<QMessageBox*>(o);
            if (!box || e->type() != QEvent::Show || seen) return;
            seen = true;
            QMetaObject::invokeMethod(box, [&, box] {
                boxRect = box->frameGeometry();
                barRect = QRect(dlg.m_ctrlProgress->mapToGlobal(QPoint(0, 0)), dlg.m_ctrlProgress->size());
                box->button(QMessageBox::No)->click();
            }, Qt::QueuedConnection);
        });
        QTimer::singleShot(0, &dlg, [&dlg, dialogTop] {
            dlg.move(dlg.x(), dialogTop);
            QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDCANCEL), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        ASSERT_TRUE(seen);
        ASSERT_TRUE(barRect.isValid());
        EXPECT_FALSE(boxRect.intersects(barRect))
            << "box " << boxRect.x() << "," << boxRect.y() << " " << boxRect.width() << "x" << boxRect.height()
            << " bar " << barRect.x() << "," << barRect.y() << " " << barRect.width() << "x" << barRect.height();
        EXPECT_TRUE(screen.contains(boxRect.topLeft()));
    }
}
