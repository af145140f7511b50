#include "NvWidgetMessageBox.h"

#include "CFormBuilder.h"
#include "NvMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace {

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
    QMessageBox box(parent ? parent : QApplication::activeWindow());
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
