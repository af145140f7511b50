// The modal progress dialog of a worker-thread job (the Final Process):
// a caption, a bar from 0 to 1000 and a Cancel button, and above the bar
// the job's message when it has one ("Loading Image....Please Wait"). Every modal run
// starts the job once the dialog has been painted (so the user sees the
// message and the bar at 0 before any work; a splash screen still up has
// given way to the dialog by then), moves the bar with the job's
// reports (to the latest one whenever the window gets to paint, never
// falling behind the job) and ends at the job's first negative report: IDOK
// when the job finished, IDCANCEL after a confirmed cancel (or when the job
// failed).
//
// Cancel, Escape and the close box only request a cancel (one made before
// the job started reaches it as it starts); the job asks the user to
// confirm it at its next report. Enter does nothing.
//
// Threads: the job's worker reaches the dialog only through CJobOwner;
// every call is carried to the user-interface thread (a queued call, and
// for the cancel question a queued call the worker waits for), so no widget
// is touched or created by the worker. The worker is joined before the
// dialog ends, so its results are complete when DoModal returns.
//
// When the worker cannot be started the dialog does not wait for reports
// that will never come: it shows an error and ends with IDCANCEL
// (StartFailed() is then true).
#pragma once

#include "CDialog.h"
#include "CFinalProcessJob.h"
#include "CThreadJob.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class QLabel;
class QProgressBar;

class CDlgWorkerWithProgress : public CDialog, public CJobOwner {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 194;
    static constexpr int kProgressId = 1024;
    static constexpr int kRange = 1000;
    // How long a run waits for the dialog's first paint before it starts
    // its job all the same.
    static constexpr int kStartUnpaintedMs = 2000;

    explicit CDlgWorkerWithProgress(QWidget* parent = nullptr);
    ~CDlgWorkerWithProgress() override;

    static CDialogTemplate MakeTemplate();

    // The job run by the dialog: its own Final Process job unless another
    // is set (null returns to its own). Set the job's inputs before DoModal.
    CThreadJob& GetJob() { return *m_pJob; }
    void SetJob(CThreadJob* job) { m_pJob = job ? job : &m_job; }

    // The number of the progress message the job posts with.
    unsigned GetProgressMessage() const { return m_nProgressMessage; }
    // The last modal run could not start its job.
    bool StartFailed() const { return m_bStartFailed; }

    // Every modal run (DoModal) comes through here: it starts the job.
    int exec() override;

    // CJobOwner, called by the worker.
    void PostJobMessage(unsigned message, int position, int value) override;
    int AskJobQuestion(const std::string& caption, const std::string& text) override;
    void SetJobOwnerText(const std::string& text) override;

    std::string m_strCaption;
    // Shown above the bar; "" shows none.
    std::string m_strMessage;
    QProgressBar* m_ctrlProgress = nullptr;
    CFinalProcessJob m_job;

protected:
    bool event(QEvent* e) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCancelRequest();
    // A report on the user-interface thread: 0 or more moves the bar, a
    // negative position ends the run.
    virtual int OnProgress(int position, int value);

private:
    struct CAnswer;

    // Starts the run's job (once; not for an earlier run).
    void StartJob(int run);

    CThreadJob* m_pJob = &m_job;
    QLabel* m_pMessage = nullptr;
    unsigned m_nProgressMessage = 0;
    // Each modal run has its number; reports of another run, or after the
    // run's end, are dropped.
    std::atomic<int> m_nRun{0};
    bool m_bRunActive = false;
    bool m_bStartFailed = false;
    bool m_bStartPending = false;             // the run's job waits for the first paint
    bool m_bStartPosted = false;
    bool m_bCancelBeforeStart = false;        // Cancel pressed before the job started
    int m_nBarPosition = 0;                   // the latest position, for the bar
    bool m_bBarPosted = false;                // the bar's update is queued
    std::mutex m_ownerMutex;                  // the closing flag and the pending question
    bool m_bClosing = false;
    std::shared_ptr<CAnswer> m_pPendingAnswer;
};
