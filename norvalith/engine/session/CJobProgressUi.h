// Long work of a session with its progress shown: a progress window for
// work on the user-interface thread (the preview, image import), and the
// modal progress dialog that runs a worker-thread job (Final Process,
// Process Large Image). The application implements it; the defaults show
// nothing: work runs without a progress window and a job runs on its
// worker while the caller waits.
//
// All calls come on the user-interface thread.
#pragma once

#include "NvProgress.h"

#include <memory>
#include <string>

class CThreadJob;

class CJobProgressUi {
public:
    virtual ~CJobProgressUi();

    // A progress window over the main window, modal to its owner, range 0 to
    // 1000 with step 1, showing the message, with the focus; it lives as
    // long as the returned object. Null: no window (the work runs without
    // one).
    virtual std::unique_ptr<CProgressSink> CreateProgress(const std::string& title, const std::string& message);

    // Runs the job in the session's modal progress dialog with the caption;
    // the job carries the texts of its cancel question. IDOK when the job
    // finished, IDCANCEL after a confirmed cancel, a failure, or a job that
    // could not start. The job has ended when this returns. Default without
    // windows: the job runs on its worker while this waits, with no one to
    // ask about a cancel.
    virtual int RunJobWithProgress(CThreadJob& job, const std::string& caption);
    // The same, the dialog also showing the message above its bar (the
    // loading of a photograph: "Loading Image....Please Wait"). Default:
    // RunJobWithProgress without the message.
    virtual int RunJobWithMessage(CThreadJob& job, const std::string& caption, const std::string& message);

    // The shared interface with every default, for sessions without windows.
    static CJobProgressUi& Headless();
};
