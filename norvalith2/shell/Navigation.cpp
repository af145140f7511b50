#include "Navigation.h"

#include "CForm.h"
#include "CProgram.h"
#include "FormsBusy.h"

#include <QPointer>

#include <map>
#include <utility>

namespace {

std::map<MainWindow, WindowLoader>& Loaders()
{
    static std::map<MainWindow, WindowLoader> loaders;
    return loaders;
}

}  // namespace

WindowLoader SetWindowLoader(MainWindow kind, WindowLoader loader)
{
    WindowLoader previous;
    auto it = Loaders().find(kind);
    if (it != Loaders().end()) previous = std::move(it->second);
    if (loader) Loaders()[kind] = std::move(loader);
    else Loaders().erase(kind);
    return previous;
}

void RegisterProgramWindows()
{
    Loaders().clear();
}

CForm* LoadMainWindow(MainWindow kind)
{
    if (ProgramEnding()) return nullptr;
    CHourglass wait;
    auto it = Loaders().find(kind);
    if (it != Loaders().end() && it->second) {
        const WindowLoader loader = it->second;   // a loader may register others
        return loader();
    }
    return LoadProgramWindow(kind);
}

CForm* MoveToWindow(CForm& current, MainWindow next)
{
    QPointer<CForm> from(&current);
    CHourglass wait;
    QPointer<CForm> to = LoadMainWindow(next);
    DoEvents();
    if (from && from->IsLoaded() && from != to) from->Unload();
    DoEvents();
    return to;
}
