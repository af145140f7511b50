// Helpers for the dialog library's tests: run a modal dialog while a
// zero-time timer acts on it, and find its controls by id (also in dialogs
// made inside the library, whose classes the test cannot name).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

// Runs run() (which shows a modal dialog and returns its result); act gets
// the modal dialog once it is up. The dialog is null when none came up.
int RunModal(const std::function<int()>& run, const std::function<void(QWidget* dialog)>& act);

// The control of a dialog by its template id.
QWidget* DlgItem(const QWidget* dialog, int id);
template <class T>
T* DlgItemAs(const QWidget* dialog, int id) { return qobject_cast<T*>(DlgItem(dialog, id)); }
std::string DlgItemText(const QWidget* dialog, int id);

// The top-level window with that object name that is still alive, or null.
QWidget* FindTopLevel(const QString& objectName);
