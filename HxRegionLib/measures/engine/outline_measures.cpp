#include "HxRegionLib/measures/engine/outline_measures.h"

#include "HxRegionLib/geometry/convex_hull.h"
#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/geometry/segment.h"

#include <numbers>
#include <numeric>

namespace hx::region {
namespace {

constexpr size_t kFewestVerticesToSmooth = 17;

CHxPointD SmoothedPoint(CHxPointF before, CHxPointF point, CHxPointF after)
{
    CHxPointD sum = ToDouble(point);
    double count = 1;
    for (const CHxPointF neighbour : {before, after}) {
        if (std::abs(neighbour.x - point.x) < 2 && std::abs(neighbour.y - point.y) < 2) {
            sum = sum + ToDouble(neighbour);
            ++count;
        }
    }
    return {sum.x / count, sum.y / count};
}

/// The width and the height of the box around the points after a clockwise turn.
CHxPointD SizeWhenTurned(std::span<const CHxPointD> points, double radians)
{
    if (points.empty())
        return {};
    const Rotation rotation = Rotation::Radians(-radians);
    CHxPointD low = RotatePointBySinCos(points.front(), rotation);
    CHxPointD high = low;
    for (const CHxPointD point : points) {
        const CHxPointD p = RotatePointBySinCos(point, rotation);
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    return high - low;
}

} // namespace

PolygonMeasures MeasurePolygon(PointSpan outline, OutlineSource source, Scale pixelSize)
{
    if (outline.size() == 1)
        return {.perimeter = pixelSize.x};

    const bool smooth = source != OutlineSource::Drawn && outline.size() >= kFewestVerticesToSmooth;
    const auto length = [&](Scale scale) {
        return smooth ? SmoothedLength(outline, Closure::Closed, scale)
                      : PolylineLength(outline, Closure::Closed, scale);
    };
    const double inPixels = length({});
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
    // The hull of a convex outline has the same edges, but summed in another order or grouping.
    constexpr double kConvex = 1 - 1e-7;
    return convexPerimeter >= kConvex * perimeter ? 1 : convexPerimeter / perimeter;
}

double SmoothedLength(PointSpan path, Closure closure, Scale pixelSize)
{
    const size_t count = path.size();
    if (count < 2)
        return 0;
    const auto smoothed = [&](size_t i) {
        if (closure == Closure::Open && (i == 0 || i + 1 == count))
            return ToDouble(path[i]);
        return SmoothedPoint(path[i == 0 ? count - 1 : i - 1], path[i],
                             path[i + 1 == count ? 0 : i + 1]);
    };

    double length = 0;
    CHxPointD from = smoothed(closure == Closure::Closed ? count - 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        const CHxPointD to = smoothed(i);
        length += Length({(to.x - from.x) * pixelSize.x, (to.y - from.y) * pixelSize.y});
        from = to;
    }
    return length;
}

Extents MeasureExtents(PointSpan outline, double axisRadians, const PixelCalibration& calibration)
{
    const CHxPointD size =
        SizeWhenTurned(calibration.Convert(outline), calibration.LevellingTurn(axisRadians));
    return {std::max(size.x, size.y), std::min(size.x, size.y)};
}

AngularMeasures MeasureCalipers(PointSpan outline, int32_t angleCount,
                                const PixelCalibration& calibration)
{
    const std::vector<CHxPointD> points = calibration.Convert(outline);
    const int32_t quarterTurn = angleCount / 2;
    std::vector<double> calipers(angleCount);
    for (int32_t k = 0; k < quarterTurn; ++k) {
        const CHxPointD size = SizeWhenTurned(points, -k * (std::numbers::pi / angleCount));
        calipers[k] = size.y;
        calipers[k + quarterTurn] = size.x;
    }
    const auto [min, max] = std::ranges::minmax(calipers);
    const double mean = std::accumulate(calipers.begin(), calipers.end(), 0.0) / angleCount;
    return {min, max, mean, std::move(calipers)};
}

} // namespace hx::region
