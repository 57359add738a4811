/*
 * Turns the largest index of each dimension into lengths, strides and a layout kind, and finds the
 * set's frames through a hash index keyed by location. BuildFrameIndex computes the layout before
 * it fills the index, since each key depends on the strides. Lookups go from a channel and frame
 * number to a location, then to a key, then to a position in frameSources. The layout and the
 * index must therefore be rebuilt when the largest indices or the entries change. Counts or keys
 * that do not fit their types are refused as a corrupt header.
 */
#include "imagesets/HxImageSetFileHxsLib/document/set_record.h"

#include "imagesets/common/messages.h"
#include "platform/base/error.h"

#include <algorithm>
#include <limits>

namespace hx::imagesets {
namespace {

/// The smallest multiple of 10 above x: keys leave room for a few more entries of each kind.
std::uint64_t RoundedUp(std::int32_t x)
{
    // 9 gives 10, and 10 gives 20.
    return (std::uint64_t(x) + 10) / 10 * 10;
}

std::uint64_t CheckedProduct(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    Require(!__builtin_mul_overflow(a, b, &product), kCorruptSetHeader,
            "the set's frames cannot be numbered");
    return product;
}

// Tests the upper bound only; the callers pass products of factors that are not negative.
std::int32_t CheckedCount(std::int64_t count)
{
    Require(count <= std::numeric_limits<std::int32_t>::max(), kCorruptSetHeader,
            "the set has more frames than can be counted");
    return std::int32_t(count);
}

/// The whole pixels of a side of a level's tiles, which a file may give as any number.
std::int64_t TileSide(double extent)
{
    // A NaN fails both comparisons and is refused too, so the cast below sees only values that
    // fit. It drops any fraction: 512.7 gives 512.
    Require(extent >= 0 && extent <= std::numeric_limits<std::int32_t>::max(), kCorruptSetHeader,
            "a resolution level has tiles of a size that no frame has");
    return std::int64_t(extent);
}

} // namespace

// Only the x resolution counts; two levels that differ in y alone compare equal.
int CompareResolutionLevels(const ResolutionLevelEntry& a, const ResolutionLevelEntry& b)
{
    if (a.xResolution > b.xResolution)
        return 1;
    if (a.xResolution < b.xResolution)
        return -1;
    return 0;
}

std::vector<ResolutionLevelEntry>
ResolutionLevelTable(const std::vector<ResolutionDescription>& descriptions)
{
    std::vector<ResolutionLevelEntry> levels;
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        const ResolutionDescription& level = descriptions[i];
        ResolutionLevelEntry entry{.xResolution = level.xResolution,
                                   .yResolution = level.yResolution,
                                   .index = std::int32_t(i)};
        // Checked before the products, since two negative numbers would give a positive tile
        // count.
        Require(level.xNumber >= 0 && level.yNumber >= 0, kCorruptSetHeader,
                "a resolution level has fewer than no tiles");
        const std::int64_t tileWidth = TileSide(level.xExtent);
        const std::int64_t tileHeight = TileSide(level.yExtent);
        // Both factors fit in 32 bits, so the 64-bit product cannot overflow before it is checked.
        // A level of 4 by 3 tiles of 512 by 256 pixels is 2048 wide and 768 high.
        entry.width = CheckedCount(std::int64_t(level.xNumber) * tileWidth);
        entry.height = CheckedCount(std::int64_t(level.yNumber) * tileHeight);
        const std::int64_t tiles = std::int64_t(level.xNumber) * level.yNumber;
        // With one tile or none, the tile fields stay 0 and only the width and height describe the
        // level.
        if (tiles > 1) {
            entry.tileCount = CheckedCount(tiles);
            entry.tileWidth = std::int32_t(tileWidth);
            entry.tileHeight = std::int32_t(tileHeight);
        }
        levels.push_back(entry);
    }
    // The sort moves the entries away from their places in the description, which is why each one
    // carries its index. Stability keeps levels of equal scale in the description's order.
    std::stable_sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) {
        return CompareResolutionLevels(a, b) < 0;
    });
    return levels;
}

void SetRecord::ComputeFrameLayout()
{
    std::int64_t perChannel = 1;
    for (int kind = 0; kind < kDimensionKinds; ++kind) {
        const std::int32_t top = largest[std::size_t(kind)];
        // The largest 32-bit value is refused as well, because the length is one more than the
        // index.
        Require(top >= 0 && top < std::numeric_limits<std::int32_t>::max(), kCorruptSetHeader,
                "a location of the set is out of range");
        lengths_[std::size_t(kind)] = top + 1;
        // Checking after every factor keeps the running product within 32 bits, so the next 64-bit
        // multiplication cannot overflow.
        if (kind != kChannelKind)
            perChannel = CheckedCount(perChannel * lengths_[std::size_t(kind)]);
    }
    framesPerChannel_ = std::int32_t(perChannel);
    totalFrames_ = CheckedCount(perChannel * lengths_[kChannelKind]);
    ComputeStrides();

    // Tested first, so a set of one frame is a single-frame layout even when it has a resolutions
    // description.
    if (totalFrames_ == 1) {
        layoutKind_ = kSingleFrameLayout;
    } else if (resolutions) {
        levels_ = ResolutionLevelTable(*resolutions);
        // Partial means that some kind other than these two is longer than 1. With 3 user
        // positions and 4 scan positions, 12 frames in all give 16, while a second channel makes
        // 24 frames and gives 17.
        const bool partial = std::int64_t(Length(kUser1Kind)) * Length(kScanKind) != totalFrames_;
        layoutKind_ = kResolutionLayout + (partial ? 1 : 0);
    } else if (resolutionElements > 0 && resolutionElements == Length(kUser1Kind)) {
        const bool partial = std::int64_t(Length(kScanKind)) * Length(kUser1Kind) != totalFrames_;
        layoutKind_ = kResolutionLayout + (partial ? 1 : 0);
    } else {
        layoutKind_ = kStackLayout;
    }
}

// Each stride is the product of the steps of the kinds that run faster, with the channel slowest
// of all. If the largest Z is 11 and the largest scan position 4, the scan stride is 20 and the
// site stride 20 * 10 = 200.
void SetRecord::ComputeStrides()
{
    // A kind of length 1 takes no room in the key, so the next kind gets the same stride.
    const auto step = [&](int kind) {
        return Length(kind) > 1 ? RoundedUp(largest[std::size_t(kind)]) : 1;
    };
    strides_[kZKind] = 1;
    strides_[kScanKind] = step(kZKind);
    for (int kind = kSiteKind; kind < kDimensionKinds; ++kind)
        strides_[std::size_t(kind)] =
            CheckedProduct(strides_[std::size_t(kind - 1)], step(kind - 1));
    strides_[kChannelKind] = CheckedProduct(strides_[kUser2Kind], step(kUser2Kind));
    // Every key lies below the channels' length times their stride.
    Require(CheckedProduct(strides_[kChannelKind], std::uint64_t(Channels())) <=
                std::uint64_t(std::numeric_limits<std::int64_t>::max()),
            kCorruptSetHeader, "the set's frames cannot be numbered");
}

void SetRecord::BuildFrameIndex()
{
    ComputeFrameLayout();
    index_.clear();
    index_.reserve(frameSources.size());
    // The index stores positions in frameSources, so adding, removing or reordering entries later
    // makes it stale.
    for (std::size_t i = 0; i < frameSources.size(); ++i)
        if (frameSources[i].HasSource())
            index_[ComputeFrameNumber(frameSources[i].location)] = std::uint32_t(i);
}

// Kinds of length 1 are left out, in step with ComputeStrides. With Z steps of 20, scan position 3
// and Z 7 give 3 * 20 + 7 = 67.
std::uint64_t SetRecord::ComputeFrameNumber(const SetIndices& location) const
{
    std::uint64_t key = 0;
    if (Length(kChannelKind) >= 2)
        key += std::uint64_t(location[kChannelKind]) * strides_[kChannelKind];
    for (int kind = kScanKind; kind < kDimensionKinds; ++kind)
        if (Length(kind) > 1)
            key += std::uint64_t(location[std::size_t(kind)]) * strides_[std::size_t(kind)];
    // Z has stride 1, so its index is added as it is.
    if (Length(kZKind) >= 2)
        key += std::uint64_t(location[kZKind]);
    return key;
}

// Peels off one index per kind by remainder and division, fastest first. With 5 Z positions and 4
// scan positions, frame 17 is Z 2 of scan position 3. The frame must lie within the channel,
// because a larger number would wrap round to a valid location.
SetIndices SetRecord::LocationOfFrame(std::int32_t channel, std::int32_t frame) const
{
    SetIndices location{};
    location[kChannelKind] = channel;
    for (int kind = kZKind; kind < kDimensionKinds; ++kind) {
        location[std::size_t(kind)] = frame % Length(kind);
        frame /= Length(kind);
    }
    return location;
}

const FrameSourceEntry* SetRecord::FindFrame(std::int32_t channel, std::int32_t frame) const
{
    // The range check comes first because LocationOfFrame and the key do not check their input.
    if (channel < 0 || channel >= Channels() || frame < 0 || frame >= framesPerChannel_)
        return nullptr;
    const auto found = index_.find(ComputeFrameNumber(LocationOfFrame(channel, frame)));
    return found == index_.end() ? nullptr : &frameSources[found->second];
}

// The inverse of LocationOfFrame, from the slowest kind to Z: scan position 3 and Z 2 of 5 give 3
// * 5 + 2 = 17. The channel's range is left to FindFrame.
const FrameSourceEntry* SetRecord::FindFrameAt(const SetIndices& location) const
{
    std::int64_t frame = 0;
    for (int kind = kDimensionKinds - 1; kind >= kZKind; --kind) {
        const std::int32_t index = location[std::size_t(kind)];
        if (index < 0 || index >= Length(kind))
            return nullptr;
        frame = frame * Length(kind) + index;
    }
    return FindFrame(location[kChannelKind], std::int32_t(frame));
}

std::int32_t SetRecord::FrameOfEntry(std::size_t entry) const
{
    // A position past the end of frameSources throws std::out_of_range.
    const FrameSourceEntry& source = frameSources.at(entry);
    if (!source.HasSource())
        return -1;
    const auto found = index_.find(ComputeFrameNumber(source.location));
    // The key may belong to a later entry of the same location, and only the entry that the index
    // holds fills the frame.
    if (found == index_.end() || found->second != entry)
        return -1;
    std::int64_t frame = 0;
    for (int kind = kDimensionKinds - 1; kind >= kZKind; --kind)
        frame = frame * Length(kind) + source.location[std::size_t(kind)];
    return std::int32_t(frame);
}

void SetRecord::Clear()
{
    *this = SetRecord{};
}

} // namespace hx::imagesets
