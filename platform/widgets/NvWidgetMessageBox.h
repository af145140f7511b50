// The message box on the screen: what NvMessageBox shows once the program
// has installed it with NvUseWidgetMessageBox.
#pragma once

#include <string>

class QWidget;

// Shows a modal message box over the parent (NvDialogOwner when none)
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
QWidget* NvDialogOwner();

// Makes NvMessageBox show NvShowMessageBox. Called once at start-up.
void NvUseWidgetMessageBox();

// A message box never covers this widget while it shows (a progress bar
// the box asks about): it goes below it, or above when the screen has no
// room below.
void NvKeepUncoveredByMessageBoxes(QWidget* widget);
