// Late-bound calls and events of a control built on CNvOleControl, with a
// small control of this test program.
#include <memory>
#include <vector>

#include <QPointer>

#include <gtest/gtest.h>

#include "CNvComModule.h"
#include "CNvOleControl.h"

namespace {

constexpr CNvGuid kDispIid = CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-0000000000B1}");
constexpr CNvGuid kEventIid = CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-0000000000B2}");
constexpr CNvGuid kClsid = CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-0000000000B3}");

// Builds the library description once, on the first call, and hands out the same object each time.
// CFakeControl takes coclasses[0] and interfaces[0] from it, so the order of these lists matters:
// _DFake with its three methods has to stay first. The ids 1, 2 and 3 are the cases in
// DispatchCall, and the declared parameter types are what Invoke checks and coerces against.
const CNvTypeLib& FakeLib()
{
    using T = NvVarType;
    static const CNvTypeLib lib{
        CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-0000000000B4}"), "FakeLib", 1, 0, "Fake", "",
        {{kDispIid, "_DFake", "", {
              {1, "Add", {{"a", T::I4}, {"b", T::I4}}, T::I4},
              {2, "Sum", {{"data", T::ArrayR8}, {"length", T::I4}}, T::R8},
              {3, "Ping", {{"tag", T::UI2}}, T::Empty},
          }},
         {kEventIid, "_DFakeEvents", "", {}}},
        {{kClsid, "Fake", "Fake Control", kDispIid, kEventIid}}};
    return lib;
}

// Constant-initialised, so it is ready before any code of the program runs, whatever the order in
// which other globals are set up.
constinit CNvFactoryList g_factories;

// Never called; only its address is used, to give the module a location inside this program.
void Anchor() {}

// One module for all tests here, made on first use. Its object count therefore carries over from
// test to test, and the last test depends on each earlier control having been destroyed.
CNvComModule& FakeModule()
{
    static CNvComModule module(g_factories, FakeLib(), reinterpret_cast<const void*>(&Anchor));
    return module;
}

class CFakeControl : public CNvOleControl {
public:
    CFakeControl() : CNvOleControl(FakeModule(), FakeLib().coclasses[0], FakeLib().interfaces[0], {}, "Fake") {}
    bool lastFireSurvived = true;

protected:
    // Reads its arguments without checking count or type, because Invoke has matched them to the
    // FakeLib declaration by then. It also writes through result unconditionally, although a
    // caller of Invoke may pass null there, so Invoke has to supply a place for the value.
    NVHRESULT DispatchCall(NVDISPID id, const CNvVariant* args, CNvVariant* result) override
    {
        switch (id) {
        case 1:
            *result = CNvVariant(args[0].GetI4() + args[1].GetI4());
            return NV_S_OK;
        case 2: {
            double s = 0;
            // Both limits are needed: a length beyond the array's count would read past its end. A
            // zero or negative length sums nothing and gives 0.
            for (int i = 0; i < args[1].GetI4() && static_cast<std::size_t>(i) < args[0].ArrayCount(); ++i)
                s += args[0].ArrayAs<double>()[i];
            *result = CNvVariant(s);
            return NV_S_OK;
        }
        case 3:
            lastFireSurvived = true;
            // The second event argument is a double, so a tag of 6 fires event 7 with 6 and 3.0. A
            // false return means a handler has deleted this control, after which no member may be
            // used, not even to report success.
            if (!FireEvent(7, {CNvVariant(args[0].GetUI2()), CNvVariant(args[0].GetUI2() * 0.5)}))
                return NV_S_FALSE;   // this control is gone: touch nothing
            return NV_S_OK;
        }
        return NV_DISP_E_MEMBERNOTFOUND;
    }
};

// Keeps each event as one flat list, the event id first and its arguments after it, so that a test
// can compare a whole event with a single vector.
struct CRecordingSink : INvEventSink {
    virtual ~CRecordingSink() = default;
    std::vector<std::vector<CNvVariant>> events;
    std::function<void()> onEvent;
    void OnEvent(NVDISPID id, const CNvVariant* args, int n) override
    {
        std::vector<CNvVariant> e{CNvVariant(std::int32_t(id))};
        e.insert(e.end(), args, args + n);
        events.push_back(e);
        // Runs after the event is stored, so the record is complete even when the handler
        // unadvises a sink or deletes the control.
        if (onEvent) onEvent();
    }
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the lookup
// fails the test is marked as failed and the pointer comes back as the lookup left it.
INvConnectionPoint* EventPoint(CFakeControl& c)
{
    INvConnectionPoint* cp = nullptr;
    EXPECT_EQ(c.FindConnectionPoint(kEventIid, &cp), NV_S_OK);
    return cp;
}

}  // namespace

TEST(Dispatch, CallsByIdWithCheckedAndCoercedArguments)
{
    CFakeControl c;
    INvDispatch* d = &c;
    NVDISPID id = 0;
    // Names are matched without regard to case: "sum" finds the method declared as "Sum".
    EXPECT_EQ(d->GetIDOfName("sum", &id), NV_S_OK);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(d->GetIDOfName("Product", &id), NV_DISP_E_UNKNOWNNAME);

    CNvVariant r;
    const CNvVariant add[] = {CNvVariant(std::int32_t(2)), CNvVariant(2.5)};   // 2.5 -> 2
    EXPECT_EQ(d->Invoke(1, add, 2, &r, nullptr), NV_S_OK);
    // 2.5 becomes 2 on its way to the I4 parameter, half going to the even neighbour, so the sum
    // is 2 + 2 = 4.
    EXPECT_EQ(r, CNvVariant(std::int32_t(4)));
    EXPECT_EQ(d->Invoke(1, add, 2, nullptr, nullptr), NV_S_OK);   // result not wanted

    const double data[3] = {1, 2, 3.5};
    const CNvVariant sum[] = {CNvVariant::Array(data, 3), CNvVariant(std::int32_t(3))};
    EXPECT_EQ(d->Invoke(2, sum, 2, &r, nullptr), NV_S_OK);
    EXPECT_EQ(r, CNvVariant(6.5));
}

TEST(Dispatch, RejectsUnknownIdsAndWrongArguments)
{
    CFakeControl c;
    INvDispatch* d = &c;
    const float fdata[1] = {1};
    // argErr is the zero-based position of the argument at fault, or -1 when the failure does not
    // belong to a single argument, as with an unknown id or a wrong count.
    struct Case {
        const char* what;
        NVDISPID id;
        std::vector<CNvVariant> args;
        NVHRESULT hr;
        int argErr;
    };
    const Case cases[] = {
        {"unknown id 0", 0, {}, NV_DISP_E_MEMBERNOTFOUND, -1},
        {"unknown id 99", 99, {}, NV_DISP_E_MEMBERNOTFOUND, -1},
        {"too few", 1, {CNvVariant(std::int32_t(1))}, NV_DISP_E_BADPARAMCOUNT, -1},
        {"too many", 3, {CNvVariant(std::int32_t(1)), CNvVariant(std::int32_t(1))}, NV_DISP_E_BADPARAMCOUNT, -1},
        {"array for a number", 1, {CNvVariant(std::int32_t(1)), CNvVariant::Array(fdata, 1)}, NV_DISP_E_TYPEMISMATCH, 1},
        {"float array for a double array", 2, {CNvVariant::Array(fdata, 1), CNvVariant(std::int32_t(1))}, NV_DISP_E_TYPEMISMATCH, 0},
        {"empty argument", 3, {CNvVariant()}, NV_DISP_E_TYPEMISMATCH, 0},
        {"does not fit", 3, {CNvVariant(std::int32_t(70000))}, NV_DISP_E_OVERFLOW, 0},
        {"not a number", 1, {CNvVariant(std::nan("")), CNvVariant(std::int32_t(1))}, NV_DISP_E_OVERFLOW, 0},
    };
    for (const Case& k : cases) {
        int argErr = -1;
        // A value no method here would give, so that a write to the result on a failing call shows
        // up.
        CNvVariant r(123.0);
        EXPECT_EQ(d->Invoke(k.id, k.args.data(), static_cast<int>(k.args.size()), &r, &argErr), k.hr) << k.what;
        EXPECT_EQ(argErr, k.argErr) << k.what;
        EXPECT_EQ(r, CNvVariant(123.0)) << k.what;   // no result on failure
    }
}

TEST(Dispatch, FiresEventsByNumberToEveryAdvisedSink)
{
    CFakeControl c;
    INvConnectionPoint* cp = EventPoint(c);
    ASSERT_NE(cp, nullptr);
    CRecordingSink a, b;
    std::uint32_t ca = 0, cb = 0;
    ASSERT_EQ(cp->Advise(&a, &ca), NV_S_OK);
    ASSERT_EQ(cp->Advise(&b, &cb), NV_S_OK);
    EXPECT_NE(ca, cb);

    const CNvVariant ping[] = {CNvVariant(std::uint16_t(6))};
    ASSERT_EQ(c.Invoke(3, ping, 1, nullptr, nullptr), NV_S_OK);
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0], (std::vector<CNvVariant>{CNvVariant(std::int32_t(7)), CNvVariant(std::uint16_t(6)),
                                                     CNvVariant(3.0)}));
    EXPECT_EQ(b.events.size(), 1u);

    // A sink that unadvises another during the event: the other hears nothing.
    a.onEvent = [&] { cp->Unadvise(cb); };
    ASSERT_EQ(c.Invoke(3, ping, 1, nullptr, nullptr), NV_S_OK);
    EXPECT_EQ(a.events.size(), 2u);
    EXPECT_EQ(b.events.size(), 1u);
    // The handler removed b during the event, so its cookie is no longer valid and a second
    // removal is refused.
    EXPECT_EQ(cp->Unadvise(cb), NV_E_INVALIDARG);
    EXPECT_EQ(cp->Unadvise(ca), NV_S_OK);

    INvConnectionPoint* other = nullptr;
    // Only the event interface has a connection point. Asking for the dispatch interface fails and
    // leaves the output null.
    EXPECT_EQ(c.FindConnectionPoint(kDispIid, &other), NV_E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(Dispatch, AHandlerMayDestroyTheControlThatFiresTheEvent)
{
    // On the heap, because the handler deletes it in the middle of the call. The QPointer turns
    // null by itself when the widget is destroyed, which gives the test a way to ask about c
    // without touching it.
    auto* c = new CFakeControl;
    QPointer<QWidget> guard(c);
    CRecordingSink first, second;
    std::uint32_t cookie;
    EventPoint(*c)->Advise(&first, &cookie);
    EventPoint(*c)->Advise(&second, &cookie);
    first.onEvent = [&] { delete c; };
    const CNvVariant ping[] = {CNvVariant(std::uint16_t(1))};
    // The code travels from FireEvent's false through DispatchCall and out of Invoke, none of
    // which may use the control on the way back. From here on c dangles.
    EXPECT_EQ(c->Invoke(3, ping, 1, nullptr, nullptr), NV_S_FALSE);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_TRUE(second.events.empty());   // nothing is fired from a dead control
}

TEST(Dispatch, ControlsCountAmongTheModulesLiveObjects)
{
    EXPECT_EQ(FakeModule().CanUnloadNow(), NV_S_OK);
    {
        CFakeControl c;
        EXPECT_EQ(FakeModule().ObjectCount(), 1);
        EXPECT_EQ(FakeModule().CanUnloadNow(), NV_S_FALSE);
        void* p = nullptr;
        EXPECT_EQ(c.QueryInterface(kDispIid, &p), NV_S_OK);
        // The cast matters: with several base classes the INvDispatch part need not lie at the
        // control's own address.
        EXPECT_EQ(p, static_cast<INvDispatch*>(&c));
        EXPECT_EQ(c.QueryInterface(IID_INvPropertyPage, &p), NV_E_NOINTERFACE);
        // p still held the pointer from the query before, so this shows that a failed query clears
        // it.
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(FakeModule().CanUnloadNow(), NV_S_OK);
}
