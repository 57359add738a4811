#pragma once

#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/basic_features.h"
#include "interfaces/HxRegionLib/bit_mask.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "platform/com/connection_point.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {

using Floats = std::vector<float>;
using Longs = std::vector<LONG>;
using HXU::MakeArray;
using HXU::OwnCode;

/// Collections under an image of 100 by 80 pixels.
class FeaturesTest : public HostTest {
protected:
    api::Regions NewRegions(hxOptionFlags options = hxofNoFlags) const;
    api::Lines NewLines() const { return Create<api::Lines>(u"HxLines", image.Get()); }
    api::Points NewPoints() const { return Create<api::Points>(u"HxPoints", image.Get()); }

    /// Boxes of 5 by 5 pixels in the top rows, starting at the columns 0, 10, 20 and so on.
    api::Regions RowOfBoxes(int count, hxOptionFlags options = hxofNoFlags) const;

    /// From rows of '#' and '.' that are separated by spaces, with the top left at (0, 0).
    api::BitMask MaskOf(std::string_view picture) const;
    api::Regions RegionsOf(std::string_view picture, hxOptionFlags options = hxofNoFlags) const;

    api::SpatialCalib Calibration(double scaleX, double scaleY) const;

    const api::Image image = NewImage(hxptGray8, 100, 80);
};

/// The same form, for a mask of that size; labels are digits.
std::string PictureOf(const api::Features& features, LONG width, LONG height,
                      hxFeatureMaskFlags flags = hxfmfNoFlags,
                      const Variant& selector = Variant::Missing());

Longs LongsOf(const Variant& value);
Longs BoundsOf(const api::Features& features);
/// x and y in turn.
Floats PointsOf(const api::Features& features, LONG index);
void AppendPoints(const api::Features& features, const Floats& coordinates);

/// Writes down the events of a collection as text, such as "Added 5 3".
class EventLog {
public:
    /// With `everything` also ChangeMade, and the events for scripts, which start with "script".
    explicit EventLog(const api::Features& features, bool everything = false);
    ~EventLog();

    /// Those since the last call.
    std::vector<std::string> Take() { return std::exchange(entries_, {}); }

    /// Runs inside each ChangeMade.
    std::function<void()> onChange;

private:
    template <class Events>
    class Sink;

    std::vector<std::string> entries_;
    std::vector<EventConnection> connections_;
};

} // namespace hx::test
