#pragma once

// The grid walking and position arithmetic that both placements share.

#include "HxAlignLib/tiling/layout/placement.h"

namespace hx::tiling::detail {

/// Positions are 32-bit as the offsets are; a sum of steps beyond that range wraps as it would in
/// 32-bit arithmetic, rather than being undefined.
inline Point Moved(Point p, std::int64_t dx, std::int64_t dy)
{
    return {static_cast<std::int32_t>(p.x + dx), static_cast<std::int32_t>(p.y + dy)};
}

/// Where the right tile of a horizontal pair lies, from the left tile at `p`.
inline Point RightOf(Point p, Point shift, std::int32_t width)
{
    return Moved(p, std::int64_t{width} + shift.x, shift.y);
}
inline Point LeftOf(Point p, Point shift, std::int32_t width)
{
    return Moved(p, -(std::int64_t{width} + shift.x), -std::int64_t{shift.y});
}
inline Point Below(Point p, Point shift, std::int32_t height)
{
    return Moved(p, shift.x, std::int64_t{height} + shift.y);
}
inline Point Above(Point p, Point shift, std::int32_t height)
{
    return Moved(p, -std::int64_t{shift.x}, -(std::int64_t{height} + shift.y));
}

inline bool HasRight(std::int32_t cell, std::int32_t columns, std::int32_t tiles)
{
    return cell % columns != columns - 1 && cell + 1 < tiles;
}
inline bool HasBelow(std::int32_t cell, std::int32_t columns, std::int32_t tiles)
{
    return cell < tiles - columns;
}

/// The best candidate of every pair, side by side, which is all that a placement reads: the lists
/// themselves lie scattered over the heap.
struct FirstCandidates {
    std::vector<Point> horizontalShifts;
    std::vector<float> horizontalRanks;
    std::vector<Point> verticalShifts;
    std::vector<float> verticalRanks;
};

/// Nullopt unless every pair that exists in a grid of `columns` has a candidate to place it by.
/// Cells without that neighbour get (0, 0) of rank 0.
std::optional<FirstCandidates> FirstCandidatesOf(const PairLists& pairs, std::int32_t columns,
                                                 std::int32_t tiles);

/// Moves the points by (-minX, -minY).
void MoveBy(std::vector<Point>& points, std::int32_t minX, std::int32_t minY);

/// Moves the points so that none is negative and the leftmost and topmost touch 0, leaving them
/// where they are when none is negative.
void MoveToOriginOrBeyond(std::vector<Point>& points);

} // namespace hx::tiling::detail
