/*
 * Keeps the offsets of a tile grid together with the pair lists they came from and the flags that
 * decide whether they must be worked out again. Offsets arrive from a default placement, from a
 * caller, from a saved record or from a measured run. A measured run goes from BeginCalculation,
 * through pair lists filled by way of the Calculation, to Complete, which stores the placement and
 * marks it current. RestoreOffsets sets no such mark, so CheckLayout has to follow it.
 */
#include "HxAlignLib/tiling/layout/tile_layout.h"

namespace hx::tiling {

void TileLayout::SetOverlaps(float x, float y)
{
    overlapX_ = x;
    overlapY_ = y;
}

std::vector<std::int32_t> TileLayout::GridOrder(std::int32_t tiles) const
{
    return tiling::GridOrder(grid_, tiles);
}

const std::vector<Point>& TileLayout::Offsets(std::int32_t tiles, std::int32_t width,
                                              std::int32_t height)
{
    if (offsets_.size() != static_cast<std::size_t>(std::max(tiles, 0)))
        MakeDefaultLayout(tiles, width, height);
    // The move changes the stored offsets themselves, so StoredOffsets shows them moved from then
    // on.
    MoveToOrigin(offsets_);
    return offsets_;
}

std::int32_t TileLayout::SetOffsets(const std::vector<Point>& offsets, std::int32_t index,
                                    std::int32_t tiles)
{
    constexpr std::int32_t kRefused = -7;
    std::vector<Point> result;
    if (index == kAllOffsets) {
        // A longer list is accepted and its surplus ignored: with 4 tiles and 6 offsets, the first
        // 4 are kept.
        if (tiles < 0 || offsets.size() < static_cast<std::size_t>(tiles))
            return kRefused;
        result.assign(offsets.begin(), offsets.begin() + tiles);
    } else {
        // One offset can only replace one that is there: before any layout there is none.
        if (offsets.empty() || index < 0 || index >= tiles ||
            static_cast<std::size_t>(index) >= offsets_.size())
            return kRefused;
        // The change is made on a copy, so that a refusal by FitsAtOrigin leaves the stored
        // offsets as they were.
        result = offsets_;
        result[static_cast<std::size_t>(index)] = offsets.front();
    }
    // Offsets are read back moved to the origin, which must not wrap them round.
    if (!FitsAtOrigin(result))
        return kRefused;
    offsets_ = std::move(result);
    return 0;
}

void TileLayout::RestoreOffsets(std::int32_t columns, std::int32_t rows, std::vector<Point> offsets)
{
    grid_.columns = columns;
    grid_.rows = rows;
    offsets_ = std::move(offsets);
    newSource_ = false;
}

bool TileLayout::CheckLayout(std::int32_t tiles)
{
    layoutCurrent_ = tiles != 0 && offsets_.size() == static_cast<std::size_t>(std::max(tiles, 0));
    // Pair lists are dropped with a layout that does not count, since they would describe other
    // tiles.
    if (!layoutCurrent_)
        pairs_ = {};
    return layoutCurrent_;
}

void TileLayout::MakeDefaultLayout(std::int32_t tiles, std::int32_t width, std::int32_t height)
{
    pairs_ = NominalPairLists(tiles, overlapX_, overlapY_);
    const PlacementGrid grid{grid_.columns, grid_.rows, tiles, width, height};
    // Nominal lists hold a candidate for every pair, so the placement always succeeds.
    Placement placement = PlaceAlongStrongestPairs(grid, pairs_).value();
    offsets_ = std::move(placement.offsets);
    visitOrder_ = std::move(placement.visitOrder);
    layoutCurrent_ = false;
}

// Clears all three flags at the start, so that a setting changed or a source given during the run
// raises its flag anew and is not lost when Complete succeeds. The returned Calculation refers to
// this layout and must not outlive it.
TileLayout::Calculation TileLayout::BeginCalculation(std::int32_t tiles)
{
    layoutCurrent_ = false;
    settingsChanged_ = false;
    newSource_ = false;
    const auto count = static_cast<std::size_t>(std::max(tiles, 0));
    pairs_ = {std::vector<PairList>(count), std::vector<PairList>(count)};
    return Calculation(*this, tiles);
}

TileLayout::Calculation::~Calculation()
{
    // The flags were cleared at the start, and CheckLayout could later count the old offsets as
    // current; settingsChanged_ keeps the calculation wanted even then.
    if (!completed_)
        layout_.settingsChanged_ = true;
}

bool TileLayout::Calculation::Complete(std::int32_t width, std::int32_t height)
{
    const GridLayout& grid = layout_.grid_;
    auto placement =
        PlaceByAveraging({grid.columns, grid.rows, tiles_, width, height}, layout_.pairs_);
    // Nothing has been stored yet, so the earlier offsets and visit order survive a failed
    // placement.
    if (!placement)
        return false;
    layout_.offsets_ = std::move(placement->offsets);
    layout_.visitOrder_ = std::move(placement->visitOrder);
    layout_.layoutCurrent_ = true;
    completed_ = true;
    return true;
}

} // namespace hx::tiling
