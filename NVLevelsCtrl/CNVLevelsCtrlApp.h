// The module object of NVLevelsCtrl and its four exports.
#pragma once

#include "CNvComModule.h"
#include "NvComExports.h"

class CNVLevelsCtrlApp : public CNvComModule {
public:
    explicit CNVLevelsCtrlApp(CNvFactoryList& factories);
};

// The one module object.
CNVLevelsCtrlApp& NVLevelsCtrlModule();

NV_COM_EXPORT NVHRESULT DllCanUnloadNow(void);
NV_COM_EXPORT NVHRESULT DllGetClassObject(const CNvGuid* clsid, const CNvGuid* iid, void** ppv);
NV_COM_EXPORT NVHRESULT DllRegisterServer(void);
NV_COM_EXPORT NVHRESULT DllUnregisterServer(void);
