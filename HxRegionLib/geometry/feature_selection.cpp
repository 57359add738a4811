/*
 * Picks features out of a labelled scan list, by flags, one by one, or by border and area
 * criteria. FindExclusions produces flags and counts, and SelectFeatures rebuilds a list from such
 * flags with new labels. ForEachFeatureList instead cuts a list into one list per feature in a
 * single pass. These passes read labels in step with runs, so a label must be consumed for each
 * run, kept or not, and each row must be ended, even an empty one.
 */
#include "HxRegionLib/geometry/feature_selection.h"

namespace hx::region {
namespace {

// A label beyond the flags counts as not flagged. With short flags, ExtractFeatures therefore
// drops the remaining features and RemoveFeatures keeps them.
bool IsFlagged(const FeatureFlags& flags, int32_t label)
{
    return label < std::ssize(flags) && flags[label];
}

/// The features whose flag equals `keepWhen`.
CHxScanList SelectFeatures(const CHxScanList& list, const FeatureFlags& flags, bool keepWhen)
{
    RunLabels kept;
    std::vector<int32_t> newLabels(list.FeatureCount());
    // Kept features are numbered anew without gaps, in their old order: if 0 and 2 of three stay,
    // they become 0 and 1.
    for (int32_t label = 0; label < list.FeatureCount(); ++label)
        newLabels[label] = IsFlagged(flags, label) == keepWhen ? kept.featureCount++ : kNoFeature;

    const CHxRect& bounds = list.Bounds();
    ScanListBuilder builder(bounds, list.Connect8());
    const auto isKept = [&](int32_t label) { return newLabels[label] != kNoFeature; };
    // Counts the runs that will stay, so that neither array has to grow during the pass.
    kept.ofRun.reserve(std::ranges::count_if(list.Labels(), isKept));
    builder.Runs().reserve(kept.ofRun.capacity());
    const int32_t* oldLabel = list.Labels().data();
    for (int32_t y = bounds.top; y <= bounds.bottom; ++y) {
        for (const Run run : list.Row(y)) {
            // The pointer advances before the test, so dropped runs use up their labels as well.
            if (const int32_t label = newLabels[*oldLabel++]; label != kNoFeature) {
                builder.Add(run);
                kept.ofRun.push_back(label);
            }
        }
        builder.EndRow();
    }
    builder.SetLabels(std::move(kept));
    // A list without runs gets its type explicitly.
    if (builder.Runs().empty())
        return std::move(builder).FinishAs(ScanListType::Empty);
    return std::move(builder).Finish();
}

uint32_t SideIf(bool condition, Side side)
{
    return condition ? side : 0u;
}

/// The sides of `rect` that a box reaches or passes.
uint32_t SidesReached(const CHxRect& box, const CHxRect& rect)
{
    // Touching is enough: a box whose left edge equals that of `rect` reaches the left side.
    return SideIf(box.left <= rect.left, kLeftSide) | SideIf(box.right >= rect.right, kRightSide) |
           SideIf(box.top <= rect.top, kTopSide) | SideIf(box.bottom >= rect.bottom, kBottomSide);
}

// One run has to contain all the columns; a stretch with a gap in it is not covered.
bool Covers(RunSpan row, Run columns)
{
    const RunSpan meeting = RunsMeeting(row, columns);
    return !meeting.empty() && meeting.front().Contains(columns);
}

/// The sides of a shaped area that a run in row `y` reaches or passes.
uint32_t SidesReached(Run run, int32_t y, const CHxScanList& area)
{
    const RunSpan meeting = RunsMeeting(area.Row(y), run);
    if (meeting.empty()) {
        // A run outside the area has passed every side but those that face away from it.
        const CHxRect& bounds = area.Bounds();
        // With bounds from 10 to 20, a run from 25 to 30 has passed the right side but not the
        // left. A run in a notch within the bounds has passed all four.
        return SideIf(run.x0 <= bounds.right, kLeftSide) |
               SideIf(run.x1 >= bounds.left, kRightSide) | SideIf(y <= bounds.bottom, kTopSide) |
               SideIf(y >= bounds.top, kBottomSide);
    }
    // Looking at the first run is enough for left and right: a run that goes on into the next one
    // has passed the right end of this one.
    const Run around = meeting.front();
    const Run common = run.ClippedTo(around);
    return SideIf(run.x0 <= around.x0, kLeftSide) | SideIf(run.x1 >= around.x1, kRightSide) |
           SideIf(!Covers(area.Row(y - 1), common), kTopSide) |
           SideIf(!Covers(area.Row(y + 1), common), kBottomSide);
}

void FlagBorderFeatures(const CHxScanList& list, const ExclusionCriteria& criteria,
                        FeatureFlags& flags)
{
    const CHxScanList* area = criteria.areaOfInterest;
    // Against a rectangle, the box of a feature tells as much as its runs, so the runs need not be
    // read. Without an area of interest, the bounds of the list serve as the rectangle.
    if (!area || area->ShapeType() == ScanListType::Box) {
        const CHxRect& rect = area ? area->Bounds() : list.Bounds();
        const auto boxes = list.FeatureBoxes();
        for (size_t label = 0; label < boxes.size(); ++label)
            flags[label] = (SidesReached(boxes[label], rect) & criteria.borders) != 0;
        return;
    }

    const int32_t* nextLabel = list.Labels().data();
    list.Rows().ForEachRun([&](Run run, int32_t y) {
        const int32_t label = *nextLabel++;
        // One run at a chosen side decides for the whole feature, so its later runs skip the test.
        if (!flags[label] && (SidesReached(run, y, *area) & criteria.borders))
            flags[label] = true;
    });
}

void FlagFeaturesByArea(const CHxScanList& list, const ExclusionCriteria& criteria,
                        Exclusions& exclusions)
{
    const auto areas = list.FeatureAreas();
    for (size_t label = 0; label < areas.size(); ++label) {
        // Features flagged for the border are passed over, so each feature enters one count.
        if (exclusions.flags[label])
            continue;
        const bool tooSmall = areas[label] < criteria.minimumArea;
        // A maximum of 0 sets no limit. With limits of 10 and 100, areas of 10 and 100 stay, while
        // 9 is too small and 101 too large.
        const bool tooLarge = criteria.maximumArea != 0 && areas[label] > criteria.maximumArea;
        if (tooSmall || tooLarge) {
            exclusions.flags[label] = true;
            ++(tooSmall ? exclusions.tooSmall : exclusions.tooLarge);
        }
    }
}

/// The list of one feature, as ExtractFeature makes it, from its runs in raster order.
class FeatureRowsBuilder {
public:
    // `runCount` must be the number of runs added later, since Finish makes that many labels.
    FeatureRowsBuilder(const CHxRect& box, bool connect8, int32_t runCount)
        : builder_(box, connect8), row_(box.top), bottom_(box.bottom), runCount_(runCount)
    {
        builder_.Runs().reserve(runCount);
    }

    void Add(Run run, int32_t y)
    {
        // Closes the rows that were passed: in a box from row 5, a first run in row 7 ends rows 5
        // and 6. Runs must therefore come with rows that do not decrease.
        EndRowsBefore(y);
        builder_.Add(run);
    }

    CHxScanList Finish() &&
    {
        EndRowsBefore(bottom_ + 1);
        // The labels are value-initialised to 0, the label of the single feature.
        builder_.SetLabels({std::vector<int32_t>(runCount_), 1});
        return std::move(builder_).Finish();
    }

private:
    void EndRowsBefore(int32_t y)
    {
        for (; row_ < y; ++row_)
            builder_.EndRow();
    }

    ScanListBuilder builder_;
    int32_t row_; ///< The one that runs are added to.
    int32_t bottom_;
    int32_t runCount_;
};

/// The features that a pass in raster order has reached and not yet left.
class OpenFeatures {
public:
    // Keeps a reference to the list and a view of the counts, so both have to outlive this object.
    OpenFeatures(const CHxScanList& list, std::span<const int32_t> runCounts)
        : list_(list), runCounts_(runCounts), slotOf_(runCounts.size(), kNoSlot)
    {
    }

    void Add(int32_t label, Run run, int32_t y)
    {
        if (slotOf_[label] == kNoSlot)
            Open(label);
        // Taken after Open, which may move the slots when it adds one.
        Slot& slot = slots_[slotOf_[label]];
        slot.builder->Add(run, y);
        // The last row may hold several runs of a feature; the exchange lists the feature at the
        // first of them. It is finished in FinishRow, once the others have been added.
        if (slot.bottom == y && !std::exchange(slot.ending, true))
            ending_.push_back(label);
    }

    /// Hands on the features whose last row was the one just added.
    void FinishRow(const FeatureListSink& take)
    {
        for (const int32_t label : ending_) {
            Slot& slot = slots_[slotOf_[label]];
            take(label, std::move(*slot.builder).Finish());
            slot.builder.reset();
            // The slot can serve another feature at once, because no run of this one follows its
            // last row. The number of slots thus stays at the most features open at one time.
            free_.push_back(slotOf_[label]);
        }
        ending_.clear();
    }

private:
    static constexpr int32_t kNoSlot = -1;

    struct Slot {
        std::optional<FeatureRowsBuilder> builder;
        int32_t bottom = 0;
        bool ending = false;
    };

    void Open(int32_t label)
    {
        if (free_.empty()) {
            free_.push_back(static_cast<int32_t>(slots_.size()));
            slots_.emplace_back();
        }
        slotOf_[label] = free_.back();
        free_.pop_back();
        const CHxRect box = list_.FeatureBounds(label);
        // Assigning a whole new Slot also sets `ending` back to false after an earlier use.
        slots_[slotOf_[label]] = {FeatureRowsBuilder(box, list_.Connect8(), runCounts_[label]),
                                  box.bottom};
    }

    const CHxScanList& list_;
    std::span<const int32_t> runCounts_;
    std::vector<int32_t> slotOf_;
    std::vector<Slot> slots_;
    std::vector<int32_t> free_;
    std::vector<int32_t> ending_;
};

} // namespace

CHxScanList ExtractFeatures(const CHxScanList& list, const FeatureFlags& keep)
{
    return SelectFeatures(list, keep, true);
}

CHxScanList ExtractFeature(const CHxScanList& list, int32_t label)
{
    // A negative label names no single feature and is refused.
    Require(label >= 0, E_INVALIDARG);
    const RunRows rows = list.FeatureRows(label);
    ScanListBuilder builder(rows.Bounds(), list.Connect8());
    builder.Runs().reserve(rows.Runs().size());
    for (int32_t y = rows.Bounds().top; y <= rows.Bounds().bottom; ++y) {
        builder.Add(rows.Row(y));
        builder.EndRow();
    }
    builder.SetLabels({std::vector<int32_t>(rows.Runs().size()), 1});
    return std::move(builder).Finish();
}

void ForEachFeatureList(const CHxScanList& list, const FeatureListSink& take)
{
    // One pass in raster order hands each run to its feature, and finishes the feature at its last
    // row, while its runs are still at hand. Cutting the features out one by one would first sort
    // a copy of every run by feature, and read the runs from there.
    const std::span<const int32_t> labels = list.Labels();
    // The counts are needed before the main pass, as each builder reserves its runs and sizes its
    // labels by them.
    std::vector<int32_t> runCounts(list.FeatureCount());
    for (const int32_t label : labels)
        ++runCounts[label];

    OpenFeatures open(list, runCounts);
    const int32_t* label = labels.data();
    for (int32_t y = list.Bounds().top; y <= list.Bounds().bottom; ++y) {
        for (const Run run : list.Row(y))
            open.Add(*label++, run, y);
        // Features are handed on in the order in which they end, which need not be that of their
        // labels.
        open.FinishRow(take);
    }
}

std::vector<CHxScanList> SplitIntoFeatureLists(const CHxScanList& list)
{
    std::vector<CHxScanList> lists(list.FeatureCount());
    // Storing by label restores the order of the labels.
    ForEachFeatureList(
        list, [&](int32_t label, CHxScanList feature) { lists[label] = std::move(feature); });
    return lists;
}

void RemoveFeatures(CHxScanList& list, const FeatureFlags& remove)
{
    if (!list.IsEmpty())
        list = SelectFeatures(list, remove, false);
}

void RemoveFeature(CHxScanList& list, int32_t label)
{
    // A label out of range sets no flag, so the features all stay.
    FeatureFlags remove(list.FeatureCount());
    if (label >= 0 && label < list.FeatureCount())
        remove[label] = true;
    RemoveFeatures(list, remove);
}

Exclusions FindExclusions(const CHxScanList& list, const ExclusionCriteria& criteria)
{
    // An empty area of interest has no sides to reach, so the border test is left out.
    const bool hasBorder = !criteria.areaOfInterest || !criteria.areaOfInterest->IsEmpty();
    const bool byBorder = hasBorder && (criteria.borders & kAllSides) != 0;
    // A feature has at least one pixel, so a minimum of 0 or 1 excludes nothing.
    const bool byArea = criteria.minimumArea > 1 || criteria.maximumArea != 0;
    // The flags are empty in this case, not one false per feature, so check their size before
    // indexing them.
    if (!byBorder && !byArea)
        return {};

    Exclusions exclusions{.flags = FeatureFlags(list.FeatureCount())};
    if (byBorder) {
        FlagBorderFeatures(list, criteria, exclusions.flags);
        // Counted before the area test adds its own flags to the same vector.
        exclusions.onBorder = static_cast<uint32_t>(std::ranges::count(exclusions.flags, true));
    }
    if (byArea)
        FlagFeaturesByArea(list, criteria, exclusions);
    return exclusions;
}

Exclusions FilterFeatures(CHxScanList& list, const ExclusionCriteria& criteria)
{
    // The flags go by the labels from before the removal; the features that stay are renumbered.
    Exclusions exclusions = FindExclusions(list, criteria);
    if (exclusions.Count() > 0)
        RemoveFeatures(list, exclusions.flags);
    return exclusions;
}

} // namespace hx::region
