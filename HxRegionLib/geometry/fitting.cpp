#include "HxRegionLib/geometry/fitting.h"

#include "HxRegionLib/geometry/segment.h"

namespace hx::region {
namespace {

/// The distances of points from a shape that `residualOf` measures.
class Residuals {
public:
    template <class ResidualOf>
    Residuals(PointSpan points, ResidualOf residualOf) : count_(static_cast<double>(points.size()))
    {
        for (const CHxPointF point : points) {
            const double distance = std::abs(residualOf(ToDouble(point)));
            smallest_ = std::min(smallest_, distance);
            largest_ = std::max(largest_, distance);
            sum_ += distance;
            sumOfSquares_ += distance * distance;
        }
    }

    double SumOfSquares() const { return sumOfSquares_; }

    FitResiduals Summary(int fittedParameters) const
    {
        const double freedom = count_ - fittedParameters;
        return {smallest_, largest_, sum_ / count_,
                freedom > 0 ? std::sqrt(sumOfSquares_ / freedom) : 0};
    }

private:
    double count_;
    double smallest_ = std::numeric_limits<double>::infinity();
    double largest_ = 0;
    double sum_ = 0;
    double sumOfSquares_ = 0;
};

constexpr int kCircleParameters = 3;
constexpr int kLineParameters = 2;

/// The sums of a regression.
struct PointSums {
    double n = 0;
    double x = 0;
    double y = 0;
    double xx = 0;
    double yy = 0;
    double xy = 0;

    explicit PointSums(PointSpan points)
    {
        for (const CHxPointF point : points) {
            const CHxPointD p = ToDouble(point);
            n += 1;
            x += p.x;
            y += p.y;
            xx += p.x * p.x;
            yy += p.y * p.y;
            xy += p.x * p.y;
        }
    }

    CHxPointD Mean() const { return {x / n, y / n}; }

    // The variances and the covariance, each times n squared.
    double SpreadX() const { return n * xx - x * x; }
    double SpreadY() const { return n * yy - y * y; }
    double SpreadXY() const { return n * xy - y * x; }
};

/// Means over the points, as seen from a centre.
struct RadialMeans {
    double distance = 0;
    CHxPointD inward; ///< Of the unit vectors from the points to the centre.
};

RadialMeans MeansAbout(CHxPointD centre, PointSpan points)
{
    RadialMeans sums;
    for (const CHxPointF point : points) {
        const CHxPointD inward = centre - ToDouble(point);
        const double distance = Length(inward);
        sums.distance += distance;
        if (distance > 0)
            sums.inward = sums.inward + CHxPointD{inward.x / distance, inward.y / distance};
    }
    const auto n = static_cast<double>(points.size());
    return {sums.distance / n, {sums.inward.x / n, sums.inward.y / n}};
}

/// The centre of the circle x² + y² + Dx + Ey + F = 0 that the points satisfy best, which is that
/// of points on a circle and lies near the least-squares centre of points near one. None when the
/// points lie on a line.
std::optional<CHxPointD> AlgebraicCentre(PointSpan points, CHxPointD mean)
{
    double uu = 0;
    double uv = 0;
    double vv = 0;
    double uz = 0;
    double vz = 0;
    for (const CHxPointF point : points) {
        const CHxPointD p = ToDouble(point) - mean;
        const double z = Dot(p, p);
        uu += p.x * p.x;
        uv += p.x * p.y;
        vv += p.y * p.y;
        uz += p.x * z;
        vz += p.y * z;
    }
    // What rounding leaves of the spread across a line.
    constexpr double kFlatness = 1e-12;
    const double determinant = uu * vv - uv * uv;
    if (!(determinant > kFlatness * uu * vv))
        return std::nullopt;
    const CHxPointD centre = mean + CHxPointD{(uz * vv - vz * uv) / (2 * determinant),
                                              (vz * uu - uz * uv) / (2 * determinant)};
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
        return std::nullopt;
    return centre;
}

/// The squared distances of the points from the circle about `centre` of their mean distance.
double SpreadAbout(CHxPointD centre, PointSpan points)
{
    const double radius = MeansAbout(centre, points).distance;
    double sum = 0;
    for (const CHxPointF point : points) {
        const double residual = Length(ToDouble(point) - centre) - radius;
        sum += residual * residual;
    }
    return sum;
}

/// One Gauss-Newton step of the centre for the least squared distances of the points from the
/// circle of their mean distance; none where the points leave it undetermined.
std::optional<CHxPointD> NewtonStep(CHxPointD centre, PointSpan points)
{
    const auto [radius, inward] = MeansAbout(centre, points);
    double xx = 0;
    double xy = 0;
    double yy = 0;
    CHxPointD gradient;
    for (const CHxPointF point : points) {
        const CHxPointD offset = centre - ToDouble(point);
        const double distance = Length(offset);
        const CHxPointD unit =
            distance > 0 ? CHxPointD{offset.x / distance, offset.y / distance} : CHxPointD{};
        const CHxPointD slope = unit - inward;
        const double residual = distance - radius;
        xx += slope.x * slope.x;
        xy += slope.x * slope.y;
        yy += slope.y * slope.y;
        gradient = gradient + CHxPointD{slope.x * residual, slope.y * residual};
    }
    const double determinant = xx * yy - xy * xy;
    if (!(determinant > 0))
        return std::nullopt;
    return CHxPointD{(xy * gradient.y - yy * gradient.x) / determinant,
                     (xy * gradient.x - xx * gradient.y) / determinant};
}

/// The centre of the least-squares circle: where steps from the mean of the points towards it
/// would settle, reached from the algebraic centre in a few steps that each halve until they help.
/// None for points on a line, whose circle has no centre.
std::optional<CHxPointD> LeastSquaresCentre(PointSpan points)
{
    const CHxPointD mean = PointSums(points).Mean();
    const std::optional<CHxPointD> start = AlgebraicCentre(points, mean);
    if (!start)
        return std::nullopt;

    constexpr int kMaxSteps = 100;
    constexpr int kMaxHalvings = 40;
    CHxPointD centre = *start;
    double spread = SpreadAbout(centre, points);
    for (int step = 0; step < kMaxSteps && spread > 0; ++step) {
        std::optional<CHxPointD> move = NewtonStep(centre, points);
        if (!move)
            break;
        bool better = false;
        for (int halving = 0; halving < kMaxHalvings && !better; ++halving) {
            const double tried = SpreadAbout(centre + *move, points);
            better = tried < spread;
            if (better)
                spread = tried;
            else
                *move = CHxPointD{move->x / 2, move->y / 2};
        }
        if (!better)
            break;
        centre = centre + *move;
    }
    return centre;
}

struct SlopeFit {
    double slope;
    Residuals residuals;
    /// Of points that differ only in y; the slope is then none.
    bool vertical = false;
};

SlopeFit FitWithSlope(PointSpan points, const PointSums& sums, double slope)
{
    const double intercept = (sums.y - slope * sums.x) / sums.n;
    const double norm = std::sqrt(slope * slope + 1);
    const auto residualOf = [=](CHxPointD p) { return (p.y - (p.x * slope + intercept)) / norm; };
    return {slope, Residuals(points, residualOf)};
}

SlopeFit FitSlope(PointSpan points, const PointSums& sums)
{
    if (sums.SpreadXY() == 0) {
        if (sums.SpreadX() >= sums.SpreadY())
            return FitWithSlope(points, sums, 0);
        const double x = sums.Mean().x;
        return {0, Residuals(points, [x](CHxPointD p) { return p.x - x; }), true};
    }

    // The two principal axes: one is the best line, and the other the worst.
    const double q = (sums.SpreadY() - sums.SpreadX()) * 0.5 / -sums.SpreadXY();
    const SlopeFit first = FitWithSlope(points, sums, std::sqrt(q * q + 1) - q);
    const SlopeFit second = FitWithSlope(points, sums, -q - std::sqrt(q * q + 1));
    return first.residuals.SumOfSquares() > second.residuals.SumOfSquares() ? second : first;
}

} // namespace

std::optional<CircleFit> CircleThroughThreePoints(CHxPointF a, CHxPointF b, CHxPointF c)
{
    const CHxPointD p1 = ToDouble(a);
    const CHxPointD p2 = ToDouble(b);
    const CHxPointD p3 = ToDouble(c);
    const CHxPointD d13 = p1 - p3;
    const CHxPointD d21 = p2 - p1;
    const CHxPointD d32 = p3 - p2;
    const double divisorY = (d32.x * p1.y + d13.x * p2.y + d21.x * p3.y) * 2;
    const double divisorX = (d32.y * p1.x + d13.y * p2.x + d21.y * p3.x) * 2;
    if (divisorX == 0 || divisorY == 0)
        return std::nullopt;

    const CHxPointD centre{
        (Dot(p2, p2) * d13.y + Dot(p1, p1) * d32.y + Dot(p3, p3) * d21.y) / divisorX,
        (Dot(p2, p2) * d13.x + Dot(p1, p1) * d32.x + Dot(p3, p3) * d21.x) / divisorY};
    return CircleFit{ToFloat(centre), Length(p1 - centre)};
}

std::optional<CircleFit> BestFitCircleIterative(PointSpan points)
{
    if (points.size() < kCircleParameters)
        return std::nullopt;
    if (points.size() == kCircleParameters)
        return CircleThroughThreePoints(points[0], points[1], points[2]);

    const std::optional<CHxPointD> found = LeastSquaresCentre(points);
    if (!found)
        return std::nullopt;
    const CHxPointD centre = *found;
    const double radius = MeansAbout(centre, points).distance;
    const Residuals residuals(points, [&](CHxPointD p) { return Length(p - centre) - radius; });
    return CircleFit{ToFloat(centre), radius, residuals.Summary(kCircleParameters)};
}

std::optional<LineFit> BestFitLineSegment(PointSpan points)
{
    if (points.empty())
        return std::nullopt;

    const PointSums sums(points);
    const SlopeFit fit = FitSlope(points, sums);

    // Measured from the mean, because the intercept of a steep line is too far off to be precise.
    const CHxPointD mean = sums.Mean();
    // A slope as steep as 10000 would lean the line of points 4000 apart by 0.4 of a pixel.
    const double norm = std::hypot(1.0, fit.slope);
    const CHxPointD direction =
        fit.vertical ? CHxPointD{0, 1} : CHxPointD{1 / norm, fit.slope / norm};
    const auto along = [&](CHxPointF p) { return Dot(ToDouble(p) - mean, direction); };
    const auto project = [&](CHxPointF p) {
        return ToFloat(mean + CHxPointD{direction.x * along(p), direction.y * along(p)});
    };
    const auto [first, last] = std::ranges::minmax(points, {}, along);
    return LineFit{project(first), project(last), fit.residuals.Summary(kLineParameters)};
}

} // namespace hx::region
