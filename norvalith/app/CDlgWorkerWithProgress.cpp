#include "CDlgWorkerWithProgress.h"

#include "NvMessageBox.h"
#include "NvWidgetMessageBox.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <condition_variable>

// An answer the worker waits for.
struct CDlgWorkerWithProgress::CAnswer {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    int answer = IDNO;

    void Give(int value)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (done) return;
            answer = value;
            done = true;
        }
        ready.notify_all();
    }
    int Take()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [this] { return done; });
        return answer;
    }
};

CDialogTemplate CDlgWorkerWithProgress::MakeTemplate()
{
    using namespace NvStyle;
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "", 257, 84, DialogModalFrame | Popup | Caption);
    t.items = {
        {kProgressId, "msctls_progress32", "", 7, 25, 243, 18, Visible | Border | ProgressSmooth, 0},
        {IDCANCEL, "BUTTON", "Cancel", 107, 57, 43, 20, Visible | TabStop | ButtonPush, 0},
    };
    return t;
}

CDlgWorkerWithProgress::CDlgWorkerWithProgress(QWidget* parent)
    : CDialog(MakeTemplate(), parent), m_nProgressMessage(NvRegisterWindowMessage(kProgressMessageName))
{
}

CDlgWorkerWithProgress::~CDlgWorkerWithProgress()
{
    // No more calls from the worker reach this object; a question it waits
    // for is answered No, and it is joined before anything goes.
    std::shared_ptr<CAnswer> pending;
    {
        std::lock_guard<std::mutex> lock(m_ownerMutex);
        m_bClosing = true;
        pending = m_pPendingAnswer;
    }
    if (pending) pending->Give(IDNO);
    if (m_pJob) {
        if (m_pJob->IsRunning()) m_pJob->SetCancelled(1);
        m_pJob->Wait();
    }
}

bool CDlgWorkerWithProgress::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_ctrlProgress = GetDlgItemAs<QProgressBar>(kProgressId);
    // Enter must not press Cancel: the button is never the default one.
    if (auto* cancel = GetDlgItemAs<QPushButton>(IDCANCEL)) {
        cancel->setAutoDefault(false);
        cancel->setDefault(false);
    }
    // The message line over the bar, in the room the template leaves there.
    m_pMessage = new QLabel(this);
    m_pMessage->setObjectName(QStringLiteral("nvJobMessage"));
    m_pMessage->setTextFormat(Qt::PlainText);
    m_pMessage->setGeometry(MapDialogRect(QRect(7, 8, 243, 12)));
    m_pMessage->hide();
    if (m_ctrlProgress) {
        m_ctrlProgress->setTextVisible(false);
        m_ctrlProgress->setRange(0, kRange);
        // The question whether to abort leaves the bar it asks about in
        // sight.
        NvKeepUncoveredByMessageBoxes(m_ctrlProgress);
    }
    return true;
}

int CDlgWorkerWithProgress::exec()
{
    if (!InitDialog()) return -1;
    setWindowTitle(QString::fromStdString(m_strCaption));
    if (m_pMessage) {
        m_pMessage->setText(QString::fromStdString(m_strMessage));
        m_pMessage->setVisible(!m_strMessage.empty());
    }
    if (m_ctrlProgress) {
        m_ctrlProgress->setRange(0, kRange);
        m_ctrlProgress->setValue(0);
    }
    m_bStartFailed = false;
    m_bCancelBeforeStart = false;
    m_bBarPosted = false;
    const int run = m_nRun.fetch_add(1) + 1;
    m_bRunActive = true;
    // The job starts once the dialog has been painted (event), so that its
    // message and its bar at 0 are on the screen before any work; a window
    // that is never painted (not shown by the window manager) starts it
    // after a while all the same.
    m_bStartPending = true;
    m_bStartPosted = false;
    QTimer::singleShot(kStartUnpaintedMs, this, [this, run] { StartJob(run); });
    return QDialog::exec();
}

bool CDlgWorkerWithProgress::event(QEvent* e)
{
    const bool handled = CDialog::event(e);
    // The first paint: the job starts once it is done and on the screen.
    if (e->type() == QEvent::Paint && m_bStartPending && !m_bStartPosted) {
        m_bStartPosted = true;
        const int run = m_nRun.load();
        QMetaObject::invokeMethod(this, [this, run] { StartJob(run); }, Qt::QueuedConnection);
    }
    return handled;
}

void CDlgWorkerWithProgress::StartJob(int run)
{
    if (!m_bStartPending || run != m_nRun.load()) return;
    m_bStartPending = false;
    if (!m_pJob || !m_pJob->Start(this, m_nProgressMessage)) {
        // No report will ever end this run.
        m_bStartFailed = true;
        NvMessageBox("The job could not be started: no worker thread could be created.\n\n"
                     "Close other programs and try again.",
                     m_strCaption, NvMb::Ok | NvMb::IconError);
        m_bRunActive = false;
        EndDialog(IDCANCEL);
        return;
    }
    // A cancel asked for while the dialog was being shown.
    if (m_bCancelBeforeStart) m_pJob->RequestCancel(1);
}

void CDlgWorkerWithProgress::OnOK()
{
    // Enter does not end the dialog: only the job does.
}

void CDlgWorkerWithProgress::OnCancel() { OnCancelRequest(); }

void CDlgWorkerWithProgress::OnCancelRequest()
{
    if (m_bStartPending && m_bRunActive)
        m_bCancelBeforeStart = true;
    else if (m_pJob && m_pJob->IsRunning())
        m_pJob->RequestCancel(1);
}

int CDlgWorkerWithProgress::OnProgress(int position, int)
{
    if (!m_bRunActive) return 0;
    if (position >= 0) {
        // The bar shows the latest position, once the reports queued by now
        // have all been taken: a paint can wait long for the display, and a
        // window that painted every report in turn would fall behind its
        // job (and stay up after its end).
        m_nBarPosition = position > kRange ? kRange : position;
        if (!m_bBarPosted) {
            m_bBarPosted = true;
            const int run = m_nRun.load();
            QMetaObject::invokeMethod(
                this,
                [this, run] {
                    if (run != m_nRun.load()) return;
                    m_bBarPosted = false;
                    if (m_bRunActive && m_ctrlProgress) m_ctrlProgress->setValue(m_nBarPosition);
                },
                Qt::QueuedConnection);
        }
        return 0;
    }
    // The job has ended: join the worker before anyone reads its results.
    if (m_bBarPosted && m_ctrlProgress) m_ctrlProgress->setValue(m_nBarPosition);
    m_bRunActive = false;
    m_pJob->Wait();
    EndDialog(m_pJob->IsCancelled() || m_pJob->Failed() ? IDCANCEL : IDOK);
    return 0;
}

void CDlgWorkerWithProgress::PostJobMessage(unsigned message, int position, int value)
{
    std::lock_guard<std::mutex> lock(m_ownerMutex);
    if (m_bClosing) return;
    const int run = m_nRun.load();
    QMetaObject::invokeMethod(
        this,
        [this, run, message, position, value] {
            if (message == m_nProgressMessage && run == m_nRun.load()) OnProgress(position, value);
        },
        Qt::QueuedConnection);
}

int CDlgWorkerWithProgress::AskJobQuestion(const std::string& caption, const std::string& text)
{
    auto answer = std::make_shared<CAnswer>();
    {
        std::lock_guard<std::mutex> lock(m_ownerMutex);
        if (m_bClosing) return IDNO;
        m_pPendingAnswer = answer;
        QMetaObject::invokeMethod(
            this,
            [answer, caption, text] {
                answer->Give(NvMessageBox(text, caption, NvMb::YesNo | NvMb::IconQuestion));
            },
            Qt::QueuedConnection);
    }
    const int result = answer->Take();
    {
        std::lock_guard<std::mutex> lock(m_ownerMutex);
        if (m_pPendingAnswer == answer) m_pPendingAnswer.reset();
    }
    return result == IDYES ? IDYES : IDNO;
}

void CDlgWorkerWithProgress::SetJobOwnerText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_ownerMutex);
    if (m_bClosing) return;
    QMetaObject::invokeMethod(
        this, [this, text] { setWindowTitle(QString::fromStdString(text)); }, Qt::QueuedConnection);
}
