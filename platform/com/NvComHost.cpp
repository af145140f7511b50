/*
 * Finds, loads and unloads component modules and places their controls in Qt windows. A class id
 * leads through the class store to a module path, through the table of loaded modules to the
 * module's class factory, and from there to a new object. NvCreateControl builds on that path and
 * ties the object to its window by a property, which NvControlFromWindow reads back. The table is
 * shared without a lock, so these calls belong on the user-interface thread.
 */
#include "NvComHost.h"

#include <dlfcn.h>
#include <exception>
#include <map>

#include <QFile>
#include <QVariant>
#include <QWidget>

#include "CDialogTemplate.h"
#include "CFormBuilder.h"
#include "CNvClassStore.h"
#include "NvComExports.h"
#include "NvFile.h"
#include "NvRound.h"

namespace {

// The window property that ties a control's window to its object.
constexpr const char* kObjectProperty = "_nvcom_object";

// A table entry has a handle and getClassObject set; canUnloadNow may be null, and such a module
// is never unloaded by NvCoFreeUnusedLibraries.
struct CLoadedModule {
    void* handle = nullptr;
    NvDllGetClassObjectFn getClassObject = nullptr;
    NvDllCanUnloadNowFn canUnloadNow = nullptr;
};

// Modules loaded by this host, by path. Apartment model: the user-interface
// thread alone uses the loader.
std::map<std::string, CLoadedModule>& LoadedModules()
{
    static std::map<std::string, CLoadedModule> modules;
    return modules;
}

// RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a later call.
// RTLD_LOCAL keeps a module's symbols out of the global scope, which matters because every module
// exports the same four names.
NVHRESULT OpenModule(const std::string& path, void** handle)
{
    // Only absolute paths to existing files: a bare name would make the
    // dynamic loader search its library path for whatever it finds.
    if (path.empty() || path.front() != '/' || !NvFileExists(path)) return NV_E_MOD_NOT_FOUND;
    *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return *handle ? NV_S_OK : NV_E_BAD_MODULE;
}

NVHRESULT LoadModule(const std::string& path, CLoadedModule** out)
{
    auto& modules = LoadedModules();
    auto it = modules.find(path);
    if (it == modules.end()) {
        CLoadedModule m;
        NVHRESULT hr = OpenModule(path, &m.handle);
        if (NvFailed(hr)) return hr;
        m.getClassObject = reinterpret_cast<NvDllGetClassObjectFn>(dlsym(m.handle, kNvDllGetClassObject));
        m.canUnloadNow = reinterpret_cast<NvDllCanUnloadNowFn>(dlsym(m.handle, kNvDllCanUnloadNow));
        if (!m.getClassObject) {
            dlclose(m.handle);
            return NV_E_PROC_NOT_FOUND;
        }
        // Entered only once it is known to be usable, so a failed load leaves no entry and is
        // tried afresh next time. Map nodes do not move, so the pointer handed out survives later
        // loads until its entry is erased.
        it = modules.emplace(path, m).first;
    }
    *out = &it->second;
    return NV_S_OK;
}

}  // namespace

NVHRESULT NvCLSIDFromString(std::string_view text, CNvGuid* clsid)
{
    if (!clsid) return NV_E_POINTER;
    return CNvGuid::Parse(text, *clsid) ? NV_S_OK : NV_CO_E_CLASSSTRING;
}

NVHRESULT NvCLSIDFromProgID(const std::string& progId, CNvGuid* clsid)
{
    if (!clsid) return NV_E_POINTER;
    CNvClassStore store;
    const NVHRESULT hr = store.Load();
    if (NvFailed(hr)) return hr;
    std::string text;
    if (progId.empty() || !store.GetValue(progId + "\\CLSID", "", text)) return NV_CO_E_CLASSSTRING;
    return NvCLSIDFromString(text, clsid);
}

NVHRESULT NvCoGetClassObject(const CNvGuid& clsid, const CNvGuid& iid, void** ppv)
{
    if (!ppv) return NV_E_POINTER;
    *ppv = nullptr;
    std::string path;
    NVHRESULT hr = NvLookupInprocServer(clsid.ToString(), path);
    if (NvFailed(hr)) return hr;
    CLoadedModule* module = nullptr;
    hr = LoadModule(path, &module);
    if (NvFailed(hr)) return hr;
    return module->getClassObject(&clsid, &iid, ppv);
}

NVHRESULT NvCoCreateInstance(const CNvGuid& clsid, const CNvGuid& iid, void** ppv)
{
    if (!ppv) return NV_E_POINTER;
    *ppv = nullptr;
    void* pf = nullptr;
    NVHRESULT hr = NvCoGetClassObject(clsid, IID_INvClassFactory, &pf);
    if (NvFailed(hr)) return hr;
    // The factory is not released after use: factories are static objects of their module, not
    // made for this call.
    return static_cast<INvClassFactory*>(pf)->CreateInstance(iid, ppv);
}

void NvCoFreeUnusedLibraries()
{
    auto& modules = LoadedModules();
    for (auto it = modules.begin(); it != modules.end();) {
        // Only NV_S_OK itself permits unloading; another success code keeps the module. After
        // dlclose, pointers to its code, factories or objects are dead, so the module's own answer
        // is what protects them. erase returns the next entry, hence no increment in this branch.
        if (it->second.canUnloadNow && it->second.canUnloadNow() == NV_S_OK) {
            dlclose(it->second.handle);
            it = modules.erase(it);
        } else {
            ++it;
        }
    }
}

NVHRESULT NvLoadModuleBitmap(const std::string& modulePath, int id, std::vector<std::uint8_t>& bmp)
{
    // The module must be loaded before its bitmap can be found, since Qt resources built into a
    // shared library are registered when it loads. For "/opt/a.so" and id 5 the resource is
    // ":/nvmodules/a.so/bitmaps/5.bmp". The module stays in the table afterwards.
    CLoadedModule* module = nullptr;
    const NVHRESULT hr = LoadModule(modulePath, &module);
    if (NvFailed(hr)) return hr;
    const std::size_t slash = modulePath.find_last_of('/');
    const std::string file = slash == std::string::npos ? modulePath : modulePath.substr(slash + 1);
    QFile resource(QStringLiteral(":/nvmodules/%1/bitmaps/%2.bmp").arg(QString::fromStdString(file)).arg(id));
    if (!resource.open(QIODevice::ReadOnly)) return NV_E_INVALIDARG;
    const QByteArray bytes = resource.readAll();
    bmp.assign(bytes.begin(), bytes.end());
    return NV_S_OK;
}

NVHRESULT NvLoadToolboxBitmap(const CNvGuid& clsid, std::vector<std::uint8_t>& bmp)
{
    CNvClassStore store;
    const NVHRESULT hr = store.Load();
    if (NvFailed(hr)) return hr;
    std::string entry;
    if (!store.GetValue("CLSID\\" + clsid.ToString() + "\\ToolboxBitmap32", "", entry)) return NV_REGDB_E_CLASSNOTREG;
    // "<module path>, <id>"
    const std::size_t comma = entry.find_last_of(',');
    if (comma == std::string::npos) return NV_REGDB_E_CLASSNOTREG;
    int id = 0;
    try {
        id = std::stoi(entry.substr(comma + 1));
    } catch (const std::exception&) {
        return NV_REGDB_E_CLASSNOTREG;
    }
    // Splitting at the last comma allows commas in the path: "/m/a,b.so, 7" gives "/m/a,b.so" and
    // 7, as stoi skips the blank.
    return NvLoadModuleBitmap(entry.substr(0, comma), id, bmp);
}

int NvCoLoadedModuleCount()
{
    return static_cast<int>(LoadedModules().size());
}

NVHRESULT NvRegisterModule(const std::string& modulePath, bool unregister)
{
    // Opened apart from the table, so registering does not keep the module loaded. dlopen counts
    // its opens, so the dlclose below drops just this one if the host is already using the module.
    void* handle = nullptr;
    NVHRESULT hr = OpenModule(modulePath, &handle);
    if (NvFailed(hr)) return hr;
    const char* name = unregister ? kNvDllUnregisterServer : kNvDllRegisterServer;
    // Both entry points have the same signature, so one pointer type serves either name.
    auto fn = reinterpret_cast<NvDllRegisterServerFn>(dlsym(handle, name));
    hr = fn ? fn() : NV_E_PROC_NOT_FOUND;
    dlclose(handle);
    return hr;
}

NVHRESULT NvCreateControl(const CNvGuid& clsid, QWidget* parent, const QRect& rect, QWidget** window)
{
    if (!window) return NV_E_POINTER;
    *window = nullptr;
    void* pv = nullptr;
    NVHRESULT hr = NvCoCreateInstance(clsid, IID_INvControl, &pv);
    if (NvFailed(hr)) return hr;
    auto* control = static_cast<INvControl*>(pv);
    QWidget* w = control->GetWindow();
    void* unknown = nullptr;
    if (!w || NvFailed(control->QueryInterface(IID_INvUnknown, &unknown))) {
        delete w;
        return NV_E_NOINTERFACE;
    }
    // The INvUnknown pointer is stored, not pv: the two may be different bases at different
    // addresses, and NvControlFromWindow casts the void* back to INvUnknown.
    w->setProperty(kObjectProperty, QVariant::fromValue(unknown));
    // The parent comes first because the geometry is relative to it, and show comes last because
    // setParent hides the widget.
    w->setParent(parent);
    w->setGeometry(rect);
    w->show();
    *window = w;
    return NV_S_OK;
}

bool NvIsControlClassName(const std::string& className)
{
    // Tests the form of the text only; the class need not be registered.
    CNvGuid clsid;
    return CNvGuid::Parse(className, clsid);
}

QRect NvDialogUnitsToPixels(const CDlgItemTemplate& item, double pxPerDluX, double pxPerDluY)
{
    // Position and size are scaled separately, so items of equal cx get equal widths wherever they
    // stand. At 1.63 pixels per unit, x = 10 gives 16.3 and so 16.
    return QRect(RoundHalfAway(item.x * pxPerDluX), RoundHalfAway(item.y * pxPerDluY),
                 RoundHalfAway(item.cx * pxPerDluX), RoundHalfAway(item.cy * pxPerDluY));
}

NVHRESULT NvCreateControlFromTemplate(const CDlgItemTemplate& item, QWidget* parent,
                                      const QRect& pixelRect, QWidget** window)
{
    if (!window) return NV_E_POINTER;
    *window = nullptr;
    CNvGuid clsid;
    // The template's class name must be the class id as text; a ProgID is not looked up.
    const NVHRESULT hr = NvCLSIDFromString(item.className, &clsid);
    if (NvFailed(hr)) return hr;
    return NvCreateControl(clsid, parent, pixelRect, window);
}

NVHRESULT NvCreateControlFromTemplate(const CDlgItemTemplate& item, QWidget* parent,
                                      double pxPerDluX, double pxPerDluY, QWidget** window)
{
    return NvCreateControlFromTemplate(item, parent, NvDialogUnitsToPixels(item, pxPerDluX, pxPerDluY),
                                       window);
}

void NvEnableControlContainer()
{
    CFormBuilder::SetClassIdFactory([](const CDlgItemTemplate& item, QWidget* parent) -> QWidget* {
        // Any failure reaches the builder as a null widget, and its result code is dropped here.
        QWidget* window = nullptr;
        // The builder sets the geometry from the item's dialog units.
        if (NvFailed(NvCreateControlFromTemplate(item, parent, QRect(), &window))) return nullptr;
        return window;
    });
}

INvUnknown* NvControlFromWindow(QWidget* window)
{
    if (!window) return nullptr;
    const QVariant v = window->property(kObjectProperty);
    // A window that did not come from NvCreateControl has no such property and gives null. The
    // pointer is borrowed and must not be used once the control is destroyed.
    return v.isValid() ? static_cast<INvUnknown*>(v.value<void*>()) : nullptr;
}
