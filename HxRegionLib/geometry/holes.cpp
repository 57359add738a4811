#include "HxRegionLib/geometry/holes.h"

#include "HxRegionLib/geometry/feature_measures.h"
#include "HxRegionLib/geometry/feature_selection.h"
#include "HxRegionLib/geometry/set_operations.h"

namespace hx::region {
namespace {

/// The background that has a run to its left and to its right. Every hole is a feature of this.
CHxScanList GapsBetweenRuns(const CHxScanList& list)
{
    const CHxRect& bounds = list.Bounds();
    ScanListBuilder gaps(bounds, !list.Connect8());
    gaps.Runs().reserve(list.Runs().size());
    for (int32_t y = bounds.top; y <= bounds.bottom; ++y) {
        const RunSpan row = list.Row(y);
        for (size_t i = 1; i < row.size(); ++i) {
            if (const Run gap{row[i - 1].x1 + 1, row[i].x0 - 1}; gap.x0 <= gap.x1)
                gaps.Add(gap);
        }
        gaps.EndRow();
    }
    return std::move(gaps).FinishAs(ScanListType::ScanList);
}

/// Whether `columns` lie between the first and the last pixel of a row.
bool IsWithinRow(RunSpan row, Run columns)
{
    return !row.empty() && Run{row.front().x0, row.back().x1}.Contains(columns);
}

/// A gap leaks when it reaches the background beyond the ends of the row above or below.
FeatureFlags LeakingGaps(const CHxScanList& list, const CHxScanList& gaps)
{
    FeatureFlags leaks(gaps.FeatureCount());
    const int32_t reach = gaps.Connect8() ? 1 : 0;
    const int32_t* label = gaps.Labels().data();
    gaps.Rows().ForEachRun([&](Run gap, int32_t y) {
        const Run neighbours{gap.x0 - reach, gap.x1 + reach};
        if (!IsWithinRow(list.Row(y - 1), neighbours) || !IsWithinRow(list.Row(y + 1), neighbours))
            leaks[*label] = true;
        ++label;
    });
    return leaks;
}

CHxScanList EnclosedBackground(const CHxScanList& list)
{
    // Each point is a feature of its own, and so encloses nothing.
    if (list.IsEmpty() || list.ShapeType() == ScanListType::PointScanList)
        return CHxScanList::Empty(!list.Connect8());

    CHxScanList gaps = GapsBetweenRuns(list);
    RemoveFeatures(gaps, LeakingGaps(list, gaps));
    gaps.Normalize();
    return gaps;
}

} // namespace

Holes FindHoles(const CHxScanList& list)
{
    Holes holes{EnclosedBackground(list)};
    // Left of a hole's first pixel lies its outer rim, never a feature inside the hole.
    for (const CHxPoint start : FeatureStartPoints(holes.list))
        holes.owners.push_back(list.FeatureAtPoint({start.x - 1, start.y}));
    return holes;
}

bool FillHoles(CHxScanList& list, const FeatureFlags& leaveOpen)
{
    // Without the holes' owners, the list itself need not be labelled.
    CHxScanList filling = EnclosedBackground(list);
    if (filling.IsEmpty())
        return false;
    if (!leaveOpen.empty())
        RemoveFeatures(filling, leaveOpen);
    Combine(list, filling);
    return true;
}

void OutsideRuns(const CHxScanList& list, int32_t y, std::vector<Run>& out)
{
    std::vector<Run> inside;
    UniteRuns(list.Row(y), list.ExtractHoles().list.Row(y), inside);
    const Run columns{list.Bounds().left - 1, list.Bounds().right + 1};
    SubtractRuns({&columns, 1}, inside, out);
}

} // namespace hx::region
