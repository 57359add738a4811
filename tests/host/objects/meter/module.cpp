/*
 * Implements a COM module with two instruments and a tester. An instrument subscribes to its
 * parent's events when it connects, counts them, and drops the subscription when it disconnects,
 * writing the stages of its life to the host's error log as an event and a name. The tester
 * produces failures, an object reference and an enumerator on request. ThisModule holds the table
 * that ties the class identifiers to their allocators.
 */
#include "common/host_access/application.h"
#include "common/objects/operator.h"
#include "interfaces/host/error_log.h"
#include "platform/automation/enum_variant.h"
#include "platform/text/encoding.h"
#include "tests/host/objects/meter/interfaces/meter.h"

namespace {

namespace api = hx::api;

/// Follows its parent, logs its life, and refuses a parent of the kind "Hostile".
template <class Interface, const CLSID& kClass>
class Instrument final : public HXU::CHxOperator<Interface> {
public:
    using Base = HXU::CHxOperator<Interface>;

    Instrument() : Base(kClass) {}
    // The name copied at connection is still there after the item is gone, so the entry can read
    // "destroy Meter"; an object that was refused says "destroy unconnected".
    ~Instrument() override { Log(u"destroy"); }

    HRESULT get_Heard(LONG* count) override
    {
        return this->Guarded(Interface::kIdHeard, [&] { hx::Out(count) = heard_; });
    }

private:
    hxConnectionAnswer MayConnectTo(const api::ObjMgrItem& item) override
    {
        return item.Parent().IsOfType(u"Hostile") ? hxcaWrongPlace : Base::MayConnectTo(item);
    }

    void ConnectTo(const api::ObjMgrItem& item) override
    {
        Base::ConnectTo(item);
        name_ = item.Name().empty() ? u"unnamed" : item.Name();
        source_ = item.Parent();
        // The subscription is to the parent's item, not to its own, so a meter's events reach its
        // sensor and leave the meter's own count alone.
        cookie_ = source_.Advise(this);
        Log(u"connect");
    }

    void DisconnectFrom(const api::ObjMgrItem& item) override
    {
        Log(u"disconnect");
        // Empties source_ first, so this object no longer refers to the parent while it
        // unsubscribes and the base class disconnects.
        std::exchange(source_, nullptr).Unadvise(cookie_);
        Base::DisconnectFrom(item);
    }

    void OnMoved(const api::ObjMgrItem& item) override
    {
        Base::OnMoved(item);
        Log(u"move");
    }

    void OnItemEvent(const api::ObjMgrItem&, LONG, const VARIANT&) override { ++heard_; }

    void Log(const std::u16string& event) const
    {
        HXU::GetHostEngine().ErrorLog().AddEntry(event + u' ' + name_, hxlsInformation, 0,
                                                 hxlaDeveloper);
    }

    std::u16string name_ = u"unconnected";
    api::ObjMgrItem source_;
    LONGLONG cookie_ = 0;
    LONG heard_ = 0;
};

class Tester final : public HXU::CHxOperator<IHxTester> {
public:
    Tester() : CHxDispatchImpl(CLSID_HxTester) {}

    HRESULT Raise(LONG code, BSTR detail) override
    {
        // The throw happens inside Guarded, which supplies the HRESULT, because a C++ exception
        // must not cross a COM interface.
        return Guarded(kIdRaise, [&] { hx::Throw(code, hx::ToUtf8(hx::View(detail))); });
    }

    HRESULT RaiseMessage(LONG message) override
    {
        return ReportMessageId(message, kIdRaiseMessage);
    }

    HRESULT get_Companion(IUnknown** companion) override
    {
        return Guarded(kIdCompanion, [&] { companion_.CopyTo(companion); });
    }

    HRESULT putref_Companion(IUnknown* companion) override
    {
        companion_ = companion;
        return S_OK;
    }

    HRESULT get__NewEnum(IUnknown** enumerator) override
    {
        // The enumeration is fixed: a caller gets 1, then 2.
        return Guarded(kIdNewEnum, [&] { hx::MakeEnumerator({1, 2}).CopyTo(enumerator); });
    }

private:
    hx::ComPtr<IUnknown> companion_;
};

constexpr HXU::StringResource kStrings[] = {{101, u"The meter is broken"}};

} // namespace

HXU::CHxModule& HXU::ThisModule()
{
    // Built at the first call and shared by later ones. A class needs its row here to be created
    // by identifier or by name.
    static CHxModule module({.classes =
                                 {
                                     {CLSID_HxMeter, u"HxMeterLib.HxMeter",
                                      hx::Allocate<Instrument<IHxMeter, CLSID_HxMeter>>},
                                     {CLSID_HxSensor, u"HxMeterLib.HxSensor",
                                      hx::Allocate<Instrument<IHxSensor, CLSID_HxSensor>>},
                                     {CLSID_HxTester, u"HxMeterLib.HxTester", hx::Allocate<Tester>},
                                 },
                             .strings = {kStrings},
                             .messageFacility = Facility::Files});
    return module;
}
