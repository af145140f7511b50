#include "CProgressWnd.h"

#include "CFormBuilder.h"
#include "CProfile.h"
#include "NvFormat.h"
#include "NvRound.h"
#include "NvWidgetMessageBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The window: button-face background, busy cursor, Escape asks to cancel.
class CProgressWindow : public QWidget {
public:
    CProgressWindow(QWidget* parent, CProgressWnd* owner)
        : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
          m_owner(owner)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, p.color(QPalette::Button));
        setPalette(p);
        setCursor(Qt::BusyCursor);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            m_owner->RequestCancel();
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    CProgressWnd* m_owner;
};

// How long a shown window may take to be exposed before the work goes on
// without it.
constexpr int kExposeWaitMs = 2000;

// Runs the events until the window is exposed, for at most kExposeWaitMs.
// A window is painted only once it is exposed (under X11: once the window
// manager has mapped it), and the work that follows runs on this thread and
// lets no event through until it ends. No user input is taken meanwhile,
// nor another program's request (a file handed over), which would start
// other work before this one.
void WaitUntilExposed(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    if (!handle || handle->isExposed()) return;
    QEventLoop loop;
    class CExposeWatch : public QObject {
    public:
        CExposeWatch(QWindow* w, QEventLoop& l) : m_window(w), m_loop(l) { w->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Expose && m_window->isExposed()) m_loop.quit();
            return false;
        }

    private:
        QWindow* m_window;
        QEventLoop& m_loop;
    } watch(handle, loop);
    QTimer::singleShot(kExposeWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

QWidget* MainWindow()
{
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (qobject_cast<QMainWindow*>(w) && !w->isHidden()) return w;
    return QApplication::activeWindow();
}

// At most n characters (code points) of a UTF-8 text.
std::string CutToCharacters(const std::string& text, int n)
{
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;   // continuation byte
        if (count++ == n) return text.substr(0, i);
    }
    return text;
}

}  // namespace

CProgressWnd::CProgressWnd() = default;

CProgressWnd::~CProgressWnd()
{
    DestroyWindow();
}

bool CProgressWnd::Create(QWidget* parent, const std::string& title, bool compact, bool smooth)
{
    if (m_pWnd) return true;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    if (!parent) parent = MainWindow();
    m_strTitle = title;

    // The window as a template in pixels: 390 x 130 with the message line
    // and the bar, first at a small rectangle (or the compact one).
    const int x = compact ? 30 : 0, y = compact ? 35 : 0;
    const int cx = compact ? 1970 : 10, cy = compact ? 165 : 10;
    CDialogTemplate t = NvDialogTemplate(0, title, 390, 130, NvStyle::Popup | NvStyle::Caption | NvStyle::DialogPixelUnits, 9);
    t.items.push_back({kMessageId, "STATIC", "", x, y, cx, cy,
                       NvStyle::Visible | NvStyle::StaticLeftNoWordWrap | NvStyle::StaticNoPrefix, 0});
    t.items.push_back({kProgressId, "msctls_progress32", "", x, y, cx, cy,
                       NvStyle::Visible | (smooth ? NvStyle::ProgressSmooth : 0u), 0});

    auto* wnd = new CProgressWindow(parent, this);
    // The caller destroys the window when its work ends, whatever is up.
    NvNeverOwnDialogs(wnd);
    CFormBuilder::Options options;
    options.fixedSize = false;
    if (!CFormBuilder::Build(t, wnd, options)) {
        delete wnd;
        return false;
    }
    m_pMessage = qobject_cast<QLabel*>(CFormBuilder::FindItem(wnd, kMessageId));
    m_pProgress = qobject_cast<QProgressBar*>(CFormBuilder::FindItem(wnd, kProgressId));
    if (!m_pMessage || !m_pProgress) {
        delete wnd;
        m_pMessage = nullptr;
        m_pProgress = nullptr;
        return false;
    }
    m_pWnd = wnd;
    m_pProgress->setRange(std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    m_pProgress->setValue(std::clamp(m_nBarPos, m_pProgress->minimum(), m_pProgress->maximum()));
    if (!compact) Layout(m_nMessageLines, 390);

    // Centred over the owner, or the screen when there is none.
    QRect over;
    if (parent) over = parent->window()->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen()) over = s->availableGeometry();
    if (over.isValid()) wnd->move(over.center() - QPoint(wnd->width() / 2, wnd->height() / 2));
    wnd->hide();
    Show();
    return true;
}

void CProgressWnd::Layout(int lines, int width)
{
    if (!m_pWnd) return;
    const int edge = 2;
    QFontMetrics fm(m_pMessage->font());
    QStringList m;
    for (int i = 0; i < std::max(lines, 1); ++i) m << QStringLiteral("M");
    const int textHeight = fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                                           m.join(u'\n')).height();
    const QRect message(10, 10, width, textHeight);
    const int msgBottom = message.y() + message.height();
    const int row = 3 * edge + fm.boundingRect(QStringLiteral(" Cancel  ")).height();
    m_pMessage->setGeometry(message);
    m_pProgress->setGeometry(10, msgBottom + edge, width, row + 10 - 2 * edge);
    m_pWnd->resize(width + 20, msgBottom + row + 10 + 20);
}

bool CProgressWnd::GoModal(const std::string* title, bool compact)
{
    if (title) m_strTitle = *title;
    if (!m_pWnd && !Create(nullptr, m_strTitle, compact, true)) return false;
    QWidget* reached = m_pWnd;
    for (QWidget* next = reached->parentWidget(); next && next->isEnabled(); next = next->parentWidget())
        reached = next;
    if (reached != m_pWnd) {
        m_pDisabledOwner = reached;
        reached->setEnabled(false);
    }
    m_pWnd->setEnabled(true);
    m_bModal = true;
    return true;
}

void CProgressWnd::SetRange(int lower, int upper, int step)
{
    if (!m_pWnd) return;
    m_pProgress->setRange(std::min(lower, upper), std::max(lower, upper));
    m_nLower = lower;
    m_nUpper = upper;
    m_nStep = step;
}

int CProgressWnd::SetPos(int position)
{
    if (!m_pWnd) return m_nPos;
    Show();
    m_nPos = position;
    int percent = 0;
    if (m_nLower < m_nUpper)
        percent = RoundHalfUp((static_cast<double>(position) - m_nLower) * 100.0
                              / (static_cast<double>(m_nUpper) - m_nLower));
    if (percent != m_nLastPercent) {
        m_pWnd->setWindowTitle(NvQ(NvFormat("%s [%d%%]", m_strTitle.c_str(), percent)));
        m_nLastPercent = percent;
    }
    const int previous = m_nBarPos;
    m_nBarPos = std::clamp(position, m_pProgress->minimum(), m_pProgress->maximum());
    // The work runs on this thread: the bar repaints itself at once when it
    // moves by a step of its drawing, not when the work ends (a paint of
    // every report would wait for the display each time).
    m_pProgress->setValue(m_nBarPos);
    return previous;
}

void CProgressWnd::SetText(const std::string& text)
{
    if (!m_pWnd) return;
    m_pMessage->setText(NvQ(CutToCharacters(text, kMaxTextLength)));
    if (m_pWnd->isVisible()) m_pMessage->repaint();
}

void CProgressWnd::Show()
{
    if (!m_pWnd || !m_pWnd->isHidden()) return;
    // A splash screen still up would cover the window.
    NvSplashGivesWay();
    m_pWnd->show();
    // On the screen and painted before the caller's work starts.
    WaitUntilExposed(m_pWnd);
    if (m_pWnd) m_pWnd->repaint();
}

bool CProgressWnd::DestroyWindow()
{
    if (!m_pWnd) {
        m_pMessage = nullptr;
        m_pProgress = nullptr;
        return true;
    }
    if (m_bSavePosition) SavePosition();
    if (m_bModal) {
        m_bModal = false;
        if (m_pDisabledOwner) m_pDisabledOwner->setEnabled(true);
        m_pDisabledOwner = nullptr;
    }
    delete m_pWnd.data();
    m_pWnd = nullptr;
    m_pMessage = nullptr;
    m_pProgress = nullptr;
    return true;
}

void CProgressWnd::SavePosition()
{
    if (!m_pWnd) return;
    const QRect r = m_pWnd->frameGeometry();
    CProfile::CChanges changes;
    changes.WriteString("Settings", "X", std::to_string(r.x()));
    changes.WriteString("Settings", "Y", std::to_string(r.y()));
    CProfile::Write(changes);
}

std::string CProgressWnd::GetCaption() const
{
    return m_pWnd ? NvU(m_pWnd->windowTitle()) : std::string();
}

std::string CProgressWnd::GetText() const
{
    return m_pMessage ? NvU(m_pMessage->text()) : std::string();
}
