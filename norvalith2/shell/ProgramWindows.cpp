#include "CFrmEngrave.h"
#include "CFrmImage.h"
#include "CFrmMaterial.h"
#include "CFrmPlaque.h"
#include "CFrmProcess.h"
#include "Navigation.h"

// Each main window of the program, made and loaded by its own class.
CForm* LoadProgramWindow(MainWindow kind)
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
