#pragma once

#include "HxAlignLib/tiling/layout/tile_rect.h"

#include <vector>

namespace hx::tiling {

enum class PairAxis { Horizontal, Vertical };

/// How the strips along the shared edge of two neighbouring tiles are cut.
struct StripRequest {
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    PairAxis axis = PairAxis::Horizontal;
    /// The expected overlap across the edge, in pixels; its fraction is dropped.
    float overlap = 0.0f;
    /// An aligner that correlates images gets power-of-two bands, centred along the edge.
    bool correlates = true;
    /// Widens a band across the edge to the next power of two.
    bool powerOfTwo = true;
    /// 0 cuts the long side in two power-of-two strips when it is not itself a power of two.
    std::int32_t stripMode = 1;
};

/// The strips of one pair: the first tile's (left or upper), then the second tile's, once or
/// twice, and their size across the edge.
struct OverlapStrips {
    std::vector<TileRect> strips;
    std::int32_t size = 0;
    bool split = false;
};

OverlapStrips MakeOverlapStrips(const StripRequest& request);

/// Whether every strip is a non-empty part of the tile.
bool StripsFitTile(const OverlapStrips& strips, std::int32_t tileWidth, std::int32_t tileHeight);

} // namespace hx::tiling
