// The interfaces through which hosts and in-process components meet. A
// component hands out an interface through QueryInterface; objects are not
// reference counted: class factories live as long as their module is loaded,
// and a control lives as long as its window (its parent widget owns it).
// Hosts keep a guarded handle (CNvControlSite) rather than raw pointers.
//
// Methods never throw across the module boundary; failures are result codes.
#pragma once

#include "CNvGuid.h"
#include "CNvVariant.h"
#include "NvComTypes.h"

class QWidget;

// Interface identifiers of this layer.
inline constexpr CNvGuid IID_INvUnknown = CNvGuid::FromString("{84935942-5FB5-4729-B8EF-2C3FBC3771EA}");
inline constexpr CNvGuid IID_INvClassFactory = CNvGuid::FromString("{AFA552D7-79FA-48F7-9356-D0D7D60CD886}");
inline constexpr CNvGuid IID_INvDispatch = CNvGuid::FromString("{1C21801D-7D56-419F-914A-4D54B4734BF6}");
inline constexpr CNvGuid IID_INvConnectionPoint = CNvGuid::FromString("{86BBD70A-7B42-40EC-A9ED-A44E768DABC7}");
inline constexpr CNvGuid IID_INvConnectionPointContainer = CNvGuid::FromString("{674C9E5B-1BA4-4D7A-9A4A-DB70E2D8C796}");
inline constexpr CNvGuid IID_INvControl = CNvGuid::FromString("{FD682066-9F12-4B87-AC47-2BC5E0DFD3A0}");
inline constexpr CNvGuid IID_INvSpecifyPropertyPages = CNvGuid::FromString("{03463F2B-1E31-4372-B6AA-F94DE037024A}");
inline constexpr CNvGuid IID_INvPropertyPage = CNvGuid::FromString("{01ED7512-86A4-4CBC-B19C-18D91DACB3D6}");

class INvUnknown {
public:
    // Sets *ppv to the requested interface of this object, or to null with
    // NV_E_NOINTERFACE.
    virtual NVHRESULT QueryInterface(const CNvGuid& iid, void** ppv) = 0;

protected:
    ~INvUnknown() = default;
};

class INvClassFactory : public INvUnknown {
public:
    // Creates a new object of the factory's class and returns its interface
    // iid. A control is created without a parent; the host places it.
    virtual NVHRESULT CreateInstance(const CNvGuid& iid, void** ppv) = 0;
    // Keeps the module loaded while locked.
    virtual NVHRESULT LockServer(bool lock) = 0;

protected:
    ~INvClassFactory() = default;
};

// Late-bound calls by dispatch identifier. Arguments are given in their
// declared order.
class INvDispatch : public INvUnknown {
public:
    virtual NVHRESULT GetIDOfName(const char* name, NVDISPID* dispid) = 0;
    // result may be null when the caller does not want it. On a type error
    // *argErr (when given) receives the index of the offending argument.
    virtual NVHRESULT Invoke(NVDISPID dispid, const CNvVariant* args, int argCount,
                             CNvVariant* result, int* argErr) = 0;

protected:
    ~INvDispatch() = default;
};

// The host's receiver of a component's events, called synchronously on the
// user-interface thread with the event's number and arguments.
class INvEventSink {
public:
    virtual void OnEvent(NVDISPID eventId, const CNvVariant* args, int argCount) = 0;

protected:
    ~INvEventSink() = default;
};

class INvConnectionPoint : public INvUnknown {
public:
    virtual NVHRESULT GetConnectionInterface(CNvGuid* iid) = 0;
    virtual NVHRESULT Advise(INvEventSink* sink, std::uint32_t* cookie) = 0;
    virtual NVHRESULT Unadvise(std::uint32_t cookie) = 0;

protected:
    ~INvConnectionPoint() = default;
};

class INvConnectionPointContainer : public INvUnknown {
public:
    virtual NVHRESULT FindConnectionPoint(const CNvGuid& iid, INvConnectionPoint** ppcp) = 0;

protected:
    ~INvConnectionPointContainer() = default;
};

// What a container needs of a control: its window, its default event
// interface and its verbs.
class INvControl : public INvUnknown {
public:
    virtual QWidget* GetWindow() = 0;
    virtual NVHRESULT GetDefaultSourceIID(CNvGuid* iid) = 0;
    virtual NVHRESULT DoVerb(int verb, QWidget* owner) = 0;

protected:
    ~INvControl() = default;
};

class INvSpecifyPropertyPages : public INvUnknown {
public:
    // Writes up to maxPages class ids and returns how many pages there are.
    virtual int GetPages(CNvGuid* pages, int maxPages) = 0;

protected:
    ~INvSpecifyPropertyPages() = default;
};

class INvPropertyPage : public INvUnknown {
public:
    // The page's window (created without a parent; the frame that shows the
    // page takes it over) and its tab caption (UTF-8).
    virtual QWidget* GetPageWindow() = 0;
    virtual const char* GetTitle() = 0;

protected:
    ~INvPropertyPage() = default;
};
