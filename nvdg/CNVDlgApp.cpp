/*
 * Holds the library's single application object and its text table. An export calls InitInstance
 * first, which checks for the host's QApplication and then, once, fills the table and switches
 * message boxes to widgets. Texts can be asked for earlier, since Strings fills the table on its
 * first use.
 */
#include "CNVDlgApp.h"

#include "NvWidgetMessageBox.h"

#include <QApplication>
#include <QWidget>

namespace {

// Constructed by the library's static initialisation; nothing in it needs
// Qt until the first export runs.
CNVDlgApp theApp;

void FillStrings(CStringTable& t)
{
    t.Add({
        {NvdgText::kDeleteSpotSize, "¿Está seguro de querer BORRAR este (%s) Tamaño de Lente?"},
        {NvdgText::kDeleteResolution, "¿Está seguro de querer BORRAR este (%s) Tamaño de Resolución?"},
        {NvdgText::kDeriveMaterialTip, "Derive New MATERIAL and possibly TYPE to the Material List."},
        {NvdgText::kDeleteMaterialTip, "Delete the selected MATERIAL and/or Material TYPE."},
        {NvdgText::kSaveMaterialTip, "Save the selected MATERIAL with a different name and/or a different TYPE."},
        {NvdgText::kAlwaysUseDpiTip, "Utilizar siempre estos DPI"},
        {NvdgText::kDeleteWatt, "¿Está seguro de querer BORRAR esta (%s) Potencia de Máquina?"},
        {NvdgText::kMaterialFileError, "Error in Material File. Please Contact Norvalith Technical Support."},
        {NvdgText::kMachineValuesRequired,
         "La Potencia del Láser, la Velocidad Máxima y los DPI deben ser números mayores que cero, "
         "y el Tamaño del Punto un número no menor que cero."},
        {NvdgText::kMessageCaption, "Norvalith"},
    });
}

}  // namespace

CNVDlgApp& CNVDlgApp::Get()
{
    return theApp;
}

CStringTable& CNVDlgApp::Strings()
{
    static CStringTable table;
    // The static initialiser runs once, after table is constructed; the comma expression turns the
    // void call into a value for it.
    static const bool filled = (FillStrings(table), true);
    (void)filled;
    return table;
}

std::string CNVDlgApp::LoadString(int id)
{
    return Strings().Get(id);
}

bool CNVDlgApp::InitInstance()
{
    // A plain QCoreApplication is not enough for widgets. Returning before the flag is set lets a
    // later call do the set-up.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    if (!m_bInitialized) {
        m_bInitialized = true;
        Strings();
        NvUseWidgetMessageBox();
    }
    return true;
}

QWidget* CNVDlgApp::ActiveWindow() { return NvDialogOwner(); }
