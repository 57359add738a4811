/*
 * Gives tests a regions collection that displays itself, along with its overlays, and a recorder
 * for the changes that a collection announces. DisplayTest builds the collection first and takes
 * the overlays from it, while its helpers add boxes and read back points, bounds and graphic
 * objects. ChangeLog connects a sink on construction and collects each ChangeMade event until Take
 * empties the list.
 */
#pragma once

#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/display_overlays.h"
#include "interfaces/HxRegionLib/displayed_objects.h"
#include "interfaces/HxRegionLib/features_events.h"
#include "interfaces/HxRegionLib/regions.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"
#include "platform/typelib/dispatch_impl.h"
#include "tests/support/host.h"
#include "tests/support/overlays.h"

namespace hx::test {

/// The arguments of a ChangeMade event.
struct Change {
    LONG id;
    LONG flags;
    LONG feature;

    bool operator==(const Change&) const = default;
    friend void PrintTo(const Change& c, std::ostream* out)
    {
        *out << c.id << " 0x" << std::hex << c.flags << std::dec << " " << c.feature;
    }
};
using Changes = std::vector<Change>;

/// Records the changes that a collection announces for as long as it lives.
class ChangeLog {
public:
    explicit ChangeLog(const api::Features& features)
        : connection_(features.Raw(), _DHxFeaturesEvents::kIid, sink_.Get())
    {
    }

    // Leaves an empty list behind, so each call returns only the changes since the last one.
    Changes Take() { return std::exchange(sink_->changes, {}); }
    /// Runs inside each event.
    void OnChange(std::function<void()> handler) { sink_->handler = std::move(handler); }

private:
    struct Sink final : Implements<DispatchImpl<_DHxFeaturesEvents>> {
        HRESULT ChangeMade(IHxFeatures*, hxRegionLibPropertyIDs id, hxFeaturesChangeMadeEnum flags,
                           LONG feature) override
        {
            // The change is stored before the handler runs, so a handler that causes further
            // events finds them recorded after this one.
            changes.push_back({id, flags, feature});
            if (handler)
                handler();
            return S_OK;
        }

        Changes changes;
        std::function<void()> handler;
    };

    // Must stay above connection_: members are built in this order, and the connection needs the
    // sink. It is also destroyed after the connection.
    ComPtr<Sink> sink_ = Make<Sink>();
    EventConnection connection_;
};

class DisplayTest : public HostTest {
protected:
    /// An empty collection with automatic display.
    template <class Wrapper = api::Features>
    Wrapper Displayed(std::u16string_view className) const
    {
        const auto features = Create<Wrapper>(className);
        features.SetAutoDisplay(true);
        return features;
    }

    /// Boxes of 6 by 6 pixels, 10 apart.
    void AddBoxes(LONG count) const
    {
        // Starts at the current count, so repeated calls carry on the row: after two boxes the
        // next one covers columns 20 to 25.
        for (LONG i = regions.Count(); count > 0; --count, ++i)
            regions.SetBox(i, 10.0f * i, 0, 10.0f * i + 5, 5);
    }

    /// The feature's object in the master overlay, or null.
    static api::GraphObj ObjectOf(const api::Features& features, LONG index)
    {
        return features.DisplayedObjects(index).Item(0);
    }

    static Positions PointsOf(const api::Features& features, LONG index)
    {
        Variant points;
        features.GetFeaturePoints(index, &points);
        return HXU::ToVector<Positions::value_type>(points);
    }

    /// Left, top, right and bottom.
    static std::vector<float> BoundsOf(const api::Features& features, LONG index)
    {
        std::vector<float> edges(4);
        features.GetFeatureBoundingBox(index, edges[0], edges[1], edges[2], edges[3]);
        return edges;
    }

    // Must stay above the two overlay members, which are initialised from it.
    const api::Regions regions = Displayed<api::Regions>(u"HxRegions");
    const api::DisplayOverlays overlays = regions.DisplayOverlays();
    const api::GraphOverlay overlay = regions.AutoDisplayOverlay();
};

} // namespace hx::test
