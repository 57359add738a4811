/*
 * Answers questions about a collection without changing its features: types, bounds, hit tests,
 * checksums and distances. Most functions split by form: in union form the scan list and its
 * labels give the answer, otherwise the single records do, where a point has a position and a
 * region or line has a sub-feature. Functions for the whole collection combine those for one
 * feature over the indices. Asking can still cause work, because the collection builds its scan
 * list, records and cut-out shapes on demand.
 */
#include "HxRegionLib/features/model/feature_queries.h"

#include "HxRegionLib/geometry/checksum.h"
#include "HxRegionLib/geometry/feature_measures.h"
#include "HxRegionLib/geometry/segment.h"

namespace hx::region {
namespace {

hxFeaturesType BitsIf(bool condition, hxFeaturesType bits)
{
    return condition ? bits : hxftEmptyAny;
}

// Equal axes alone do not make a circle; the status flag must agree. A 10 by 10 ellipse at 0
// degrees without flags stays a plain ellipse, and at 30 degrees it becomes a free one. The circle
// test comes first, so a turned one with the circle flag is still a circle.
hxFeaturesType EllipseType(const Ellipse& ellipse, hxFeatureStatusFlags status)
{
    if (ellipse.width == ellipse.height && HasAny(status, hxfsfCircle))
        return hxftCircle;
    return ellipse.degrees != 0 || HasAny(status, hxfsfFreeEllipse) ? hxftFreeEllipse : hxftEllipse;
}

// The two details are independent, so a turned square can report both. The caller adds them to the
// type that the shape itself gives.
hxFeaturesType BoxDetails(const Box& box, hxFeatureStatusFlags status)
{
    return BitsIf(box.IsSquare() && HasAny(status, hxfsfSquare), hxftSquareAny) |
           BitsIf(box.degrees != 0 || HasAny(status, hxfsfFreeBox), hxftRotatableAny);
}

hxFeaturesType RecordType(const FeatureRecord& record)
{
    const CSubFeature& shape = record.subFeature;
    // A point has no sub-feature to ask, so it must be recognised before the shape is looked at.
    if (record.hasPoint)
        return hxftPoint;
    if (const Ellipse* ellipse = shape.AsEllipse())
        return EllipseType(*ellipse, record.status);
    if (const Box* box = shape.AsBox())
        return shape.Type() | BoxDetails(*box, record.status);

    // Two points in an open outline are a line unless the polyline flag claims them, which is how
    // AddFeature lets the options decide.
    const bool isStraight = shape.GetClosure() == Closure::Open && shape.GetPoints().size() == 2 &&
                            !HasAny(record.status, hxfsfPolyline);
    return isStraight ? hxftLine : shape.Type();
}

void RequireFeature(const CHxFeaturesData& data, int32_t index)
{
    // Points would reject a wrong index too, but with E_INVALIDARG, so this check has to come
    // first.
    Require(data.IsIndex(index), E_FAIL, "There is no such feature.");
}

/// Whether a feature with these bounds can be within `distance` of the point.
bool MayBeWithin(CHxRectF bounds, CHxPointF p, double distance, Scale scale)
{
    // The distance is in scaled units and the bounds are in pixels, hence the division: a distance
    // of 6 at a scale of 2 by 3 widens them by 3 and 2. A negative scale would shrink them without
    // the absolute value.
    bounds.Inflate(static_cast<float>(distance / std::abs(scale.x)),
                   static_cast<float>(distance / std::abs(scale.y)));
    return bounds.Contains(p);
}

PolylineHit DistanceToFeature(const CHxFeaturesData& data, int32_t index, CHxPointF p, Scale scale)
{
    const PointSpan points = data.Points(index);
    if (data.IsPoints())
        return {points[0], 0, PointDistance(p, points[0], scale)};
    return PointToPolylineDistance(p, points, data.GetClosure(), scale);
}

} // namespace

hxFeaturesType FeatureType(const CHxFeaturesData& data, int32_t index)
{
    // CollectionType relies on this when it asks for feature 0 of an empty collection.
    if (!data.IsIndex(index))
        return data.FamilyType();
    return data.IsUnion() ? hxftOutline : data.FamilyType() | RecordType(data.Record(index));
}

hxFeaturesType CollectionType(const CHxFeaturesData& data)
{
    const int32_t count = data.Count();
    if (count > 0 && data.LabelsAreIndices())
        return static_cast<hxFeaturesType>(data.GetScanList().ShapeType());

    // Only type bits that each feature has survive the loop. The bit for several features is added
    // afterwards, from the count alone.
    hxFeaturesType common = FeatureType(data, 0);
    for (int32_t index = 1; index < count; ++index)
        common = common & FeatureType(data, index);
    return common | BitsIf(count > 1, hxftMultipleAny);
}

CHxRectF FeatureBoundsF(const CHxFeaturesData& data, int32_t index)
{
    // This function and FeatureBounds call each other, but in opposite forms: whole pixels are the
    // source in union form, and floating-point bounds otherwise. Changing one condition without
    // the other would make them recurse without end. The two functions for collection bounds are
    // paired in the same way.
    if (data.IsUnion())
        return ToFloat(FeatureBounds(data, index));
    const FeatureRecord& record = data.Record(index);
    return data.IsPoints() ? CHxRectF::AtPoint(record.point) : record.subFeature.GetBounds();
}

CHxRect FeatureBounds(const CHxFeaturesData& data, int32_t index)
{
    Require(data.IsIndex(index), E_INVALIDARG, "There is no such feature.");
    if (data.IsUnion())
        return data.GetScanList().FeatureBounds(index);
    return PointToPixel(FeatureBoundsF(data, index));
}

std::vector<CHxRect> AllFeatureBounds(const CHxFeaturesData& data)
{
    std::vector<CHxRect> bounds(data.Count());
    for (int32_t index = 0; index < data.Count(); ++index)
        bounds[index] = FeatureBounds(data, index);
    return bounds;
}

CHxRectF CollectionBoundsF(const CHxFeaturesData& data)
{
    if (data.IsUnion())
        return ToFloat(CollectionBounds(data));
    CHxRectF bounds;
    for (int32_t index = 0; index < data.Count(); ++index)
        bounds.UnionWith(FeatureBoundsF(data, index));
    return bounds;
}

CHxRect CollectionBounds(const CHxFeaturesData& data)
{
    if (!data.IsUnion())
        return PointToPixel(CollectionBoundsF(data));
    const CHxScanList& list = data.GetScanList();
    return list.IsEmpty() ? CHxRect{} : list.Bounds();
}

CHxRect MaskBounds(const CHxFeaturesData& data)
{
    // An inverted or reset mask covers the image only where the owner knows one. With empty image
    // bounds the result falls back to the features' own bounds.
    if (data.IsReset() || data.HasOption(hxofInvertFeatureMask)) {
        if (const CHxRect image = data.Owner().ParentImageBounds(); !image.IsEmpty())
            return image;
    }
    return CollectionBounds(data);
}

// Records without a position contribute the default point, so the result keeps one entry per
// index.
std::vector<CHxPointF> AllPoints(const CHxFeaturesData& data)
{
    std::vector<CHxPointF> points(data.Count());
    for (int32_t index = 0; index < data.Count(); ++index)
        points[index] = data.Record(index).point;
    return points;
}

bool ContainsPoint(const CHxFeaturesData& data, int32_t index, CHxPointF p)
{
    if (!data.IsPoints())
        return data.SubFeature(index).ContainsPoint(p);
    const FeatureRecord& record = data.Record(index);
    // Empty features that GrowTo added hold a default position, which must not count as a hit. The
    // comparison is exact, with no tolerance.
    return record.hasPoint && record.point == p;
}

int32_t FeatureFromPoint(const CHxFeaturesData& data, CHxPointF p)
{
    if (data.IsUnion())
        return data.GetScanList().FeatureAtPoint(PointToPixel(p));
    // Where features overlap, the lowest index wins.
    for (int32_t index = 0; index < data.Count(); ++index) {
        if (ContainsPoint(data, index, p))
            return index;
    }
    return kNoFeature;
}

uint32_t FeatureSignature(const CHxFeaturesData& data, int32_t index)
{
    if (data.IsUnion())
        return FeatureChecksum(data.GetScanList(), index);
    const FeatureRecord& record = data.Record(index);
    return data.IsPoints() ? Checksum().Add(record.point).Value() : record.subFeature.Signature();
}

uint32_t CollectionSignature(const CHxFeaturesData& data)
{
    Checksum sum;
    for (int32_t index = 0; index < data.Count(); ++index)
        sum.Add(FeatureSignature(data, index));
    return sum.Value();
}

double DistanceAlongFeature(const CHxFeaturesData& data, int32_t index, int32_t vertex,
                            CHxPointF target, Scale scale)
{
    RequireFeature(data, index);
    const PointSpan points = data.Points(index);
    // This must hold before the span is cut to vertex + 1 points.
    Require(vertex >= 0 && vertex < std::ssize(points), E_INVALIDARG, "There is no such vertex.");
    // The path is taken as open, so the closing edge of a region is not counted. For points (0,0),
    // (3,0), (3,4), vertex 2 and target (3,6) at a scale of 1, the result is 3 + 4 + 2 = 9.
    return PolylineLength(points.first(vertex + 1), Closure::Open, scale) +
           PointDistance(points[vertex], target, scale);
}

std::optional<PolylineWalk> PointAtDistance(const CHxFeaturesData& data, int32_t index,
                                            double distance, Scale scale)
{
    RequireFeature(data, index);
    const PointSpan points = data.Points(index);
    // There is no way to walk along a point: its position is the answer for each distance, and
    // only a distance of 0 counts as arrived. This has to precede the test below, which returns
    // nothing for 0.
    if (data.IsPoints())
        return PolylineWalk{.point = points[0], .arrived = distance == 0};
    if (distance == 0)
        return std::nullopt;
    return WalkAlongPolyline(distance, points, data.GetClosure(), 0, scale);
}

std::optional<ClosestFeature> ClosestFeaturePoint(const CHxFeaturesData& data, CHxPointF p,
                                                  std::span<const int32_t> candidates, Scale scale)
{
    if (data.IsUnion() || candidates.empty())
        return std::nullopt;

    // The first candidate is measured in full, to give the bounds test below a distance to compare
    // with.
    ClosestFeature best{candidates[0], DistanceToFeature(data, candidates[0], p, scale)};
    for (const int32_t index : candidates.subspan(1)) {
        // Nothing can be nearer than 0, so the remaining candidates are not measured.
        if (best.hit.distance == 0)
            break;
        // The bounds only rule features out; one that passes is still measured exactly.
        if (!data.IsPoints() &&
            !MayBeWithin(FeatureBoundsF(data, index), p, best.hit.distance, scale))
            continue;
        const PolylineHit hit = DistanceToFeature(data, index, p, scale);
        // The strict comparison keeps the earlier candidate when two are equally near.
        if (hit.distance < best.hit.distance)
            best = {index, hit};
    }
    // A point deep inside a region is far from its outline yet direct. A line has no inside, so
    // there only a distance of 0 counts.
    best.direct =
        best.hit.distance == 0 || (data.IsRegions() && ContainsPoint(data, best.index, p));
    return best;
}

} // namespace hx::region
