/*
 * Defines the busy flag and the hourglass, which can nest because Qt stacks override cursors.
 */
#include "FormsBusy.h"

#include <QApplication>
#include <QCursor>

short BusyFlag = 0;

CHourglass::CHourglass()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

CHourglass::~CHourglass()
{
    QApplication::restoreOverrideCursor();
}

void DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
