#pragma once

#include <cstdint>

namespace hx::tiling {

/// A rectangle of pixels whose right and bottom belong to it: a tile's place in the composed image,
/// or a strip of a tile.
struct TileRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = -1;
    std::int32_t bottom = -1;

    std::int32_t Width() const { return right - left + 1; }
    std::int32_t Height() const { return bottom - top + 1; }
    bool operator==(const TileRect&) const = default;
};

} // namespace hx::tiling
