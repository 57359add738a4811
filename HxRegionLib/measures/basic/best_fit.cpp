#include "HxRegionLib/measures/basic/best_fit.h"

#include "HxRegionLib/geometry/segment.h"

namespace hx::region {
namespace {

constexpr double kFewestForLine = 2;
constexpr double kFewestForCircle = 3;

double Residual(const LineFit& line, CHxPointF p)
{
    return PointLineDistance(p, line.first, line.second).distance;
}

double Residual(const CircleFit& circle, CHxPointF p)
{
    return std::abs(PointDistance(p, circle.centre) - circle.radius);
}

template <class Fit>
std::optional<Fit> FitWithoutOutliers(std::optional<Fit> (*fitTo)(PointSpan), PointSpan points,
                                      double fraction, double fewest)
{
    const double keep = std::round(std::max(fewest, (1 - fraction) * points.size()));
    std::vector<CHxPointF> kept(points.begin(), points.end());
    std::optional<Fit> fit = fitTo(kept);
    while (fit && kept.size() > keep) {
        const auto residual = [&](CHxPointF p) { return Residual(*fit, p); };
        const auto worst = std::ranges::max_element(kept, {}, residual);
        if (residual(*worst) == 0)
            break;
        kept.erase(worst);
        fit = fitTo(kept);
    }
    return fit;
}

} // namespace

std::optional<LineFit> BestFitLine(PointSpan points, double outliersFraction)
{
    return FitWithoutOutliers(BestFitLineSegment, points, outliersFraction, kFewestForLine);
}

std::optional<CircleFit> BestFitCircle(PointSpan points, double outliersFraction)
{
    return FitWithoutOutliers(BestFitCircleIterative, points, outliersFraction, kFewestForCircle);
}

std::optional<Arc> ArcAlong(PointSpan points, const std::optional<CircleFit>& circle)
{
    if (!circle)
        return std::nullopt;
    return ArcThroughPoints(points.front(), circle->centre, points.back(), circle->radius,
                            {.counterClockwise = true, .through = points});
}

} // namespace hx::region
