// The source side of one event interface: hosts advise their sinks, and the
// object fires events by number to every advised sink in the order they were
// advised. A sink may unadvise, and a handler may even destroy the object,
// while an event is being fired.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "NvComInterfaces.h"

class CNvConnectionPoint : public INvConnectionPoint {
public:
    explicit CNvConnectionPoint(const CNvGuid& iid);
    virtual ~CNvConnectionPoint();
    CNvConnectionPoint(const CNvConnectionPoint&) = delete;
    CNvConnectionPoint& operator=(const CNvConnectionPoint&) = delete;

    NVHRESULT QueryInterface(const CNvGuid& iid, void** ppv) override;
    NVHRESULT GetConnectionInterface(CNvGuid* iid) override;
    NVHRESULT Advise(INvEventSink* sink, std::uint32_t* cookie) override;
    NVHRESULT Unadvise(std::uint32_t cookie) override;

    const CNvGuid& Iid() const { return m_iid; }
    int SinkCount() const { return static_cast<int>(m_connections.size()); }

    // Calls every sink with the event. Returns false when this connection
    // point was destroyed by a handler (the caller must then not touch its
    // object any more).
    bool Fire(NVDISPID eventId, const CNvVariant* args, int argCount);
    bool Fire(NVDISPID eventId, std::initializer_list<CNvVariant> args)
    {
        return Fire(eventId, args.begin(), static_cast<int>(args.size()));
    }

private:
    struct Connection {
        std::uint32_t cookie;
        INvEventSink* sink;
    };
    CNvGuid m_iid;
    std::vector<Connection> m_connections;
    std::uint32_t m_nextCookie = 1;
    std::shared_ptr<bool> m_alive;
};
