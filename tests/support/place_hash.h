#pragma once

#include <cstdint>

namespace hx::test {

/// A hash of a place alone, the same whatever image asks for it: frames cut from it at other
/// places are shifted copies of one another, and their correlation peaks sharply.
inline std::uint32_t PlaceHash(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

/// A grey level from 30 to 229 that is the hash of its place alone, so that planes painted with it
/// are shifted copies of one another.
inline double PlaceTexture(int x, int y)
{
    return 30 + PlaceHash(x, y) % 200;
}

} // namespace hx::test
