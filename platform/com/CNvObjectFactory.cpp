/*
 * Links class factories into a module's list, creates objects on request and writes or removes the
 * store entries of a class. A factory joins the list when constructed and leaves it when
 * destroyed, so the list must outlive it. The registration helpers change only the store in
 * memory; the caller loads it before and saves it after.
 */
#include "CNvObjectFactory.h"

#include <new>

#include "CNvClassStore.h"
#include "CNvComModule.h"

CNvObjectFactory::CNvObjectFactory(CNvFactoryList& list, const CNvGuid& clsid, const char* progId)
    : m_list(list), m_clsid(clsid), m_progId(progId)
{
    // Append, so the list keeps the order of construction (registration
    // goes in that order).
    CNvObjectFactory** link = &m_list.head;
    while (*link) link = &(*link)->m_next;
    *link = this;
}

CNvObjectFactory::~CNvObjectFactory()
{
    // Walking the links rather than the nodes lets the head and later entries be removed the same
    // way.
    for (CNvObjectFactory** link = &m_list.head; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

NVHRESULT CNvObjectFactory::QueryInterface(const CNvGuid& iid, void** ppv)
{
    if (!ppv) return NV_E_POINTER;
    if (iid == IID_INvUnknown || iid == IID_INvClassFactory) {
        *ppv = static_cast<INvClassFactory*>(this);
        return NV_S_OK;
    }
    *ppv = nullptr;
    return NV_E_NOINTERFACE;
}

// Exceptions from CreateObject become result codes here, so they do not reach the host. On failure
// the caller receives no object.
NVHRESULT CNvObjectFactory::CreateInstance(const CNvGuid& iid, void** ppv)
{
    if (!ppv) return NV_E_POINTER;
    *ppv = nullptr;
    INvUnknown* object = nullptr;
    try {
        object = CreateObject();
    } catch (const std::bad_alloc&) {
        return NV_E_OUTOFMEMORY;
    } catch (...) {
        return NV_E_FAIL;
    }
    if (!object) return NV_E_OUTOFMEMORY;
    const NVHRESULT hr = object->QueryInterface(iid, ppv);
    // Without the requested interface the caller has no pointer to the new object, so it must be
    // destroyed here.
    if (NvFailed(hr)) DestroyObject(object);
    return hr;
}

NVHRESULT CNvObjectFactory::LockServer(bool lock)
{
    // The lock count lives in the module object, so there is nothing to lock until one is attached
    // to the list.
    if (!m_list.module) return NV_E_UNEXPECTED;
    if (lock) m_list.module->Lock();
    else m_list.module->Unlock();
    return NV_S_OK;
}

// The chain stops at the first refused write but keeps the earlier ones in the store, so the
// caller must not save after false. progId must not be null. The class key and the ProgID key
// refer to each other, so either can be found from the other.
bool CNvObjectFactory::RegisterControlClass(CNvClassStore& store, const CNvGuid& clsid,
                                            const char* progId, const char* typeName,
                                            const std::string& modulePath, int toolboxBitmapId,
                                            std::uint32_t miscStatus, const CNvGuid& libid,
                                            const std::string& libVersion)
{
    const std::string key = "CLSID\\" + clsid.ToString();
    const std::string id = clsid.ToString();
    return store.SetDefault(key, typeName) &&
           store.SetDefault(key + "\\InprocServer32", modulePath) &&
           store.SetValue(key + "\\InprocServer32", "ThreadingModel", "Apartment") &&
           store.SetDefault(key + "\\ProgID", progId) &&
           store.SetDefault(key + "\\ToolboxBitmap32",
                            modulePath + ", " + std::to_string(toolboxBitmapId)) &&
           store.SetDefault(key + "\\MiscStatus", "0") &&
           store.SetDefault(key + "\\MiscStatus\\1", std::to_string(miscStatus)) &&
           store.SetDefault(key + "\\TypeLib", libid.ToString()) &&
           store.SetDefault(key + "\\Version", libVersion) &&
           store.CreateKey(key + "\\Control") &&
           store.SetDefault(progId, typeName) &&
           store.SetDefault(std::string(progId) + "\\CLSID", id);
}

// Writes no ProgID, type library or control entries, so such a class is found by class id only.
bool CNvObjectFactory::RegisterPageClass(CNvClassStore& store, const CNvGuid& clsid,
                                         const char* typeName, const std::string& modulePath)
{
    const std::string key = "CLSID\\" + clsid.ToString();
    return store.SetDefault(key, typeName) &&
           store.SetDefault(key + "\\InprocServer32", modulePath) &&
           store.SetValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
}

// Each DeleteKey takes the subkeys with it. Its result is ignored, so removing a class that is not
// registered is no error. A null or empty progId suits classes registered without one.
void CNvObjectFactory::UnregisterClass(CNvClassStore& store, const CNvGuid& clsid, const char* progId)
{
    store.DeleteKey("CLSID\\" + clsid.ToString());
    if (progId && *progId) store.DeleteKey(progId);
}
