/*
 * Gives features their geometry from points, ellipses, boxes or ready sub-features, and settles
 * the status flags that go with it. The public setters fill in default flags where the caller gave
 * no mask, and shapes then pass through SetSubFeature. There the shape either joins the pixels of
 * the union or replaces the geometry of one record, growing the collection if needed. Geometry is
 * checked before the collection changes, and the display is told last.
 */
#include "HxRegionLib/features/model/feature_shaping.h"

#include "HxRegionLib/features/model/scan_list_views.h"
#include "HxRegionLib/geometry/feature_selection.h"
#include "HxRegionLib/geometry/holes.h"
#include "HxRegionLib/geometry/set_operations.h"

namespace hx::region {
namespace {

hxFeatureStatusFlags FlagIf(bool condition, hxFeatureStatusFlags flag)
{
    return condition ? flag : hxfsfNoFlags;
}

/// The status flags that stand for the collection's defaults.
hxFeatureStatusFlags DefaultStatus(const CHxFeaturesData& data)
{
    // Options and status flags share bit values here, as NewFeatureRecord also assumes.
    return static_cast<hxFeatureStatusFlags>(data.Options());
}

/// The largest part of the new outline's pixels that is left by the holes of the old region.
CSubFeature WithHolesOf(CSubFeature outline, const CSubFeature& old, const CHxFeaturesData& data)
{
    CHxScanList pixels = outline.GetScanList(data.Connect8());
    pixels.SetConnect8(data.Connect8());
    MaskOff(pixels, old.GetScanList(data.Connect8()).ExtractHoles().list);
    // If the old holes swallow the new outline entirely, it is kept without holes rather than
    // lost.
    if (pixels.IsEmpty())
        return outline;
    // Holes can cut the pixels into several parts, but a record holds one shape. Of equally large
    // parts the first is taken.
    const auto areas = pixels.FeatureAreas();
    const auto largest = static_cast<int32_t>(std::ranges::max_element(areas) - areas.begin());
    return {ExtractFeature(pixels, largest), data.GetOutlineStyle()};
}

void SetShape(CHxFeaturesData& data, int32_t index, CSubFeature shape, StatusChange status)
{
    // After the removal the shape goes to index 0. In union form this also clears the old pixels,
    // so the new shape stands alone.
    if (index < 0)
        data.RemoveAll();
    SetSubFeature(data, std::max(index, 0), std::move(shape), status);
}

void SetPoint(CHxFeaturesData& data, int32_t index, CHxPointF point, StatusChange status)
{
    // Checked before GrowTo, so that a bad position does not leave empty features behind.
    RequireFinite({point.x, point.y});
    FeatureRecord& record = data.GrowTo(index);
    const bool isNew = !record.hasPoint;
    record.SetPoint(point);
    record.status = status.AppliedTo(record.status);
    data.Invalidate();
    if (isNew)
        data.Display().AfterChange(index, 1, FeaturesDisplay::Existing::Keep);
    else
        data.Display().UpdateDisplayedInPlace(index);
}

void SetAllPoints(CHxFeaturesData& data, PointSpan points, StatusChange status)
{
    // The new records are finished before the old ones go: a position that is not finite then
    // leaves the collection as it was.
    std::vector<FeatureRecord> records;
    records.reserve(points.size());
    for (const CHxPointF point : points) {
        FeatureRecord& record = records.emplace_back(NewFeatureRecord(data.Options()));
        record.SetPoint(point);
        record.status = status.AppliedTo(record.status);
    }
    data.RemoveAll();
    data.Append(std::move(records));
    data.ShowFrom(0);
}

} // namespace

void SetSubFeature(CHxFeaturesData& data, int32_t index, CSubFeature subFeature,
                   StatusChange status)
{
    Require(!subFeature.IsEmpty(), E_FAIL);
    const hxFeatureStatusFlags effective = status.AppliedTo(DefaultStatus(data));
    if (data.IsUnion()) {
        MergeIntoUnion(data, subFeature.GetScanList(data.Connect8()),
                       HasAny(effective, hxfsfXorOnMerge));
        return;
    }

    // Growing comes after the emptiness check above, so a rejected shape adds no records.
    FeatureRecord& record = data.GrowTo(index);
    if (subFeature.Type() == hxftHasCoordsAny && HasAny(record.subFeature.Type(), hxftEmptyRegions))
        subFeature = WithHolesOf(std::move(subFeature), record.subFeature, data);
    record.subFeature = std::move(subFeature);
    // The tracking flag is set from the defaults even if the caller's mask leaves it out. The
    // other flags change only where the mask covers them.
    record.status =
        StatusChange{status.mask | hxfsfTrackDragging, effective}.AppliedTo(record.status);
    data.Invalidate();
    data.Display().ShowReshaped(index);
}

void AddFeature(CHxFeaturesData& data, int32_t index, PointSpan points, StatusChange status)
{
    // This precedes the check for empty input, because replacing all points by none is allowed.
    if (data.IsPoints() && index < 0)
        return SetAllPoints(data, points, status);
    Require(!points.empty(), E_INVALIDARG, "A feature needs at least one point.");
    if (data.IsPoints())
        return SetPoint(data, index, points[0], status);

    // RecordType reports two points as a line or a polyline by this flag, so the option has to be
    // written into the status.
    if (status.mask == hxfsfNoFlags && !data.IsRegions() && points.size() == 2)
        status = {kShapeFlags, DefaultStatus(data) & hxfsfPolyline};
    SetSubFeature(data, index, CSubFeature(points, data.GetClosure()), status);
}

void SetEllipseFeature(CHxFeaturesData& data, int32_t index, const Ellipse& ellipse,
                       StatusChange status)
{
    if (status.mask == hxfsfNoFlags) {
        // The circle excludes the free flag: a 10 by 10 ellipse at 30 degrees becomes a circle if
        // the option asks for circles.
        const bool circle = ellipse.width == ellipse.height && data.HasOption(hxofDefaultCircle);
        const bool free = ellipse.degrees != 0 || data.HasOption(hxofDefaultFreeEllipse);
        status = {kShapeFlags, circle ? hxfsfCircle : FlagIf(free, hxfsfFreeEllipse)};
    }
    SetShape(data, index, CSubFeature(ellipse), status);
}

void SetShapeFeature(CHxFeaturesData& data, int32_t index, const Box& box, StatusChange status)
{
    if (status.mask == hxfsfNoFlags) {
        // Unlike a circle, a square can be turned visibly, so both flags may be set together.
        const bool square = box.IsSquare() && data.HasOption(hxofDefaultSquare);
        const bool free = box.degrees != 0 || data.HasOption(hxofDefaultFreeBox);
        status = {kShapeFlags, FlagIf(square, hxfsfSquare) | FlagIf(free, hxfsfFreeBox)};
    }
    SetShape(data, index, CSubFeature(box), status);
}

void MergeIntoUnion(CHxFeaturesData& data, const CHxScanList& pixels, bool exclusive)
{
    // Worked out in a copy, since SetScanList discards the old list. In exclusive mode shared
    // pixels vanish: 1 to 5 and 4 to 8 of a row leave 1 to 3 and 6 to 8.
    CHxScanList merged = data.GetScanList();
    if (merged.IsEmpty())
        merged = pixels;
    else if (exclusive)
        XorWith(merged, AsRegions(pixels, data.Connect8()));
    else
        Combine(merged, pixels);
    data.SetScanList(std::move(merged));
}

} // namespace hx::region
