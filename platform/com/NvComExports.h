// The four functions every in-process component module exports with C
// linkage, and their pointer types for the host's loader.
#pragma once

#include "CNvGuid.h"
#include "NvComTypes.h"

#define NV_COM_EXPORT extern "C" __attribute__((visibility("default")))

using NvDllCanUnloadNowFn = NVHRESULT (*)();
using NvDllGetClassObjectFn = NVHRESULT (*)(const CNvGuid* clsid, const CNvGuid* iid, void** ppv);
using NvDllRegisterServerFn = NVHRESULT (*)();
using NvDllUnregisterServerFn = NVHRESULT (*)();

constexpr const char* kNvDllCanUnloadNow = "DllCanUnloadNow";
constexpr const char* kNvDllGetClassObject = "DllGetClassObject";
constexpr const char* kNvDllRegisterServer = "DllRegisterServer";
constexpr const char* kNvDllUnregisterServer = "DllUnregisterServer";
