/*
 * Runs long work behind a progress display, and falls back when there is no widget application.
 * CreateProgress hands the caller a window to drive itself; the two run methods share one path, in
 * which a modal dialog runs the job and its result is narrowed to IDOK or IDCANCEL.
 */
#include "CAppJobs.h"

#include "CDlgWorkerWithProgress.h"
#include "CNVApp.h"
#include "CProgressWnd.h"

#include <QApplication>

CAppJobs::CAppJobs(CNVApp& app) : m_app(app) {}

CAppJobs::~CAppJobs() = default;

std::unique_ptr<CProgressSink> CAppJobs::CreateProgress(const std::string& title, const std::string& message)
{
    // Null means there is no display, so callers must check the pointer before using it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    auto window = std::make_unique<CProgressWnd>();
    if (!window->Create(m_app.GetMainWindowWidget(), title)) return nullptr;
    window->SetRange(0, 1000, 1);
    window->SetText(message);
    window->GoModal();
    if (QWidget* w = window->GetWindow()) w->setFocus();
    return window;
}

int CAppJobs::RunJobWithProgress(CThreadJob& job, const std::string& caption)
{
    return RunJobWithMessage(job, caption, std::string());
}

int CAppJobs::RunJobWithMessage(CThreadJob& job, const std::string& caption, const std::string& message)
{
    // Without widgets the base class runs the job, and the message is dropped.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return CJobProgressUi::RunJobWithProgress(job, caption);
    CDlgWorkerWithProgress dialog(m_app.GetMainWindowWidget());
    dialog.SetJob(&job);
    dialog.m_strCaption = caption;
    dialog.m_strMessage = message;
    const int result = dialog.DoModal();
    // The dialog joins the worker before it ends; a dialog that could not
    // be shown never started it.
    return result == IDOK ? IDOK : IDCANCEL;
}
