// The dialog library's entry points as the main program calls them: by
// default the library's own exports, each replaceable (tests answer the
// machine question or the about box with stubs, a start without a splash
// screen leaves it out).
#pragma once

#include "NvdgExports.h"

struct CDialogLibrary {
    int (*pAbout)(NVABOUTINFO*) = nullptr;
    int (*pExportImage)(NVEXPORTIMAGEINFO*) = nullptr;
    int (*pResample)(NVRESAMPLEINFO*) = nullptr;
    int (*pSelectMachine)(NVMACHINEINFO*) = nullptr;
    int (*pSelectMaterial)(NVMATERIALINFO*) = nullptr;
    void* (*pSplashScreen)(NVSPLASHINFO*) = nullptr;

    // The library's exports.
    static CDialogLibrary Exports();

    // The calls; an entry left null answers Cancel (and the splash shows
    // the main window at once).
    int About(NVABOUTINFO* info) const;
    int ExportImage(NVEXPORTIMAGEINFO* info) const;
    int Resample(NVRESAMPLEINFO* info) const;
    int SelectMachine(NVMACHINEINFO* info) const;
    int SelectMaterial(NVMATERIALINFO* info) const;
    void* SplashScreen(NVSPLASHINFO* info) const;
};
