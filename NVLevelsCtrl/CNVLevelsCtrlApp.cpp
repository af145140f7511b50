#include "CNVLevelsCtrlApp.h"

#include "CNVLevelsCtrlFactory.h"
#include "CNVLevelsCtrlPropPageFactory.h"
#include "NVLevelsCtrlTypeLib.h"

namespace {

constinit CNvFactoryList g_factories;

}  // namespace

// Constructed at load in this order (the control's factory, the module
// object, the page's factory) and destroyed in reverse at unload.
static CNVLevelsCtrlFactory g_ctrlFactory(g_factories);
static CNVLevelsCtrlApp theApp(g_factories);
static CNVLevelsCtrlPropPageFactory g_pageFactory(g_factories);

CNVLevelsCtrlApp::CNVLevelsCtrlApp(CNvFactoryList& factories)
    : CNvComModule(factories, NVLevelsCtrlTypeLib(), reinterpret_cast<const void*>(&DllGetClassObject))
{
}

CNVLevelsCtrlApp& NVLevelsCtrlModule()
{
    return theApp;
}

NVHRESULT DllCanUnloadNow(void)
{
    return theApp.CanUnloadNow();
}

NVHRESULT DllGetClassObject(const CNvGuid* clsid, const CNvGuid* iid, void** ppv)
{
    return theApp.GetClassObject(clsid, iid, ppv);
}

NVHRESULT DllRegisterServer(void)
{
    return theApp.RegisterServer();
}

NVHRESULT DllUnregisterServer(void)
{
    return theApp.UnregisterServer();
}
