#pragma once

#include "HxAlignLib/tiling/layout/pair_lists.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace hx::tiling {

/// The grid that a placement walks: `tiles` cells, numbered row by row.
struct PlacementGrid {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t tiles = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
};

/// Tile offsets, one per grid cell, none negative, and the cells in the order they were reached.
struct Placement {
    std::vector<Point> offsets;
    std::vector<std::int32_t> visitOrder;
};

/// Places the tiles along a spanning tree of the strongest pairs (by the first rank of each pair
/// list), depth first from cell tiles div 2, each by the first shift of its pair. A grid of fewer
/// than one column is taken as one row. Nullopt when a pair that exists has no candidate.
std::optional<Placement> PlaceAlongStrongestPairs(const PlacementGrid& grid,
                                                  const PairLists& pairs);

/// Spreads out from the centre cell in waves. Each tile is put where its placed neighbours suggest,
/// on average, by the first candidate of each pair; suggestions of rank 0 or below count only when
/// no suggestion has a positive rank. Nullopt unless columns x rows is the tile count and every
/// pair that exists has a candidate.
std::optional<Placement> PlaceByAveraging(const PlacementGrid& grid, const PairLists& pairs);

/// Moves the points so that the smallest x and the smallest y become 0.
void MoveToOrigin(std::vector<Point>& points);
/// Whether the points lie close enough together that, moved to the origin, none leaves 32 bits.
bool FitsAtOrigin(const std::vector<Point>& points);

} // namespace hx::tiling
