#include "host/sets/set_layout.h"

#include "interfaces/host/errors.h"

#include <algorithm>
#include <limits>

namespace hx::host {
namespace {

constexpr hxSetDimension kFastestFirst[] = {hxsdZ,     hxsdScanPosition, hxsdSite,   hxsdTime,
                                            hxsdUser1, hxsdUser2,        hxsdChannel};

LONG PlanesInBlock(const SetVector& extents, const SetVector& origin, LONG framesAvailable)
{
    int64_t planes = 1;
    for (const hxSetDimension d : kFastestFirst) {
        Require(origin[d] <= std::numeric_limits<LONG>::max() - extents[d], hxheIndexOutOfRange);
        planes *= extents[d];
        Require(planes <= framesAvailable, hxheTooFewFrames);
    }
    return LONG(planes);
}

SetVector LocationOfFrame(LONG frame, const SetVector& extents, SetVector origin)
{
    for (const hxSetDimension d : kFastestFirst) {
        origin[d] += frame % extents[d];
        frame /= extents[d];
    }
    return origin;
}

} // namespace

std::size_t SlotOf(hxSetDimension dimension)
{
    Require(dimension >= 0 && dimension < kSetDimensionCount, hxheIndexOutOfRange);
    return dimension;
}

bool SetSection::Contains(LONG index) const
{
    if (!values.empty())
        return std::ranges::find(values, index) != values.end();
    return index >= location && (!extent || index - location < *extent);
}

bool SetLayout::WalkingOrder::operator()(const SetVector& a, const SetVector& b) const
{
    for (std::size_t i = std::size(kFastestFirst); i-- > 0;) {
        const hxSetDimension d = kFastestFirst[i];
        if (a[d] != b[d])
            return a[d] < b[d];
    }
    return false;
}

void SetLayout::Place(const api::Image& image, const SetVector& extents, const SetVector& origin)
{
    const LONG count = PlanesInBlock(extents, origin, image.FrameCount());
    if (std::ranges::find(images_, image.Raw(), &api::Image::Raw) == images_.end())
        images_.push_back(image);
    for (LONG frame = 0; frame < count; ++frame) {
        const SetVector location = LocationOfFrame(frame, extents, origin);
        planes_.insert_or_assign(location, SetPlane{location, image, frame});
    }
    for (const hxSetDimension d : kFastestFirst)
        lengths_[d] = std::max(lengths_[d], origin[d] + extents[d]);
}

const SetPlane* SetLayout::Find(const SetVector& location) const
{
    const auto found = planes_.find(location);
    return found == planes_.end() ? nullptr : &found->second;
}

std::vector<SetPlane> SetLayout::PlanesWithin(const SetSections& sections) const
{
    std::vector<SetPlane> planes;
    for (const auto& [location, plane] : planes_) {
        if (std::ranges::equal(sections, location, &SetSection::Contains))
            planes.push_back(plane);
    }
    return planes;
}

} // namespace hx::host
