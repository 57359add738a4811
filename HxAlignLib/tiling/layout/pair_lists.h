#pragma once

#include "HxAlignLib/alignment/kernels/shift_ranking.h"

#include <cstdint>
#include <vector>

namespace hx::tiling {

/// A whole-pixel position or shift in the mosaic.
using Point = align::Shift;

/// The shift candidates of one pair of neighbouring tiles, best first, each with its rank.
///
/// The shift of a horizontal pair is where the right tile's origin lies from the left tile's,
/// less (tile width, 0); of a vertical pair, where the lower tile's lies from the upper tile's,
/// less (0, tile height). (-o, 0) is thus an overlap of o pixels.
struct PairList {
    std::vector<Point> shifts;
    std::vector<float> ranks;
};

/// The pair lists of every grid cell: its pair with the tile on the right, and with the tile below.
/// Both hold one list per cell, also for cells that lack that neighbour.
struct PairLists {
    std::vector<PairList> horizontal;
    std::vector<PairList> vertical;
};

/// One candidate of rank 0 per pair, overlapping the neighbours by half the expected overlaps.
PairLists NominalPairLists(std::int32_t tileCount, float overlapX, float overlapY);

} // namespace hx::tiling
