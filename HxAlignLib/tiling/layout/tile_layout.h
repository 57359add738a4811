#pragma once

#include "HxAlignLib/tiling/layout/grid_order.h"
#include "HxAlignLib/tiling/layout/placement.h"

#include <cstdint>
#include <vector>

namespace hx::tiling {

/// The grid of a tile engine, the pair lists it measured, the tile offsets it placed, and whether
/// they are current. The tile count and size are the source's, which the engine holds.
class TileLayout {
public:
    /// Index of `SetOffsets` that replaces every offset.
    static constexpr std::int32_t kAllOffsets = -4;

    class Calculation;

    const GridLayout& Grid() const { return grid_; }
    void SetGrid(const GridLayout& grid) { grid_ = grid; }
    float OverlapX() const { return overlapX_; }
    float OverlapY() const { return overlapY_; }
    void SetOverlaps(float x, float y);

    std::vector<std::int32_t> GridOrder(std::int32_t tiles) const;

    /// The offsets, one per grid cell, moved so that both minima are 0; they are kept so. Without
    /// one offset per tile, the default layout is made first.
    const std::vector<Point>& Offsets(std::int32_t tiles, std::int32_t width, std::int32_t height);
    /// 0, or -7 for a list shorter than the tiles (index kAllOffsets), an empty list, an index
    /// outside the stored offsets, or offsets too far apart for 32 bits to hold them from the
    /// origin. Whether the layout is current stays as it was.
    std::int32_t SetOffsets(const std::vector<Point>& offsets, std::int32_t index,
                            std::int32_t tiles);
    /// Offsets that were saved for this grid: they count as current once checked, even for a
    /// source that was given since.
    void RestoreOffsets(std::int32_t columns, std::int32_t rows, std::vector<Point> offsets);
    /// The offsets as they are kept, however many.
    const std::vector<Point>& StoredOffsets() const { return offsets_; }
    const std::vector<std::int32_t>& VisitOrder() const { return visitOrder_; }
    const PairLists& Pairs() const { return pairs_; }

    /// Counts the offsets as current when there is one per tile; otherwise drops the pair lists.
    bool CheckLayout(std::int32_t tiles);
    /// Nominal pairs of half the expected overlaps, placed along a spanning tree.
    void MakeDefaultLayout(std::int32_t tiles, std::int32_t width, std::int32_t height);

    void MarkForRecalculation() { settingsChanged_ = true; }
    /// The offsets stay, so that a composition without a new calculation still applies them.
    void MarkNewSource() { newSource_ = true; }
    bool NeedsCalculation() const { return !layoutCurrent_ || settingsChanged_ || newSource_; }

    /// Empties the pair lists for a new measurement. A run that is not completed, for a failure,
    /// a cancel or an exception, leaves the next calculation wanted.
    Calculation BeginCalculation(std::int32_t tiles);

private:
    GridLayout grid_;
    float overlapX_ = 16.0f;
    float overlapY_ = 16.0f;
    PairLists pairs_;
    std::vector<Point> offsets_;
    std::vector<std::int32_t> visitOrder_;
    bool layoutCurrent_ = false;
    bool settingsChanged_ = false;
    bool newSource_ = false;
};

/// One measurement of the pair lists, from its start to the placement of the tiles.
class TileLayout::Calculation {
public:
    Calculation(const Calculation&) = delete;
    Calculation& operator=(const Calculation&) = delete;
    ~Calculation();

    PairLists& Pairs() { return layout_.pairs_; }

    /// Places the tiles by averaging, the layout counting as current. False, and the run not
    /// completed, when a pair that exists has no candidate or the grid does not hold the tiles.
    bool Complete(std::int32_t width, std::int32_t height);

private:
    friend class TileLayout;
    Calculation(TileLayout& layout, std::int32_t tiles) : layout_(layout), tiles_(tiles) {}

    TileLayout& layout_;
    std::int32_t tiles_;
    bool completed_ = false;
};

} // namespace hx::tiling
