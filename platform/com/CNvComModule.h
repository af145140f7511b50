// The module object of an in-process component module: it counts the
// module's live objects and locks (DllCanUnloadNow), finds a class's factory
// (DllGetClassObject) and registers the type library and every class
// (DllRegisterServer / DllUnregisterServer). A module defines one, and its
// four exports call it.
#pragma once

#include <atomic>
#include <string>

#include "CNvObjectFactory.h"
#include "CNvTypeLib.h"

class CNvComModule {
public:
    // addressInModule is any function or object of the module; it tells the
    // module's own file path.
    CNvComModule(CNvFactoryList& factories, const CNvTypeLib& typeLib, const void* addressInModule);
    ~CNvComModule();
    CNvComModule(const CNvComModule&) = delete;
    CNvComModule& operator=(const CNvComModule&) = delete;

    void ObjectCreated() { ++m_objects; }
    void ObjectDestroyed() { --m_objects; }
    long ObjectCount() const { return m_objects; }
    void Lock() { ++m_locks; }
    void Unlock() { --m_locks; }

    const CNvTypeLib& TypeLib() const { return m_typeLib; }
    // The absolute path of the module file.
    std::string ModulePath() const;

    CNvObjectFactory* FindFactory(const CNvGuid& clsid) const;

    // NV_S_OK when no object is alive and no host holds a lock, else NV_S_FALSE.
    NVHRESULT CanUnloadNow() const;
    NVHRESULT GetClassObject(const CNvGuid* clsid, const CNvGuid* iid, void** ppv) const;
    // 0; NV_SELFREG_E_TYPELIB when the type library cannot be
    // (un)registered; NV_SELFREG_E_CLASS when a class cannot.
    NVHRESULT RegisterServer() const;
    NVHRESULT UnregisterServer() const;

private:
    CNvFactoryList& m_factories;
    const CNvTypeLib& m_typeLib;
    const void* m_address;
    std::atomic<long> m_objects{0};
    std::atomic<long> m_locks{0};
};
