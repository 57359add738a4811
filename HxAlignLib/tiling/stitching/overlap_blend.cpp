/*
 * Works out how strongly an earlier tile shows at each pixel of its overlap with a later one.
 * Between cuts out the common rectangle and measures the offset from the tile's centre to the
 * earlier tile's. Ramp then draws a line through the pixel along that offset, finds where it
 * enters and leaves the overlap, and scales the pixel's place on it to 0 to 255. Weight passes
 * this on or, for a trim, turns it into a hard cut.
 */
#include "HxAlignLib/tiling/stitching/overlap_blend.h"

#include "platform/base/numeric.h"

#include <algorithm>
#include <cmath>

namespace hx::tiling {
namespace {

/// Stands for the far end of a line parallel to an edge, which meets that edge nowhere.
constexpr std::int32_t kFar = 100000;

struct Spot {
    std::int32_t x;
    std::int32_t y;
};

double SquaredDistance(Spot a, Spot b)
{
    const double x = double(a.x) - b.x;
    const double y = double(a.y) - b.y;
    return x * x + y * y;
}

double Distance(Spot a, Spot b)
{
    return std::sqrt(SquaredDistance(a, b));
}

// A tie goes to `preferred`, so a line through a corner gives the same edge each time.
Spot Nearer(Spot from, Spot preferred, Spot other)
{
    return SquaredDistance(from, preferred) <= SquaredDistance(from, other) ? preferred : other;
}

} // namespace

std::optional<OverlapBlend> OverlapBlend::Between(const TileRect& tile, const TileRect& earlier,
                                                  bool trim)
{
    const TileRect area{std::max(tile.left, earlier.left), std::max(tile.top, earlier.top),
                        std::min(tile.right, earlier.right), std::min(tile.bottom, earlier.bottom)};
    // Right and bottom are inclusive, so equal sides mean a single shared column or row. That
    // would make width or height 0 and leave no length to ramp over.
    if (area.left >= area.right || area.top >= area.bottom)
        return std::nullopt;
    // Summed in 64 bits, as two large coordinates could overflow 32.
    const auto centre = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>((std::int64_t{a} + b) / 2);
    };
    // Positive when the earlier tile lies to the right: for columns 0 to 99 against 80 to 179 the
    // centres are 49 and 129, so dx is 80.
    const std::int32_t dx = centre(earlier.left, earlier.right) - centre(tile.left, tile.right);
    const std::int32_t dy = centre(earlier.top, earlier.bottom) - centre(tile.top, tile.bottom);
    return OverlapBlend(area, dx, dy, trim);
}

OverlapBlend::OverlapBlend(const TileRect& area, std::int32_t dx, std::int32_t dy, bool trim)
    : area_(area),
      dx_(dx),
      dy_(dy),
      s_(dx == 0 ? 0.0 : double(dy) / dx),
      t_(dy == 0 ? 0.0 : double(dx) / dy),
      trim_(trim)
{
}

OverlapShape OverlapBlend::Shape() const
{
    // Width and height are the last column and row, one less than the number of pixels across.
    return {area_.right - area_.left, area_.bottom - area_.top, dx_, dy_, trim_};
}

std::int32_t OverlapBlend::Weight(std::int32_t c, std::int32_t r) const
{
    const std::int32_t w = Ramp(c, r);
    // The cut falls halfway. Tiles with one centre weigh 128 throughout, so a trim shows the
    // earlier tile alone there.
    if (trim_)
        return w < 128 ? 0 : 255;
    return w;
}

std::int32_t OverlapBlend::Ramp(std::int32_t c, std::int32_t r) const
{
    if (dx_ == 0 && dy_ == 0)
        return 128;
    const std::int32_t width = area_.right - area_.left;
    const std::int32_t height = area_.bottom - area_.top;
    // Where the line through (c, r) along the centres' offset meets each edge of the overlap.
    const Spot left = dx_ == 0 ? Spot{0, kFar} : Spot{0, Truncate(r - c * s_)};
    const Spot right = dx_ == 0 ? Spot{width, kFar} : Spot{width, Truncate(r + (width - c) * s_)};
    const Spot top = dy_ == 0 ? Spot{kFar, 0} : Spot{Truncate(c - r * t_), 0};
    const Spot bottom =
        dy_ == 0 ? Spot{kFar, height} : Spot{Truncate(c + (height - r) * t_), height};
    const Spot at{c, r};
    // The line leaves towards the tile's own centre through one of two edges, and the nearer
    // crossing is the one on the overlap's border. With dx 80, dy 0 and width 19, own is column 0
    // and other is column 19, so column 10 weighs 10 * 255 / 19, truncated to 134.
    const Spot own = Nearer(at, dy_ > 0 ? top : bottom, dx_ > 0 ? left : right);
    const Spot other = Nearer(at, dy_ > 0 ? bottom : top, dx_ > 0 ? right : left);
    const double length = Distance(own, other);
    // Both crossings can truncate to one spot, which would divide by zero.
    if (!(length > 0.0))
        return 0;
    // Truncated corners can put (c, r) beyond the far edge; the weight stops at 255 there.
    return std::clamp(Truncate(Distance(at, own) * 255.0 / length), 0, 255);
}

} // namespace hx::tiling
