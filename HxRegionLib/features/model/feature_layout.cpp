/*
 * Works out how features lie to each other: their order by position, which of them overlap, which
 * lie in others and which own a hole. The searches sort the features by their top left corners and
 * put the bounds into a BoxIndex in that order, so what the index returns are ranks, to be turned
 * into feature indices through the order. The boxes only narrow down the candidates; a test on
 * pixels or outlines then decides. Nothing here changes the collection.
 */
#include "HxRegionLib/features/model/feature_layout.h"

#include "HxRegionLib/features/model/box_index.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/geometry/feature_measures.h"
#include "HxRegionLib/geometry/index_sort.h"
#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/set_operations.h"

#include <numeric>

namespace hx::region {
namespace {

// Element i of the result belongs to feature order[i], which makes the positions in a BoxIndex
// built from it ranks.
template <class Rect, class BoundsOf>
std::vector<Rect> BoundsInOrder(std::span<const int32_t> order, BoundsOf boundsOf)
{
    std::vector<Rect> bounds(order.size());
    std::ranges::transform(order, bounds.begin(), boundsOf);
    return bounds;
}

/// Finds the innermost feature at a point. A feature that lies in another comes after it in the
/// order of their top left corners, so that is the last one there.
class InnermostSearch {
public:
    explicit InnermostSearch(const CHxFeaturesData& data)
        : order_(OrderByPosition(data, hxpoByLeftTopBound, AllIndices(data))),
          boxes_(BoundsInOrder<CHxRectF>(
              order_, [&](int32_t index) { return FeatureBoundsF(data, index); }))
    {
    }

    std::span<const int32_t> Order() const { return order_; }

    /// Among the first `limit` features of the order, the last whose bounds hold the point and that
    /// passes the test; or kNoFeature.
    template <class Test>
    int32_t Find(CHxPointF p, int32_t limit, Test passes)
    {
        // The ranks come in ascending order, so going backwards meets the innermost candidate
        // first and can stop at the first that passes.
        boxes_.Find(CHxRectF::AtPoint(p), ranks_);
        for (auto rank = ranks_.rbegin(); rank != ranks_.rend(); ++rank) {
            if (*rank < limit && passes(order_[*rank]))
                return order_[*rank];
        }
        return kNoFeature;
    }

private:
    // Must be declared before boxes_, whose initializer reads it.
    std::vector<int32_t> order_;
    BoxIndex boxes_;
    // Kept between calls to reuse its memory, which is why Find is not const.
    std::vector<int32_t> ranks_;
};

bool IsHitBy(const CHxFeaturesData& data, int32_t index, const CHxScanList& list)
{
    // A point has no area, so it is hit if the pixel it falls on is in the list, whatever the
    // coverage option says.
    if (data.IsPoints())
        return list.Contains(PointToPixel(data.Record(index).point));
    const CHxScanList& pixels = data.SubFeature(index).GetScanList(data.Connect8());
    return data.HasOption(hxofFullCoverageIntersectionTest) ? IsInside(pixels, list)
                                                            : Overlaps(pixels, list);
}

} // namespace

std::vector<int32_t> AllIndices(const CHxFeaturesData& data)
{
    std::vector<int32_t> indices(data.Count());
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

std::vector<int32_t> OrderByPosition(const CHxFeaturesData& data, hxPositionOrdering ordering,
                                     std::span<const int32_t> indices)
{
    std::vector<CHxPointF> keys(indices.size());
    std::ranges::transform(indices, keys.begin(), [&](int32_t index) {
        const CHxRectF bounds = FeatureBoundsF(data, index);
        return ordering == hxpoByLeftTopBound ? CHxPointF{bounds.left, bounds.top}
                                              : bounds.Center();
    });
    // These are positions and not feature indices: for the indices 7, 2, 5, a result of 1, 0, 2
    // means the order 2, 7, 5. Over AllIndices the two are the same.
    return SortPointsRowMajor(keys);
}

std::vector<int32_t> FindOverlapping(const CHxFeaturesData& data)
{
    // Regions in union form are separate parts of one set of pixels, so no two can share one.
    if (data.IsUnion() || data.IsPoints())
        return {};

    const std::vector<CHxRect> bounds = AllFeatureBounds(data);
    const std::vector<int32_t> order = SortRectsRowMajor(bounds);
    const auto boxes =
        BoundsInOrder<CHxRectF>(order, [&](int32_t index) { return ToFloat(bounds[index]); });
    const BoxIndex boxIndex(boxes);
    const auto pixelsOf = [&](int32_t index) -> const CHxScanList& {
        return data.SubFeature(index).GetScanList(data.Connect8());
    };

    std::vector<int32_t> found;
    FeatureFlags listed(order.size());
    std::vector<int32_t> neighbours;
    for (int32_t rank = 0; rank < std::ssize(order); ++rank) {
        boxIndex.Find(boxes[rank], neighbours);
        for (const int32_t otherRank : neighbours) {
            const int32_t a = order[rank];
            const int32_t b = order[otherRank];
            // Each pair is looked at once, from its lower rank, which also leaves out the feature
            // itself. The costly pixel test comes last and is skipped if both are listed already:
            // when A overlaps B and C, the pair B and C has nothing to add.
            if (otherRank <= rank || (listed[a] && listed[b]) ||
                !Overlaps(pixelsOf(a), pixelsOf(b)))
                continue;
            for (const int32_t index : {a, b}) {
                if (!listed[index])
                    found.push_back(index);
                listed[index] = true;
            }
        }
    }
    return found;
}

std::vector<int32_t> FeaturesHitBy(const CHxFeaturesData& data, const CHxScanList& list)
{
    std::vector<int32_t> hit = AllIndices(data);
    // Erasing from the full list keeps the rest in ascending order.
    std::erase_if(hit, [&](int32_t index) { return !IsHitBy(data, index, list); });
    return hit;
}

std::vector<int32_t> FindEnclosingFeatures(const CHxFeaturesData& data)
{
    InnermostSearch search(data);
    std::vector<int32_t> enclosing(data.Count(), kNoFeature);
    for (int32_t rank = 0; rank < data.Count(); ++rank) {
        const int32_t index = search.Order()[rank];
        const PointSpan points = data.Points(index);
        if (points.empty())
            continue;
        // Passing the feature's own rank as the limit leaves out itself and all that come later,
        // so two features cannot enclose each other. With three nested squares at ranks 0, 1 and
        // 2, the search for the last tries 1 before 0 and finds the middle one. Only the first
        // point is tested, so a feature that merely starts inside another counts as enclosed.
        enclosing[index] = search.Find(points[0], rank, [&](int32_t candidate) {
            return PointInPolygon(points[0], data.Points(candidate));
        });
    }
    return enclosing;
}

std::vector<int32_t> FindHoleOwners(const CHxFeaturesData& data, const CHxScanList& holes)
{
    std::vector<int32_t> owners;
    if (holes.IsEmpty())
        return owners;

    InnermostSearch search(data);
    for (const CHxPoint start : FeatureStartPoints(holes)) {
        // The pixel to the left of the hole's start, such as (9, 5) for (10, 5), is taken to lie
        // on the region around the hole.
        const CHxPointF rim = ToFloat(CHxPoint{start.x - 1, start.y});
        // Here the limit lets all features take part, since a hole has no rank of its own.
        const int32_t owner = search.Find(
            rim, data.Count(), [&](int32_t index) { return ContainsPoint(data, index, rim); });
        // One owner is added for each hole, found or not, so the result can be indexed by the
        // hole's number.
        owners.push_back(owner != kNoFeature ? owner : 0);
    }
    return owners;
}

} // namespace hx::region
