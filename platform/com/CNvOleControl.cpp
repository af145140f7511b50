/*
 * Turns the calls a host makes through the component interfaces into work on one widget. A
 * late-bound call goes from name to dispatch id, then to Invoke, which finds the method in the
 * type description, coerces the arguments and only then reaches the derived class's DispatchCall.
 * The type descriptions are held by reference, so they must outlive the control.
 */
#include "CNvOleControl.h"

#include <new>

#include "CNvComModule.h"
#include "CNvPropertyFrame.h"
#include "NvComHost.h"

CNvOleControl::CNvOleControl(CNvComModule& module, const CNvCoClassInfo& coclass,
                             const CNvInterfaceInfo& dispatch, std::vector<CNvGuid> propertyPages,
                             const char* userTypeName)
    : m_module(module),
      m_coclass(coclass),
      m_dispatch(dispatch),
      m_pages(std::move(propertyPages)),
      m_userTypeName(userTypeName),
      m_events(coclass.defaultSource)
{
    // Counted in the body, after the members are built: if building one throws, neither this count
    // nor the destructor that lowers it runs.
    m_module.ObjectCreated();
}

CNvOleControl::~CNvOleControl()
{
    m_module.ObjectDestroyed();
}

NVHRESULT CNvOleControl::QueryInterface(const CNvGuid& iid, void** ppv)
{
    if (!ppv) return NV_E_POINTER;
    // Each interface is a separate base at its own address, so the cast must name the exact one
    // before the pointer becomes void*. IID_INvUnknown goes through INvDispatch each time, which
    // gives the object one stable identity.
    if (iid == IID_INvUnknown || iid == IID_INvDispatch || iid == m_dispatch.iid)
        *ppv = static_cast<INvDispatch*>(this);
    else if (iid == IID_INvControl)
        *ppv = static_cast<INvControl*>(this);
    else if (iid == IID_INvConnectionPointContainer)
        *ppv = static_cast<INvConnectionPointContainer*>(this);
    else if (iid == IID_INvSpecifyPropertyPages)
        *ppv = static_cast<INvSpecifyPropertyPages*>(this);
    else {
        *ppv = nullptr;
        return NV_E_NOINTERFACE;
    }
    return NV_S_OK;
}

NVHRESULT CNvOleControl::GetIDOfName(const char* name, NVDISPID* dispid)
{
    return NvDispGetIDOfName(m_dispatch, name, dispid);
}

NVHRESULT CNvOleControl::Invoke(NVDISPID dispid, const CNvVariant* args, int argCount,
                                CNvVariant* result, int* argErr)
{
    const CNvMethodInfo* method = m_dispatch.FindMethod(dispid);
    if (!method) return NV_DISP_E_MEMBERNOTFOUND;
    try {
        // Allocated inside the try, so running out of memory here also becomes a result code.
        std::vector<CNvVariant> coerced(method->params.size());
        NVHRESULT hr = NvDispCheckArgs(*method, args, argCount, coerced.data(), argErr);
        if (NvFailed(hr)) return hr;
        CNvVariant value;
        hr = DispatchCall(dispid, coerced.data(), &value);
        // The caller's result is written on success only, and a method declared Empty yields an
        // empty variant whatever DispatchCall stored.
        if (NvSucceeded(hr) && result) *result = method->result == NvVarType::Empty ? CNvVariant() : value;
        return hr;
    } catch (const std::bad_alloc&) {
        return NV_E_OUTOFMEMORY;
    } catch (...) {
        return NV_E_FAIL;
    }
}

NVHRESULT CNvOleControl::GetDefaultSourceIID(CNvGuid* iid)
{
    if (!iid) return NV_E_POINTER;
    *iid = m_coclass.defaultSource;
    return NV_S_OK;
}

NVHRESULT CNvOleControl::DoVerb(int verb, QWidget* owner)
{
    if (verb == NV_OLEIVERB_PROPERTIES) return OnProperties(owner);
    return NV_E_NOTIMPL;
}

NVHRESULT CNvOleControl::FindConnectionPoint(const CNvGuid& iid, INvConnectionPoint** ppcp)
{
    if (!ppcp) return NV_E_POINTER;
    if (iid == m_events.Iid()) {
        *ppcp = &m_events;
        return NV_S_OK;
    }
    *ppcp = nullptr;
    return NV_E_NOINTERFACE;   // no such connection point
}

int CNvOleControl::GetPages(CNvGuid* pages, int maxPages)
{
    // The full count is returned however few were copied: with three pages, maxPages 2 copies two
    // and returns 3. A null array just asks for the count.
    const int n = static_cast<int>(m_pages.size());
    for (int i = 0; pages && i < n && i < maxPages; ++i) pages[i] = m_pages[static_cast<std::size_t>(i)];
    return n;
}

bool CNvOleControl::FireEvent(NVDISPID eventId, std::initializer_list<CNvVariant> args)
{
    return m_events.Fire(eventId, args);
}

NVHRESULT CNvOleControl::OnProperties(QWidget* owner)
{
    CNvPropertyFrame frame(owner, QString::fromUtf8(m_userTypeName));
    for (const CNvGuid& clsid : m_pages) {
        // Pages of this module come from its own factories; others through
        // the class store.
        void* pv = nullptr;
        NVHRESULT hr;
        if (CNvObjectFactory* f = m_module.FindFactory(clsid))
            hr = f->CreateInstance(IID_INvPropertyPage, &pv);
        else
            hr = NvCoCreateInstance(clsid, IID_INvPropertyPage, &pv);
        // One page that cannot be made cancels the whole dialog, before anything is shown.
        if (NvFailed(hr)) return hr;
        frame.AddPage(static_cast<INvPropertyPage*>(pv));
    }
    frame.exec();
    return NV_S_OK;
}
