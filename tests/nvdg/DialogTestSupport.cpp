/*
 * Lets a test act on a modal dialog from inside its blocking call, and reads controls through
 * object names built from their ids.
 */
#include "DialogTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

int RunModal(const std::function<int()>& run, const std::function<void(QWidget*)>& act)
{
    // Posted before run() because run() blocks while the dialog is up; the dialog's own event loop
    // fires the timer.
    QTimer::singleShot(0, [act] {
        QWidget* dialog = QApplication::activeModalWidget();
        act(dialog);
    });
    return run();
}

QWidget* DlgItem(const QWidget* dialog, int id)
{
    if (!dialog) return nullptr;
    // Id 7 is looked up as "nvDlgItem7", among direct children only, so a control nested deeper is
    // not found.
    return dialog->findChild<QWidget*>(QStringLiteral("nvDlgItem%1").arg(id), Qt::FindDirectChildrenOnly);
}

std::string DlgItemText(const QWidget* dialog, int id)
{
    const QWidget* w = DlgItem(dialog, id);
    // A null w fails each cast and ends as the empty string, just like a control of an unlisted
    // class.
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text().toStdString();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().toStdString();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text().toStdString();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText().toStdString();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title().toStdString();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText().toStdString();
    return std::string();
}

QWidget* FindTopLevel(const QString& objectName)
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets)
        if (w->objectName() == objectName) return w;
    return nullptr;
}
