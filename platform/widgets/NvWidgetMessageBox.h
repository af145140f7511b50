// The message box on the screen: what NvMessageBox shows once the program
// has installed it with NvUseWidgetMessageBox.
#pragma once

#include <QObject>
#include <QPointer>

#include <string>

class QDialog;
class QWidget;

// Shows a modal message box over the parent (NvDialogOwner when none),
// a splash screen still up having given way to it (NvSplashGivesWay),
// and returns the id of the button that closed it; Esc and the close box
// give Cancel when the box has one, else its only or last button. Safe from
// any thread: a worker's call runs on the user-interface thread and waits
// for the answer, so that thread must keep its event loop running (a modal
// progress dialog does) rather than wait for the worker. Without a
// QApplication the default button's answer is given.
int NvShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                     unsigned type);

// The window a new dialog or message box belongs to when its caller names
// none: the modal window the user is answering, else the active window,
// else (no window of the program is active: it is starting, or another
// program has the focus) the program's main window, shown or not yet. Null
// without a QApplication or any such window.
//
// Never a window that may go while the dialog is up: a splash screen (it
// deletes itself on its timer), a window that deletes itself when closed,
// or one marked by NvNeverOwnDialogs (a progress window). Such a window
// stands aside for the window it belongs to, else for the main window.
QWidget* NvDialogOwner();

// Marks a window that its code destroys whatever dialog is up (a progress
// window): NvDialogOwner never gives it a dialog.
void NvNeverOwnDialogs(QWidget* window);

// While it lives, the modal dialog outlives its owner: when the owner is
// destroyed, the dialog moves to the next owner (NvDialogOwner's choice)
// instead of going with it. Moving a dialog ends its run (exec returns
// unanswered); Interrupted() then says so once, and the caller runs it
// again for the user's answer:
//
//     CDialogOwnerWatch watch(dialog);
//     int result = dialog.exec();
//     while (watch.Interrupted()) result = dialog.exec();
class CDialogOwnerWatch : public QObject {
public:
    explicit CDialogOwnerWatch(QDialog& dialog);
    CDialogOwnerWatch(const CDialogOwnerWatch&) = delete;
    CDialogOwnerWatch& operator=(const CDialogOwnerWatch&) = delete;

    // The dialog was up when its owner went: true once, then false until
    // that happens again.
    bool Interrupted();

private:
    void Watch(QWidget* owner);
    void OwnerGoing(QObject* owner);

    QPointer<QDialog> m_dialog;
    bool m_interrupted = false;
};

// Makes NvMessageBox show NvShowMessageBox. Called once at start-up.
void NvUseWidgetMessageBox();

// A message box never covers this widget while it shows (a progress bar
// the box asks about): it goes below it, or above when the screen has no
// room below.
void NvKeepUncoveredByMessageBoxes(QWidget* widget);

// The splash screen that is up (a window of type Qt::SplashScreen) gives
// way to a window the program is about to show (a progress window, a
// message box, a dialog): it is asked to close, which ends it at once,
// before that window is painted, and shows the main window it kept hidden.
// Every message box (NvShowMessageBox) and every framework dialog
// (CDialog::DoModal) calls it, and so do the program's progress windows
// and the standard dialogs it runs itself (files, print setup, printing).
void NvSplashGivesWay();
