#pragma once

#include <cstdint>
#include <vector>

namespace hx::tiling {

/// How the frames of a source fill a mosaic of columns x rows tiles.
struct GridLayout {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    bool vertical = false; ///< frames run down the columns rather than along the rows
    bool zigzag = false;   ///< every second line runs backwards
    bool reverseY = false; ///< the first line is at the bottom
    bool reverseX = false; ///< the first frame of a row is at the right
};

/// For every grid cell (row x columns + column), the index of the frame shown there. Empty when
/// there is no tile. A layout that does not hold exactly `tileCount` cells has no meaning for the
/// flags, so its tiles keep the frames' order.
std::vector<std::int32_t> GridOrder(const GridLayout& layout, std::int32_t tileCount);

} // namespace hx::tiling
