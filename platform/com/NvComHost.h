// The host's side of the component layer: finding a class's module through
// the class store, loading it, creating objects and controls, and
// registering modules.
//
// Creating a control from a dialog template item (what the form builder
// calls for an item whose class is a class id):
//
//   QWidget* w = nullptr;
//   NVHRESULT hr = NvCreateControlFromTemplate(item, parent, pixelRect, &w);
//   // or NvCreateControlFromTemplate(item, parent, pxPerDluX, pxPerDluY, &w)
//   if (NvFailed(hr)) { ... show an empty frame in its place ... }
//
// The control's window is then a child of parent (which owns it), placed and
// shown; drive it through a CNvControlSite attached to that window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QRect>

#include "CNvGuid.h"
#include "NvComInterfaces.h"
#include "NvComTypes.h"

struct CDlgItemTemplate;
class QWidget;

// "{...}" to a class id; NV_CO_E_CLASSSTRING for anything else.
NVHRESULT NvCLSIDFromString(std::string_view text, CNvGuid* clsid);
// The class id registered for a ProgID; NV_CO_E_CLASSSTRING when the ProgID
// is unknown, NV_REGDB_E_READREGDB when the store cannot be read.
NVHRESULT NvCLSIDFromProgID(const std::string& progId, CNvGuid* clsid);

// Looks the class up in the class store, loads its module (once; modules
// stay loaded until NvCoFreeUnusedLibraries) and asks the module's
// DllGetClassObject. Errors: NV_REGDB_E_CLASSNOTREG (not registered),
// NV_REGDB_E_READREGDB (store unreadable), NV_E_MOD_NOT_FOUND (the module
// path is not an absolute path to an existing file), NV_E_BAD_MODULE (it
// cannot be loaded), NV_E_PROC_NOT_FOUND (it lacks the export), or the
// module's own answer.
NVHRESULT NvCoGetClassObject(const CNvGuid& clsid, const CNvGuid& iid, void** ppv);
// Through the class's factory.
NVHRESULT NvCoCreateInstance(const CNvGuid& clsid, const CNvGuid& iid, void** ppv);
// Unloads every loaded module whose DllCanUnloadNow answers NV_S_OK.
void NvCoFreeUnusedLibraries();
// How many modules the loader holds (for diagnostics and tests).
int NvCoLoadedModuleCount();

// Loads the module file and calls its DllRegisterServer (or, with
// unregister, DllUnregisterServer); returns that result, or the loader's
// error (NV_E_MOD_NOT_FOUND, NV_E_BAD_MODULE, NV_E_PROC_NOT_FOUND).
NVHRESULT NvRegisterModule(const std::string& modulePath, bool unregister);

// Creates a control of the class as a child window of parent at rect
// (pixels, parent coordinates) and shows it. *window receives the control's
// window, null on failure. Errors: those of NvCoCreateInstance, and
// NV_E_NOINTERFACE when the class is not a control.
NVHRESULT NvCreateControl(const CNvGuid& clsid, QWidget* parent, const QRect& rect, QWidget** window);

// True when a template item's window class names a class id ("{...}").
bool NvIsControlClassName(const std::string& className);

// The control of a template item whose class is a class id, at the given
// pixel rectangle, or with the item's dialog-unit rectangle scaled by
// pixels per dialog unit (each of x, y, cx, cy rounded half away from zero).
// NV_CO_E_CLASSSTRING when the item's class is not a class id.
NVHRESULT NvCreateControlFromTemplate(const CDlgItemTemplate& item, QWidget* parent,
                                      const QRect& pixelRect, QWidget** window);
NVHRESULT NvCreateControlFromTemplate(const CDlgItemTemplate& item, QWidget* parent,
                                      double pxPerDluX, double pxPerDluY, QWidget** window);
QRect NvDialogUnitsToPixels(const CDlgItemTemplate& item, double pxPerDluX, double pxPerDluY);

// Lets forms hold controls: from now on the form builder makes every
// template item whose class is a class id through NvCreateControlFromTemplate
// (the builder then places it at the item's rectangle). An item whose control
// cannot be made (class not registered, module missing or broken) keeps an
// empty place holder with its id, so the form still works without it. Call
// once at start-up, before the first such form is built; calling it again
// changes nothing.
void NvEnableControlContainer();

// A bitmap resource of a component module, as the bytes of its BMP file. A
// module carries its bitmaps as resources named
// ":/nvmodules/<module file name>/bitmaps/<id>.bmp", which exist while the
// module is loaded; this loads the module (through the same loader as
// NvCoGetClassObject) and reads bitmap id. Errors: the loader's,
// NV_E_INVALIDARG when the module has no such bitmap.
NVHRESULT NvLoadModuleBitmap(const std::string& modulePath, int id, std::vector<std::uint8_t>& bmp);
// The toolbox bitmap registered for a control class (its "ToolboxBitmap32"
// entry, "<module path>, <id>"). Errors: NV_REGDB_E_CLASSNOTREG when the
// class has no such entry, NV_REGDB_E_READREGDB, and those of
// NvLoadModuleBitmap.
NVHRESULT NvLoadToolboxBitmap(const CNvGuid& clsid, std::vector<std::uint8_t>& bmp);

// The component object behind a window made by NvCreateControl, or null.
INvUnknown* NvControlFromWindow(QWidget* window);
