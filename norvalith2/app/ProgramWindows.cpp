#include "ProgramWindows.h"

#include "CFrmEngrave.h"
#include "CFrmImage.h"
#include "CFrmMaterial.h"
#include "CFrmPlaque.h"
#include "CFrmProcess.h"

// One case per kind and no default: the build refuses a kind left out
// (-Werror=switch).
CForm* CProgramWindows::LoadWindow(MainWindow kind)
{
    switch (kind) {
    case MainWindow::Input: return CFrmImage::LoadNew();
    case MainWindow::Material: return CFrmMaterial::LoadNew();
    case MainWindow::Process: return CFrmProcess::LoadNew();
    case MainWindow::Results: return CFrmEngrave::LoadNew();
    case MainWindow::Plaque: return CFrmPlaque::LoadNew();
    }
    return nullptr;
}
