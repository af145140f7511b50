// The host's handle on one control window: late-bound calls by dispatch id
// and event handlers bound by event number. It watches the window, so every
// call after the control is gone returns NV_E_UNEXPECTED instead of touching
// it; destroying the site first unbinds its handlers.
//
//   CNvControlSite site(window);                 // from NvCreateControl...
//   site.Invoke(2, {CNvVariant::Array(counts, 256), CNvVariant(std::int32_t(256))});
//   CNvVariant v; site.Invoke(8, {CNvVariant(std::int32_t(1))}, &v);
//   site.BindEvent(1, [](const CNvVariant* a, int n) { ... a[0].GetR8() ... });
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>

#include <QPointer>
#include <QWidget>

#include "NvComInterfaces.h"

class CNvControlSite : private INvEventSink {
public:
    using EventHandler = std::function<void(const CNvVariant* args, int argCount)>;

    CNvControlSite() = default;
    explicit CNvControlSite(QWidget* window) { Attach(window); }
    virtual ~CNvControlSite();
    CNvControlSite(const CNvControlSite&) = delete;
    CNvControlSite& operator=(const CNvControlSite&) = delete;

    // Attaches to a control window made by NvCreateControl; NV_E_NOINTERFACE
    // when the window is not one.
    NVHRESULT Attach(QWidget* window);
    void Detach();
    bool IsAlive() const { return m_dispatch && !m_window.isNull(); }
    QWidget* Window() const { return m_window.data(); }

    NVHRESULT GetIDOfName(const char* name, NVDISPID* dispid);
    NVHRESULT Invoke(NVDISPID dispid, const CNvVariant* args, int argCount,
                     CNvVariant* result = nullptr, int* argErr = nullptr);
    NVHRESULT Invoke(NVDISPID dispid, std::initializer_list<CNvVariant> args = {},
                     CNvVariant* result = nullptr, int* argErr = nullptr)
    {
        return Invoke(dispid, args.begin(), static_cast<int>(args.size()), result, argErr);
    }

    // Binds (or replaces) the handler of an event number of the control's
    // default event interface. The handler runs synchronously while the
    // control raises the event.
    NVHRESULT BindEvent(NVDISPID eventId, EventHandler handler);
    void UnbindEvent(NVDISPID eventId);

    NVHRESULT DoVerb(int verb, QWidget* owner);

private:
    void OnEvent(NVDISPID eventId, const CNvVariant* args, int argCount) override;
    void Unadvise();

    QPointer<QWidget> m_window;
    INvDispatch* m_dispatch = nullptr;
    INvControl* m_control = nullptr;
    INvConnectionPoint* m_events = nullptr;
    std::uint32_t m_cookie = 0;
    std::map<NVDISPID, EventHandler> m_handlers;
};
