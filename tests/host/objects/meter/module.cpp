#include "common/host_access/application.h"
#include "common/objects/operator.h"
#include "interfaces/host/error_log.h"
#include "tests/host/objects/meter/interfaces/meter.h"

namespace {

namespace api = hx::api;

/// Follows its parent, logs its life, and refuses a parent of the kind "Hostile".
template <class Interface, const CLSID& kClass>
class Instrument final : public HXU::CHxOperator<Interface> {
public:
    using Base = HXU::CHxOperator<Interface>;

    Instrument() : Base(kClass) {}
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
        cookie_ = source_.Advise(this);
        Log(u"connect");
    }

    void DisconnectFrom(const api::ObjMgrItem& item) override
    {
        Log(u"disconnect");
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

} // namespace

HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module({.classes = {
                                 {CLSID_HxMeter, u"HxMeterLib.HxMeter",
                                  hx::Allocate<Instrument<IHxMeter, CLSID_HxMeter>>},
                                 {CLSID_HxSensor, u"HxMeterLib.HxSensor",
                                  hx::Allocate<Instrument<IHxSensor, CLSID_HxSensor>>},
                             }});
    return module;
}
