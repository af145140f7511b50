/*
 * Fills a table of function pointers with the dialog library's exports and forwards each call
 * through it. The info pointer goes on unchecked and the entry's result comes back unchanged, so a
 * replacement sees exactly what the export would.
 */
#include "CDialogLibrary.h"

#include <QWidget>

CDialogLibrary CDialogLibrary::Exports()
{
    CDialogLibrary lib;
    lib.pAbout = &NVDLGAbout;
    lib.pExportImage = &NVDLGExportImage;
    lib.pResample = &NVDLGResample;
    lib.pSelectMachine = &NVDLGSelectMachine;
    lib.pSelectMaterial = &NVDLGSelectMaterial;
    lib.pSplashScreen = &NVFUNCSplashScreen;
    return lib;
}

int CDialogLibrary::About(NVABOUTINFO* info) const { return pAbout ? pAbout(info) : NVDG_RESULT_CANCEL; }

int CDialogLibrary::ExportImage(NVEXPORTIMAGEINFO* info) const
{
    return pExportImage ? pExportImage(info) : NVDG_RESULT_CANCEL;
}

int CDialogLibrary::Resample(NVRESAMPLEINFO* info) const { return pResample ? pResample(info) : NVDG_RESULT_CANCEL; }

int CDialogLibrary::SelectMachine(NVMACHINEINFO* info) const
{
    return pSelectMachine ? pSelectMachine(info) : NVDG_RESULT_CANCEL;
}

int CDialogLibrary::SelectMaterial(NVMATERIALINFO* info) const
{
    return pSelectMaterial ? pSelectMaterial(info) : NVDG_RESULT_CANCEL;
}

void* CDialogLibrary::SplashScreen(NVSPLASHINFO* info) const
{
    if (pSplashScreen) return pSplashScreen(info);
    // Only this fallback looks into info, hence its null checks. The cast is unchecked: hMainWnd
    // has to point to a QWidget.
    if (info && info->hMainWnd) static_cast<QWidget*>(info->hMainWnd)->show();
    return nullptr;
}
