#pragma once

#include "interfaces/host/image.h"
#include "interfaces/host/set_location.types.h"

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace hx::host {

inline constexpr int kSetDimensionCount = hxsdUser2 + 1;

/// An index or a length for each hxSetDimension.
using SetVector = std::array<LONG, kSetDimensionCount>;

inline constexpr SetVector kOnePlane{1, 1, 1, 1, 1, 1, 1};

/// The dimension as an index of a SetVector. Throws for a number that is no dimension.
std::size_t SlotOf(hxSetDimension dimension);

/// Some indices of one dimension.
struct SetSection {
    LONG location = 0;
    /// Without one, the section reaches to the end of the dimension.
    std::optional<LONG> extent;
    /// If there are any, they count in place of location and extent.
    std::vector<LONG> values;

    bool Contains(LONG index) const;
};

using SetSections = std::array<SetSection, kSetDimensionCount>;

struct SetPlane {
    SetVector location;
    api::Image image;
    LONG frame;
};

/// Which frame lies at each location of a set.
class SetLayout {
public:
    void Place(const api::Image& image, const SetVector& extents, const SetVector& origin);

    const std::vector<api::Image>& Images() const { return images_; }
    const SetVector& Lengths() const { return lengths_; }
    LONG PlaneCount() const { return LONG(planes_.size()); }

    const SetPlane* Find(const SetVector& location) const;
    /// In walking order: Z fastest, the channel slowest.
    std::vector<SetPlane> PlanesWithin(const SetSections& sections) const;

private:
    struct WalkingOrder {
        bool operator()(const SetVector& a, const SetVector& b) const;
    };

    std::vector<api::Image> images_;
    std::map<SetVector, SetPlane, WalkingOrder> planes_;
    SetVector lengths_ = kOnePlane;
};

} // namespace hx::host
