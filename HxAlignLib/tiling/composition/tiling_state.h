#pragma once

#include "HxAlignLib/tiling/engine/tile_engine.h"

namespace hx::tiling {

/// What the offsets of a mosaic amount to, and the copies that its images are made from.
struct TilingSummary {
    /// 0 for none; else 1, plus 2 when every tile has the first tile's size, plus 4 when they abut
    /// on a whole grid of that size.
    LONG state = 0;
    std::vector<std::int32_t> order;
    std::vector<Point> offsets;
    /// Reaches the right and bottom edges of every tile.
    std::int32_t width = 0;
    std::int32_t height = 0;
};

inline constexpr LONG kHaveTilingInfo = 1;
inline constexpr LONG kSameSizeTiles = 2;
inline constexpr LONG kPerfectTiling = 4;

/// Makes the default layout first when the tiles have no offsets.
TilingSummary SummariseTiling(TileEngine& engine);

} // namespace hx::tiling
