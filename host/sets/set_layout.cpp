#include "host/sets/set_layout.h"

#include "common/values/set_limits.h"
#include "host/images/host_image.h"
#include "host/objects/shared_text.h"
#include "interfaces/host/errors.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>

namespace hx::host {
namespace {

constexpr hxSetDimension kFastestFirst[] = {hxsdZ,     hxsdScanPosition, hxsdSite,   hxsdTime,
                                            hxsdUser1, hxsdUser2,        hxsdChannel};

/// Far more planes, and channels, than any acquisition has; a stray length must not decide how
/// much is allocated.
constexpr int64_t kMaxPlanes = HXU::kSetPlaneLimit;
constexpr int64_t kMaxChannels = HXU::kSetChannelLimit;

int64_t PlanesInBlock(const SetVector& extents, const SetVector& origin)
{
    // Most blocks are of one plane, whose place is all there is to check.
    if (extents == kOnePlane) {
        Require(std::ranges::all_of(origin,
                                    [](LONG index) {
                                        return index >= 0 &&
                                               index < std::numeric_limits<LONG>::max();
                                    }),
                hxheIndexOutOfRange);
        Require(origin[hxsdChannel] < kMaxChannels, E_INVALIDARG,
                "A set holds at most 65,536 channels.");
        return 1;
    }
    int64_t planes = 1;
    for (const hxSetDimension d : kFastestFirst) {
        Require(extents[d] >= 1, E_INVALIDARG, "A dimension has at least one index.");
        Require(origin[d] >= 0 && origin[d] <= std::numeric_limits<LONG>::max() - extents[d],
                hxheIndexOutOfRange);
        planes *= extents[d];
        Require(planes <= kMaxPlanes, E_INVALIDARG, "A set holds at most 16,777,216 planes.");
    }
    Require(int64_t{origin[hxsdChannel]} + extents[hxsdChannel] <= kMaxChannels, E_INVALIDARG,
            "A set holds at most 65,536 channels.");
    return planes;
}

using FullDimensionOrder = std::array<hxSetDimension, std::size(kFastestFirst)>;

/// The given dimensions, then the others in walking order.
FullDimensionOrder FullOrder(std::span<const hxSetDimension> given)
{
    FullDimensionOrder order{};
    std::size_t size = 0;
    const auto add = [&](hxSetDimension d) {
        if (std::find(order.begin(), order.begin() + std::ptrdiff_t(size), d) ==
            order.begin() + std::ptrdiff_t(size))
            order[size++] = d;
    };
    for (const hxSetDimension d : given)
        add(d);
    for (const hxSetDimension d : kFastestFirst)
        add(d);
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

/// The images and files of a layout that are searched in turn before a map finds them: most sets
/// have one or two, for which a map would cost more than the rest of the layout.
constexpr std::size_t kSearchedInTurn = 8;

/// A walk over every location of the sections costs a probe of the table each, which pays while
/// there are no more locations than this many for each plane; past it, the planes are sorted.
constexpr int64_t kLocationsWalkedPerPlane = 4;

/// How many indices below `length` the section holds, at most.
int64_t CountWithin(const SetSection& section, LONG length)
{
    if (!section.values.empty())
        return int64_t(section.values.size());
    const int64_t start = std::max<int64_t>(section.location, 0);
    const int64_t end = section.extent
                            ? std::min<int64_t>(int64_t(section.location) + *section.extent, length)
                            : length;
    return std::max<int64_t>(end - start, 0);
}

/// Appends the indices below `length` that the section holds, in increasing order.
void AppendIndicesWithin(const SetSection& section, LONG length, std::vector<LONG>& indices)
{
    const std::size_t first = indices.size();
    if (!section.values.empty()) {
        std::ranges::copy_if(section.values, std::back_inserter(indices),
                             [&](LONG index) { return index >= 0 && index < length; });
        const auto added = indices.begin() + std::ptrdiff_t(first);
        std::sort(added, indices.end());
        indices.erase(std::unique(added, indices.end()), indices.end());
        return;
    }
    const LONG start = std::max<LONG>(section.location, 0);
    const LONG end = LONG(start + CountWithin(section, length));
    for (LONG index = start; index < end; ++index)
        indices.push_back(index);
}

/// An entry names an image or a file only where the layout has lists of them.
SetPlane PlaneOf(const SetVector& location, const PlaneEntry& entry, const LayoutLists* lists)
{
    SetPlane plane{.location = location, .frame = entry.frame, .fileFrame = entry.fileFrame};
    if (entry.image >= 0)
        plane.image = lists->images[std::size_t(entry.image)];
    if (entry.file >= 0)
        plane.file = lists->files[std::size_t(entry.file)];
    return plane;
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
    // The frames of an image run in walking order.
    AssignBlock(origin, extents, kFastestFirst, count, [&](Entry& entry, LONG frame) {
        entry.image = index;
        entry.frame = frame;
    });
    Extend(origin, extents);
}

void SetLayout::Declare(std::u16string_view file, const SetBlock& block)
{
    const int64_t count = PlanesInBlock(block.extents, block.origin);
    const std::int32_t index = FileIndex(file);
    // The planes of a block of one are in no order.
    const FullDimensionOrder order = count == 1 ? FullDimensionOrder{} : FullOrder(block.order);
    AssignBlock(block.origin, block.extents, order, count, [&](Entry& entry, LONG frame) {
        entry.file = index;
        entry.fileFrame = frame;
    });
    Extend(block.origin, block.extents);
}

void SetLayout::Declare(std::u16string_view file, LONG fileFrame, const SetVector& location)
{
    Require(fileFrame >= 0, hxheIndexOutOfRange);
    PlanesInBlock(kOnePlane, location);
    const std::int32_t index = FileIndex(file);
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

const LayoutImages& SetLayout::Images() const
{
    static const LayoutImages kNone;
    return lists_ ? lists_->images : kNone;
}

namespace {

/// Whether no set that keeps an index of its images has placed the image, which it notes has now
/// been placed by one. Of an image that is not the host's, nothing is known.
bool IsFirstPlacementAmongMany(const api::Image& image)
{
    const ComPtr<HostImage> own = ImplementationOf<HostImage>(image.Raw());
    return own && !own->NotePlacedAmongMany();
}

} // namespace

std::int32_t SetLayout::ImageIndex(const api::Image& image)
{
    if (!lists_)
        lists_ = std::make_shared<LayoutLists>();
    LayoutImages& images = lists_->images;
    if (images.size() <= kSearchedInTurn) {
        for (std::size_t i = 0; i < images.size(); ++i) {
            if (images[i].Raw() == image.Raw())
                return std::int32_t(i);
        }
        if (images.size() < kSearchedInTurn) {
            images.push_back(image);
            return std::int32_t(images.size() - 1);
        }
        // From now on the set's images are told that a set of many holds them.
        for (std::size_t i = 0; i < images.size(); ++i)
            IsFirstPlacementAmongMany(images[i]);
    }
    // Most sets of many images place each of them once, and the images of a file's sets are
    // placed by one set: those need no index.
    if (IsFirstPlacementAmongMany(image)) {
        images.push_back(image);
        return std::int32_t(images.size() - 1);
    }
    const auto pointerOf = [&](std::int32_t number) {
        return static_cast<const void*>(images[std::size_t(number)].Raw());
    };
    for (; indexedImages_ < images.size(); ++indexedImages_)
        imageIndices_->Emplace(images[indexedImages_].Raw(), std::int32_t(indexedImages_),
                               pointerOf);
    const auto [index, added] =
        imageIndices_->Emplace(image.Raw(), std::int32_t(images.size()), pointerOf);
    if (added) {
        images.push_back(image);
        ++indexedImages_;
    }
    return index;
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
    return PlaneOf(location, *found, lists_.get());
}

SetPlane SetPlanes::At(std::size_t position) const
{
    const PlaneEntry& entry = entries_.at(position);
    return PlaneOf(walkedWhole_ ? WalkedLocation(position) : locations_[position], entry,
                   lists_.get());
}

SetVector SetPlanes::WalkedLocation(std::size_t position) const
{
    SetVector location{};
    for (const hxSetDimension d : kFastestFirst) {
        const std::span<const LONG> indices = Walked(d);
        location[d] = indices[position % indices.size()];
        position /= indices.size();
    }
    return location;
}

std::span<const LONG> SetPlanes::Walked(hxSetDimension dimension) const
{
    const std::size_t start = walkedStarts_[dimension];
    return std::span(walked_).subspan(start, walkedStarts_[dimension + 1] - start);
}

SetPlanes SetLayout::PlanesWithin(const SetSections& sections) const
{
    SetPlanes planes;
    planes.lists_ = lists_;
    if (WalkWithin(sections, planes))
        return planes;
    std::vector<std::pair<SetVector, Entry>> within;
    planes_.ForEach([&](const SetVector& location, const Entry& entry) {
        if (std::ranges::equal(sections, location, &SetSection::Contains))
            within.emplace_back(location, entry);
    });
    std::ranges::sort(within, InWalkingOrder, &std::pair<SetVector, Entry>::first);
    planes.entries_.reserve(within.size());
    planes.locations_.reserve(within.size());
    for (const auto& [location, entry] : within) {
        planes.locations_.push_back(location);
        planes.entries_.push_back(entry);
    }
    return planes;
}

/// Gathers the planes of the sections by walking their locations in walking order, when they are
/// few enough for the planes; says whether it did.
bool SetLayout::WalkWithin(const SetSections& sections, SetPlanes& planes) const
{
    const int64_t most = kLocationsWalkedPerPlane * int64_t(planes_.Size()) + 1;
    int64_t locations = 1;
    std::size_t walkedCount = 0;
    for (const hxSetDimension d : kFastestFirst) {
        const int64_t count = CountWithin(sections[d], lengths_[d]);
        locations *= count;
        walkedCount += std::size_t(count);
        if (locations > most)
            return false;
    }
    if (locations == 0)
        return true;
    planes.walked_.reserve(walkedCount);
    for (int d = 0; d < kSetDimensionCount; ++d) {
        planes.walkedStarts_[d] = planes.walked_.size();
        AppendIndicesWithin(sections[d], lengths_[d], planes.walked_);
    }
    planes.walkedStarts_[kSetDimensionCount] = planes.walked_.size();
    std::array<std::span<const LONG>, kSetDimensionCount> indices;
    std::array<std::size_t, kSetDimensionCount> at{};
    SetVector location{};
    for (const hxSetDimension d : kFastestFirst) {
        indices[d] = planes.Walked(d);
        if (indices[d].empty())
            return true;
        location[d] = indices[d][0];
    }
    planes.entries_.reserve(std::size_t(std::min(locations, int64_t(planes_.Size()))));
    planes.walkedWhole_ = true;
    for (std::size_t position = 0;; ++position) {
        if (const Entry* entry = planes_.Find(location)) {
            planes.entries_.push_back(*entry);
            if (!planes.walkedWhole_)
                planes.locations_.push_back(location);
        } else if (planes.walkedWhole_) {
            // The first location without a plane: those before it each had one.
            planes.locations_.reserve(planes.entries_.capacity());
            for (std::size_t p = 0; p < position; ++p)
                planes.locations_.push_back(planes.WalkedLocation(p));
            planes.walkedWhole_ = false;
        }
        // The next location, the fastest dimension first, as an odometer counts.
        std::size_t i = 0;
        for (; i < std::size(kFastestFirst); ++i) {
            const hxSetDimension d = kFastestFirst[i];
            if (++at[d] < indices[d].size()) {
                location[d] = indices[d][at[d]];
                break;
            }
            at[d] = 0;
            location[d] = indices[d][0];
        }
        if (i == std::size(kFastestFirst))
            return true;
    }
}

/// Calls `assign(entry, frame)` for the entry of each frame of a block whose order is full.
template <class Assign>
void SetLayout::AssignBlock(const SetVector& origin, const SetVector& extents,
                            std::span<const hxSetDimension> order, int64_t count, Assign&& assign)
{
    // Each set of a file of many images has a block of one plane, whose one place needs no walk.
    if (count == 1)
        return assign(EntryAt(origin), LONG{0});
    // Where no plane of the block can pass the limit, its planes need not be counted one by one.
    if (int64_t(planes_.Size()) + count <= kMaxPlanes &&
        planes_.AssignInGrid(
            origin, extents, order, std::uint32_t(count),
            [&](Entry& entry, std::uint32_t frame) { assign(entry, LONG(frame)); }))
        return;
    const auto locationOf = [&](std::uint32_t frame) {
        return LocationOfFrame(frame, extents, origin, order);
    };
    planes_.AddInOrder(std::uint32_t(count), locationOf, [&](std::uint32_t frame) {
        assign(EntryAt(locationOf(frame)), LONG(frame));
    });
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

std::int32_t SetLayout::FileIndex(std::u16string_view file)
{
    if (!lists_)
        lists_ = std::make_shared<LayoutLists>();
    LayoutFiles& files = lists_->files;
    if (files.size() <= kSearchedInTurn) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (SameText(*files[i], file))
                return std::int32_t(i);
        }
        if (files.size() < kSearchedInTurn) {
            files.push_back(ShareText(file));
            return std::int32_t(files.size() - 1);
        }
        for (std::size_t i = 0; i < files.size(); ++i)
            fileIndices_->emplace(*files[i], std::int32_t(i));
    }
    if (const auto found = fileIndices_->find(file); found != fileIndices_->end())
        return found->second;
    files.push_back(ShareText(file));
    fileIndices_->emplace(*files[files.size() - 1], std::int32_t(files.size() - 1));
    return std::int32_t(files.size() - 1);
}

} // namespace hx::host
