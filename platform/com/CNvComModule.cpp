/*
 * Ties a module's factory list, type library and file path together for the module's exports. The
 * constructor links the object into the factory list, which is how factories reach the lock count.
 * Class requests walk that list, and registration handles the type library first and then each
 * class in list order.
 */
#include "CNvComModule.h"

#include "CNvClassStore.h"
#include "NvModulePath.h"

CNvComModule::CNvComModule(CNvFactoryList& factories, const CNvTypeLib& typeLib,
                           const void* addressInModule)
    : m_factories(factories), m_typeLib(typeLib), m_address(addressInModule)
{
    m_factories.module = this;
}

CNvComModule::~CNvComModule()
{
    // Clears the link only if it still points here, so a module object that took over the list
    // stays connected.
    if (m_factories.module == this) m_factories.module = nullptr;
}

std::string CNvComModule::ModulePath() const
{
    return NvModulePathAt(m_address);
}

CNvObjectFactory* CNvComModule::FindFactory(const CNvGuid& clsid) const
{
    // The first match wins if two factories share a class id.
    for (CNvObjectFactory* f = m_factories.head; f; f = f->Next())
        if (f->Clsid() == clsid) return f;
    return nullptr;
}

NVHRESULT CNvComModule::CanUnloadNow() const
{
    return (m_objects == 0 && m_locks == 0) ? NV_S_OK : NV_S_FALSE;
}

// The output is nulled before the other checks, so later failures here leave no stale pointer.
NVHRESULT CNvComModule::GetClassObject(const CNvGuid* clsid, const CNvGuid* iid, void** ppv) const
{
    if (!ppv) return NV_E_POINTER;
    *ppv = nullptr;
    if (!clsid || !iid) return NV_E_POINTER;
    CNvObjectFactory* factory = FindFactory(*clsid);
    if (!factory) return NV_CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(*iid, ppv);
}

NVHRESULT CNvComModule::RegisterServer() const
{
    const std::string path = ModulePath();
    if (path.empty() || NvFailed(m_typeLib.Register(path))) return NV_SELFREG_E_TYPELIB;
    for (CNvObjectFactory* f = m_factories.head; f; f = f->Next()) {
        // Each class gets its own load, change and save. The save runs only if the update
        // succeeded, so a half-written class does not reach the file; classes saved earlier in the
        // loop stay registered.
        CNvClassStore store;
        if (NvFailed(store.Load()) || !f->UpdateRegistry(true, store, path) ||
            NvFailed(store.Save()))
            return NV_SELFREG_E_CLASS;
    }
    return NV_S_OK;
}

NVHRESULT CNvComModule::UnregisterServer() const
{
    if (NvFailed(m_typeLib.Unregister())) return NV_SELFREG_E_TYPELIB;
    // Stops at the first class that fails, leaving the later ones untouched. No module path is
    // needed for removal, so an empty one is passed.
    for (CNvObjectFactory* f = m_factories.head; f; f = f->Next()) {
        CNvClassStore store;
        if (NvFailed(store.Load()) || !f->UpdateRegistry(false, store, std::string()) ||
            NvFailed(store.Save()))
            return NV_SELFREG_E_CLASS;
    }
    return NV_S_OK;
}
