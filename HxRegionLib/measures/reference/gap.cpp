/*
 * Reduces the distance between two polylines to one line: the smallest, the largest or a mean one.
 * Both are cut to their facing parts and sampled, and each sample is projected onto the other
 * part, in both directions. Nothing that faces gives a default Separation.
 */
#include "HxRegionLib/measures/reference/gap.h"

#include "HxRegionLib/geometry/segment.h"
#include "HxRegionLib/measures/reference/facing_parts.h"

namespace hx::region {
namespace {

using Gaps = std::vector<Separation>;

Projection ProjectionFor(GapDirection direction)
{
    if (direction == GapDirection::Nearest)
        return ToNearestPoint();
    return AlongAxis(direction == GapDirection::Vertical ? Axis::Vertical : Axis::Horizontal);
}

/// One for each sample of the part that does not miss the other.
Gaps GapsFrom(PointSpan part, PointSpan other, const Projection& project)
{
    Gaps gaps;
    for (const CHxPointF sample : ResampleTo150(part, Closure::Open)) {
        if (const std::optional<PolylineHit> hit = project(sample, other))
            gaps.push_back({sample, hit->point, hit->distance});
    }
    return gaps;
}

double MeanOf(const Gaps& gaps)
{
    double sum = 0;
    for (const Separation& gap : gaps)
        sum += gap.distance;
    // Needs at least one gap, which PolylineGap sees to before it asks for a mean.
    return sum / static_cast<double>(gaps.size());
}

Separation MeanGap(const Gaps& forth, const Gaps& back)
{
    // Both directions weigh the same, however many samples missed: means of 4 and 6 give 5.
    const double mean = (MeanOf(forth) + MeanOf(back)) * 0.5;
    const Separation typical = std::ranges::min(
        forth, {}, [mean](const Separation& gap) { return std::abs(gap.distance - mean); });
    // The line whose length is closest to the mean is drawn out or shortened to match it: with a
    // mean of 5 and a line of 4, the factor is 1.25. A line of length 0 has no direction to
    // stretch in and keeps its end.
    const double stretch = typical.distance > 0 ? mean / typical.distance : 1;
    return {typical.from, InterpolatePoint(typical.from, typical.to, stretch), mean};
}

} // namespace

Separation PolylineGap(PointSpan feature, PointSpan reference, GapKind kind, GapDirection direction)
{
    const Projection project = ProjectionFor(direction);
    const std::optional<PartPair> parts = FacingParts(feature, reference, project);
    if (!parts)
        return {};
    const auto& [near, far] = *parts;
    if (PolylineLength(near, Closure::Open) == 0 && PolylineLength(far, Closure::Open) == 0)
        return SeparationOfPoints(near.front(), far.front());

    Gaps forth = GapsFrom(near, far, project);
    Gaps back = GapsFrom(far, near, project);
    if (forth.empty() && back.empty())
        return {};
    // A side that never reaches the other leaves the result to that.
    if (kind == GapKind::Mean)
        return MeanGap(forth.empty() ? back : forth, back.empty() ? forth : back);

    // The first of equal gaps is the one returned, so on a tie a line that starts on the reference
    // is preferred.
    back.insert(back.end(), forth.begin(), forth.end());
    return kind == GapKind::Smallest ? *std::ranges::min_element(back, {}, &Separation::distance)
                                     : *std::ranges::max_element(back, {}, &Separation::distance);
}

} // namespace hx::region
