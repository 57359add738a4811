// A complete server on nothing but the platform.

#include "platform/automation/error_info.h"
#include "platform/base/library_folder.h"
#include "platform/com/class_factory.h"
#include "platform/com/connection_point.h"
#include "platform/files/paths.h"
#include "platform/registry/registrar.h"
#include "platform/registry/registry.h"
#include "platform/text/encoding.h"
#include "platform/typelib/dispatch_impl.h"
#include "platform/typelib/type_info.h"
#include "tests/platform/server/interfaces/gauge.h"

#include <fmt/format.h>

#include <map>

namespace {

using namespace hx;

// Most methods do their work inside ToHResult, so that a failure in it leaves as an HRESULT. The
// members are plain and unlocked, and both connection points are built over the gauge itself.
class Gauge final
    : public Implements<DispatchImpl<IHxGauge>, ISupportErrorInfo, ConnectionPointContainer> {
public:
    // Answers yes for each interface without looking at the id, so a client knows that it may ask
    // for the description that put_Level leaves.
    HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

    HRESULT get_Label(BSTR* label) override
    {
        return ToHResult([&] { Out(label) = AllocBstr(label_); });
    }

    HRESULT put_Label(BSTR label) override
    {
        // View takes the length from the BSTR itself, so a label with a zero inside, such as
        // "a\0b", is kept whole.
        return ToHResult([&] { label_ = Bstr(View(label)); });
    }

    HRESULT get_Level(LONG* level) override
    {
        return ToHResult([&] { Out(level) = level_; });
    }

    HRESULT put_Level(LONG level) override
    {
        // Refused before any sink hears of it and before level_ changes, so a failed call leaves
        // the gauge as it was.
        if (level < 0) {
            SetThreadError({.source = u"Gauge", .description = u"The level is negative."});
            return E_INVALIDARG;
        }
        // The sinks share the local level and may change it, dispatch sinks first. With 1 passed
        // in, one sink adding 10 and another adding 100, 111 is stored. Until then level_ still
        // has the old value for a sink that reads it back.
        Announce<_DHxGaugeEvents>(dispatchEvents_, level);
        Announce<_IHxGaugeEvents>(events_, level);
        level_ = level;
        return S_OK;
    }

    HRESULT get_Note(LONG index, VARIANT* note) override
    {
        // Indexing the map inserts a default Variant under an unused index, so reading an unknown
        // note succeeds and leaves an entry behind.
        return ToHResult([&] { Out(note) = Variant(notes_[index]); });
    }

    HRESULT put_Note(LONG index, VARIANT note) override
    {
        return ToHResult([&] { notes_[index] = Variant::ValueOf(note); });
    }

    HRESULT get_Partner(IHxGauge** partner) override
    {
        return ToHResult([&] { partner_.CopyTo(partner); });
    }

    HRESULT putref_Partner(IHxGauge* partner) override
    {
        // The wrapper takes a reference, so a gauge that is its own partner holds itself until a
        // null partner is put.
        partner_ = partner;
        return S_OK;
    }

    HRESULT get_Span(HxGaugeSpan* span) override
    {
        return ToHResult([&] { Out(span) = span_; });
    }

    HRESULT put_Span(HxGaugeSpan span) override
    {
        span_ = span;
        return S_OK;
    }

    HRESULT Describe(SHORT count, double factor, BSTR unit, VARIANT_BOOL exact, hxGaugeFlags flags,
                     VARIANT extra, BSTR* text) override
    {
        return ToHResult([&] {
            // The raw values are printed: a true `exact` shows as -1, and an omitted `extra` as
            // vt10, which is VT_ERROR.
            Out(text) =
                AllocBstr(FromUtf8(fmt::format("{} {} {} {} {} vt{}", count, factor,
                                               ToUtf8(View(unit)), exact, LONG{flags}, extra.vt)));
        });
    }

    HRESULT Advance(LONG* number, BSTR* text, VARIANT_BOOL* flag) override
    {
        return ToHResult([&] {
            ++Out(number);
            // The callee owns the incoming string of an in/out BSTR. Attach takes it over, and it
            // is freed at the end of the block, after the new text has been built from it.
            const Bstr old = Bstr::Attach(Out(text));
            *text = AllocBstr(old.String() + u'!');
            // Toggled as a bool and converted back, because VARIANT_TRUE is -1 and a plain `!`
            // yields 0 or 1.
            Out(flag) = ToVariantBool(!Out(flag));
        });
    }

    HRESULT Report(BSTR* label, IHxGauge** self, VARIANT* level) override
    {
        return ToHResult([&] {
            Out(label) = AllocBstr(label_);
            api::Gauge(this).CopyTo(self);
            Out(level) = Variant(level_);
        });
    }

    HRESULT Doubled(SAFEARRAY* values, SAFEARRAY** doubled) override
    {
        return ToHResult([&] {
            // The doubling works on a copy, so the caller's array keeps its values: {1, 4} stays
            // and {2, 8} is returned.
            SafeArray result = SafeArray::CopyOf(values);
            for (double& value : result.Elements<double>())
                value *= 2;
            Out(doubled) = result.Detach();
        });
    }

    HRESULT LevelAddress(const LONG** address) override
    {
        // This is the member's own address: it shows later levels too, and is valid only while the
        // gauge lives.
        return ToHResult([&] { Out(address) = &level_; });
    }

private:
    // Events must be the interface that the sinks of `point` were connected for, since each sink
    // is called through it.
    template <class Events>
    void Announce(const ConnectionPoint& point, LONG& level)
    {
        point.ForEachSink([&](IUnknown* sink) {
            SinkCaller<Events>(sink)->Changing(this, label_.Get(), &level);
        });
    }

    Bstr label_;
    LONG level_ = 0;
    HxGaugeSpan span_{};
    std::map<LONG, Variant> notes_;
    api::Gauge partner_;
    ConnectionPoint dispatchEvents_{*this, _DHxGaugeEvents::kIid};
    ConnectionPoint events_{*this, _IHxGaugeEvents::kIid};
};

// DllRegisterServer fills in %CLSID%. NoRemove protects the CLSID key, which all classes share,
// while ForceRemove clears this class's own key before it is written.
constexpr std::string_view kScript = R"(
    HKCR {
        HxSampleLib.HxGauge { CLSID = s '%CLSID%' }
        NoRemove CLSID { ForceRemove %CLSID% { InprocServer32 = s 'HxSampleLib.so' } }
    })";

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    // One factory serves the whole module and is built at the first call. It is given the same
    // lock count that DllCanUnloadNow reads.
    static ClassFactory factory(Allocate<Gauge>, moduleLockCount);
    return clsid == CLSID_HxGauge ? factory.QueryInterface(iid, object) : CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT DllCanUnloadNow()
{
    return moduleLockCount == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT DllRegisterServer()
{
    return ToHResult([] {
        Registry::System().Update([](RegistryKey& root) {
            RegisterScript(root, kScript, {{"CLSID", FromUtf8(ToString(CLSID_HxGauge))}});
        });
        const std::u16string file = PathText(LibraryFolder() / "HxSampleLib.tlb");
        ComPtr<ITypeLib> library;
        Check(LoadTypeLib(file.c_str(), library.Put()));
        // A failure here is returned as a code, while one of LoadTypeLib is thrown by Check.
        // Either way the registry script has already run.
        return RegisterTypeLib(library.Get(), file.c_str(), nullptr);
    });
}
