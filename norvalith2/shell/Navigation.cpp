/*
 * Loads the next main window before unloading the current one.
 */
#include "Navigation.h"

#include "CForm.h"
#include "CProgram.h"
#include "FormsBusy.h"

#include <QPointer>

CForm* LoadMainWindow(MainWindow kind)
{
    if (ProgramEnding()) return nullptr;
    CHourglass wait;
    return Program().Windows.LoadWindow(kind);
}

CForm* MoveToWindow(CForm& current, MainWindow next)
{
    // Guarded pointers, because loading and DoEvents may delete either window; a deleted one reads
    // as null.
    QPointer<CForm> from(&current);
    CHourglass wait;
    QPointer<CForm> to = LoadMainWindow(next);
    DoEvents();
    if (from && from->IsLoaded() && from != to) from->Unload();
    DoEvents();
    return to;
}
