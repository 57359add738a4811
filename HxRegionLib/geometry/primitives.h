#pragma once

// Points and rectangles of the region library.
//
// Measurements must be reproducible to the last digit, so all of this folder follows one rule
// unless a function says otherwise: a coordinate difference is formed in float and then widened,
// all further arithmetic is in double, and a result is rounded to float only when it is stored.

#include "common/values/point_rect.h"
#include "platform/base/numeric.h"

#include <span>
#include <vector>

namespace hx::region {

using CHxPoint = HXU::tCHxPoint<int32_t>;
using CHxPointF = HXU::tCHxPoint<float>;
using CHxPointD = HXU::tCHxPoint<double>;
using CHxRect = HXU::tCHxRect<int32_t>;
using CHxRectF = HXU::tCHxRect<float>;
using CHxRectD = HXU::tCHxRect<double>;

/// The vertices of a polyline or polygon. A closed one does not repeat its first point at the end.
using PointSpan = std::span<const CHxPointF>;
using PixelSpan = std::span<const CHxPoint>;

/// Whether an edge leads from the last point back to the first.
enum class Closure { Open, Closed };

/// What one pixel measures along each axis.
struct Scale {
    double x = 1.0;
    double y = 1.0;
};

inline constexpr double kRadiansPerDegree = 0.0174532925199433;

/// The pixel that holds a coordinate. Halves go away from zero, except that -0.5 gives 0.
constexpr int32_t PointToPixel(float coordinate)
{
    const float shifted = coordinate + 0.5f;
    return Truncate(shifted < 0 ? shifted - 1.0f : shifted);
}

constexpr CHxPoint PointToPixel(CHxPointF p)
{
    return {PointToPixel(p.x), PointToPixel(p.y)};
}

constexpr CHxRect PointToPixel(const CHxRectF& r)
{
    return {PointToPixel(r.left), PointToPixel(r.top), PointToPixel(r.right),
            PointToPixel(r.bottom)};
}

/// The nearest integer; halves go up, whatever the sign.
inline int32_t RoundHalfUp(double value)
{
    return Truncate(std::floor(value + 0.5));
}

template <class T>
constexpr CHxPointF ToFloat(HXU::tCHxPoint<T> p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

template <class T>
constexpr CHxRectF ToFloat(const HXU::tCHxRect<T>& r)
{
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
            static_cast<float>(r.bottom)};
}

std::vector<CHxPointF> ToFloat(PixelSpan pixels);

template <class T>
constexpr CHxPointD ToDouble(HXU::tCHxPoint<T> p)
{
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

/// The smallest rectangle that holds every point; the empty marker when there is none.
CHxRectF PointsBoundingRect(PointSpan points);
CHxRect PointsBoundingRect(PixelSpan pixels);

/// Sides of a rectangle, as bits. The values are those of the hxRegionBorders enumeration.
enum Side : uint32_t {
    kTopSide = 1,
    kRightSide = 2,
    kBottomSide = 4,
    kLeftSide = 8,
    kAllSides = 15,
};

/// Moves a point that lies outside onto the nearest edge; returns the sides that it was moved to.
uint32_t ClampPointToRect(CHxPointF& point, const CHxRect& rect);

/// The same angle in [0, 360).
double NormalizeDegrees(double degrees);

} // namespace hx::region
