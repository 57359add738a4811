/*
 * Drives the sample server from the client's side, through the generated wrappers, by name through
 * late binding, and through raw interfaces. Creating a gauge by program id goes through the
 * registry and loads the shared library, so the server must be registered beforehand. Besides
 * loading and aggregation, the tests follow values, errors and references across the boundary in
 * both directions. For the events, sinks defined here are connected to a gauge and change the
 * level on its way in.
 */
#include "tests/platform/server/interfaces/gauge.h"

#include "platform/base/library_folder.h"
#include "platform/com/activation.h"
#include "platform/com/connection_point.h"
#include "platform/typelib/dispatch_impl.h"
#include "platform/typelib/type_info.h"
#include "tests/support/errors.h"

#include <dlfcn.h>
#include <gmock/gmock.h>

namespace hx {
namespace {

using testing::ElementsAre;

constexpr std::u16string_view kProgId = u"HxSampleLib.HxGauge";

bool IsServerLoaded()
{
    // RTLD_NOLOAD yields a handle only if the library is already loaded. That handle counts as a
    // use, so dlclose must give it back or the library could never be unloaded.
    void* handle = dlopen((LibraryFolder() / "HxSampleLib.so").c_str(), RTLD_LAZY | RTLD_NOLOAD);
    return handle && dlclose(handle) == 0;
}

TEST(Server, StaysLoadedOnlyWhileItHasObjects)
{
    // The second round shows that the server can be loaded again after it was unloaded.
    for (int round = 0; round < 2; ++round) {
        auto gauge = api::Gauge::Create(kProgId);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(gauge->GetTypeInfo(0, LOCALE_NEUTRAL, info.Put()), S_OK);
        CoFreeUnusedLibraries();
        ASSERT_TRUE(IsServerLoaded());
        EXPECT_EQ(gauge.Get(u"Level").As<LONG>(), 0);

        gauge = nullptr;
        // Asks the server's DllCanUnloadNow, which agrees once the gauge no longer counts as a
        // lock.
        CoFreeUnusedLibraries();
        EXPECT_FALSE(IsServerLoaded());

        // The type information is still held after the library has gone, so it must not depend on
        // code or data inside it.
        Bstr name;
        info->GetDocumentation(DISPID_GAUGE_LEVEL, name.Put(), nullptr, nullptr, nullptr);
        EXPECT_EQ(name.String(), u"Level");
    }
}

class Outer final : public Implements<IUnknown> {
    // Passes the controlling unknown, so that the gauge's interfaces answer for the outermost
    // object.
    void FinalConstruct() override { inner_ = CreateObject(kProgId, ControllingUnknown()); }

    // Outer itself implements only IUnknown, so the As<api::Gauge>() below can succeed only
    // through this call.
    HRESULT QueryAggregate(REFIID iid, void** object) override
    {
        return inner_->QueryInterface(iid, object);
    }

    ComPtr<IUnknown> inner_;
};

TEST(Server, CanBeAggregated)
{
    const api::Unknown outer = Make<Outer>();
    const auto gauge = outer.As<api::Gauge>();
    gauge.Put(u"Level", 4);
    EXPECT_EQ(gauge.Level(), 4);
    // The two hold different interface pointers, so equality rests on COM identity: both lead to
    // the same IUnknown.
    EXPECT_TRUE(gauge == outer);
}

TEST(Server, IsFoundByItsProgIdInAnyCase)
{
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"hxsamplelib.HXGAUGE", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_HxGauge);
    EXPECT_EQ(CLSIDFromProgID(u"HxSampleLib.HxGauges", &clsid), CO_E_CLASSSTRING);
    // The lookup before had filled in CLSID_HxGauge, so a null id proves that the failed one
    // cleared it.
    EXPECT_EQ(clsid, CLSID_NULL);
    // A backslash must not turn a program id into a path through the registry.
    EXPECT_ERROR(CO_E_CLASSSTRING, CreateObject(u"CLSID\\HxSampleLib.HxGauge"));
}

TEST(Wrapper, ConvertsArgumentsAndResults)
{
    const auto gauge = api::Gauge::Create(CLSID_HxGauge);
    // The length is given because a string built from the bare literal would end at the zero.
    gauge.SetLabel(std::u16string(u"a\0b", 3));
    gauge.SetLevel(7);
    gauge.SetSpan({1, 2});
    // Without an index the note goes to index 1, where it is read back below.
    gauge.SetNote(u"first");
    gauge.SetNote(2, 0.5);

    EXPECT_EQ(gauge.Label(), std::u16string(u"a\0b", 3));
    EXPECT_EQ(*gauge.LevelAddress(), 7);
    EXPECT_EQ(gauge.Span(), (HxGaugeSpan{1, 2}));
    EXPECT_EQ(gauge.Note(1).As<std::u16string>(), u"first");
    EXPECT_EQ(gauge.Note(2).As<double>(), 0.5);
    // Only the count is given; 2.5, µm, true, 2 and an omitted variant are the defaults.
    EXPECT_EQ(gauge.Describe(1), u"1 2.5 µm -1 2 vt10");
    // The empty unit leaves two spaces in a row, and the gauge travels as VT_DISPATCH, which is 9.
    EXPECT_EQ(gauge.Describe(1, 3, u"", false, hxgfMetric | hxgfLocked, gauge), u"1 3  0 3 vt9");

    const SafeArray doubled = gauge.Doubled(SafeArray::From(std::array{1.0, 4.0}).Get());
    EXPECT_THAT(std::vector(doubled.Elements<double>().begin(), doubled.Elements<double>().end()),
                ElementsAre(2, 8));
}

TEST(Wrapper, FillsOutParameters)
{
    const auto gauge = api::Gauge::Create(kProgId);
    LONG number = 1;
    std::u16string text = u"a";
    bool flag = false;
    // Leaves out the flag, so it is toggled only by the second call, while the number goes from 1
    // to 3 and the text gains two marks.
    gauge.Advance(number, text);
    gauge.Advance(number, text, &flag);
    EXPECT_EQ(std::tie(number, text, flag), std::tuple(3, u"a!!", true));

    // The out arguments start with values of their own, another gauge and a string, which the call
    // has to replace.
    auto reported = api::Gauge::Create(kProgId);
    Variant level = u"replaced";
    gauge.Report(text, reported, level);
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(reported == gauge);
    EXPECT_EQ(level.vt, VT_I4);
}

TEST(Wrapper, QueriesInterfaces)
{
    const auto gauge = api::Gauge::Create(kProgId);
    const api::Labelled base = gauge;
    EXPECT_EQ(api::Gauge::Query(Variant(base)).Raw(), gauge.Raw());
    // TryAs reports a missing interface as an empty result, whereas Query throws E_NOINTERFACE.
    EXPECT_FALSE(gauge.TryAs<ITypeInfo>());
    EXPECT_ERROR(E_NOINTERFACE, api::Gauge::Query(Make<Implements<IUnknown>>()));
    // No partner was set, so the call is made on an empty wrapper.
    EXPECT_ERROR(E_POINTER, gauge.Partner().Level());

    ComPtr<IHxGauge> byAlias;
    EXPECT_EQ(gauge->QueryInterface(IHxGauge::kAliasIid, byAlias.PutVoid()), S_OK);
}

TEST(Wrapper, ThrowsTheCalleesDescriptionEarlyAndLateBound)
{
    const auto gauge = api::Gauge::Create(kProgId);
    const auto isRich = testing::Throws<Error>(
        testing::AllOf(testing::Property(&Error::Code, E_INVALIDARG),
                       testing::Property(&Error::Detail, "The level is negative.")));
    EXPECT_THAT([&] { gauge.SetLevel(-1); }, isRich);
    // The same refusal, reached by name, must carry the same code and description as the direct
    // call.
    EXPECT_THAT([&] { gauge.Put(u"Level", -1); }, isRich);
}

/// Adds to the level that is about to be set.
template <class Events>
class Sink final : public Implements<Events> {
public:
    explicit Sink(LONG increment) : increment_(increment) {}

    HRESULT Changing(IHxGauge* gauge, BSTR label, LONG* level) override
    {
        // Calls back into the gauge while put_Level is still running.
        EXPECT_EQ(api::Gauge(gauge).Label(), View(label));
        *level += increment_;
        return S_OK;
    }

private:
    LONG increment_;
};

TEST(Events, ReachSinksOfBothKinds)
{
    const auto gauge = api::Gauge::Create(kProgId);
    gauge.SetLabel(u"depth");
    // The pointer from Make goes at the end of the statement, so from then on the connection keeps
    // the sink alive.
    const EventConnection late(gauge.Raw(), DIID__DHxGaugeEvents,
                               Make<Sink<DispatchImpl<_DHxGaugeEvents>>>(10).Get());
    const EventConnection early(gauge.Raw(), IID__IHxGaugeEvents,
                                Make<Sink<_IHxGaugeEvents>>(100).Get());
    // The sinks add 10 and 100 to the 1.
    gauge.SetLevel(1);
    EXPECT_EQ(gauge.Level(), 111);
}

TEST(Events, CanReturnAValue)
{
    struct Adviser final : Implements<DispatchImpl<_DHxGaugeEvents>> {
        HRESULT SuggestLabel(VARIANT hint, BSTR* label) override
        {
            // As converts the number 12 to the string "12", and Detach leaves the freeing of it to
            // the caller.
            return ToHResult([&] { Out(label) = As<Bstr>(hint).Detach(); });
        }
    };
    const auto sink = Make<Adviser>();
    const auto caller = SinkCaller<_DHxGaugeEvents>(sink.Get());
    Bstr label;
    EXPECT_EQ(caller->SuggestLabel(Variant(12), label.Put()), S_OK);
    EXPECT_EQ(label.String(), u"12");
}

} // namespace
} // namespace hx
