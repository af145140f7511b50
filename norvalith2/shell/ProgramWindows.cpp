#include "CFrmEngrave.h"
#include "CFrmImage.h"
#include "CFrmMaterial.h"
#include "CFrmProcess.h"
#include "Navigation.h"

// Each main window's loader. A window registers itself here once it is
// built; until then Navigation.h shows its stand-in (CPlaceholderWindow).
// A loader makes the window, runs its load (which shows it) and returns it.
void RegisterProgramWindows()
{
    SetWindowLoader(MainWindow::Input, [] { return CFrmImage::LoadNew(); });
    SetWindowLoader(MainWindow::Material, [] { return CFrmMaterial::LoadNew(); });
    SetWindowLoader(MainWindow::Process, [] { return CFrmProcess::LoadNew(); });
    SetWindowLoader(MainWindow::Results, [] { return CFrmEngrave::LoadNew(); });
}
