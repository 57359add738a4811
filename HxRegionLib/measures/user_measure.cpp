/*
 * Asks the connected event sinks about a measurement and turns what they write into a return code.
 * UserDisplayName, UserDescription, UserAttributes and UserIsValueStale follow one pattern: put
 * the output into a state that means "unanswered", send the event through Fire, and return
 * E_NOTIMPL if that state is still there. ComputeValue differs in that it demands a connected sink
 * before it asks. The sinks are kept by the connection point events_, which all these methods
 * share.
 */
#include "interfaces/HxRegionLib/user_measure.h"

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/measures/classes.h"
#include "common/errors/support_error_info.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/property_ids.types.h"
#include "platform/com/connection_point.h"
#include "platform/typelib/dispatch_impl.h"

namespace hx::region {
namespace {

/// Turns each question into an event. All handlers write to the same place, so the last one wins.
class CHxUserMeasure final
    : public Implements<DispatchImpl<IHxUserMeasure>, HXU::CHxSupportErrorInfoImpl,
                        ConnectionPointContainer> {
public:
    CHxUserMeasure() : Implements(IID_IHxUserMeasure, CLSID_HxUserMeasure) {}

    HRESULT UserDisplayName(IHxMeasure* measure, BSTR* name) override
    {
        return Guarded(kIdUserDisplayName, [&] {
            // Must come before the event: a name that is still null afterwards is the sign that no
            // handler answered.
            Out(name) = nullptr;
            Fire([&](auto sink) { sink->GetDisplayName(measure, name); });
            return *name ? S_OK : E_NOTIMPL;
        });
    }

    HRESULT UserDescription(IHxMeasure* measure, BSTR* description) override
    {
        return Guarded(kIdUserDescription, [&] {
            Out(description) = nullptr;
            Fire([&](auto sink) { sink->GetDescription(measure, description); });
            return *description ? S_OK : E_NOTIMPL;
        });
    }

    HRESULT UserAttributes(IHxMeasure* measure, hxMeasurementAttributeID attribute,
                           VARIANT* value) override
    {
        return Guarded(kIdUserAttributes, [&] {
            // VT_EMPTY marks the missing answer here, so a handler that deliberately gives an
            // empty value counts as one that gave none.
            Out(value) = Variant();
            Fire([&](auto sink) { sink->GetAttributes(measure, attribute, value); });
            return value->vt != VT_EMPTY ? S_OK : E_NOTIMPL;
        });
    }

    HRESULT ComputeValue(IHxMeasure* measure, IDispatch* parent, VARIANT* value) override
    {
        return Guarded(ID_IHxUserMeasureEvents_ComputeValue, [&] {
            Require(value, E_POINTER);
            // A value cannot be computed without a handler, so having none is an error of its own
            // here, where the other questions merely end in E_NOTIMPL.
            Require(events_.HasSinks(), kNoUserMeasureSink);
            Fire([&](auto sink) { sink->ComputeValue(measure, parent, value); });
        });
    }

    HRESULT UserIsValueStale(IHxMeasure* measure, VARIANT_BOOL* stale) override
    {
        return Guarded(kIdUserIsValueStale, [&] {
            // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an answer of "not stale" can be
            // told from no answer at all.
            constexpr auto kUnanswered = static_cast<SHORT>(0xABCD);
            SHORT answer = kUnanswered;
            Fire([&](auto sink) { sink->GetIsValueStale(measure, &answer); });
            // Written even when nobody answered, in which case the caller gets false along with
            // E_NOTIMPL.
            Out(stale) = ToVariantBool(answer != kUnanswered && answer != 0);
            return answer != kUnanswered ? S_OK : E_NOTIMPL;
        });
    }

private:
    template <class Event>
    void Fire(Event event)
    {
        events_.ForEachSink([&](IUnknown* sink) { event(SinkCaller<IHxUserMeasureEvents>(sink)); });
    }

    ConnectionPoint events_{*this, IHxUserMeasureEvents::kIid};
};

} // namespace

const HXU::ClassEntry kUserMeasureClass{CLSID_HxUserMeasure, u"HxRegionLib.HxUserMeasure",
                                        Allocate<CHxUserMeasure>};

} // namespace hx::region
