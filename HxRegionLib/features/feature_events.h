#pragma once

#include "common/objects/has_object.h"
#include "interfaces/HxRegionLib/features_events.h"
#include "platform/com/connection_point.h"

namespace hx::region {

/// Announces the changes of a collection: first to the host, which may forbid the events, and then
/// to the sinks of both event interfaces. Changes that a listener makes meanwhile go unannounced.
///
/// An index of -1 stands for several features, and `extra` adds to the flags of ChangeMade.
class FeatureEvents {
public:
    using PropertyId = hxRegionLibPropertyIDs;
    using Flags = hxFeaturesChangeMadeEnum;

    FeatureEvents(HXU::CHxHasObjectImpl& source, ConnectionPointContainer& container);

    void NotifyFeatureRemoved(PropertyId id, LONG index, Flags extra = hxfcmNoChanges);
    void NotifyFeatureAdded(PropertyId id, LONG first, LONG count, Flags extra = hxfcmNoChanges);
    void NotifyRestructured(PropertyId id, LONG count, Flags extra = hxfcmNoChanges);
    void NotifyCoordinatesChanged(PropertyId id, LONG index, Flags extra = hxfcmNoChanges);
    void NotifyPropertyChanged(PropertyId id, LONG index = -1, Flags extra = hxfcmNoChanges);
    /// PropertyChanged for what affects no measurement.
    void NotifyAppearanceChanged(PropertyId id, LONG index = -1, Flags extra = hxfcmNoChanges);

    /// `count` features are not shown, because there are more than `limit`.
    void NotifyDisplayLimit(LONG limit, LONG count);

    /// The flags of the change that is being announced, if any.
    Flags NotifyContext() const { return context_; }

private:
    struct Change {
        PropertyId id;
        Flags flags;
        LONG affected;
    };

    template <class MayFire, class Detail>
    void Deliver(const Change& change, MayFire mayFire, Detail detail);
    template <class Detail>
    void Announce(const Change& change, Detail detail);
    void NotifyProperty(const Change& change);
    bool TellHost(const Change& change);

    HXU::CHxHasObjectImpl& source_;
    ConnectionPoint directSinks_;
    ConnectionPoint dispatchSinks_;
    Flags context_ = hxfcmNoChanges;
    bool announcing_ = false;
};

} // namespace hx::region
