// The base of an in-process control: a child window that is also the
// component object. It answers QueryInterface for its dispatch interface,
// its control interface, its connection points and its property pages;
// checks every late-bound call against the type library before handing it to
// the derived class; fires its events through its default event interface;
// counts itself among its module's live objects; and opens its property
// pages for the properties verb.
#pragma once

#include <initializer_list>
#include <vector>

#include <QWidget>

#include "CNvConnectionPoint.h"
#include "CNvTypeLib.h"
#include "NvComInterfaces.h"

class CNvComModule;

class CNvOleControl : public QWidget,
                      public INvDispatch,
                      public INvControl,
                      public INvConnectionPointContainer,
                      public INvSpecifyPropertyPages {
public:
    CNvOleControl(CNvComModule& module, const CNvCoClassInfo& coclass,
                  const CNvInterfaceInfo& dispatch, std::vector<CNvGuid> propertyPages,
                  const char* userTypeName);
    ~CNvOleControl() override;

    NVHRESULT QueryInterface(const CNvGuid& iid, void** ppv) override;

    NVHRESULT GetIDOfName(const char* name, NVDISPID* dispid) override;
    NVHRESULT Invoke(NVDISPID dispid, const CNvVariant* args, int argCount, CNvVariant* result,
                     int* argErr) override;

    QWidget* GetWindow() override { return this; }
    NVHRESULT GetDefaultSourceIID(CNvGuid* iid) override;
    NVHRESULT DoVerb(int verb, QWidget* owner) override;

    NVHRESULT FindConnectionPoint(const CNvGuid& iid, INvConnectionPoint** ppcp) override;

    int GetPages(CNvGuid* pages, int maxPages) override;

protected:
    // One checked call: args are already coerced to the declared types and
    // their count is right. The result (when the method has one) goes to
    // *result. Runs on the user-interface thread.
    virtual NVHRESULT DispatchCall(NVDISPID dispid, const CNvVariant* args, CNvVariant* result) = 0;

    // Fires an event of the default event interface. False when a handler
    // destroyed this control (return at once then).
    bool FireEvent(NVDISPID eventId, std::initializer_list<CNvVariant> args);

    // The properties verb: a modal frame with the control's pages.
    NVHRESULT OnProperties(QWidget* owner);

private:
    CNvComModule& m_module;
    const CNvCoClassInfo& m_coclass;
    const CNvInterfaceInfo& m_dispatch;
    std::vector<CNvGuid> m_pages;
    const char* m_userTypeName;
    CNvConnectionPoint m_events;
};
