/*
 * Turns the formula of OverlapBlend into rows of bytes that a blend can read directly. The
 * constructor chooses between a full table, filled at once, and a buffer of one row that Row
 * refills on demand. OverlapWeightCache shares full tables between overlaps of equal shape.
 */
#include "HxAlignLib/tiling/stitching/overlap_weights.h"

#include <algorithm>

namespace hx::tiling {
namespace {

/// A tile meets at most eight neighbours, and on a grid the shapes repeat from tile to tile.
constexpr std::size_t kKeptShapes = 8;
/// The most weights held for one overlap: the overlaps of tiles of a few megapixels.
constexpr std::size_t kLargestTable = std::size_t{1} << 20;

} // namespace

OverlapWeights::OverlapWeights(const OverlapBlend& blend)
    : blend_(blend), shape_(blend.Shape()), oneRow_(blend.SameInEveryRow())
{
    const auto columns = std::size_t(shape_.width + 1);
    const std::int32_t rows = oneRow_ ? 1 : shape_.height + 1;
    // An overlap of 1024 by 1024 pixels just fits; one more row or column makes it a row at a
    // time, unless one row serves all.
    whole_ = columns * std::size_t(rows) <= kLargestTable;
    weights_.resize(whole_ ? columns * std::size_t(rows) : columns);
    if (!whole_)
        return;
    for (std::int32_t r = 0; r < rows; ++r)
        WorkOut(r, weights_.data() + std::size_t(r) * columns);
}

const std::uint8_t* OverlapWeights::Row(std::int32_t r) const
{
    if (oneRow_)
        r = 0;
    if (whole_)
        return weights_.data() + std::size_t(r) * std::size_t(shape_.width + 1);
    // Refilling overwrites the one buffer although the method is const, so two users of such an
    // object would spoil each other's rows.
    if (rowHeld_ != r) {
        WorkOut(r, weights_.data());
        rowHeld_ = r;
    }
    return weights_.data();
}

void OverlapWeights::WorkOut(std::int32_t r, std::uint8_t* row) const
{
    const bool sameInRow = blend_.SameInEveryColumn();
    // In a column-wise alike overlap the first weight is worked out and the rest copy it.
    for (std::int32_t c = 0; c <= shape_.width; ++c)
        row[c] = sameInRow && c > 0 ? row[0] : std::uint8_t(blend_.Weight(c, r));
}

std::shared_ptr<const OverlapWeights> OverlapWeightCache::For(const OverlapBlend& blend)
{
    const OverlapShape shape = blend.Shape();
    const auto kept = std::ranges::find_if(
        recent_, [&](const auto& weights) { return weights->Shape() == shape; });
    if (kept != recent_.end())
        return *kept;
    auto weights = std::make_shared<const OverlapWeights>(blend);
    // A row buffer belongs to one user, so it is handed out without being kept.
    if (!weights->Whole())
        return weights;
    // The shape added first goes, as a hit does not move its entry. Callers that still hold the
    // dropped weights keep them alive through their shared pointer.
    if (recent_.size() == kKeptShapes)
        recent_.erase(recent_.begin());
    recent_.push_back(weights);
    return weights;
}

} // namespace hx::tiling
