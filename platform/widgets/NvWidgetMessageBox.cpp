#include "NvWidgetMessageBox.h"

#include "CFormBuilder.h"
#include "NvMessageBox.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QThread>

#include <algorithm>
#include <utility>

namespace {

constexpr char kKeepUncovered[] = "nvKeepUncovered";
constexpr char kNeverOwnsDialogs[] = "nvNeverOwnsDialogs";
constexpr int kGap = 8;

// A window that may be deleted while a dialog over it is up: a splash
// screen deletes itself on its timer, a window with WA_DeleteOnClose when
// it is closed, a marked one when its code is done with it.
bool MayGoOnItsOwn(const QWidget* window)
{
    return window->windowType() == Qt::SplashScreen || window->testAttribute(Qt::WA_DeleteOnClose)
           || window->property(kNeverOwnsDialogs).toBool();
}

// Whether the widget is the object or lies inside it.
bool WithinObject(const QWidget* widget, const QObject* object)
{
    for (const QObject* o = widget; o; o = o->parent())
        if (o == object) return true;
    return false;
}

// NvDialogOwner's choice for the dialog, which is never the dialog itself,
// nor a window inside `going` (an owner being destroyed).
QWidget* OwnerFor(const QWidget* dialog, const QObject* going)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    const auto excluded = [&](const QWidget* w) {
        return (dialog && WithinObject(w, dialog)) || (going && WithinObject(w, going));
    };
    // A window that may go stands aside for the window it belongs to.
    const auto lasting = [&](QWidget* w) -> QWidget* {
        while (w && !excluded(w)) {
            if (!MayGoOnItsOwn(w)) return w;
            w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        }
        return nullptr;
    };
    if (QWidget* modal = lasting(QApplication::activeModalWidget())) return modal;
    if (QWidget* active = lasting(QApplication::activeWindow())) return active;
    QWidget* hidden = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(w) || w->testAttribute(Qt::WA_DontShowOnScreen) || excluded(w)) continue;
        if (w->isVisible()) return w;
        if (!hidden) hidden = w;
    }
    return hidden;
}

// A message box that, once it knows its size, moves off the widgets it must
// not cover.
class CMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);   // sized and centred over its parent
        if (event->spontaneous()) return;
        KeepClear();
        // A box that no window of the program's owns (one at a start, a
        // second copy's) comes up over whatever window the user is in,
        // rather than behind it, where nothing would show that the start
        // waits for an answer.
        if (!parentWidget()) {
            raise();
            activateWindow();
        }
    }

private:
    void KeepClear()
    {
        QRect box = frameGeometry();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == this || !top->isVisible()) continue;
            for (QWidget* w : top->findChildren<QWidget*>()) {
                if (!w->property(kKeepUncovered).toBool() || !w->isVisible()) continue;
                const QRect kept(w->mapToGlobal(QPoint(0, 0)), w->size());
                if (!box.intersects(kept)) continue;
                const QScreen* screen = w->screen();
                const QRect avail = screen ? screen->availableGeometry() : QRect();
                // Below the widget; above it when the screen ends first.
                int y = kept.bottom() + 1 + kGap;
                if (avail.isValid() && y + box.height() > avail.bottom() + 1)
                    y = std::max(avail.top(), kept.top() - kGap - box.height());
                box.moveTop(y);
            }
        }
        if (box.topLeft() != frameGeometry().topLeft()) move(box.topLeft());
    }
};

QMessageBox::StandardButton ToStandard(int id)
{
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

int ShowOnThisThread(QWidget* parent, const std::string& text, const std::string& caption, unsigned type)
{
    // A splash screen still up would cover the box; the main window it
    // kept hidden comes up to own it.
    NvSplashGivesWay();
    QWidget* const owner = parent ? parent : NvDialogOwner();
    CMessageBox box(owner);
    // Without an owner to keep it above, it stays above the other
    // programs' windows while it is up.
    if (!owner) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowTitle(NvQ(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(NvQ(text));
    switch (type & NvMb::IconMask) {
    case NvMb::IconError: box.setIcon(QMessageBox::Critical); break;
    case NvMb::IconQuestion: box.setIcon(QMessageBox::Question); break;
    case NvMb::IconWarning: box.setIcon(QMessageBox::Warning); break;
    case NvMb::IconInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    int ids[3] = {IDOK, IDOK, IDOK};
    const int n = NvMessageBoxButtons(type, ids);
    QPushButton* buttons[3] = {};
    for (int i = 0; i < n; ++i) buttons[i] = box.addButton(ToStandard(ids[i]));
    const int def = NvMessageBoxDefaultAnswer(type);
    int escape = ids[n - 1];
    for (int i = 0; i < n; ++i) {
        if (ids[i] == def) box.setDefaultButton(buttons[i]);
        if (ids[i] == IDCANCEL) escape = IDCANCEL;
    }
    for (int i = 0; i < n; ++i)
        if (ids[i] == escape) box.setEscapeButton(buttons[i]);
    CDialogOwnerWatch watch(box);
    box.exec();
    while (watch.Interrupted()) box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < n; ++i)
        if (clicked == buttons[i]) return ids[i];
    return escape;
}

}  // namespace

QWidget* NvDialogOwner()
{
    return OwnerFor(nullptr, nullptr);
}

void NvNeverOwnDialogs(QWidget* window)
{
    if (window) window->setProperty(kNeverOwnsDialogs, true);
}

CDialogOwnerWatch::CDialogOwnerWatch(QDialog& dialog) : m_dialog(&dialog)
{
    Watch(dialog.parentWidget());
}

bool CDialogOwnerWatch::Interrupted()
{
    return std::exchange(m_interrupted, false);
}

void CDialogOwnerWatch::Watch(QWidget* owner)
{
    // Every window up the chain: the owner goes with any of them.
    for (QWidget* w = owner; w; w = w->parentWidget())
        connect(w, &QObject::destroyed, this, &CDialogOwnerWatch::OwnerGoing, Qt::UniqueConnection);
}

void CDialogOwnerWatch::OwnerGoing(QObject* owner)
{
    // The owner emits this before it deletes its children, so the dialog
    // can still leave it. A window moved to another parent is hidden, which
    // ends its run; the caller runs it again.
    if (!m_dialog || !WithinObject(m_dialog, owner)) return;
    const bool running = m_dialog->isVisible();
    QWidget* next = OwnerFor(m_dialog, owner);
    m_dialog->setParent(next, m_dialog->windowFlags());
    if (running) m_interrupted = true;
    Watch(next);
}

int NvShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned type)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app)) return NvMessageBoxDefaultAnswer(type);
    if (QThread::currentThread() == app->thread()) return ShowOnThisThread(parent, text, caption, type);
    int answer = NvMessageBoxDefaultAnswer(type);
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowOnThisThread(parent, text, caption, type); },
        Qt::BlockingQueuedConnection);
    return answer;
}

void NvUseWidgetMessageBox()
{
    NvSetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned type) {
        return NvShowMessageBox(nullptr, text, caption, type);
    });
}

void NvKeepUncoveredByMessageBoxes(QWidget* widget)
{
    if (widget) widget->setProperty(kKeepUncovered, true);
}

void NvSplashGivesWay()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::SplashScreen && w->isVisible()) w->close();
}
