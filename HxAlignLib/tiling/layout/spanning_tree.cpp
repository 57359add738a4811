#include "HxAlignLib/tiling/layout/placement.h"
#include "HxAlignLib/tiling/layout/steps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace hx::tiling {
namespace {

using detail::FirstCandidates;
using detail::HasBelow;
using detail::HasRight;

enum Link : std::uint8_t {
    kLinkUp = 1,
    kLinkDown = 2,
    kLinkLeft = 4,
    kLinkRight = 8,
};

/// Cells that are joined so far, as a forest of parent indices. Paths are compressed as they are
/// walked: that moves no root, so which cells share a set stays as it would be without.
class DisjointSet {
public:
    explicit DisjointSet(std::size_t count) : parent_(count)
    {
        for (std::size_t i = 0; i < count; ++i)
            parent_[i] = static_cast<std::int32_t>(i);
    }

    std::int32_t Find(std::int32_t x)
    {
        std::int32_t root = x;
        while (parent_[std::size_t(root)] != root)
            root = parent_[std::size_t(root)];
        while (parent_[std::size_t(x)] != root)
            x = std::exchange(parent_[std::size_t(x)], root);
        return root;
    }

    /// Hangs the set of `a` below the root of `b`; false when they are one set already.
    bool Join(std::int32_t a, std::int32_t b)
    {
        const std::int32_t rootA = Find(a);
        const std::int32_t rootB = Find(b);
        if (rootA == rootB)
            return false;
        parent_[std::size_t(rootA)] = rootB;
        return true;
    }

private:
    std::vector<std::int32_t> parent_;
};

struct Pair {
    std::int32_t first;
    std::int32_t second;
    float rank;
};

/// A key whose unsigned order is the falling order of the ranks. A rank that does not compare goes
/// last, with minus infinity; -0 and +0 are one rank.
std::uint32_t FallingRankKey(float rank)
{
    if (std::isnan(rank))
        rank = -std::numeric_limits<float>::infinity();
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(rank + 0.0f);
    const std::uint32_t rising = bits & 0x8000'0000u ? ~bits : bits | 0x8000'0000u;
    return ~rising;
}

/// Sorts the pairs by falling rank, keeping equal ranks in the grid's order so that every run
/// links the same tree. A radix sort, since the pairs are as many as the tiles and more.
void SortByFallingRank(std::vector<Pair>& pairs)
{
    std::vector<std::uint32_t> keys(pairs.size());
    std::transform(pairs.begin(), pairs.end(), keys.begin(),
                   [](const Pair& pair) { return FallingRankKey(pair.rank); });
    std::vector<std::uint32_t> index(pairs.size());
    std::vector<std::uint32_t> sorted(pairs.size());
    std::iota(index.begin(), index.end(), 0u);
    for (int shift = 0; shift < 32; shift += 16) {
        std::vector<std::uint32_t> starts(0x10001, 0);
        for (const std::uint32_t i : index)
            ++starts[((keys[i] >> shift) & 0xFFFF) + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        for (const std::uint32_t i : index)
            sorted[starts[(keys[i] >> shift) & 0xFFFF]++] = i;
        std::swap(index, sorted);
    }
    std::vector<Pair> ordered(pairs.size());
    std::transform(index.begin(), index.end(), ordered.begin(),
                   [&](std::uint32_t i) { return pairs[i]; });
    pairs = std::move(ordered);
}

std::vector<Pair> PairsByRank(const FirstCandidates& first, std::int32_t columns,
                              std::int32_t tiles)
{
    std::vector<Pair> pairs;
    for (std::int32_t c = 0; c < tiles; ++c)
        if (HasRight(c, columns, tiles))
            pairs.push_back({c, c + 1, first.horizontalRanks[std::size_t(c)]});
    for (std::int32_t c = 0; HasBelow(c, columns, tiles); ++c)
        pairs.push_back({c, c + columns, first.verticalRanks[std::size_t(c)]});
    SortByFallingRank(pairs);
    return pairs;
}

/// The links of a maximum spanning tree of the pair ranks, one word of Link bits per cell.
std::vector<std::uint8_t> LinkTilesByRank(const FirstCandidates& first, std::int32_t columns,
                                          std::int32_t tiles)
{
    std::vector<std::uint8_t> links(static_cast<std::size_t>(tiles), 0);
    DisjointSet sets{std::size_t(tiles)};
    std::int32_t setCount = tiles;
    for (const Pair& pair : PairsByRank(first, columns, tiles)) {
        if (setCount < 2)
            break;
        if (!sets.Join(pair.first, pair.second))
            continue;
        --setCount;
        auto& first = links[std::size_t(pair.first)];
        auto& second = links[std::size_t(pair.second)];
        const bool vertical = columns < 2 || pair.second - pair.first != 1;
        first |= vertical ? kLinkDown : kLinkRight;
        second |= vertical ? kLinkUp : kLinkLeft;
    }
    return links;
}

/// Visits the linked tiles depth first, right, left, down and up from each, placing each by the
/// first shift of the pair that reaches it. A tree may be as deep as it has tiles, so the walk
/// keeps its own stack rather than recursing.
Placement PlaceLinkedTiles(const PlacementGrid& grid, const FirstCandidates& first,
                           const std::vector<std::uint8_t>& links)
{
    const std::int32_t columns = grid.columns;
    const auto tiles = static_cast<std::size_t>(grid.tiles);
    Placement placement{std::vector<Point>(tiles), {}};
    auto& positions = placement.offsets;
    std::vector<bool> visited(tiles, false);
    struct Visit {
        std::int32_t cell;
        std::int32_t direction;
    };
    const auto start = grid.tiles / 2;
    std::vector<Visit> stack{{start, 0}};
    visited[std::size_t(start)] = true;
    placement.visitOrder.push_back(start);
    while (!stack.empty()) {
        Visit& visit = stack.back();
        const std::int32_t c = visit.cell;
        if (visit.direction == 4) {
            stack.pop_back();
            continue;
        }
        const Point at = positions[std::size_t(c)];
        std::int32_t d = -1;
        Point position;
        switch (visit.direction++) {
        case 0:
            if (links[std::size_t(c)] & kLinkRight) {
                d = c + 1;
                position =
                    detail::RightOf(at, first.horizontalShifts[std::size_t(c)], grid.tileWidth);
            }
            break;
        case 1:
            if (links[std::size_t(c)] & kLinkLeft) {
                d = c - 1;
                position =
                    detail::LeftOf(at, first.horizontalShifts[std::size_t(d)], grid.tileWidth);
            }
            break;
        case 2:
            if (links[std::size_t(c)] & kLinkDown) {
                d = c + columns;
                position = detail::Below(at, first.verticalShifts[std::size_t(c)], grid.tileHeight);
            }
            break;
        default:
            if (links[std::size_t(c)] & kLinkUp) {
                d = c - columns;
                position = detail::Above(at, first.verticalShifts[std::size_t(d)], grid.tileHeight);
            }
            break;
        }
        if (d < 0 || visited[std::size_t(d)])
            continue;
        positions[std::size_t(d)] = position;
        visited[std::size_t(d)] = true;
        placement.visitOrder.push_back(d);
        stack.push_back({d, 0});
    }
    detail::MoveToOriginOrBeyond(positions);
    return placement;
}

} // namespace

std::optional<Placement> PlaceAlongStrongestPairs(const PlacementGrid& grid, const PairLists& pairs)
{
    if (grid.tiles < 1)
        return Placement{};
    PlacementGrid walked = grid;
    if (walked.columns < 1) {
        walked.columns = grid.tiles;
        walked.rows = 1;
    }
    const auto first = detail::FirstCandidatesOf(pairs, walked.columns, walked.tiles);
    if (!first)
        return std::nullopt;
    return PlaceLinkedTiles(walked, *first, LinkTilesByRank(*first, walked.columns, walked.tiles));
}

} // namespace hx::tiling
