// Finding, loading and unloading a module by class id, and what a host gets
// when the class or its module is missing.
#include <dlfcn.h>
#include <memory>
#include <string>

#include <QWidget>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "CDialogTemplate.h"
#include "CNvClassStore.h"
#include "ComTestSupport.h"
#include "NvComExports.h"
#include "NvComHost.h"

namespace {

const std::string kModule = NV_LEVELS_MODULE;
constexpr CNvGuid kCtrl = CNvGuid::FromString("{27D593D5-1811-4FDC-AA27-14667DAB8820}");
constexpr CNvGuid kPage = CNvGuid::FromString("{18E0C924-1A56-4BA1-B507-0842D916F438}");

// The module's own DllCanUnloadNow, reached without keeping it loaded.
NVHRESULT ModuleCanUnloadNow()
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the question
    // itself cannot load it. A handle that is returned still adds a reference, which the dlclose
    // below gives back; without that the module could never be unloaded.
    void* h = dlopen(kModule.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return NV_E_UNEXPECTED;
    auto fn = reinterpret_cast<NvDllCanUnloadNowFn>(dlsym(h, kNvDllCanUnloadNow));
    const NVHRESULT hr = fn ? fn() : NV_E_PROC_NOT_FOUND;
    dlclose(h);
    return hr;
}

// The same probe as in ModuleCanUnloadNow. It asks the dynamic linker itself, independently of the
// host's own count of loaded modules.
bool ModuleLoaded()
{
    void* h = dlopen(kModule.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// A loadable library that is not a component module: Qt's core library.
std::string LibraryWithoutTheExport()
{
    Dl_info info{};
    // Finds the library's path from the address of a function inside it, so no install location
    // has to be written down here.
    dladdr(reinterpret_cast<const void*>(&qVersion), &info);
    return info.dli_fname ? info.dli_fname : "";
}

// Loads before it saves, so classes registered by earlier calls stay in the store. ASSERT leaves
// only this helper on failure; the calling test runs on, already marked as failed.
void RegisterClassAt(const std::string& storePath, const CNvGuid& clsid, const std::string& module)
{
    CNvClassStore store(storePath);
    ASSERT_EQ(store.Load(), NV_S_OK);
    ASSERT_TRUE(store.SetDefault("CLSID\\" + clsid.ToString() + "\\InprocServer32", module));
    ASSERT_EQ(store.Save(), NV_S_OK);
}

}  // namespace

TEST(ModuleLoading, CanUnloadNowFollowsLiveObjectsAndLocks)
{
    // Must come before the registration, because it selects the store that the registration writes
    // and the host reads.
    CScopedClassStore scoped;
    ASSERT_EQ(NvRegisterModule(kModule, false), NV_S_OK);
    QWidget parent;
    QWidget* window = nullptr;
    ASSERT_EQ(NvCreateControl(kCtrl, &parent, QRect(0, 0, 300, 150), &window), NV_S_OK);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &parent);
    EXPECT_EQ(NvCoLoadedModuleCount(), 1);
    EXPECT_EQ(ModuleCanUnloadNow(), NV_S_FALSE);

    void* pf = nullptr;
    ASSERT_EQ(NvCoGetClassObject(kCtrl, IID_INvClassFactory, &pf), NV_S_OK);
    auto* factory = static_cast<INvClassFactory*>(pf);
    EXPECT_EQ(factory->LockServer(true), NV_S_OK);
    delete window;                                   // the last object goes
    EXPECT_EQ(ModuleCanUnloadNow(), NV_S_FALSE);     // still locked
    // Asks for the unload while the lock is the one thing still holding the module: the window is
    // gone, yet the module must stay.
    NvCoFreeUnusedLibraries();
    EXPECT_EQ(NvCoLoadedModuleCount(), 1);
    EXPECT_EQ(factory->LockServer(false), NV_S_OK);
    EXPECT_EQ(ModuleCanUnloadNow(), NV_S_OK);

    // A module that can be unloaded stays in memory until this call. Afterwards factory points
    // into code that is gone and must not be used.
    NvCoFreeUnusedLibraries();
    EXPECT_EQ(NvCoLoadedModuleCount(), 0);
    EXPECT_FALSE(ModuleLoaded());

    // And it loads again on the next creation.
    ASSERT_EQ(NvCreateControl(kCtrl, &parent, QRect(0, 0, 300, 150), &window), NV_S_OK);
    EXPECT_EQ(ModuleCanUnloadNow(), NV_S_FALSE);
}

TEST(ModuleLoading, MissingClassesAndModulesFailWithACode)
{
    CScopedClassStore scoped;
    CTempDir dir;
    // The file exists but cannot be loaded, which has to give a different code from a file that is
    // missing.
    WriteAll(dir.File("not-a-library.ocx"), {'M', 'Z', 0, 0});
    const CNvGuid missingFile = CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-0000000000A1}");
    const CNvGuid relative = CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-0000000000A2}");
    const CNvGuid notLibrary = CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-0000000000A3}");
    const CNvGuid noExport = CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-0000000000A4}");
    const CNvGuid unregistered = CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-0000000000A5}");
    RegisterClassAt(scoped.Path(), missingFile, dir.File("gone.ocx"));
    RegisterClassAt(scoped.Path(), relative, "NVLevelsCtrl.ocx");
    RegisterClassAt(scoped.Path(), notLibrary, dir.File("not-a-library.ocx"));
    RegisterClassAt(scoped.Path(), noExport, LibraryWithoutTheExport());

    struct Case {
        const char* what;
        CNvGuid clsid;
        NVHRESULT hr;
    };
    // Each row stops at a different stage: finding the class in the store, finding the file,
    // loading it, and finding the export in it. A module path without a folder counts as not
    // found.
    const Case cases[] = {
        {"class not in the store", unregistered, NV_REGDB_E_CLASSNOTREG},
        {"module file missing", missingFile, NV_E_MOD_NOT_FOUND},
        {"relative module path", relative, NV_E_MOD_NOT_FOUND},
        {"not a library", notLibrary, NV_E_BAD_MODULE},
        {"no DllGetClassObject", noExport, NV_E_PROC_NOT_FOUND},
    };
    QWidget parent;
    for (const Case& c : cases) {
        // Starts as a non-null pointer, so the check below proves that a failed creation clears
        // it.
        QWidget* window = reinterpret_cast<QWidget*>(&parent);
        EXPECT_EQ(NvCreateControl(c.clsid, &parent, QRect(0, 0, 10, 10), &window), c.hr) << c.what;
        EXPECT_EQ(window, nullptr) << c.what;
    }
    // The failed attempts must not leave a half-made child widget behind in the parent.
    EXPECT_TRUE(parent.children().isEmpty());

    // An unreadable store reads as "cannot read", not as "no such class".
    WriteAll(scoped.Path(), {'[', '\n'});
    QWidget* window = nullptr;
    EXPECT_EQ(NvCreateControl(kCtrl, &parent, QRect(), &window), NV_REGDB_E_READREGDB);
}

TEST(ModuleLoading, TemplateItemsNeedAControlClassId)
{
    CScopedClassStore scoped;
    ASSERT_EQ(NvRegisterModule(kModule, false), NV_S_OK);
    QWidget parent;
    CDlgItemTemplate item;
    item.id = 2000;
    item.x = 9;
    item.y = 20;
    item.cx = 188;
    item.cy = 113;

    EXPECT_FALSE(NvIsControlClassName("BUTTON"));
    EXPECT_TRUE(NvIsControlClassName("{27D593D5-1811-4FDC-AA27-14667DAB8820}"));

    QWidget* window = nullptr;
    item.className = "msctls_trackbar32";
    // A class name that is not a braced id is refused as a bad class string, not reported as an
    // unregistered class.
    EXPECT_EQ(NvCreateControlFromTemplate(item, &parent, QRect(0, 0, 10, 10), &window), NV_CO_E_CLASSSTRING);
    // The property page is a registered class but not a control.
    item.className = kPage.ToString();
    // The class is found and its object made, but the object lacks the control interface, so the
    // host has to destroy it again. The unload check below would catch one left alive.
    EXPECT_EQ(NvCreateControlFromTemplate(item, &parent, 1.5, 1.625, &window), NV_E_NOINTERFACE);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(ModuleCanUnloadNow(), NV_S_OK);   // the page made for the attempt is gone

    // Dialog units scale to pixels, each rounded half away from zero.
    item.className = kCtrl.ToString();
    ASSERT_EQ(NvCreateControlFromTemplate(item, &parent, 1.5, 1.625, &window), NV_S_OK);
    // 9 * 1.5 = 13.5 gives 14, 20 * 1.625 = 32.5 gives 33, 188 * 1.5 = 282, and 113 * 1.625 =
    // 183.625 gives 184. Rounding half to even would have made the second one 32.
    EXPECT_EQ(window->geometry(), QRect(14, 33, 282, 184));
    // A window can be traced back to its control; a plain widget gives null.
    EXPECT_NE(NvControlFromWindow(window), nullptr);
    EXPECT_EQ(NvControlFromWindow(&parent), nullptr);
}
