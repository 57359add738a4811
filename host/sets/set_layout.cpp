#include "host/sets/set_layout.h"

#include "interfaces/host/errors.h"

#include <algorithm>
#include <limits>

namespace hx::host {
namespace {

constexpr hxSetDimension kFastestFirst[] = {hxsdZ,     hxsdScanPosition, hxsdSite,   hxsdTime,
                                            hxsdUser1, hxsdUser2,        hxsdChannel};

/// Far more planes than any acquisition has; a stray length must not decide how much is allocated.
constexpr int64_t kMaxPlanes = int64_t{1} << 24;

int64_t PlanesInBlock(const SetVector& extents, const SetVector& origin)
{
    int64_t planes = 1;
    for (const hxSetDimension d : kFastestFirst) {
        Require(extents[d] >= 1, E_INVALIDARG, "A dimension has at least one index.");
        Require(origin[d] >= 0 && origin[d] <= std::numeric_limits<LONG>::max() - extents[d],
                hxheIndexOutOfRange);
        planes *= extents[d];
        Require(planes <= kMaxPlanes, E_INVALIDARG, "A set holds at most 16,777,216 planes.");
    }
    return planes;
}

/// The given dimensions, then the others in walking order.
std::vector<hxSetDimension> FullOrder(const std::vector<hxSetDimension>& given)
{
    std::vector<hxSetDimension> order;
    for (const hxSetDimension d : given) {
        if (std::ranges::find(order, d) == order.end())
            order.push_back(d);
    }
    for (const hxSetDimension d : kFastestFirst) {
        if (std::ranges::find(order, d) == order.end())
            order.push_back(d);
    }
    return order;
}

/// The origin moved by the digits of the frame's number, with the extents as their bases in
/// `order`. A frame of the block runs out of digits before the order ends, which the walk stops
/// at, since the dimensions above its last digit keep their origin.
SetVector LocationOfFrame(int64_t frame, const SetVector& extents, SetVector origin,
                          std::span<const hxSetDimension> order)
{
    for (auto d = order.begin(); frame > 0; ++d) {
        origin[*d] += LONG(frame % extents[*d]);
        frame /= extents[*d];
    }
    return origin;
}

bool InWalkingOrder(const SetVector& a, const SetVector& b)
{
    for (std::size_t i = std::size(kFastestFirst); i-- > 0;) {
        const hxSetDimension d = kFastestFirst[i];
        if (a[d] != b[d])
            return a[d] < b[d];
    }
    return false;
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

void SetLayout::Place(const api::Image& image, const SetVector& extents, const SetVector& origin)
{
    const int64_t count = PlanesInBlock(extents, origin);
    Require(count <= image.FrameCount(), hxheTooFewFrames);
    const std::int32_t index = ImageIndex(image);
    const SetBlock block{.origin = origin, .extents = extents, .order = FullOrder({})};
    AssignBlock(block, count, [&](Entry& entry, LONG frame) {
        entry.image = index;
        entry.frame = frame;
    });
    Extend(origin, extents);
}

void SetLayout::Declare(std::u16string file, const SetBlock& block)
{
    const int64_t count = PlanesInBlock(block.extents, block.origin);
    const std::int32_t index = FileIndex(std::move(file));
    const SetBlock ordered{
        .origin = block.origin, .extents = block.extents, .order = FullOrder(block.order)};
    AssignBlock(ordered, count, [&](Entry& entry, LONG frame) {
        entry.file = index;
        entry.fileFrame = frame;
    });
    Extend(block.origin, block.extents);
}

void SetLayout::Declare(std::u16string file, LONG fileFrame, const SetVector& location)
{
    Require(fileFrame >= 0, hxheIndexOutOfRange);
    PlanesInBlock(kOnePlane, location);
    const std::int32_t index = FileIndex(std::move(file));
    Entry& entry = EntryAt(location);
    entry.file = index;
    entry.fileFrame = fileFrame;
    Extend(location, kOnePlane);
}

void SetLayout::PlaceFrame(const api::Image& image, LONG frame, const SetVector& location)
{
    PlanesInBlock(kOnePlane, location);
    Require(frame >= 0 && frame < image.FrameCount(), hxheIndexOutOfRange);
    const std::int32_t index = ImageIndex(image);
    Entry& entry = EntryAt(location);
    entry.image = index;
    entry.frame = frame;
    Extend(location, kOnePlane);
}

std::int32_t SetLayout::ImageIndex(const api::Image& image)
{
    const auto [found, added] =
        imageIndices_.try_emplace(image.Raw(), std::int32_t(images_.size()));
    if (added)
        images_.push_back(image);
    return found->second;
}

bool SetLayout::IsComplete() const
{
    int64_t locations = 1;
    for (const LONG length : lengths_)
        locations *= length;
    return int64_t(planes_.Size()) == locations;
}

std::optional<SetPlane> SetLayout::Find(const SetVector& location) const
{
    const Entry* found = planes_.Find(location);
    if (!found)
        return std::nullopt;
    return PlaneOf(location, *found);
}

std::vector<SetPlane> SetLayout::PlanesWithin(const SetSections& sections) const
{
    std::vector<std::pair<SetVector, Entry>> within;
    planes_.ForEach([&](const SetVector& location, const Entry& entry) {
        if (std::ranges::equal(sections, location, &SetSection::Contains))
            within.emplace_back(location, entry);
    });
    std::ranges::sort(within, InWalkingOrder, &std::pair<SetVector, Entry>::first);
    std::vector<SetPlane> planes;
    planes.reserve(within.size());
    for (const auto& [location, entry] : within)
        planes.push_back(PlaneOf(location, entry));
    return planes;
}

/// Calls `assign(entry, frame)` for the entry of each frame of a block whose order is full.
template <class Assign>
void SetLayout::AssignBlock(const SetBlock& block, int64_t count, Assign&& assign)
{
    const auto locationOf = [&](std::uint32_t frame) {
        return LocationOfFrame(frame, block.extents, block.origin, block.order);
    };
    planes_.Reserve(std::size_t(count));
    for (const PlaneTable::Addition addition :
         planes_.AddingOrder(std::uint32_t(count), locationOf))
        assign(EntryAt(locationOf(addition.index)), LONG(addition.index));
}

SetLayout::Entry& SetLayout::EntryAt(const SetVector& location)
{
    if (planes_.Size() >= kMaxPlanes && !planes_.Contains(location))
        Throw(E_INVALIDARG, "A set holds at most 16,777,216 planes.");
    return planes_[location];
}

void SetLayout::Extend(const SetVector& origin, const SetVector& extents)
{
    for (const hxSetDimension d : kFastestFirst)
        lengths_[d] = std::max(lengths_[d], origin[d] + extents[d]);
}

std::int32_t SetLayout::FileIndex(std::u16string file)
{
    const auto [found, added] = fileIndices_.try_emplace(file, std::int32_t(files_.size()));
    if (added)
        files_.push_back(std::make_shared<const std::u16string>(std::move(file)));
    return found->second;
}

SetPlane SetLayout::PlaneOf(const SetVector& location, const Entry& entry) const
{
    SetPlane plane{.location = location, .frame = entry.frame, .fileFrame = entry.fileFrame};
    if (entry.image >= 0)
        plane.image = images_[entry.image];
    if (entry.file >= 0)
        plane.file = files_[entry.file];
    return plane;
}

} // namespace hx::host
