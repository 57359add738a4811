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

/// The normal equations of a least-squares problem in two unknowns.
struct NormalEquations {
    double xx = 0;
    double xy = 0;
    double yy = 0;
    CHxPointD right;

    /// Adds the equation `row` * unknowns = `value`.
    void Add(CHxPointD row, double value)
    {
        xx += row.x * row.x;
        xy += row.x * row.y;
        yy += row.y * row.y;
        right = right + CHxPointD{row.x * value, row.y * value};
    }

    /// Whether the rows are all parallel, as far as floats can tell.
    bool IsSingular() const
    {
        constexpr double kFloatNoise = 1e-12;
        return xx * yy - xy * xy <= kFloatNoise * (xx + yy) * (xx + yy);
    }

    CHxPointD Solve(double damping = 0) const
    {
        const double determinant = (xx + damping) * (yy + damping) - xy * xy;
        return {(right.x * (yy + damping) - right.y * xy) / determinant,
                (right.y * (xx + damping) - right.x * xy) / determinant};
    }
};

CHxPointD UnitVector(CHxPointD vector)
{
    const double length = Length(vector);
    return length > 0 ? CHxPointD{vector.x / length, vector.y / length} : vector;
}

/// The best circle about a given centre, and how the centre should move to improve it.
struct TrialCircle {
    CHxPointD centre;
    double radius = 0;
    double sumOfSquares = 0;
    NormalEquations correction;

    TrialCircle(PointSpan points, CHxPointD about) : centre(about)
    {
        CHxPointD outward;
        for (const CHxPointF point : points) {
            radius += Length(ToDouble(point) - centre);
            outward = outward + UnitVector(ToDouble(point) - centre);
        }
        const auto n = static_cast<double>(points.size());
        radius /= n;
        const CHxPointD meanOutward{outward.x / n, outward.y / n};
        for (const CHxPointF point : points) {
            const double residual = Length(ToDouble(point) - centre) - radius;
            sumOfSquares += residual * residual;
            correction.Add(UnitVector(ToDouble(point) - centre) - meanOutward, residual);
        }
    }
};

/// The centre that fits the squared distances best, which has a closed form. None for points on a
/// line.
std::optional<CHxPointD> AlgebraicCentre(PointSpan points, CHxPointD mean)
{
    NormalEquations equations;
    for (const CHxPointF point : points) {
        const CHxPointD p = ToDouble(point) - mean;
        equations.Add(p, Dot(p, p) / 2);
    }
    if (equations.IsSingular())
        return std::nullopt;
    return mean + equations.Solve();
}

// Levenberg-Marquardt. Plain gradient steps become tiny long before they reach the centre of a
// short arc, and the limit is relative so that the unit of the points does not matter.
TrialCircle SettleCircle(PointSpan points, TrialCircle circle)
{
    constexpr int kMaxSteps = 200;
    constexpr double kSettledStep = 1e-9;
    constexpr double kDampingFactor = 10;

    double damping = circle.correction.xx + circle.correction.yy;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        if (!(Length(circle.correction.Solve()) > kSettledStep * circle.radius))
            break;
        const TrialCircle next(points, circle.centre + circle.correction.Solve(damping));
        if (next.centre == circle.centre)
            break;
        const bool better = next.sumOfSquares < circle.sumOfSquares;
        damping = better ? damping / kDampingFactor : damping * kDampingFactor;
        if (better)
            circle = next;
    }
    return circle;
}

struct SlopeFit {
    double slope;
    Residuals residuals;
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
        constexpr double kVerticalSlope = 10000;
        const double x = sums.Mean().x;
        return {kVerticalSlope, Residuals(points, [x](CHxPointD p) { return p.x - x; })};
    }

    // The two principal axes: one is the best line, and the other the worst.
    const double q = (sums.SpreadY() - sums.SpreadX()) * 0.5 / -sums.SpreadXY();
    const SlopeFit first = FitWithSlope(points, sums, std::sqrt(q * q + 1) - q);
    const SlopeFit second = FitWithSlope(points, sums, -q - std::sqrt(q * q + 1));
    return first.residuals.SumOfSquares() > second.residuals.SumOfSquares() ? second : first;
}

} // namespace

bool AreCollinear(PointSpan points)
{
    return points.size() < kCircleParameters || !AlgebraicCentre(points, PointSums(points).Mean());
}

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

    const CHxPointD mean = PointSums(points).Mean();
    const std::optional<CHxPointD> estimate = AlgebraicCentre(points, mean);
    if (!estimate)
        return std::nullopt;

    // The estimate suits an arc, and the mean a whole circle with outliers.
    const TrialCircle start = std::ranges::min(
        TrialCircle(points, mean), TrialCircle(points, *estimate), {}, &TrialCircle::sumOfSquares);
    const TrialCircle circle = SettleCircle(points, start);
    const Residuals residuals(
        points, [&](CHxPointD p) { return Length(p - circle.centre) - circle.radius; });
    return CircleFit{ToFloat(circle.centre), circle.radius, residuals.Summary(kCircleParameters)};
}

std::optional<LineFit> BestFitLineSegment(PointSpan points)
{
    if (points.empty())
        return std::nullopt;

    const PointSums sums(points);
    const SlopeFit fit = FitSlope(points, sums);

    // Measured from the mean, because the intercept of a steep line is too far off to be precise.
    const CHxPointD mean = sums.Mean();
    const double norm = std::hypot(1.0, fit.slope);
    const CHxPointD direction{1 / norm, fit.slope / norm};
    const auto along = [&](CHxPointF p) { return Dot(ToDouble(p) - mean, direction); };
    const auto project = [&](CHxPointF p) {
        return ToFloat(mean + CHxPointD{direction.x * along(p), direction.y * along(p)});
    };
    const auto [first, last] = std::ranges::minmax(points, {}, along);
    return LineFit{project(first), project(last), fit.residuals.Summary(kLineParameters)};
}

} // namespace hx::region
