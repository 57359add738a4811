/*
 * Turns a change of the collection into the events that tell of it. A Notify method packs the
 * change into an id, flags and an affected index, and adds a callable that fires the matching
 * detailed event. Announce has Deliver put the question to the host through TellHost, and the
 * sinks hear of the change unless the host objects. While a delivery runs, announcing_ is set and
 * context_ holds its flags; both fall back when it ends.
 */
#include "HxRegionLib/features/feature_events.h"

#include "common/objects/ancestors.h"
#include "interfaces/HxRegionLib/features.h"
#include "interfaces/host/host_members.h"
#include "platform/base/flags.h"
#include "platform/base/scope.h"

namespace hx::region {
namespace {

/// What the host's item is told when features are too many to show. The data is the limit.
constexpr LONG kDisplayLimitNotification = 4208;

} // namespace

FeatureEvents::FeatureEvents(HXU::CHxHasObjectImpl& source, ConnectionPointContainer& container)
    : source_(source),
      directSinks_(container, _IHxFeaturesEvents::kIid),
      dispatchSinks_(container, _DHxFeaturesEvents::kIid)
{
}

/// `detail(sink, features)` fires the event that follows ChangeMade.
template <class MayFire, class Detail>
void FeatureEvents::Deliver(const Change& change, MayFire mayFire, Detail detail)
{
    // A sink that edits the collection in its handler arrives here again. Leaving before context_
    // is written keeps the flags of the outer change in place for the sinks that are still to be
    // called.
    if (announcing_)
        return;
    const auto features = Query<IHxFeatures>(source_.ControllingUnknown());
    const ScopedValue announcing(announcing_, true);
    // The host hears of the change in this context too. Outside the delivery there is none, even
    // when the host kept the change from the sinks.
    const ScopedValue context(context_, change.flags);
    // The question comes after announcing_ is set, so a change that the host makes while it
    // answers is not announced either.
    if (!mayFire())
        return;

    // Two passes: the sinks of one interface all get ChangeMade before the first of them gets the
    // detailed event. The direct sinks finish both passes before the dispatch sinks start.
    const auto fire = [&](const ConnectionPoint& sinks, auto callerOf) {
        sinks.ForEachSink([&](IUnknown* sink) {
            callerOf(sink)->ChangeMade(features.Get(), change.id, change.flags, change.affected);
        });
        sinks.ForEachSink([&](IUnknown* sink) { detail(callerOf(sink), features.Get()); });
    };
    fire(directSinks_, SinkCaller<_IHxFeaturesEvents>);
    fire(dispatchSinks_, SinkCaller<_DHxFeaturesEvents>);
}

template <class Detail>
void FeatureEvents::Announce(const Change& change, Detail detail)
{
    const auto hostAllows = [&] { return TellHost(change); };
    Deliver(change, hostAllows, detail);
}

void FeatureEvents::NotifyFeatureRemoved(PropertyId id, LONG index, Flags extra)
{
    Announce({id, extra | hxfcmFeatureRemoved, index},
             [&](auto sink, IHxFeatures* features) { sink->FeatureRemoved(features, index); });
}

void FeatureEvents::NotifyFeatureAdded(PropertyId id, LONG first, LONG count, Flags extra)
{
    // One feature added at 4 is reported to ChangeMade as 4, but three added from 4 as -1.
    // FeatureAdded gets the exact first index and count in both cases.
    Announce({id, extra | hxfcmFeatureAdded, count == 1 ? first : -1},
             [&](auto sink, IHxFeatures* features) { sink->FeatureAdded(features, first, count); });
}

void FeatureEvents::NotifyRestructured(PropertyId id, LONG count, Flags extra)
{
    // All three flags are set, so a listener that looks at nothing but ChangeMade drops whatever
    // it remembers of indices and coordinates.
    Announce({id, extra | hxfcmFeatureAdded | hxfcmFeatureRemoved | hxfcmCoordinatesChanged, -1},
             [&](auto sink, IHxFeatures* features) { sink->Restructured(features, count); });
}

void FeatureEvents::NotifyCoordinatesChanged(PropertyId id, LONG index, Flags extra)
{
    Announce({id, extra | hxfcmCoordinatesChanged, index},
             [&](auto sink, IHxFeatures* features) { sink->CoordinatesChanged(features, index); });
}

void FeatureEvents::NotifyPropertyChanged(PropertyId id, LONG index, Flags extra)
{
    NotifyProperty({id, extra | hxfcmPropertyChanged, index});
}

void FeatureEvents::NotifyAppearanceChanged(PropertyId id, LONG index, Flags extra)
{
    NotifyProperty({id, extra | hxfcmAppearanceOnly, index});
}

void FeatureEvents::NotifyProperty(const Change& change)
{
    // Read from the combined flags, so a caller of NotifyPropertyChanged that passes
    // hxfcmAppearanceOnly in `extra` gets the same answer as NotifyAppearanceChanged.
    const VARIANT_BOOL appearanceOnly = ToVariantBool(HasAny(change.flags, hxfcmAppearanceOnly));
    Announce(change, [&](auto sink, IHxFeatures* features) {
        sink->PropertyChanged(features, change.id, appearanceOnly, change.affected);
    });
}

void FeatureEvents::NotifyDisplayLimit(LONG limit, LONG count)
{
    const api::ObjMgrItem item = source_.HostItem();
    if (!item)
        return;
    // This path bypasses TellHost and asks the item directly; a nonzero answer keeps the sinks
    // from being called. ChangeMade then carries the limit in place of a property id and the count
    // in place of an index, and no detailed event follows.
    const auto hostAllows = [&] { return !item.Notify(kDisplayLimitNotification, limit); };
    Deliver({static_cast<PropertyId>(limit), hxfcmNoDisplayLimitHit, count}, hostAllows,
            [](auto, IHxFeatures*) {});
}

/// Tells whether the events may be fired.
bool FeatureEvents::TellHost(const Change& change)
{
    // A host that objects ends the matter here, before the image is told.
    if (source_.FireObjectNotify(change.id))
        return false;

    // An area of interest is a property of its image, which has to announce lasting changes too.
    const bool isLasting = change.id != ID_IHxFeatures_Selected &&
                           !HasAny(change.flags, hxfcmAppearanceOnly | hxfcmDraggingOrCreating);
    const api::ObjMgrItem item = source_.HostItem();
    // A selection, a change of appearance or a step of dragging leaves this at 0 instead of the
    // item's id, which spares the image a notification for each of them.
    const LONG member = isLasting && item ? item.Id() : 0;
    if (member == ID_IHxRegions_Aoi || member == hxhmImageSetAoi) {
        if (const auto image = TargetOf<api::HasObject>(item.Parent()))
            image.Notify(member);
    }
    return true;
}

} // namespace hx::region
