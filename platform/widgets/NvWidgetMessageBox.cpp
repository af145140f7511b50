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

namespace {

constexpr char kKeepUncovered[] = "nvKeepUncovered";
constexpr int kGap = 8;

// A message box that, once it knows its size, moves off the widgets it must
// not cover.
class CMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);   // sized and centred over its parent
        if (!event->spontaneous()) KeepClear();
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
    CMessageBox box(parent ? parent : NvDialogOwner());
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
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < n; ++i)
        if (clicked == buttons[i]) return ids[i];
    return escape;
}

}  // namespace

QWidget* NvDialogOwner()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    QWidget* hidden = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(w) || w->testAttribute(Qt::WA_DontShowOnScreen)) continue;
        if (w->isVisible()) return w;
        if (!hidden) hidden = w;
    }
    return hidden;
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
