// Long work of the sessions on the screen (CJobProgressUi): the progress
// window over the main window for work on the user-interface thread, and
// the modal progress dialog with its Cancel button that runs a worker
// job (the Final Process, Process Large Image) while the program stays
// responsive.
#pragma once

#include "CJobProgressUi.h"

class CNVApp;

class CAppJobs : public CJobProgressUi {
public:
    explicit CAppJobs(CNVApp& app);
    ~CAppJobs() override;

    std::unique_ptr<CProgressSink> CreateProgress(const std::string& title, const std::string& message) override;
    int RunJobWithProgress(CThreadJob& job, const std::string& caption) override;
    int RunJobWithMessage(CThreadJob& job, const std::string& caption, const std::string& message) override;

private:
    CNVApp& m_app;
};
