/*
 * Searches a constant description of interfaces, writes it to the class store and checks calls
 * against it. Lookups are linear scans; those that return a pointer point into the description's
 * own vectors, which must not change while it is in use. Register and Unregister each load a store
 * of their own, edit it and save it last, so an early error return skips the save.
 */
#include "CNvTypeLib.h"

#include "CNvClassStore.h"

namespace {

bool EqualNoCase(const char* a, const char* b)
{
    // Only A to Z are folded, so the locale has no say. A shorter string differs at its
    // terminator: "Foo" and "FooBar" part at the fourth character.
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

std::string FolderOf(const std::string& path)
{
    // "/a/b.so" gives "/a", "/b.so" gives "/" and "b.so" gives ".".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

const CNvMethodInfo* CNvInterfaceInfo::FindMethod(NVDISPID dispid) const
{
    for (const auto& m : methods)
        if (m.dispid == dispid) return &m;
    return nullptr;
}

const CNvInterfaceInfo* CNvTypeLib::FindInterface(const CNvGuid& iid) const
{
    for (const auto& itf : interfaces)
        if (itf.iid == iid) return &itf;
    return nullptr;
}

std::string CNvTypeLib::VersionText() const
{
    return std::to_string(majorVersion) + "." + std::to_string(minorVersion);
}

NVHRESULT CNvTypeLib::Register(const std::string& modulePath) const
{
    CNvClassStore store;
    NVHRESULT hr = store.Load();
    if (NvFailed(hr)) return hr;
    const std::string lib = libid.ToString();
    const std::string key = "TypeLib\\" + lib + "\\" + VersionText();
    // The chain stops at the first entry the store refuses, and ok carries that through the loop
    // below so that nothing more is written.
    bool ok = store.SetDefault(key, helpString) &&
              store.SetDefault(key + "\\0\\linux64", modulePath) &&
              store.SetDefault(key + "\\FLAGS", "0") &&
              store.SetDefault(key + "\\HELPDIR", FolderOf(modulePath));
    for (const auto& itf : interfaces) {
        const std::string ikey = "Interface\\" + itf.iid.ToString();
        ok = ok && store.SetDefault(ikey, itf.name) &&
             store.SetDefault(ikey + "\\TypeLib", lib) &&
             store.SetValue(ikey + "\\TypeLib", "Version", VersionText());
    }
    if (!ok) return NV_E_INVALIDARG;
    return store.Save();
}

NVHRESULT CNvTypeLib::Unregister() const
{
    CNvClassStore store;
    NVHRESULT hr = store.Load();
    if (NvFailed(hr)) return hr;
    const std::string libKey = "TypeLib\\" + libid.ToString();
    if (!store.DeleteKey(libKey + "\\" + VersionText())) return NV_E_FAIL;
    // Other versions share this key: with 1.0 and 1.1 registered, removing 1.0 leaves it in place.
    if (store.SubKeys(libKey).empty()) store.DeleteKey(libKey);
    for (const auto& itf : interfaces) store.DeleteKey("Interface\\" + itf.iid.ToString());
    return store.Save();
}

NVHRESULT NvDispGetIDOfName(const CNvInterfaceInfo& itf, const char* name, NVDISPID* dispid)
{
    if (!name || !dispid) return NV_E_POINTER;
    for (const auto& m : itf.methods) {
        if (EqualNoCase(m.name, name)) {
            *dispid = m.dispid;
            return NV_S_OK;
        }
    }
    return NV_DISP_E_UNKNOWNNAME;
}

NVHRESULT NvDispCheckArgs(const CNvMethodInfo& method, const CNvVariant* args, int argCount,
                          CNvVariant* coerced, int* argErr)
{
    // With the count settled first, null args passes only for a call without arguments. The caller
    // provides one coerced slot per declared parameter.
    if (argCount < 0 || static_cast<std::size_t>(argCount) != method.params.size())
        return NV_DISP_E_BADPARAMCOUNT;
    if (argCount > 0 && !args) return NV_E_POINTER;
    for (int i = 0; i < argCount; ++i) {
        const NVHRESULT hr = args[i].ChangeType(method.params[static_cast<std::size_t>(i)].type, coerced[i]);
        if (NvFailed(hr)) {
            // Slots before i are already filled by now, so after a failure coerced holds a partial
            // set.
            if (argErr) *argErr = i;
            return hr;
        }
    }
    return NV_S_OK;
}
