/*
 * Connects host code to one control through interface pointers taken from its window. Calls are
 * forwarded only while the watched window exists. The site advises itself as a single sink when
 * the first handler is bound, and incoming events are then routed by number through the handler
 * map.
 */
#include "CNvControlSite.h"

#include "NvComHost.h"

CNvControlSite::~CNvControlSite()
{
    Detach();
}

NVHRESULT CNvControlSite::Attach(QWidget* window)
{
    // Drops the previous control first, so a failed attach leaves the site detached.
    Detach();
    INvUnknown* unknown = NvControlFromWindow(window);
    if (!unknown) return NV_E_NOINTERFACE;
    void* disp = nullptr;
    void* control = nullptr;
    NVHRESULT hr = unknown->QueryInterface(IID_INvDispatch, &disp);
    if (NvSucceeded(hr)) hr = unknown->QueryInterface(IID_INvControl, &control);
    // The members are set only once both interfaces are found, so a live site has both pointers.
    if (NvFailed(hr)) return hr;
    m_window = window;
    m_dispatch = static_cast<INvDispatch*>(disp);
    m_control = static_cast<INvControl*>(control);
    return NV_S_OK;
}

void CNvControlSite::Detach()
{
    // Has to run first: it checks IsAlive, which needs the window and dispatch pointers that are
    // cleared below.
    Unadvise();
    m_handlers.clear();
    m_window.clear();
    m_dispatch = nullptr;
    m_control = nullptr;
}

void CNvControlSite::Unadvise()
{
    // Once the window is gone the connection point may be gone too, so the pointer is just
    // dropped.
    if (m_events && IsAlive()) m_events->Unadvise(m_cookie);
    m_events = nullptr;
    m_cookie = 0;
}

NVHRESULT CNvControlSite::GetIDOfName(const char* name, NVDISPID* dispid)
{
    if (!IsAlive()) return NV_E_UNEXPECTED;
    return m_dispatch->GetIDOfName(name, dispid);
}

NVHRESULT CNvControlSite::Invoke(NVDISPID dispid, const CNvVariant* args, int argCount,
                                 CNvVariant* result, int* argErr)
{
    if (!IsAlive()) return NV_E_UNEXPECTED;
    return m_dispatch->Invoke(dispid, args, argCount, result, argErr);
}

NVHRESULT CNvControlSite::BindEvent(NVDISPID eventId, EventHandler handler)
{
    if (!IsAlive()) return NV_E_UNEXPECTED;
    if (!handler) return NV_E_INVALIDARG;
    // Only the first binding advises; later ones reuse the connection and just change the map.
    if (!m_events) {
        void* pc = nullptr;
        NVHRESULT hr = m_dispatch->QueryInterface(IID_INvConnectionPointContainer, &pc);
        if (NvFailed(hr)) return hr;
        CNvGuid source;
        hr = m_control->GetDefaultSourceIID(&source);
        if (NvFailed(hr)) return hr;
        INvConnectionPoint* cp = nullptr;
        hr = static_cast<INvConnectionPointContainer*>(pc)->FindConnectionPoint(source, &cp);
        if (NvFailed(hr)) return hr;
        hr = cp->Advise(this, &m_cookie);
        if (NvFailed(hr)) return hr;
        // Stored only after Advise succeeds, so a failed attempt is retried in full by the next
        // BindEvent.
        m_events = cp;
    }
    m_handlers[eventId] = std::move(handler);
    return NV_S_OK;
}

void CNvControlSite::UnbindEvent(NVDISPID eventId)
{
    // The site stays advised even with no handlers left; events without a handler are ignored in
    // OnEvent.
    m_handlers.erase(eventId);
}

NVHRESULT CNvControlSite::DoVerb(int verb, QWidget* owner)
{
    if (!IsAlive()) return NV_E_UNEXPECTED;
    return m_control->DoVerb(verb, owner);
}

void CNvControlSite::OnEvent(NVDISPID eventId, const CNvVariant* args, int argCount)
{
    const auto it = m_handlers.find(eventId);
    if (it == m_handlers.end()) return;
    // A copy: the handler may unbind itself or destroy this site.
    const EventHandler handler = it->second;
    // No member may be used after this call, since the site may no longer exist.
    handler(args, argCount);
}
