/*
 * Copies, merges, subtracts and intersects collections, and joins regions that overlap. In union
 * form the work is done on a copy of the pixels, which SetScanList then puts in place of the old
 * ones. In record form MatchFeaturesIn flags the features that both collections have, and Remove
 * takes out the flagged ones or the rest. Since source and target may be the same object, whatever
 * is needed from the source is read before the target changes.
 */
#include "HxRegionLib/features/model/feature_sets.h"

#include "HxRegionLib/features/model/feature_edits.h"
#include "HxRegionLib/features/model/feature_layout.h"
#include "HxRegionLib/features/model/feature_shaping.h"
#include "HxRegionLib/features/model/scan_list_views.h"
#include "HxRegionLib/geometry/set_operations.h"

#include <unordered_set>

namespace hx::region {
namespace {

// The order of the points counts, so the same outline started at another vertex is a different
// key. The keys are spans that do not own their points: the collection behind them must stay
// unchanged while the set is in use.
struct HashPoints {
    size_t operator()(PointSpan points) const
    {
        constexpr size_t kMultiplier = 1'000'003;
        const std::hash<float> hash;
        size_t sum = 0;
        for (const CHxPointF point : points)
            sum = (sum * kMultiplier + hash(point.x)) * kMultiplier + hash(point.y);
        return sum;
    }
};

struct EqualPoints {
    bool operator()(PointSpan a, PointSpan b) const { return std::ranges::equal(a, b); }
};

/// Sorted, to be searched.
class BoundsSet {
public:
    /// Those of a collection are mostly in order already.
    void Sort()
    {
        // One pass finds out whether sorting is needed at all.
        if (!std::ranges::is_sorted(bounds_, {}, Key))
            std::ranges::sort(bounds_, {}, Key);
    }
    void Add(const CHxRectF& bounds) { bounds_.push_back(bounds); }

    // Valid only after Sort, and again only after another Sort once bounds have been added.
    bool Contains(const CHxRectF& bounds) const
    {
        return std::ranges::binary_search(bounds_, Key(bounds), {}, Key);
    }

private:
    // Sorting and searching must use the same key, or the binary search would miss entries.
    static std::tuple<float, float, float, float> Key(const CHxRectF& r)
    {
        return {r.top, r.left, r.bottom, r.right};
    }

    std::vector<CHxRectF> bounds_;
};

/// Equal points have equal bounds, and the bounds of a set of pixels need no outline to be traced.
CHxRectF GeometryBounds(const CHxFeaturesData& data, int32_t index)
{
    return data.IsPoints() ? CHxRectF::AtPoint(data.Record(index).point)
                           : data.SubFeature(index).GetBounds();
}

BoundsSet AllGeometryBounds(const CHxFeaturesData& data)
{
    BoundsSet bounds;
    for (int32_t index = 0; index < data.Count(); ++index)
        bounds.Add(GeometryBounds(data, index));
    bounds.Sort();
    return bounds;
}

/// For each feature, whether the other collection has it too. Points are compared only where the
/// bounds are the same.
FeatureFlags MatchFeaturesIn(const CHxFeaturesData& data, const CHxFeaturesData& other)
{
    data.CheckSameFamily(other);
    FeatureFlags found(data.Count());
    if (found.empty())
        return found;

    // Bounds filter in both directions: outlines of the other collection enter the set only if a
    // feature here has the same bounds, and a feature here asks for its points only if its bounds
    // occur there. If one box in a thousand is shared, only the features with that box need their
    // points.
    const BoundsSet ownBounds = AllGeometryBounds(data);
    const BoundsSet otherBounds = AllGeometryBounds(other);
    std::unordered_set<PointSpan, HashPoints, EqualPoints> outlines;
    for (int32_t index = 0; index < other.Count(); ++index) {
        if (ownBounds.Contains(GeometryBounds(other, index)))
            outlines.insert(other.Points(index));
    }
    for (int32_t index = 0; index < data.Count(); ++index) {
        // Either test is enough. A feature that was reshaped but kept its identifier still
        // matches, and a collection compared with itself matches throughout.
        found[index] = other.IndexFromId(data.Record(index).id) != kNoFeature ||
                       (otherBounds.Contains(GeometryBounds(data, index)) &&
                        outlines.contains(data.Points(index)));
    }
    return found;
}

/// Shows the copies, which start at `first`, of the listed features of the source.
void ShowCopies(CHxFeaturesData& data, int32_t first, const CHxFeaturesData& source,
                std::span<const int32_t> originals, Appearance appearance)
{
    bool shown = false;
    // Where features replace themselves, the graphic objects to copy from have gone.
    if (appearance == Appearance::Copied && &source != &data) {
        // The originals are listed in the order in which the copies were appended, so one counter
        // pairs them. The loop goes on after the first success, since each copy needs its own
        // appearance.
        for (int32_t copy = first; const int32_t original : originals)
            shown |= source.Display().CopyFeatureAppearance(original, data, copy++);
    }
    if (!shown)
        data.ShowFrom(first);
}

bool RemovePixels(CHxFeaturesData& data, const CHxScanList& unwanted)
{
    // Without this test SetScanList would rebuild all records, with new identifiers, although
    // nothing changed.
    if (!Overlaps(data.GetScanList(), unwanted))
        return false;
    // The unwanted pixels may be the collection's own list, so the difference is completed in a
    // copy before that list is replaced.
    CHxScanList rest = data.GetScanList();
    MaskOff(rest, unwanted);
    data.SetScanList(std::move(rest));
    return true;
}

bool KeepPixels(CHxFeaturesData& data, const CHxScanList& wanted)
{
    if (wanted.ShapeType() == ScanListType::Box)
        return ClipFeatures(data, CHxRect(wanted.Bounds()));
    // What lies outside the wanted pixels is found first and then removed. With pixels 1 to 5 of a
    // row and 3 to 8 wanted, the outside is 1 to 2, and 3 to 5 remain. An empty outside overlaps
    // nothing, which yields false.
    CHxScanList outside = data.GetScanList();
    MaskOff(outside, wanted);
    return RemovePixels(data, outside);
}

} // namespace

void CopyFeatures(CHxFeaturesData& data, const CHxFeaturesData& source,
                  const FeatureFlags* selection, hxOptionFlags keptOptions, Appearance appearance)
{
    // Listed before the copy, which renumbers the features if the source is this same collection.
    std::vector<int32_t> originals = AllIndices(source);
    std::erase_if(originals, [&](int32_t index) { return selection && !(*selection)[index]; });
    data.CopyFeatures(source, selection, keptOptions);
    ShowCopies(data, 0, source, originals, appearance);
}

void Merge(CHxFeaturesData& data, const CHxFeaturesData& source)
{
    if (data.IsUnion())
        return MergeIntoUnion(data, source.MaskScanList(), data.HasOption(hxofDefaultXorOnMerge));

    data.CheckSameFamily(source);
    const bool keepDuplicates = data.HasOption(hxofKeepDuplicatesOnMerge);
    const std::vector<int32_t> originals = AllIndices(source);
    std::vector<FeatureRecord> copies;
    copies.reserve(originals.size());
    for (const int32_t index : originals) {
        FeatureRecord& copy = copies.emplace_back(source.Record(index).Copy());
        // In union form a record may not have its shape yet; SubFeature cuts it out of the list.
        if (source.IsUnion())
            copy.subFeature = source.SubFeature(index);
        if (!keepDuplicates)
            copy.id = source.Record(index).id;
    }

    // The copies are complete by now, so this may empty the source if it is the same collection.
    if (!keepDuplicates)
        MaskOff(data, source);
    // Counted after the removal: 5 features, of which 2 are repeated, leave 3, so the copies start
    // at index 3.
    const int32_t first = data.Count();
    data.Append(std::move(copies));
    ShowCopies(data, first, source, originals,
               data.HasOption(hxofCopyDisplayedObjects) ? Appearance::Copied : Appearance::Default);
}

bool MaskOff(CHxFeaturesData& data, const CHxFeaturesData& source)
{
    if (data.IsUnion())
        return RemovePixels(data, source.MaskScanList());
    return data.Count() > 0 && data.Remove(MatchFeaturesIn(data, source));
}

bool Intersect(CHxFeaturesData& data, const CHxFeaturesData& source)
{
    if (data.Count() == 0)
        return false;
    if (data.IsUnion())
        return KeepPixels(data, source.MaskScanList());
    FeatureFlags missing = MatchFeaturesIn(data, source);
    missing.flip();
    return data.Remove(missing).count > 0;
}

bool MergeOverlapping(CHxFeaturesData& data)
{
    const std::vector<int32_t> overlapping =
        data.IsRegions() ? FindOverlapping(data) : std::vector<int32_t>();
    if (overlapping.empty())
        return false;

    // The indices hold only until something is removed, so the joined records are made first. If 0
    // and 2 of three regions overlap, region 1 becomes 0 and the joined one follows at 1.
    std::vector<FeatureRecord> joined =
        data.RecordsOf(MakeFeaturesScanList(data, overlapping, data.Connect8()));
    data.Remove(FlagsOf(data, overlapping));
    const int32_t first = data.Count();
    data.Append(std::move(joined));
    data.ShowFrom(first);
    return true;
}

} // namespace hx::region
