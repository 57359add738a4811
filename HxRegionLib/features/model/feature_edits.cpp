/*
 * Changes all or some features of a collection, by a way that depends on its form. In union form
 * an edit works on the pixels of all regions together, and the result is set as the new scan list.
 * In record form each feature is changed on its own, after which cached data is invalidated and
 * the display is told. Points have no shape to change, so clipping and cleaning up can only remove
 * them. Removal shifts the indices of later features, so it comes after the loops that work by
 * index.
 */
#include "HxRegionLib/features/model/feature_edits.h"

#include "HxRegionLib/features/model/feature_layout.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/features/model/feature_shaping.h"
#include "HxRegionLib/features/model/scan_list_views.h"
#include "HxRegionLib/geometry/feature_selection.h"
#include "HxRegionLib/geometry/holes.h"
#include "HxRegionLib/geometry/neck_split.h"
#include "HxRegionLib/geometry/outline_form.h"
#include "HxRegionLib/geometry/set_operations.h"

namespace hx::region {
namespace {

// Runs the test once for each feature, in ascending order. ClipRecords relies on that, as its test
// also edits the feature.
template <class Test>
FeatureFlags FlagsWhere(const CHxFeaturesData& data, Test test)
{
    FeatureFlags flags(data.Count());
    for (int32_t index = 0; index < data.Count(); ++index)
        flags[index] = test(index);
    return flags;
}

/// Applies an edit to a copy of the regions' pixels, and keeps it if the edit tells of a change.
template <class Edit>
bool EditPixels(CHxFeaturesData& data, Edit edit)
{
    // Working on a copy means that an edit without effect leaves the collection and its records
    // untouched.
    CHxScanList pixels = data.GetScanList();
    if (!edit(pixels))
        return false;
    data.SetScanList(std::move(pixels));
    return true;
}

bool ClipRecords(CHxFeaturesData& data, const CHxRect& rect)
{
    std::vector<int32_t> cut;
    const FeatureFlags outside = FlagsWhere(data, [&](int32_t index) {
        const ClipResult result = data.Record(index).subFeature.ClipToRect(rect);
        if (result == ClipResult::Changed) {
            data.Invalidate();
            cut.push_back(index);
        }
        return result == ClipResult::NothingLeft;
    });
    // Has to come before the removal below, while the collected indices still fit.
    for (const int32_t index : cut)
        data.Display().ShowReshaped(index);
    // The removal must stand first: with the operands swapped, one cut feature would be enough to
    // skip it and leave the features outside in place.
    return data.Remove(outside) || !cut.empty();
}

bool ReachesSides(const CHxRect& box, const CHxRect& area, hxRegionBorders borders)
{
    // Touching a side is enough: with an area that starts at 0, a box whose left is 0 reaches the
    // west side. With no borders given, the answer is false.
    return (HasAny(borders, hxrbWest) && box.left <= area.left) ||
           (HasAny(borders, hxrbNorth) && box.top <= area.top) ||
           (HasAny(borders, hxrbEast) && box.right >= area.right) ||
           (HasAny(borders, hxrbSouth) && box.bottom >= area.bottom);
}

double SizeOf(const CHxFeaturesData& data, int32_t index)
{
    if (data.IsPoints())
        return data.Record(index).weight;
    return data.IsRegions() ? data.SubFeature(index).Area() : data.SubFeature(index).Length();
}

bool IsNoiseOrOnBorder(const CHxFeaturesData& data, int32_t index, const ExclusionCriteria& rule)
{
    const auto isTooSmall = [&](double size) {
        // A limit of 0 or 1 excludes nothing. With a limit of 10, a size of 9.5 is too small and
        // 10 is not.
        return rule.minimumArea > 1 && size < static_cast<double>(rule.minimumArea);
    };
    const CHxScanList& area = *rule.areaOfInterest;
    // Bounds suffice for a box, or if no border counts, so no pixels have to be made. The limit is
    // tested before SizeOf is called to spare the measuring when there is none.
    if (rule.borders == 0 || area.ShapeType() == ScanListType::Box) {
        const auto borders = static_cast<hxRegionBorders>(rule.borders);
        return ReachesSides(FeatureBounds(data, index), area.Bounds(), borders) ||
               (rule.minimumArea > 1 && isTooSmall(SizeOf(data, index)));
    }

    // Against a shaped border a feature counts as its pixels, also for the size of a region.
    const CHxScanList pixels = MakeFeaturesScanList(data, {&index, 1}, data.Connect8());
    // The pixels of one feature can fall into several parts; one part at the border excludes the
    // whole feature.
    return FindExclusions(pixels, {rule.borders, &area}).Count() > 0 ||
           isTooSmall(data.IsRegions() ? static_cast<double>(pixels.TotalArea())
                                       : SizeOf(data, index));
}

bool Cut(CHxScanList& pixels, const RegionCut& cut)
{
    if (!cut.lines)
        return SplitAtNecks(pixels, cut.longestCut);
    // The overlap is tested first, so lines that miss the region do not count as a cut.
    return Overlaps(pixels, *cut.lines) && MaskOff(pixels, *cut.lines);
}

bool SplitUnion(CHxScanList& pixels, const FeatureFlags& selection, const RegionCut& cut)
{
    // The selected regions are cut apart from the others, so that lines crossing an unselected
    // region leave it whole. The original pixels are touched only once a cut has been made.
    CHxScanList chosen = ExtractFeatures(pixels, selection);
    if (!Cut(chosen, cut))
        return false;
    RemoveFeatures(pixels, selection);
    Combine(pixels, chosen);
    return true;
}

int32_t SplitRecords(CHxFeaturesData& data, const FeatureFlags& selection, const RegionCut& cut)
{
    int32_t cutCount = 0;
    std::vector<int32_t> vanished;
    // The limit is the size of the selection and not the growing feature count, so appended pieces
    // are not cut again.
    for (int32_t index = 0; index < std::ssize(selection); ++index) {
        if (!selection[index])
            continue;
        CHxScanList pixels = MakeFeaturesScanList(data, {&index, 1}, data.Connect8());
        if (pixels.IsEmpty() || !Cut(pixels, cut))
            continue;

        ++cutCount;
        // A region wholly covered by the lines counts as cut but has no piece to take its place.
        // It is removed only after the loop, as the indices still to come would shift.
        if (pixels.IsEmpty())
            vanished.push_back(index);
        for (int32_t label = 0; label < pixels.FeatureCount(); ++label) {
            CSubFeature piece(ExtractFeature(pixels, label), data.GetOutlineStyle());
            // If region 1 of three falls into three pieces, the first stays at 1 and the others go
            // to 3 and 4.
            if (label == 0)
                SetSubFeature(data, index, std::move(piece), {kShapeFlags, hxfsfNoFlags});
            else
                SetSubFeature(data, data.Count(), std::move(piece));
        }
    }
    data.Remove(FlagsOf(data, vanished));
    return cutCount;
}

} // namespace

FeatureFlags FlagsOf(const CHxFeaturesData& data, std::span<const int32_t> indices)
{
    FeatureFlags flags(data.Count());
    for (const int32_t index : indices) {
        // Indices out of range are passed over, and repeated ones do no harm.
        if (data.IsIndex(index))
            flags[index] = true;
    }
    return flags;
}

FeatureFlags FlagsBySelection(const CHxFeaturesData& data, bool selected)
{
    return FlagsWhere(data,
                      [&](int32_t index) { return data.Record(index).IsSelected() == selected; });
}

bool ClipFeatures(CHxFeaturesData& data, const CHxRect& rect)
{
    if (data.IsUnion())
        return EditPixels(data, [&](CHxScanList& pixels) { return ClipToRect(pixels, rect); });
    if (!data.IsPoints())
        return ClipRecords(data, rect);

    const auto isOutside = [&](int32_t i) { return !ToFloat(rect).Contains(data.Record(i).point); };
    return data.Remove(FlagsWhere(data, isOutside)).count > 0;
}

Removal CleanUpBordersAndNoise(CHxFeaturesData& data, const CHxScanList& area,
                               hxRegionBorders borders, int32_t minimumSize)
{
    // Bits that name no border are masked off, so that borders is 0 exactly when no side was asked
    // for.
    const ExclusionCriteria rule{.borders = static_cast<uint32_t>(borders & hxrbAllBorders),
                                 .areaOfInterest = &area,
                                 .minimumArea = static_cast<uint64_t>(minimumSize)};
    if (data.IsUnion()) {
        const Removal removal = data.Remove(FindExclusions(data.GetScanList(), rule).flags);
        // Like any other edit of the pixels, this one starts the records afresh.
        if (removal)
            data.SetScanList(data.GetScanList());
        return removal;
    }
    return data.Remove(
        FlagsWhere(data, [&](int32_t index) { return IsNoiseOrOnBorder(data, index, rule); }));
}

void FilterOutlines(CHxFeaturesData& data, int32_t filterSize)
{
    if (data.IsUnion()) {
        EditPixels(data, [&](CHxScanList& pixels) { return FilterRuns(pixels, filterSize); });
        return;
    }
    for (int32_t index = 0; index < data.Count(); ++index) {
        data.Record(index).subFeature.FilterOutline(filterSize);
        data.Invalidate();
    }
    // No test is made for a real change, so the whole range is shown anew, once, after all
    // outlines are done.
    data.Display().AfterChange(0, data.Count(), FeaturesDisplay::Existing::Replace);
}

int32_t FillHoles(CHxFeaturesData& data)
{
    if (data.IsUnion()) {
        // Counted before the filling, after which there are no holes left to count.
        const int32_t count = data.GetScanList().ExtractHoles().Count();
        EditPixels(data, [](CHxScanList& pixels) { return FillHoles(pixels); });
        return count;
    }

    int32_t total = 0;
    for (int32_t index = 0; index < data.Count(); ++index) {
        if (const int32_t count = data.Record(index).subFeature.FillHoles(); count > 0) {
            total += count;
            data.Invalidate();
            data.Display().UpdateDisplayedInPlace(index);
        }
    }
    return total;
}

bool FillWith(CHxFeaturesData& data, const CHxScanList& pixels)
{
    return EditPixels(data, [&](CHxScanList& own) {
        const uint64_t before = own.TotalArea();
        Combine(own, pixels);
        // Combining only adds pixels, so comparing areas is enough: 50 pixels and 10 more, 4 of
        // them shared, give 56, while 10 that are all there already leave 50. If there were no
        // pixels before, the result is dropped.
        return before > 0 && own.TotalArea() != before;
    });
}

int32_t SplitRegion(CHxFeaturesData& data, const FeatureFlags& selection, const RegionCut& cut)
{
    Require(data.IsRegions(), E_INVALIDARG, "Only regions can be split.");
    if (!data.IsUnion())
        return SplitRecords(data, selection, cut);
    // The answer of the edit becomes the count, 1 or 0, however many regions were cut.
    return EditPixels(data,
                      [&](CHxScanList& pixels) { return SplitUnion(pixels, selection, cut); });
}

} // namespace hx::region
