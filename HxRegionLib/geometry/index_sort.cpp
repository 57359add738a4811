/*
 * Sorts by ordering an array of indices while the items stay where they are. The integer, point
 * and rectangle sorts turn their items into double keys first, so SortIndicesByKey alone settles
 * direction and ties.
 */
#include "HxRegionLib/geometry/index_sort.h"

#include <numeric>

namespace hx::region {
namespace {

double RowMajorKey(double x, double y)
{
    // The point (300, 2) gets the key 2.0003, below the 3 of (0, 3). Columns a million apart would
    // weigh as much as a row.
    return x * 1e-6 + y;
}

template <class Item, class KeyOf>
std::vector<int32_t> SortIndicesBy(std::span<const Item> items, SortOrder order, KeyOf keyOf)
{
    std::vector<double> keys(items.size());
    std::ranges::transform(items, keys.begin(), keyOf);
    return SortIndicesByKey(keys, order);
}

} // namespace

std::vector<int32_t> SortIndicesByKey(std::span<const double> keys, SortOrder order)
{
    std::vector<int32_t> indices(keys.size());
    std::iota(indices.begin(), indices.end(), 0);
    // Negating the keys, unlike reversing the result, keeps ties in input order: 5, 7, 5
    // descending gives 1, 0, 2.
    const double sign = order == SortOrder::Ascending ? 1 : -1;
    const auto key = [&](int32_t i) { return sign * keys[i]; };
    // Features mostly come in the order asked for already, and a sort would still cost n log n.
    if (!std::ranges::is_sorted(indices, {}, key))
        std::ranges::stable_sort(indices, {}, key);
    return indices;
}

std::vector<int32_t> SortIndicesByIntKey(std::span<const int32_t> keys, SortOrder order)
{
    return SortIndicesBy(keys, order, std::identity());
}

std::vector<int32_t> SortPointsRowMajor(PointSpan points, SortOrder order)
{
    return SortIndicesBy(points, order, [](CHxPointF p) { return RowMajorKey(p.x, p.y); });
}

std::vector<int32_t> SortRectsRowMajor(std::span<const CHxRect> rects, SortOrder order)
{
    return SortIndicesBy(rects, order, [](const CHxRect& r) { return RowMajorKey(r.left, r.top); });
}

} // namespace hx::region
