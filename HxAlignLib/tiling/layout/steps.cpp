/*
 * Copies the first candidate of each pair into flat arrays indexed by cell, and moves finished
 * positions towards the origin. The extraction succeeds only as a whole, so code that receives a
 * result can read the entry of any existing pair without checking again. The two ways of moving
 * share MoveBy and differ in the minimum they hand it.
 */
#include "HxAlignLib/tiling/layout/steps.h"

#include <algorithm>
#include <limits>

namespace hx::tiling {
namespace detail {

std::optional<FirstCandidates> FirstCandidatesOf(const PairLists& pairs, std::int32_t columns,
                                                 std::int32_t tiles)
{
    // A negative tile count becomes a huge size here and fails the comparison below.
    const auto count = static_cast<std::size_t>(tiles);
    if (pairs.horizontal.size() != count || pairs.vertical.size() != count)
        return std::nullopt;
    FirstCandidates first{std::vector<Point>(count), std::vector<float>(count),
                          std::vector<Point>(count), std::vector<float>(count)};
    const auto take = [](const PairList& list, Point& shift, float& rank) {
        if (list.shifts.empty() || list.shifts.size() != list.ranks.size())
            return false;
        shift = list.shifts.front();
        rank = list.ranks.front();
        return true;
    };
    for (std::int32_t c = 0; c < tiles; ++c) {
        const auto i = static_cast<std::size_t>(c);
        // Cells without the neighbour are skipped, so their lists may be empty; their entries keep
        // rank 0.
        if (HasRight(c, columns, tiles) &&
            !take(pairs.horizontal[i], first.horizontalShifts[i], first.horizontalRanks[i]))
            return std::nullopt;
        if (HasBelow(c, columns, tiles) &&
            !take(pairs.vertical[i], first.verticalShifts[i], first.verticalRanks[i]))
            return std::nullopt;
    }
    return first;
}

void MoveBy(std::vector<Point>& points, std::int32_t minX, std::int32_t minY)
{
    // Widened before negation, because the smallest 32-bit value has no 32-bit negative.
    for (Point& p : points)
        p = Moved(p, -std::int64_t{minX}, -std::int64_t{minY});
}

void MoveToOriginOrBeyond(std::vector<Point>& points)
{
    // Starting from 0 means points are never pulled back: x values 5 and 9 stay, while -4 and 9
    // become 0 and 13.
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
    }
    MoveBy(points, minX, minY);
}

} // namespace detail

void MoveToOrigin(std::vector<Point>& points)
{
    if (points.empty())
        return;
    const auto left =
        std::min_element(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x; });
    const auto top =
        std::min_element(points.begin(), points.end(), [](Point a, Point b) { return a.y < b.y; });
    // The minima are passed by value, so they stay fixed while MoveBy changes the very points the
    // iterators refer to.
    detail::MoveBy(points, left->x, top->y);
}

bool FitsAtOrigin(const std::vector<Point>& points)
{
    if (points.empty())
        return true;
    const auto [left, right] = std::minmax_element(points.begin(), points.end(),
                                                   [](Point a, Point b) { return a.x < b.x; });
    const auto [top, bottom] = std::minmax_element(points.begin(), points.end(),
                                                   [](Point a, Point b) { return a.y < b.y; });
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    // The span can exceed 32 bits even when both ends fit: -2000000000 to 1000000000 is
    // 3000000000, which is refused.
    return std::int64_t{right->x} - left->x <= kLargest &&
           std::int64_t{bottom->y} - top->y <= kLargest;
}

} // namespace hx::tiling
