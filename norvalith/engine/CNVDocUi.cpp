/*
 * Answers for a session without windows: the size and check-state queries return false and leave
 * their output arguments untouched, and only the question box does more, by falling back on
 * MessageBox.
 */
#include "CNVDocUi.h"

#include "NvMessageBox.h"

CNVDocUi::~CNVDocUi() = default;

std::unique_ptr<CProgressSink> CNVDocUi::CreateProgress(const std::string& /*title*/, const std::string& /*message*/)
{
    return nullptr;
}

bool CNVDocUi::GetSessionClientSize(int& /*width*/, int& /*height*/) { return false; }

void CNVDocUi::SetPaneSplitter(int /*rowHeight*/, int /*rowMinimum*/, int /*columnWidth*/, int /*columnMinimum*/) {}

bool CNVDocUi::GetPaneClientRect(int /*pane*/, CNvRect& /*rect*/) { return false; }

int CNVDocUi::MessageBoxDontShow(CDontShowRequest& request)
{
    const bool two = !request.strCancelText.empty();
    const int answer = MessageBox(request.strMessage, two ? NvMb::YesNo : NvMb::Ok, request.strCaption);
    // OK and Yes both become IDOK; No or another answer becomes IDCANCEL.
    return answer == IDOK || answer == IDYES ? IDOK : IDCANCEL;
}

bool CNVDocUi::GetPrimaryToolbarCheck(int /*id*/, int& /*checked*/) { return false; }

CNVDocUi& CNVDocUi::Headless()
{
    static CNVDocUi ui;
    return ui;
}
