#pragma once

#include "HxAlignLib/tiling/stitching/overlap_blend.h"

#include <memory>
#include <vector>

namespace hx::tiling {

/// The weights of an overlap, row by row: of every pixel at once where they are few, or of one row
/// at a time, worked out as it is asked for, where a table of all would take much memory.
class OverlapWeights {
public:
    explicit OverlapWeights(const OverlapBlend& blend);

    const OverlapShape& Shape() const { return shape_; }
    /// Whether the weights of every pixel are held, so that other overlaps can share them.
    bool Whole() const { return whole_; }
    /// The weights of row r of the overlap, one per column. Rows of weights worked out one at a
    /// time stay valid until the next row is asked for.
    const std::uint8_t* Row(std::int32_t r) const;

private:
    void WorkOut(std::int32_t r, std::uint8_t* row) const;

    OverlapBlend blend_;
    OverlapShape shape_;
    /// Tiles side by side weigh every row alike: one row serves them all.
    bool oneRow_;
    bool whole_;
    mutable std::int32_t rowHeld_ = -1;
    mutable std::vector<std::uint8_t> weights_;
};

/// The weights of the last few shapes of overlap. Tiles on a grid meet their neighbours in a few
/// shapes only, whose weights would otherwise be worked out again, pixel by pixel, for each tile.
/// Large overlaps have weights of their own, a row at a time.
class OverlapWeightCache {
public:
    std::shared_ptr<const OverlapWeights> For(const OverlapBlend& blend);

private:
    std::vector<std::shared_ptr<const OverlapWeights>> recent_;
};

} // namespace hx::tiling
