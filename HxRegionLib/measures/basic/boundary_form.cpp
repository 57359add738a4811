#include "HxRegionLib/measures/basic/boundary_form.h"

#include "HxRegionLib/features/model/box_index.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/geometry/intersection.h"
#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/segment.h"
#include "HxRegionLib/measures/engine/outline_measures.h"

namespace hx::region {
namespace {

constexpr size_t kTriangle = 3;

enum class SelfContact { None, Overlap, Crossing };

/// Edges that merely meet at a vertex do not count.
SelfContact PolygonCrossingCheck(PointSpan outline)
{
    const auto count = static_cast<int32_t>(outline.size());
    const auto endOf = [&](int32_t edge) { return outline[(edge + 1) % count]; };
    std::vector<CHxRectF> boxes;
    for (int32_t edge = 0; edge < count; ++edge)
        boxes.push_back(PointsBoundingRect(std::array{outline[edge], endOf(edge)}));
    const BoxIndex index(boxes);

    SelfContact contact = SelfContact::None;
    std::vector<int32_t> near;
    for (int32_t edge = 0; edge < count; ++edge) {
        index.Find(boxes[edge], near);
        for (const int32_t other : near) {
            if (other <= edge + 1 || other - edge == count - 1)
                continue;
            const auto [relation, point, t, u] =
                SegmentIntersection(outline[edge], endOf(edge), outline[other], endOf(other));
            if (relation == SegmentRelation::Crossing && t > 0 && t < 1 && u > 0 && u < 1)
                return SelfContact::Crossing;
            if (relation == SegmentRelation::CollinearOverlapping)
                contact = SelfContact::Overlap;
        }
    }
    return contact;
}

bool HasDoubledBackVertex(PointSpan outline)
{
    for (size_t i = 1; i + 1 < outline.size(); ++i) {
        if (PointOnLineBeyondSegment(outline[i - 1], outline[i], outline[i + 1]))
            return true;
    }
    return false;
}

bool OutlineRevisitsPoint(PointSpan outline)
{
    std::vector<CHxPointF> sorted(outline.size());
    std::ranges::copy(outline, sorted.begin());
    std::ranges::sort(sorted, {}, [](CHxPointF p) { return std::pair(p.y, p.x); });
    return std::ranges::adjacent_find(sorted) != sorted.end();
}

/// A step of this kind can go backwards just because the outline follows the pixel grid.
bool IsShortStep(CHxPointF from, CHxPointF to)
{
    constexpr float kLongStep = 3;
    return std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) < kLongStep;
}

/// Whether the outline, seen from the centre, ever fails to go on round.
HxRgnIllFormedEnum DoubleValuedCheck(PointSpan outline, CHxPointF centre)
{
    if (outline.size() <= kTriangle)
        return hxrifAllOK;
    const bool clockwise = IsClockwise(PolygonSignedArea(outline));
    const auto advances = [&](CHxPointF from, CHxPointF to) {
        const CHxPointD a = ScaledVector(centre, from);
        const CHxPointD b = ScaledVector(centre, to);
        // Half a turn counts as counter-clockwise.
        if (Cross(a, b) == 0)
            return !clockwise && Dot(a, b) < 0;
        return (Cross(a, b) > 0) == clockwise;
    };

    HxRgnIllFormedEnum form = hxrifAllOK;
    CHxPointF anchor = outline[0];
    for (size_t i = 1; i < outline.size(); ++i) {
        const CHxPointF previous = outline[i - 1];
        const CHxPointF point = outline[i];
        const bool isShort = IsShortStep(previous, point);
        if (isShort && !advances(previous, point))
            form = hxrifMinorDoubleValued;
        // Short steps are judged together, once they have added up to a long one.
        if (isShort && IsShortStep(anchor, point))
            continue;
        if (!advances(isShort ? anchor : previous, point))
            return hxrifMajorDoubleValued;
        anchor = point;
    }
    return form;
}

/// For a region that is given by its vertices, or else by its pixels.
HxRgnIllFormedEnum ClassifyOutline(const CHxFeaturesData& regions, int32_t index, bool isPolygon)
{
    const PointSpan outline = regions.Points(index);
    const SelfContact contact = isPolygon ? PolygonCrossingCheck(outline) : SelfContact::None;
    if (contact == SelfContact::Crossing)
        return hxrifSelfCrossing;

    const CHxPointF centre = ToFloat(OutlineCentroid(outline, Closure::Closed));
    if (!ContainsPoint(regions, index, centre))
        return hxrifCentroidOutside;

    const bool isPinched = isPolygon
                               ? contact == SelfContact::Overlap || HasDoubledBackVertex(outline)
                               : OutlineRevisitsPoint(outline);
    if (outline.size() < kTriangle || isPinched)
        return hxrifZeroArea;
    return DoubleValuedCheck(outline, centre);
}

HxRgnIllFormedEnum ClassifyShape(const CHxRect& bounds)
{
    return bounds.right <= bounds.left || bounds.bottom <= bounds.top ? hxrifZeroArea : hxrifAllOK;
}

bool IsConvex(PointSpan outline, OutlineSource source)
{
    const double perimeter = MeasurePolygon(outline, source, {}).perimeter;
    return PerimeterRatio(ConvexPerimeter(outline, {}), perimeter) == 1;
}

} // namespace

HxRgnIllFormedEnum ClassifyBoundary(const CHxFeaturesData& regions, int32_t index)
{
    const hxFeaturesType type = FeatureType(regions, index);
    const HxRgnIllFormedEnum form = type == hxftOutline || HasAny(type, hxftScanListAny)
                                        ? ClassifyOutline(regions, index, type == hxftOutline)
                                        : ClassifyShape(FeatureBounds(regions, index));
    if (form != hxrifAllOK)
        return form;
    const bool isPixels = regions.SubFeature(index).Type() == hxftScanList;
    const OutlineSource source = isPixels ? OutlineSource::Pixels : OutlineSource::Drawn;
    return IsConvex(regions.Points(index), source) ? hxrifAllOK : hxrifNotConvex;
}

} // namespace hx::region
