#include "HxAlignLib/tiling/stitching/overlap_weights.h"

#include <algorithm>

namespace hx::tiling {
namespace {

/// A tile meets at most eight neighbours, and on a grid the shapes repeat from tile to tile.
constexpr std::size_t kKeptShapes = 8;

} // namespace

OverlapWeights::OverlapWeights(const OverlapBlend& blend)
    : shape_(blend.Shape()), oneRow_(blend.SameInEveryRow())
{
    const auto columns = std::size_t(shape_.width + 1);
    const std::int32_t rows = oneRow_ ? 1 : shape_.height + 1;
    weights_.resize(columns * std::size_t(rows));
    const bool sameInRow = blend.SameInEveryColumn();
    for (std::int32_t r = 0; r < rows; ++r) {
        std::uint8_t* row = weights_.data() + std::size_t(r) * columns;
        for (std::size_t c = 0; c < columns; ++c)
            row[c] = sameInRow && c > 0 ? row[0] : std::uint8_t(blend.Weight(std::int32_t(c), r));
    }
}

std::shared_ptr<const OverlapWeights> OverlapWeightCache::For(const OverlapBlend& blend)
{
    const OverlapShape shape = blend.Shape();
    const auto kept = std::ranges::find_if(
        recent_, [&](const auto& weights) { return weights->Shape() == shape; });
    if (kept != recent_.end())
        return *kept;
    if (recent_.size() == kKeptShapes)
        recent_.erase(recent_.begin());
    recent_.push_back(std::make_shared<const OverlapWeights>(blend));
    return recent_.back();
}

} // namespace hx::tiling
