/*
 * Computes rectangles, points and scales, largely for moving between full coordinates and those of
 * a reduced level. Integer rectangles built from a size include their last edge. `RectIntToDouble`
 * goes from full to level and `RectDoubleToInt` back, both mapping the four edges separately
 * through `MapEdges`. They round with floor before `Truncated` drops fractions, so negative edges
 * round down and not towards zero.
 */
#include "common/values/geometry.h"

#include "platform/base/numeric.h"

namespace HXU {
namespace {

/// Maps each edge with the scale of its axis.
template <class Map>
tCHxRect<LONG> MapEdges(const tCHxRect<LONG>& rect, tCHxPoint<double> scale, Map map)
{
    return Truncated({map(rect.left, scale.x), map(rect.top, scale.y), map(rect.right, scale.x),
                      map(rect.bottom, scale.y)});
}

// Works for either direction of the segment, and a value equal to an end counts as beyond it.
bool AtOrBeyondAnEnd(float start, float value, float end)
{
    return (value >= start && value >= end) || (value <= start && value <= end);
}

} // namespace

tCHxRect<LONG> Truncated(const tCHxRect<double>& rect)
{
    return {hx::Truncate(rect.left), hx::Truncate(rect.top), hx::Truncate(rect.right),
            hx::Truncate(rect.bottom)};
}

tCHxRect<LONG> RectFromOriginAndSize(tCHxPoint<LONG> origin, tCHxPoint<LONG> size)
{
    // Both edges are inclusive: origin 10 with size 5 ends at 14, with size -5 at 6, and with size
    // 0 at 9, just before the origin. The sum is formed in 64 bits so that it cannot overflow
    // midway.
    const auto last = [](std::int64_t first, LONG length) {
        return static_cast<LONG>(first + length + (length < 0 ? 1 : -1));
    };
    return {origin.x, origin.y, last(origin.x, size.x), last(origin.y, size.y)};
}

// Only the origin is scaled and the extent is kept: left 100 and right 300 at scale 2 become 50
// and 250.
tCHxRect<double> DivideOrigin(const tCHxRect<double>& rect, tCHxPoint<double> scale)
{
    const double left = rect.left / scale.x;
    const double top = rect.top / scale.y;
    return {left, top, left + (rect.right - rect.left), top + (rect.bottom - rect.top)};
}

bool ClampPointToRect(tCHxPoint<float>& point, const tCHxRect<LONG>& rect)
{
    const auto clamp = [](float& value, float low, float high) {
        const bool outside = value < low || value > high;
        value = ClampValue(value, low, high);
        return outside;
    };
    // Both axes are clamped before the results are combined; a direct `||` would skip y whenever x
    // had moved.
    const bool movedX = clamp(point.x, rect.left, rect.right);
    const bool movedY = clamp(point.y, rect.top, rect.bottom);
    return movedX || movedY;
}

bool IsRectCorner(tCHxPoint<float> point, const tCHxRect<LONG>& rect)
{
    const auto isEither = [](float value, float a, float b) { return value == a || value == b; };
    return isEither(point.x, rect.left, rect.right) && isEither(point.y, rect.top, rect.bottom);
}

// Handles only three points that share exactly the same x or the same y; for a slanted segment the
// answer is false.
bool IsOutsideSegment(tCHxPoint<float> start, tCHxPoint<float> point, tCHxPoint<float> end)
{
    const bool vertical = start.x == point.x && point.x == end.x;
    const bool horizontal = start.y == point.y && point.y == end.y;
    return (vertical && AtOrBeyondAnEnd(start.y, point.y, end.y)) ||
           (horizontal && AtOrBeyondAnEnd(start.x, point.x, end.x));
}

// Takes the middle of the full pixel, so edge 7 at scale 2 gives floor(7.5 / 2) = 3.
tCHxRect<LONG> RectIntToDouble(const tCHxRect<LONG>& full, tCHxPoint<double> scale)
{
    return MapEdges(full, scale,
                    [](double edge, double s) { return std::floor((edge + 0.5) / s); });
}

// Lands near the middle of the block that a level pixel covers. Edge 3 at scale 4 gives 12 + 1 =
// 13, which `RectIntToDouble` maps back to 3.
tCHxRect<LONG> RectDoubleToInt(const tCHxRect<LONG>& level, tCHxPoint<double> scale)
{
    return MapEdges(level, scale, [](double edge, double s) {
        return std::floor(edge * s + 0.5) + std::floor((s - 1) / 2);
    });
}

tCHxPoint<double> ScaleRectToLevel(tCHxPoint<double> scale)
{
    const tCHxPoint<double> whole{std::floor(scale.x), std::floor(scale.y)};
    // The sum is finite only if both parts are, so one test rejects infinity and NaN on either
    // axis.
    const bool usable = BothAtLeast(whole, {1, 1}) && std::isfinite(whole.x + whole.y);
    return usable ? whole : tCHxPoint<double>{};
}

// The scale that results when a level holds whole pixels only: size 1001 at scale 2 has 500 of
// them, so the scale is 2.002. Expects each size to be at least its scale, since the divisor would
// otherwise be 0.
tCHxPoint<double> EffectiveLevelScale(tCHxPoint<double> scale, tCHxPoint<LONG> size)
{
    return {size.x / std::floor(size.x / scale.x), size.y / std::floor(size.y / scale.y)};
}

} // namespace HXU
