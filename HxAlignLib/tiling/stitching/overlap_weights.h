#pragma once

#include "HxAlignLib/tiling/stitching/overlap_blend.h"

#include <memory>
#include <vector>

namespace hx::tiling {

/// The weights of every pixel of an overlap, row by row.
class OverlapWeights {
public:
    explicit OverlapWeights(const OverlapBlend& blend);

    const OverlapShape& Shape() const { return shape_; }
    /// The weights of row r of the overlap, one per column.
    const std::uint8_t* Row(std::int32_t r) const
    {
        return weights_.data() + (oneRow_ ? 0 : std::size_t(r) * std::size_t(shape_.width + 1));
    }

private:
    OverlapShape shape_;
    /// Tiles side by side weigh every row alike: one row serves them all.
    bool oneRow_;
    std::vector<std::uint8_t> weights_;
};

/// The weights of the last few shapes of overlap. Tiles on a grid meet their neighbours in a few
/// shapes only, whose weights would otherwise be worked out again, pixel by pixel, for each tile.
class OverlapWeightCache {
public:
    std::shared_ptr<const OverlapWeights> For(const OverlapBlend& blend);

private:
    std::vector<std::shared_ptr<const OverlapWeights>> recent_;
};

} // namespace hx::tiling
