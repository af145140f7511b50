// Long work on a worker thread, reporting to a window on the user-interface
// thread: the base of the Final Process job.
//
// A derived job implements Run; Start runs it on a new thread. While it
// runs, Run (and the image operations it calls, through the CProgressSink
// interface) reports positions 0..1000 with ReportProgress; Run reports
// kFinished (-1) or kCancelled (-2) as its last position. Each report is
// posted to the owner (CJobOwner) as the owner's message number; the
// worker never touches a widget and never waits for the user-interface
// thread except while the user answers the cancel question.
//
// Cancelling takes two steps: the owner's RequestCancel marks a request;
// at the worker's next report the owner is asked (on its own thread) to
// confirm it with m_strConfirmCaption / m_strConfirmText. Yes sets the
// cancelled flag (the owner's caption becomes m_strCancellingCaption) and
// Run stops at its next test of IsCancelled; No clears the request so that
// the user can ask again. A job without an owner asks no one (the worker
// never shows a window): a request counts as confirmed at the next report. The flags are atomic: the user-interface thread
// writes the request, the worker reads and clears it and writes the
// cancelled flag.
//
// The owner reads the result only after Wait, which joins the worker. A
// derived job whose Run uses members of its own calls Wait in its
// destructor, so the worker has ended before those members go.
#pragma once

#include "NvProgress.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

// The user-interface side of a job: its progress dialog.
class CJobOwner {
public:
    virtual ~CJobOwner() = default;
    // Any thread: queues the report for the owner's thread; never waits.
    virtual void PostJobMessage(unsigned message, int position, int value) = 0;
    // Worker thread: asks the Yes/No question on the owner's thread and waits
    // for the answer (IDYES or IDNO).
    virtual int AskJobQuestion(const std::string& caption, const std::string& text) = 0;
    // Worker thread: the owner window's caption becomes text.
    virtual void SetJobOwnerText(const std::string& text) = 0;
};

// The name of the progress message, and the number a name is registered
// under: the same number for the same name for the whole run, from 0xC000
// up, as window messages registered by name are numbered.
extern const char* const kProgressMessageName;   // "WMU_PROGRESS"
unsigned NvRegisterWindowMessage(const std::string& name);

class CThreadJob : public CProgressSink {
public:
    static constexpr int kFinished = -1;
    static constexpr int kCancelled = -2;

    CThreadJob();
    ~CThreadJob() override;          // waits for a worker still running
    CThreadJob(const CThreadJob&) = delete;
    CThreadJob& operator=(const CThreadJob&) = delete;

    // The work, on the worker thread; its value becomes the result.
    virtual int Run() = 0;
    // Stores the owner and message number (0 = post nothing), clears the
    // flags and the result and starts the worker. False when the worker
    // could not be created, or while an earlier run is still going.
    virtual bool Start(CJobOwner* owner, unsigned message);
    virtual void SetCancelled(int value);
    virtual void RequestCancel(int value);

    // Worker thread: asks about a pending cancel request, then posts the
    // position and value to the owner.
    void ReportProgress(int position, int value);
    // CProgressSink: the image operations' reports, and their cancel test.
    void ReportProgress(int position) override { ReportProgress(position, 0); }
    bool IsCancelRequested() override { return IsCancelled(); }

    // True from Start until Run has returned.
    bool IsRunning() const { return m_bRunning.load(); }
    // Joins the worker (returns at once when none runs). Never from the
    // worker itself.
    void Wait();
    // Run's value, read after Wait.
    int GetResult() const { return m_nResult; }
    bool IsCancelled() const { return m_bCancelled.load() != 0; }
    bool IsCancelRequestPending() const { return m_bCancelRequested.load() != 0; }
    // Run failed (a stage reported an error, or an exception ended it); the
    // run is reported as cancelled, so no result is taken from it.
    bool Failed() const { return m_bFailed.load(); }

    std::string m_strConfirmCaption;
    std::string m_strConfirmText;
    std::string m_strCancellingCaption;

protected:
    // Worker thread: marks the run failed; Run then reports kCancelled.
    void MarkFailed() { m_bFailed.store(true); }

private:
    static void ThreadProc(CThreadJob* job);

    std::mutex m_startMutex;                    // Start and Wait
    std::thread m_thread;
    std::atomic<bool> m_bRunning{false};
    CJobOwner* m_pOwner = nullptr;
    unsigned m_nMessage = 0;
    int m_nResult = 0;
    std::atomic<int> m_bCancelled{0};
    std::atomic<int> m_bCancelRequested{0};
    std::atomic<bool> m_bFailed{false};
};
