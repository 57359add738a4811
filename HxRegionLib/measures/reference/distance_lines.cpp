/*
 * Builds series of lines between two outlines, or across one, by several methods. The sampling
 * methods walk along one outline in steps and pair each sample with a point of the other, after
 * cutting both to their facing parts when the reference is open. The directional method first
 * finds the facing parts, then moves a line of fixed direction across them step by step. Parts
 * without length give an empty series, and a series that would grow too long throws.
 */
#include "HxRegionLib/measures/reference/distance_lines.h"

#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/measures/reference/facing_parts.h"

#include <numbers>

namespace hx::region {
namespace {

using Points = std::vector<CHxPointF>;

constexpr int32_t kMaxLines = 1 << 20;

void RequireLineCount(double count)
{
    Require(count <= kMaxLines, E_INVALIDARG, "StepSize is too small for a feature of this size.");
}

/// At right angles to the mean direction of the two.
double AngleAcross(PointSpan a, PointSpan b)
{
    const CHxPointF u = PolylineDirection(a);
    const CHxPointF v = PolylineDirection(b);
    // Directions that run opposite ways are subtracted, since their sum would nearly cancel out.
    // Image y points down, hence the minus sign below: two parts that both run to the right give 0
    // + 90 = 90 degrees, so the lines stand upright.
    const CHxPointD along = ToDouble(SameDirection(a, b) ? u + v : u - v);
    return std::atan2(-along.y, along.x) * 180 / std::numbers::pi + 90;
}

/// The lines in one direction. Each has a level: its y in a frame in which they are horizontal.
class ParallelLines {
public:
    explicit ParallelLines(double degrees) : degrees_(degrees) {}

    /// From one part to the other, starting at their first points.
    DistanceLines Between(const PartPair& parts, double stepSize) const
    {
        const CHxPointD start = InFrame(parts.first.front());
        // The levels move from the first point of the first part towards its last. With levels 10
        // and 4 at the ends and a step size of 3, the lines lie at 10, 7 and 4, and the one at 1
        // misses and ends the series.
        const double step = start.y > InFrame(parts.first.back()).y ? -stepSize : stepSize;
        DistanceLines lines;
        for (CHxPointF through = parts.first.front();;) {
            const std::optional<CHxPointF> from = Crossing(through, parts.first);
            const std::optional<CHxPointF> to = Crossing(through, parts.second);
            if (!from || !to)
                return lines;
            lines.push_back(SeparationOfPoints(*from, *to));

            const auto count = static_cast<double>(lines.size());
            RequireLineCount(count);
            // Each level is computed from the start and the count rather than from the previous
            // level, so rounding errors do not add up.
            const CHxPointF next = ToFloat(RotatePointBySinCos({start.x, start.y + count * step},
                                                               Rotation::Degrees(degrees_)));
            // A step too small to change the float coordinates would repeat the same line until
            // the count limit threw, so the series ends here instead.
            if (std::exchange(through, next) == next)
                return lines;
        }
    }

private:
    CHxPointD InFrame(CHxPointF p) const
    {
        return RotatePointBySinCos(ToDouble(p), Rotation::Degrees(-degrees_));
    }

    std::optional<CHxPointF> Crossing(CHxPointF through, PointSpan part) const
    {
        if (const auto hit = PolylineNearestSegmentDistance(degrees_, through, part))
            return hit->point;
        // The ends of facing parts are level with each other, but only up to rounding.
        constexpr double kRounding = 0.01;
        for (const CHxPointF end : {part.front(), part.back()}) {
            if (std::abs(InFrame(end).y - InFrame(through).y) < kRounding)
                return end;
        }
        return std::nullopt;
    }

    double degrees_;
};

DistanceLines DirectionalLines(const std::optional<PartPair>& parts, double degrees,
                               double stepSize)
{
    if (!parts || PolylineLength(parts->first, Closure::Open) == 0 ||
        PolylineLength(parts->second, Closure::Open) == 0)
        return {};
    return ParallelLines(degrees).Between(*parts, stepSize);
}

DistanceLines DirectionalLines(PointSpan a, PointSpan b, const DistanceLineSettings& settings)
{
    const double degrees = settings.autoAngle ? AngleAcross(a, b) : settings.angle;
    const Projection project = AlongDirection(degrees);
    std::optional<PartPair> parts = FacingParts(a, b, project);
    // When the original points yield no facing parts, a second attempt uses evenly spaced ones.
    if (!parts) {
        parts = FacingParts(ResampleTo150(a, Closure::Closed), ResampleTo150(b, Closure::Closed),
                            project);
    }
    return DirectionalLines(parts, degrees, settings.stepSize);
}

/// What is measured of an outline.
struct Part {
    Points points;
    Closure closure;

    double Length() const { return PolylineLength(points, closure); }

    Points Samples(double stepSize) const
    {
        return ResamplePolyline(points, closure, StepCount(Length(), stepSize), stepSize).points;
    }

    /// A closed part begins at its point nearest to `p` from now on.
    void StartNear(CHxPointF p)
    {
        if (closure == Closure::Open)
            return;
        // The hit lies on the segment that starts at hit.index, so the vertex after it comes first
        // and the hit goes in front of that. With vertices 0 to 3 and a hit on segment 1, the
        // order becomes hit, 2, 3, 0, 1. A hit on the closing segment rotates by the full size,
        // which changes nothing.
        const PolylineHit hit = PointToPolylineDistance(p, points, closure);
        std::ranges::rotate(points, points.begin() + hit.index + 1);
        points.insert(points.begin(), hit.point);
    }
};

DistanceLines ShortestLines(const Part& from, const Part& to, double stepSize)
{
    DistanceLines lines;
    for (const CHxPointF sample : from.Samples(stepSize)) {
        const PolylineHit hit = PolylineNearestPoint(sample, to.points, to.closure);
        lines.push_back({sample, hit.point, hit.distance});
    }
    return lines;
}

DistanceLines EquidistantLines(Part from, Part to, double stepSize)
{
    // The order matters: `to` is turned towards the first point of `from`, and `from` is then
    // turned towards the new first point of `to`, so that the pairs start close together. An open
    // part keeps its start.
    to.StartNear(from.points.front());
    from.StartNear(to.points.front());
    const Points starts = from.Samples(stepSize);
    // The second part is divided into as many samples as the first, whatever its own length, so
    // its spacing differs from the step size when the lengths differ. Samples are then paired by
    // index.
    const Points ends =
        ResamplePolyline(to.points, to.closure, static_cast<int32_t>(starts.size()), 0).points;
    DistanceLines lines;
    for (size_t i = 0; i < ends.size(); ++i)
        lines.push_back(SeparationOfPoints(starts[i], ends[i]));
    return lines;
}

/// Against a region the whole outlines are measured, and against a line what faces it.
DistanceLines SampledLines(const Outline& a, const Outline& b, bool whole, hxrbDistanceType method,
                           double stepSize)
{
    Part from{{a.points.begin(), a.points.end()}, a.closure};
    Part to{{b.points.begin(), b.points.end()}, b.closure};
    if (!whole) {
        // The nearest point exists on every polyline that has points, so value() throws only when
        // one of the outlines is empty.
        PartPair parts = FacingParts(a.points, b.points, ToNearestPoint()).value();
        from = {std::move(parts.first), Closure::Open};
        to = {std::move(parts.second), Closure::Open};
    }
    if (from.Length() == 0 || to.Length() == 0)
        return {};
    return method == hxrbEquidistant ? EquidistantLines(std::move(from), std::move(to), stepSize)
                                     : ShortestLines(from, to, stepSize);
}

} // namespace

int32_t StepCount(double length, double stepSize)
{
    // The limit is checked before the conversion, so the quotient fits into an int32_t. A length
    // of 10 with a step size of 3 gives 3.
    RequireLineCount(length / stepSize);
    return Truncate(length / stepSize);
}

bool IsSameRegion(const Outline& feature, const Outline& reference)
{
    // Decided by closure, number of points and first point, without comparing the remaining
    // points.
    return feature.closure == Closure::Closed && reference.closure == Closure::Closed &&
           feature.points.size() == reference.points.size() &&
           feature.points.front() == reference.points.front();
}

DistanceLines IncrementalDistanceLines(const Outline& feature, const Outline& reference,
                                       const DistanceLineSettings& settings)
{
    const bool toRegion = reference.closure == Closure::Closed;
    const auto sampled = [&](const Outline& from, const Outline& to, hxrbDistanceType method) {
        return SampledLines(from, to, toRegion, method, settings.stepSize);
    };
    switch (settings.method) {
    case hxrbShortest:
    case hxrbEquidistant:
        return sampled(feature, reference, settings.method);
    case hxrbDirectional:
        // A region as reference has no facing parts to move a line across, so the shortest lines
        // stand in for directional ones.
        return toRegion ? sampled(feature, reference, hxrbShortest)
                        : DirectionalLines(feature.points, reference.points, settings);
    case hxrbShortestBidir: {
        DistanceLines lines = sampled(feature, reference, hxrbShortest);
        // These lines start on the reference, so their `from` and `to` lie the other way round
        // than in the first half of the series.
        std::ranges::copy(sampled(reference, feature, hxrbShortest), std::back_inserter(lines));
        return lines;
    }
    default:
        return {};
    }
}

DistanceLines LinesAcrossRegion(PointSpan outline, double degrees, double stepSize)
{
    // The step size doubles as the margin that is left out at both ends of the region.
    std::optional<PartPair> sides = FacingSides(outline, degrees, stepSize);
    if (!sides)
        sides = FacingSides(ResampleTo150(outline, Closure::Closed), degrees, stepSize);
    return DirectionalLines(sides, degrees, stepSize);
}

} // namespace hx::region
