#include "HxAlignLib/tiling/layout/overlap_strips.h"

#include "HxAlignLib/alignment/kernels/power_of_two.h"
#include "platform/base/numeric.h"

namespace hx::tiling {
namespace {

using align::LargestPowerOfTwo;

/// The band across the edge: the whole overlap, or for a correlation the next power of two. An
/// overlap that the tile holds but whose next power of two it does not takes the largest power of
/// two within the tile, which lies inside the overlap.
std::int32_t BandSize(const StripRequest& request, std::int32_t across)
{
    const std::int32_t size = Truncate(request.overlap);
    if (!request.correlates || !request.powerOfTwo || LargestPowerOfTwo(size) >= size)
        return size;
    const std::int32_t widened = LargestPowerOfTwo(2 * size);
    if (size <= across && widened > across)
        return LargestPowerOfTwo(across);
    return widened;
}

// The strips are given for a horizontal pair, whose edge runs down; a vertical pair's are their
// transpose.
TileRect Across(const TileRect& r, PairAxis axis)
{
    return axis == PairAxis::Horizontal ? r : TileRect{r.top, r.left, r.bottom, r.right};
}

} // namespace

OverlapStrips MakeOverlapStrips(const StripRequest& request)
{
    const bool horizontal = request.axis == PairAxis::Horizontal;
    // Along the edge and across it.
    const std::int32_t along = horizontal ? request.tileHeight : request.tileWidth;
    const std::int32_t across = horizontal ? request.tileWidth : request.tileHeight;
    OverlapStrips result;
    result.size = BandSize(request, across);
    const std::int32_t w = result.size;
    const auto add = [&](TileRect r) { result.strips.push_back(Across(r, request.axis)); };
    if (!request.correlates) {
        add({across - w, 0, across - 1, along - 1});
        add({0, 0, w - 1, along - 1});
        return result;
    }
    const std::int32_t band = LargestPowerOfTwo(along);
    result.split = request.stripMode == 0 && band != along;
    if (result.split) {
        add({across - w, 0, across - 1, band - 1});
        add({0, 0, w - 1, band - 1});
        add({across - w, along - band, across - 1, along - 1});
        add({0, along - band, w - 1, along - 1});
        return result;
    }
    const std::int32_t start = (along - band) / 2;
    add({across - w, start, across - 1, start + band - 1});
    add({0, start, w - 1, start + band - 1});
    return result;
}

bool StripsFitTile(const OverlapStrips& strips, std::int32_t tileWidth, std::int32_t tileHeight)
{
    for (const TileRect& r : strips.strips) {
        if (r.left < 0 || r.top < 0 || r.right >= tileWidth || r.bottom >= tileHeight ||
            r.Width() < 1 || r.Height() < 1)
            return false;
    }
    return !strips.strips.empty();
}

} // namespace hx::tiling
