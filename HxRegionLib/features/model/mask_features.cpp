/*
 * Turns the connected parts of a scan list into features. Regions pass the list on to the
 * collection; for lines and points the list is first split into labelled parts, and each label
 * then gives at most one record, taken from its outline or its moments. The new records are
 * complete before the old features are removed, so an exception while they are computed leaves the
 * collection as it was.
 */
#include "HxRegionLib/features/model/mask_features.h"

#include "HxRegionLib/features/model/part_lines.h"
#include "HxRegionLib/features/model/scan_list_views.h"
#include "HxRegionLib/geometry/holes.h"
#include "HxRegionLib/geometry/outline_trace.h"

namespace hx::region {
namespace {

std::vector<CHxPointF> LineOfPart(PixelSpan outline, const Moments& moments,
                                  hxSetFromMaskMethod method)
{
    // A single pixel spans no direction. The empty result tells LinesOf to skip the part.
    if (outline.size() < 2)
        return {};
    if (method == hxsfmmLinesMajorAxisAlignedAvg)
        return MidLine(outline, MajorAxisAngle(moments));
    const std::array<CHxPoint, 2> chord = LongestChord(outline);
    if (method == hxsfmmLinesExtremeBoundaryAvg)
        return MidLine(outline, ChordAngle(chord));
    // hxsfmmDefault ends here too, beside hxsfmmLinesLongestStraight: the chord's two end points
    // are the line.
    return ToFloat(PixelSpan(chord));
}

std::vector<FeatureRecord> LinesOf(CHxScanList list, hxSetFromMaskMethod method,
                                   hxOptionFlags options)
{
    // Must come before the moments are taken, or a hole off the centre would turn the major axis.
    // The list is this function's own copy to alter.
    if (method == hxsfmmLinesMajorAxisAlignedAvg)
        FillHoles(list);
    const std::vector<Moments> moments = FeatureMoments(list);

    std::vector<FeatureRecord> records;
    records.reserve(moments.size());
    for (int32_t label = 0; label < list.FeatureCount(); ++label) {
        const auto line = LineOfPart(TraceFeatureOutline(list, label), moments[label], method);
        // A skipped part leaves no gap among the records, so an index can be lower than the label
        // it came from.
        if (line.empty())
            continue;
        FeatureRecord& record = records.emplace_back(NewFeatureRecord(options));
        record.subFeature = {line, Closure::Open};
        if (line.size() == 2)
            SetFlags(record.status, kShapeFlags & ~hxfsfPolyline, false);
    }
    return records;
}

std::vector<CHxPointF> PositionsOfParts(const CHxScanList& list, hxSetFromMaskMethod method)
{
    if (method == hxsfmmPointsLeftTop)
        return ToFloat(FeatureStartPoints(list));
    std::vector<CHxPointF> positions;
    for (const Moments& moments : FeatureMoments(list)) {
        const CHxPointF centroid = ToFloat(moments.Centroid());
        // The default and hxsfmmPointsIntegralCentroid both take the pixel that the centroid falls
        // in.
        positions.push_back(method == hxsfmmPointsCentroid ? centroid
                                                           : ToFloat(PointToPixel(centroid)));
    }
    return positions;
}

std::vector<FeatureRecord> PointsOf(const CHxScanList& list, hxSetFromMaskMethod method,
                                    hxOptionFlags options)
{
    std::vector<FeatureRecord> records;
    records.reserve(list.FeatureCount());
    // Label and position advance together, which relies on PositionsOfParts giving one position
    // per label, in label order.
    for (int32_t label = 0; const CHxPointF position : PositionsOfParts(list, method)) {
        const auto pixelCount = static_cast<double>(list.FeatureArea(label++));
        records.emplace_back(NewFeatureRecord(options)).SetPoint(position, pixelCount);
    }
    return records;
}

bool IsSetFromMaskMethodValid(hxFeaturesType family, hxSetFromMaskMethod method)
{
    switch (method) {
    case hxsfmmDefault:
        return true;
    case hxsfmmPointsLeftTop:
    case hxsfmmPointsCentroid:
    case hxsfmmPointsIntegralCentroid:
        return family == hxftEmptyPoints;
    case hxsfmmLinesLongestStraight:
    case hxsfmmLinesExtremeBoundaryAvg:
    case hxsfmmLinesMajorAxisAlignedAvg:
        return family == hxftEmptyLines;
    default:
        return false;
    }
}

} // namespace

void CheckSetFromMaskMethod(hxFeaturesType family, hxSetFromMaskMethod method)
{
    Require(IsSetFromMaskMethodValid(family, method), E_INVALIDARG,
            "The method does not suit this kind of features.");
}

void SetFromScanList(CHxFeaturesData& data, CHxScanList list, hxSetFromMaskMethod method)
{
    CheckSetFromMaskMethod(data.FamilyType(), method);
    if (data.IsRegions())
        return data.SetScanList(std::move(list));

    // The collection's own option decides what a part is: two pixels that meet only at a corner
    // are one part with hxofConnect8, and two without it.
    list = AsRegions(std::move(list), data.Connect8());
    std::vector<FeatureRecord> records = data.IsPoints()
                                             ? PointsOf(list, method, data.Options())
                                             : LinesOf(std::move(list), method, data.Options());
    // Append leaves the display alone, so ShowFrom has to follow it, from index 0 because all
    // features are new.
    data.RemoveAll();
    data.Append(std::move(records));
    data.ShowFrom(0);
}

} // namespace hx::region
