/*
 * Measures a region's outline as a polygon: perimeter, area and winding, the perimeter of the
 * convex hull, and the box around the outline after a turn. MeasurePolygon and ConvexPerimeter
 * produce the two lengths that PerimeterRatio takes. MeasureExtents and MeasureCalipers both go
 * through SizeWhenTurned, which expects points that are already calibrated.
 */
#include "HxRegionLib/measures/engine/outline_measures.h"

#include "HxRegionLib/geometry/convex_hull.h"
#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/rotation.h"

#include <numbers>
#include <numeric>

namespace hx::region {
namespace {

constexpr size_t kFewestVerticesToSmooth = 17;

CHxPointF SmoothedPoint(CHxPointF before, CHxPointF point, CHxPointF after)
{
    CHxPointF sum = point;
    float count = 1;
    for (const CHxPointF neighbour : {before, after}) {
        // A neighbour two or more away on either axis is left out, so the far end of a long edge
        // does not pull the point along it. With (0, 0), (1, 0) and (1, 1) the middle point
        // becomes (2/3, 1/3).
        if (std::abs(neighbour.x - point.x) < 2 && std::abs(neighbour.y - point.y) < 2) {
            sum = sum + neighbour;
            ++count;
        }
    }
    return {sum.x / count, sum.y / count};
}

/// The width and the height of the box around the outline after a clockwise turn.
CHxPointD SizeWhenTurned(const CalibratedOutline& outline, double radians)
{
    if (outline.points.empty())
        return {};
    const Rotation rotation = Rotation::Radians(-radians);
    const auto turn = [&](CHxPointF p) {
        return radians == 0 ? p : RotatePointRoundingOnce(p, outline.centroid, rotation);
    };
    CHxPointF low = turn(outline.points.front());
    CHxPointF high = low;
    for (const CHxPointF point : outline.points) {
        const CHxPointF p = turn(point);
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    return ToDouble(high - low);
}

} // namespace

PolygonMeasures MeasurePolygon(PointSpan outline, OutlineSource source, Scale pixelSize)
{
    // A single vertex has no edges, so it gets the width of one pixel as its perimeter, as in
    // ConvexPerimeter, and the other measures stay 0.
    if (outline.size() == 1)
        return {.perimeter = pixelSize.x};

    std::vector<CHxPointF> smoothed;
    if (source != OutlineSource::Drawn && outline.size() >= kFewestVerticesToSmooth)
        smoothed = SmoothedPath(outline, Closure::Closed);
    const PointSpan path = smoothed.empty() ? outline : smoothed;
    const auto length = [&](Scale scale) { return PolylineLength(path, Closure::Closed, scale); };
    const double inPixels = length({});
    // Area and winding come from the vertices as given; smoothing would cut the corners and change
    // the area.
    const double signedArea = PolygonSignedArea(outline);
    const double area = std::abs(signedArea);
    return {
        .perimeter = pixelSize.x == 1 && pixelSize.y == 1 ? inPixels : length(pixelSize),
        .perimeterInPixels = inPixels,
        // An outline around the tiles stops just short of their far edges.
        .areaInPixels = source == OutlineSource::PixelTiles ? std::floor(area + 0.5) : area,
        .clockwise = outline.size() > 2 && IsClockwise(signedArea),
    };
}

double ConvexPerimeter(PointSpan outline, Scale pixelSize)
{
    if (outline.size() == 1)
        return pixelSize.x;
    return PolylineLength(ConvexHull(outline), Closure::Closed, pixelSize);
}

double PerimeterRatio(double convexPerimeter, double perimeter)
{
    // Rounding the vertices of a large ellipse to floats leaves dents, which are not the shape's.
    constexpr double kConvex = 1 - 1e-9;
    // With both lengths 0 the comparison holds, so the result is 1 and nothing is divided by 0.
    return convexPerimeter >= kConvex * perimeter ? 1 : convexPerimeter / perimeter;
}

std::vector<CHxPointF> SmoothedPath(PointSpan path, Closure closure)
{
    // The means go into a copy while the neighbours are read from `path`, so a point already
    // smoothed does not feed into the next.
    std::vector<CHxPointF> smoothed(path.begin(), path.end());
    const size_t count = path.size();
    const size_t fixedAtEachEnd = closure == Closure::Open ? 1 : 0;
    for (size_t i = fixedAtEachEnd; i + fixedAtEachEnd < count; ++i) {
        smoothed[i] = SmoothedPoint(path[i == 0 ? count - 1 : i - 1], path[i],
                                    path[i + 1 == count ? 0 : i + 1]);
    }
    return smoothed;
}

Extents MeasureExtents(const CalibratedOutline& outline, double radians)
{
    const CHxPointD size = SizeWhenTurned(outline, radians);
    return {std::max(size.x, size.y), std::min(size.x, size.y)};
}

AngularMeasures MeasureCalipers(const CalibratedOutline& outline, int32_t angleCount)
{
    const int32_t quarterTurn = angleCount / 2;
    std::vector<double> calipers(angleCount);
    // Each box serves two directions a quarter turn apart. With 32 angles, k = 4 turns by 22.5
    // degrees; the height goes to entry 4 and the width to entry 20. An odd count would leave the
    // last entry 0.
    for (int32_t k = 0; k < quarterTurn; ++k) {
        const CHxPointD size = SizeWhenTurned(outline, -k * (std::numbers::pi / angleCount));
        calipers[k] = size.y;
        calipers[k + quarterTurn] = size.x;
    }
    const auto [min, max] = std::ranges::minmax(calipers);
    const double mean = std::accumulate(calipers.begin(), calipers.end(), 0.0) / angleCount;
    return {min, max, mean, std::move(calipers)};
}

} // namespace hx::region
