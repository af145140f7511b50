/*
 * Keeps a list of sinks under numeric cookies and calls them in order when an event fires. Firing
 * has to survive handlers that change the list or destroy this object, so it works from a copy of
 * the cookies and a shared alive flag.
 */
#include "CNvConnectionPoint.h"

CNvConnectionPoint::CNvConnectionPoint(const CNvGuid& iid)
    : m_iid(iid), m_alive(std::make_shared<bool>(true))
{
}

CNvConnectionPoint::~CNvConnectionPoint()
{
    *m_alive = false;
}

NVHRESULT CNvConnectionPoint::QueryInterface(const CNvGuid& iid, void** ppv)
{
    if (!ppv) return NV_E_POINTER;
    if (iid == IID_INvUnknown || iid == IID_INvConnectionPoint) {
        *ppv = static_cast<INvConnectionPoint*>(this);
        return NV_S_OK;
    }
    *ppv = nullptr;
    return NV_E_NOINTERFACE;
}

NVHRESULT CNvConnectionPoint::GetConnectionInterface(CNvGuid* iid)
{
    if (!iid) return NV_E_POINTER;
    *iid = m_iid;
    return NV_S_OK;
}

// Only the raw pointer is stored, so a sink must unadvise before it goes away. A sink advised
// twice gets two cookies and each event twice.
NVHRESULT CNvConnectionPoint::Advise(INvEventSink* sink, std::uint32_t* cookie)
{
    if (!sink || !cookie) return NV_E_POINTER;
    *cookie = m_nextCookie++;
    m_connections.push_back({*cookie, sink});
    return NV_S_OK;
}

NVHRESULT CNvConnectionPoint::Unadvise(std::uint32_t cookie)
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->cookie == cookie) {
            m_connections.erase(it);
            return NV_S_OK;
        }
    }
    return NV_E_INVALIDARG;
}

bool CNvConnectionPoint::Fire(NVDISPID eventId, const CNvVariant* args, int argCount)
{
    // This local copy keeps the flag readable after the object is gone.
    const std::shared_ptr<bool> alive = m_alive;
    // With cookies 1, 2 and 3, if the first handler unadvises 2, sink 3 is still called. Sinks
    // advised during the event wait for the next one.
    std::vector<std::uint32_t> cookies;
    cookies.reserve(m_connections.size());
    for (const auto& c : m_connections) cookies.push_back(c.cookie);
    for (std::uint32_t cookie : cookies) {
        INvEventSink* sink = nullptr;
        for (const auto& c : m_connections)
            if (c.cookie == cookie) sink = c.sink;
        if (!sink) continue;   // unadvised by an earlier handler
        sink->OnEvent(eventId, args, argCount);
        // Must come before the next lookup, which reads m_connections.
        if (!*alive) return false;
    }
    return true;
}
