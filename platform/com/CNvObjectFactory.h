// The class factory of one component class in a module: it creates the
// class's objects, registers the class in the class store and keeps the
// module loaded while a host locks it. Factories are static objects of their
// module; each joins the module's factory list when it is constructed.
#pragma once

#include <string>

#include "CNvGuid.h"
#include "NvComInterfaces.h"

class CNvClassStore;
class CNvComModule;
class CNvObjectFactory;

// Constant-initialised, so factories constructed before the module object
// (static objects in any order) can join it.
struct CNvFactoryList {
    CNvObjectFactory* head = nullptr;
    CNvComModule* module = nullptr;
};

class CNvObjectFactory : public INvClassFactory {
public:
    CNvObjectFactory(CNvFactoryList& list, const CNvGuid& clsid, const char* progId);
    virtual ~CNvObjectFactory();
    CNvObjectFactory(const CNvObjectFactory&) = delete;
    CNvObjectFactory& operator=(const CNvObjectFactory&) = delete;

    const CNvGuid& Clsid() const { return m_clsid; }
    const char* ProgId() const { return m_progId; }
    CNvObjectFactory* Next() const { return m_next; }

    NVHRESULT QueryInterface(const CNvGuid& iid, void** ppv) override;
    NVHRESULT CreateInstance(const CNvGuid& iid, void** ppv) override;
    NVHRESULT LockServer(bool lock) override;

    // Adds (reg) or removes the class's entries in the store; false when an
    // entry cannot be written. The caller loads and saves the store.
    virtual bool UpdateRegistry(bool reg, CNvClassStore& store, const std::string& modulePath) = 0;

    // Entries of a control class: CLSID\{id} with its type name, the module
    // as in-process server with the threading model, the ProgID both ways,
    // the toolbox bitmap, the misc status, the type library and its version,
    // and the Control marker.
    static bool RegisterControlClass(CNvClassStore& store, const CNvGuid& clsid, const char* progId,
                                     const char* typeName, const std::string& modulePath,
                                     int toolboxBitmapId, std::uint32_t miscStatus,
                                     const CNvGuid& libid, const std::string& libVersion);
    // Entries of a property page class: the type name and the module as
    // in-process server; no ProgID.
    static bool RegisterPageClass(CNvClassStore& store, const CNvGuid& clsid, const char* typeName,
                                  const std::string& modulePath);
    // Removes CLSID\{id} and, when given, the ProgID key.
    static void UnregisterClass(CNvClassStore& store, const CNvGuid& clsid, const char* progId);

protected:
    // A new object of the class, or null when it cannot be made; and its
    // disposal when the requested interface is not supported.
    virtual INvUnknown* CreateObject() = 0;
    virtual void DestroyObject(INvUnknown* object) = 0;

private:
    CNvFactoryList& m_list;
    CNvGuid m_clsid;
    const char* m_progId;
    CNvObjectFactory* m_next = nullptr;
};
