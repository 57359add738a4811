/*
 * Narrows the shift candidates of tile pairs in two stages and fills the lists that end up empty.
 * The first stage handles one list at a time, turns its shifts into shifts between tiles and
 * raises a maximum rank that the caller holds across lists. The second divides by the maximum in
 * its settings, so that value is final only once every list has been through the first. Its means
 * are taken over the candidates that survive the threshold.
 */
#include "HxAlignLib/tiling/layout/pair_filter.h"

#include "platform/base/numeric.h"

#include <algorithm>
#include <cmath>

namespace hx::tiling {
namespace {

/// The coordinate across the pair's direction, and the one along it.
std::int32_t& Across(Point& p, PairAxis axis)
{
    return axis == PairAxis::Horizontal ? p.y : p.x;
}
std::int32_t& Along(Point& p, PairAxis axis)
{
    return axis == PairAxis::Horizontal ? p.x : p.y;
}

// Compacts both arrays in place and keeps the order of what remains. The predicate is called
// exactly once per candidate, front to back, which DropRepeats relies on to remember the previous
// shift. There must be a rank for every shift.
template <class Drop>
void RemoveCandidates(PairList& list, Drop&& drop)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.shifts.size(); ++i) {
        if (drop(list.shifts[i], list.ranks[i]))
            continue;
        list.shifts[kept] = list.shifts[i];
        list.ranks[kept] = list.ranks[i];
        ++kept;
    }
    list.shifts.resize(kept);
    list.ranks.resize(kept);
}

// Compares each shift only with the one directly before it, so equal shifts that are not adjacent
// both stay. Of a run of equal shifts the first survives, with its rank.
void DropRepeats(PairList& list)
{
    // Without this flag a leading shift equal to the initial value of `last` would be taken for a
    // repeat.
    bool first = true;
    Point last;
    RemoveCandidates(list, [&](Point p, float) {
        const bool repeat = !first && p == last;
        first = false;
        last = p;
        return repeat;
    });
}

struct Sums {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t count = 0;

    void Add(Point p)
    {
        x += p.x;
        y += p.y;
        ++count;
    }
    /// Rounded halves away from zero.
    Point Mean() const
    {
        // The count must not be 0, which the callers check first. A sum of -5 over 2 points gives
        // -2.5 and rounds to -3.
        return {std::int32_t(std::lround(double(x) / double(count))),
                std::int32_t(std::lround(double(y) / double(count)))};
    }
};

/// Normalises and thresholds one list, from the last candidate to the first.
void RankList(PairList& list, const RankStage& stage, Sums& a, Sums* b = nullptr)
{
    for (float& rank : list.ranks) {
        if (stage.maxRank > 0.0)
            rank = float(double(rank) / stage.maxRank);
    }
    // The negated comparison also drops a rank that is not a number, which a plain "less than"
    // would keep.
    RemoveCandidates(list, [&](Point, float rank) { return !(rank >= stage.threshold); });
    for (const Point& p : list.shifts) {
        a.Add(p);
        if (b)
            b->Add(p);
    }
}

// Only the first `end` lists are touched. Under global optimisation a list is cleared first, so
// that the emptiness test below then replaces it with the mean as well.
void GiveMean(std::vector<PairList>& lists, std::size_t end, Point mean, bool global)
{
    for (std::size_t c = 0; c < end && c < lists.size(); ++c) {
        if (global)
            lists[c] = {};
        if (lists[c].shifts.empty())
            lists[c] = {{mean}, {0.0f}};
    }
}

} // namespace

SearchRadii SearchRadiiOf(float overlapX, float overlapY, float radiusPercent)
{
    return {overlapX * radiusPercent / 100.0f, overlapY * radiusPercent / 100.0f};
}

void FilterPairCandidates(PairList& list, const PassLimits& limits, bool twoStripPairs,
                          double& maxRank)
{
    if (twoStripPairs) {
        align::SortShiftsByRank(list.shifts, list.ranks);
        DropRepeats(list);
    }
    RemoveCandidates(list, [&](Point p, float) {
        return float(std::abs(Across(p, limits.axis))) > limits.maxDeviation;
    });
    // The maximum is taken before the radius test, so a candidate dropped there still counts
    // towards it. With strips of 128 pixels, a measured shift of 28 becomes -100, an overlap of
    // 100 pixels.
    for (std::size_t i = 0; i < list.shifts.size(); ++i) {
        maxRank = std::max(maxRank, double(list.ranks[i]));
        Along(list.shifts[i], limits.axis) -= limits.stripSize;
    }
    if (!(limits.radius > 0.0f))
        return;
    RemoveCandidates(list, [&](Point p, float rank) {
        const std::int32_t along = Along(p, limits.axis);
        // Dropping the fraction widens the radius by just under a pixel: a shift of -100 against
        // an overlap of 112.7 is 12 away and passes a radius of 12.
        const float distance = std::trunc(std::fabs(float(along) + limits.overlap));
        // A correlation that found no peak gives the strips laid on each other, of rank 1; a peak
        // found there, or a row or column beside it, is a measured overlap as wide as the strips.
        const bool unmeasured = std::abs(along) == limits.stripSize &&
                                Across(p, limits.axis) == 0 && rank == align::kRankOfNoPeak;
        return unmeasured || distance > limits.radius;
    });
}

void RankHorizontalPairs(std::vector<PairList>& lists, const RankStage& stage)
{
    Sums all;
    for (PairList& list : lists)
        RankList(list, stage, all);
    const Point mean = all.count ? all.Mean() : Point{-Truncate(stage.overlap), 0};
    GiveMean(lists, lists.size(), mean, stage.globalOptimisation);
}

void RankVerticalPairs(std::vector<PairList>& lists, std::int32_t columns, std::int32_t rows,
                       const RankStage& stage)
{
    const auto tiles = static_cast<std::int64_t>(lists.size());
    Point mean{0, -Truncate(stage.overlap)};
    if (rows > 1 && columns > 0) {
        Sums all;
        // The last row is left out because it has no tiles below it.
        for (std::int32_t r = 0; r + 1 < rows; ++r) {
            const std::int64_t first = std::int64_t{r} * columns;
            const std::int64_t end = std::min(first + columns, tiles);
            Sums row;
            for (std::int64_t c = first; c < end; ++c)
                RankList(lists[std::size_t(c)], stage, row, &all);
            if (row.count == 0)
                continue;
            // The row's sums were complete before this loop, so the filled-in means do not feed
            // back into the row's or the overall mean.
            for (std::int64_t c = first; c < end; ++c) {
                if (lists[std::size_t(c)].shifts.empty())
                    lists[std::size_t(c)] = {{row.Mean()}, {0.0f}};
            }
        }
        if (all.count)
            mean = all.Mean();
    }
    // The last `columns` lists have no lower neighbour and are left alone: 12 tiles in 4 columns
    // give 8 pairs.
    const std::int64_t pairs = std::max<std::int64_t>(tiles - std::max(columns, 0), 0);
    GiveMean(lists, std::size_t(pairs), mean, stage.globalOptimisation);
}

bool FoundNothing(const PairList& list)
{
    return std::ranges::all_of(list.ranks, [](float rank) { return rank == 0.0f; });
}

Point ExpectedShift(PairAxis axis, float overlap)
{
    const std::int32_t shift = -Truncate(overlap);
    return axis == PairAxis::Horizontal ? Point{shift, 0} : Point{0, shift};
}

// Placement gives up on an existing pair without a candidate, so a list left empty here would make
// it fail.
void FillEmptyPairs(PairLists& pairs)
{
    for (auto* lists : {&pairs.horizontal, &pairs.vertical}) {
        for (PairList& list : *lists) {
            if (list.shifts.empty())
                list = {{Point{}}, {0.0f}};
        }
    }
}

} // namespace hx::tiling
