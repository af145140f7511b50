// A component's type library: its identity, its interfaces with their
// methods (dispatch id, parameter types, result type) and its classes. The
// module holds it as a constant description; registration writes it into
// the class store, and the dispatch helpers check a call's arguments
// against it.
#pragma once

#include <string>
#include <vector>

#include "CNvGuid.h"
#include "CNvVariant.h"
#include "NvComTypes.h"

class CNvClassStore;

struct CNvParamInfo {
    const char* name;
    NvVarType type;
};

struct CNvMethodInfo {
    NVDISPID dispid;
    const char* name;
    std::vector<CNvParamInfo> params;
    NvVarType result;   // Empty for none
};

struct CNvInterfaceInfo {
    CNvGuid iid;
    const char* name;
    const char* helpString;
    std::vector<CNvMethodInfo> methods;

    const CNvMethodInfo* FindMethod(NVDISPID dispid) const;
};

struct CNvCoClassInfo {
    CNvGuid clsid;
    const char* name;
    const char* helpString;
    CNvGuid defaultInterface;
    CNvGuid defaultSource;
};

struct CNvTypeLib {
    CNvGuid libid;
    const char* name;
    int majorVersion;
    int minorVersion;
    const char* helpString;
    const char* helpFile;
    std::vector<CNvInterfaceInfo> interfaces;
    std::vector<CNvCoClassInfo> coclasses;

    const CNvInterfaceInfo* FindInterface(const CNvGuid& iid) const;
    std::string VersionText() const;   // "1.0"

    // Writes TypeLib\{libid}\<version> (help string, module path, flags,
    // help folder) and Interface\{iid} for every interface into the store
    // and saves it. NV_S_OK, or the store's error.
    NVHRESULT Register(const std::string& modulePath) const;
    // Removes what Register wrote. Fails when the library is not registered
    // or the store cannot be written.
    NVHRESULT Unregister() const;
};

// The dispatch id of a method by name (ASCII case ignored), or
// NV_DISP_E_UNKNOWNNAME.
NVHRESULT NvDispGetIDOfName(const CNvInterfaceInfo& itf, const char* name, NVDISPID* dispid);

// Checks a call's arguments against a method: NV_DISP_E_BADPARAMCOUNT for a
// wrong count, NV_DISP_E_TYPEMISMATCH or NV_DISP_E_OVERFLOW (with *argErr
// the argument index) when an argument cannot be coerced to its declared
// type. On success coerced[i] holds each argument in its declared type.
NVHRESULT NvDispCheckArgs(const CNvMethodInfo& method, const CNvVariant* args, int argCount,
                          CNvVariant* coerced, int* argErr);
