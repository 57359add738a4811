/*
 * Merges the pixels of several features into one scan list and turns such lists into masks,
 * inverses or connected areas. Merged does the work, for MakeFeaturesScanList by the settings of
 * the collection and for FeatureMaskScanList by its flags. A mask of all features starts from the
 * list that the collection keeps, unless the flags ask for another connectivity or way of merging.
 */
#include "HxRegionLib/features/model/scan_list_views.h"

#include "HxRegionLib/features/model/feature_layout.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/geometry/set_operations.h"

namespace hx::region {
namespace {

constexpr hxFeatureMaskFlags kForcedMerge = hxfmfForceXorOnMerge | hxfmfForceOrOnMerge;
constexpr hxFeatureMaskFlags kForcedConnectivity = hxfmfForceConnect8 | hxfmfForceConnect4;

/// Which features are merged in by exclusive or.
enum class Exclusive { None, Flagged, All };

CHxScanList PointList(const CHxFeaturesData& data, std::span<const int32_t> indices)
{
    std::vector<CHxPoint> pixels(indices.size());
    std::ranges::transform(indices, pixels.begin(),
                           [&](int32_t index) { return PointToPixel(data.Record(index).point); });
    return CHxScanList::FromPoints(pixels);
}

CHxScanList Merged(const CHxFeaturesData& data, std::span<const int32_t> indices, bool connect8,
                   Exclusive exclusive)
{
    if (data.IsPoints())
        return PointList(data, indices);

    // The operands point to lists that the sub-features keep. Until the merge is done, no feature
    // may change or be asked for its list with the other connectivity, which could replace a list
    // in use.
    std::vector<MergeOperand> operands;
    operands.reserve(indices.size());
    for (const int32_t index : indices) {
        const bool flagged = HasAny(data.Record(index).status, hxfsfXorOnMerge);
        operands.push_back(
            {&data.SubFeature(index).GetScanList(connect8),
             exclusive == Exclusive::Flagged ? flagged : exclusive == Exclusive::All});
    }
    CHxScanList merged = MergeScanLists(operands);
    merged.SetConnect8(connect8);
    return merged;
}

/// As those of points can, which would then count as different parts of the same pixels.
bool HasRunsThatTouch(const CHxScanList& list)
{
    // Both ends of a run belong to it: 2 to 4 and 5 to 7 touch, since 5 <= 4 + 1, while 2 to 4 and
    // 6 to 7 do not.
    const auto touch = [](Run left, Run right) { return right.x0 <= left.x1 + 1; };
    for (int32_t y = list.Bounds().top; y <= list.Bounds().bottom; ++y) {
        if (const RunSpan row = list.Row(y); std::ranges::adjacent_find(row, touch) != row.end())
            return true;
    }
    return false;
}

Exclusive ExclusiveFor(hxFeatureMaskFlags flags)
{
    // Either forcing flag overrides what the features themselves ask for. If both are set,
    // exclusive or wins.
    if (!HasAny(flags, kForcedMerge))
        return Exclusive::Flagged;
    return HasAny(flags, hxfmfForceXorOnMerge) ? Exclusive::All : Exclusive::None;
}

} // namespace

CHxScanList MakeFeaturesScanList(const CHxFeaturesData& data, std::span<const int32_t> indices,
                                 bool connect8)
{
    const bool all = data.HasOption(hxofDefaultXorOnMerge);
    return Merged(data, indices, connect8, all ? Exclusive::All : Exclusive::Flagged);
}

CHxScanList ScanListOfRecords(const CHxFeaturesData& data)
{
    CHxScanList list = MakeFeaturesScanList(data, AllIndices(data), data.Connect8());
    if (data.HasOption(hxofClipToParentImage)) {
        // Where the image has empty bounds, the list stays uncut instead of losing all its pixels.
        if (const CHxRect image = data.Owner().ParentImageBounds(); !image.IsEmpty())
            ClipToRect(list, image);
    }
    return list;
}

CHxScanList FeatureMaskScanList(const CHxFeaturesData& data,
                                std::optional<std::span<const int32_t>> indices,
                                hxFeatureMaskFlags flags)
{
    const bool inverted = data.HasOption(hxofInvertFeatureMask);
    // The option of the collection inverts only a mask of all features, and the flag then turns
    // that back: with both set, true != true gives false. For listed features the flag alone
    // decides.
    const bool invert = HasAny(flags, hxfmfInvertBits) != (inverted && !indices);
    const bool clashes = HasAny(flags, data.Connect8() ? hxfmfForceConnect4 : hxfmfForceConnect8);
    // The kept list will do if nothing is overruled. Points are merged without regard to the
    // forcing flags, so those do not matter for them.
    if (!indices && !clashes && (data.IsPoints() || !HasAny(flags, kForcedMerge)))
        return invert ? Inverted(data.GetScanList(), MaskBounds(data)) : data.GetScanList();

    // Filled only when no features are listed, as value_or evaluates its argument in either case.
    const std::vector<int32_t> all = indices ? std::vector<int32_t>() : AllIndices(data);
    CHxScanList list = Merged(data, indices.value_or(all), data.Connect8(), ExclusiveFor(flags));
    // This changes the connectivity of the finished list only; lines were already drawn with that
    // of the collection. If both flags are set, 8 wins.
    if (HasAny(flags, kForcedConnectivity) && !data.IsPoints())
        list.SetConnect8(HasAny(flags, hxfmfForceConnect8));
    if (!invert)
        return list;
    // An empty list gets an empty area, for which Inverted returns it unchanged.
    const CHxRect ownBounds = list.IsEmpty() ? CHxRect{} : list.Bounds();
    return Inverted(list, inverted ? MaskBounds(data) : ownBounds);
}

CHxScanList Inverted(const CHxScanList& list, const CHxRect& area)
{
    if (area.IsEmpty())
        return list;
    CHxScanList inverse = CHxScanList::FromRect(area, list.Connect8());
    MaskOff(inverse, list);
    return inverse;
}

CHxScanList AsRegions(CHxScanList list, bool connect8)
{
    // Lists of points or lines, and those with touching runs, are rebuilt by combining them into
    // an empty region list. Others need only their connectivity set.
    const ScanListType type = list.ShapeType();
    if (type != ScanListType::PointScanList && type != ScanListType::LineScanList &&
        !HasRunsThatTouch(list)) {
        list.SetConnect8(connect8);
        return list;
    }
    CHxScanList regions = CHxScanList::Empty(connect8);
    Combine(regions, list);
    return regions;
}

} // namespace hx::region
