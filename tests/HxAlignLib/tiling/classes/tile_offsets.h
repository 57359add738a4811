#pragma once

// The places of tiles in a mosaic, as the tests cut tiles and as a tiling reports them.

#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/tiling.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace hx::test {

struct Offset {
    LONG x;
    LONG y;
    bool operator==(const Offset&) const = default;
    friend void PrintTo(const Offset& at, std::ostream* out) { *out << at.x << "," << at.y; }
};

/// The tiling's offsets of its tiles, from its flat list of x and y.
inline std::vector<Offset> OffsetsOf(const api::Tiling& tiling)
{
    const std::vector<LONG> numbers = HXU::ToVector<LONG>(tiling.GetTilingOffsets());
    std::vector<Offset> offsets;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
        offsets.push_back({numbers[i], numbers[i + 1]});
    return offsets;
}

/// The offsets moved together so that the least x and the least y are 0.
inline std::vector<Offset> FromOrigin(std::vector<Offset> offsets)
{
    LONG minX = offsets[0].x;
    LONG minY = offsets[0].y;
    for (const Offset& at : offsets) {
        minX = std::min(minX, at.x);
        minY = std::min(minY, at.y);
    }
    for (Offset& at : offsets)
        at = {at.x - minX, at.y - minY};
    return offsets;
}

} // namespace hx::test
