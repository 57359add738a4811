#pragma once

#include "HxAlignLib/tiling/layout/tile_rect.h"

#include <cstdint>
#include <optional>

namespace hx::tiling {

/// What the weights of an overlap depend on: two overlaps of one shape weigh alike.
struct OverlapShape {
    std::int32_t width;
    std::int32_t height;
    std::int32_t dx;
    std::int32_t dy;
    bool trim;
    bool operator==(const OverlapShape&) const = default;
};

/// The weights by which a tile takes over the pixels of an earlier tile where the two overlap: 0 on
/// the overlap's edge nearest the tile's own centre, 255 on the edge nearest the earlier tile's,
/// rising linearly along the line between the centres.
class OverlapBlend {
public:
    /// Nullopt when the rectangles share no more than one column or row.
    static std::optional<OverlapBlend> Between(const TileRect& tile, const TileRect& earlier,
                                               bool trim);

    const TileRect& Area() const { return area_; }
    /// The weight of the earlier tile at column c and row r of the overlap.
    std::int32_t Weight(std::int32_t c, std::int32_t r) const;
    /// Tiles side by side weigh every row of their overlap alike, tiles one above the other every
    /// column.
    bool SameInEveryRow() const { return dy_ == 0; }
    bool SameInEveryColumn() const { return dx_ == 0; }
    OverlapShape Shape() const;

private:
    OverlapBlend(const TileRect& area, std::int32_t dx, std::int32_t dy, bool trim);
    std::int32_t Ramp(std::int32_t c, std::int32_t r) const;

    TileRect area_;
    std::int32_t dx_;
    std::int32_t dy_;
    double s_;
    double t_;
    bool trim_;
};

/// The tile's sample with the earlier tile's mixed in by `weight` of 255, truncated.
inline std::uint8_t Blend(std::uint8_t earlier, std::uint8_t tile, std::int32_t weight)
{
    return static_cast<std::uint8_t>((weight * earlier + (255 - weight) * tile) / 255);
}
inline std::uint16_t Blend(std::uint16_t earlier, std::uint16_t tile, std::int32_t weight)
{
    return static_cast<std::uint16_t>((weight * earlier + (255 - weight) * tile) / 255);
}
/// Mixed in 64 bits, since 255 times a 32-bit sample does not fit 32.
inline std::uint32_t Blend(std::uint32_t earlier, std::uint32_t tile, std::int32_t weight)
{
    const std::uint64_t w = static_cast<std::uint64_t>(weight);
    return static_cast<std::uint32_t>((w * earlier + (255 - w) * tile) / 255);
}
inline float Blend(float earlier, float tile, std::int32_t weight)
{
    return (float(weight) * earlier + float(255 - weight) * tile) / 255.0f;
}

} // namespace hx::tiling
