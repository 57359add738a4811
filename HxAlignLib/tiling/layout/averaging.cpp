#include "HxAlignLib/tiling/layout/placement.h"
#include "HxAlignLib/tiling/layout/steps.h"

#include <algorithm>

namespace hx::tiling {
namespace {

struct Suggestion {
    Point position;
    float rank;
};

/// Spreads the placement over the grid from its centre, one wave of newly reached cells at a time.
class WavePlacement {
public:
    WavePlacement(const PlacementGrid& grid, const detail::FirstCandidates& first)
        : grid_(grid),
          first_(first),
          positions_(std::size_t(grid.tiles)),
          visited_(std::size_t(grid.tiles), false),
          measured_(std::size_t(grid.tiles), false)
    {
    }

    Placement Run()
    {
        const std::int32_t start = grid_.rows / 2 * grid_.columns + grid_.columns / 2;
        std::vector<std::int32_t> wave{start};
        // The cells that have a placed neighbour and are not placed themselves.
        std::vector<std::int32_t> reached;
        std::vector<std::int32_t> waiting;
        while (!wave.empty()) {
            for (const std::int32_t cell : wave)
                Visit(cell);
            for (const std::int32_t cell : wave)
                ForEachNeighbour(cell, [&](std::int32_t d) {
                    if (!visited_[std::size_t(d)])
                        reached.push_back(d);
                });
            std::sort(reached.begin(), reached.end());
            reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
            // A pair whose strips showed nothing to correlate, flat background say, has a rank of
            // 0 and a shift of no meaning: a tile waits for a pair that measured something while
            // one may still reach it, rather than be placed by such pairs and place others in turn.
            wave.clear();
            waiting.clear();
            for (const std::int32_t d : reached)
                (measured_[std::size_t(d)] ? wave : waiting).push_back(d);
            if (wave.empty())
                std::swap(wave, waiting);
            std::swap(reached, waiting);
        }
        detail::MoveToOriginOrBeyond(positions_);
        return {std::move(positions_), std::move(order_)};
    }

private:
    template <class Action>
    void ForEachNeighbour(std::int32_t cell, Action action) const
    {
        const std::int32_t columns = grid_.columns;
        if (detail::HasRight(cell, columns, grid_.tiles))
            action(cell + 1);
        if (cell % columns != 0)
            action(cell - 1);
        if (detail::HasBelow(cell, columns, grid_.tiles))
            action(cell + columns);
        if (cell >= columns)
            action(cell - columns);
    }

    /// Marks the cell reached and places each of its unplaced neighbours again from all of that
    /// neighbour's placed ones. The cell itself keeps the position it has now.
    void Visit(std::int32_t cell)
    {
        visited_[std::size_t(cell)] = true;
        order_.push_back(cell);
        ForEachNeighbour(cell, [&](std::int32_t d) {
            if (!visited_[std::size_t(d)])
                positions_[std::size_t(d)] = Average(d);
        });
    }

    Point Average(std::int32_t k)
    {
        CollectSuggestions(k);
        double rankSum = 0.0;
        std::int32_t positive = 0;
        for (const Suggestion& s : suggestions_) {
            rankSum += s.rank;
            positive += s.rank > 0.0f ? 1 : 0;
        }
        // Every placed neighbour of the cell is among the suggestions, and more come as others are
        // placed.
        measured_[std::size_t(k)] = positive > 0;
        // Without a positive rank every suggestion counts alike, also when the ranks are negative
        // and do not sum to 0.
        const bool all = rankSum == 0.0 || positive == 0;
        std::int64_t sumX = 0;
        std::int64_t sumY = 0;
        std::int64_t taken = 0;
        for (const Suggestion& s : suggestions_) {
            if (!all && !(s.rank > 0.0f))
                continue;
            sumX += s.position.x;
            sumY += s.position.y;
            ++taken;
        }
        if (taken == 0)
            return {};
        return {static_cast<std::int32_t>(sumX / taken), static_cast<std::int32_t>(sumY / taken)};
    }

    /// What the placed neighbours of cell k say its position is, left, right, below, above.
    void CollectSuggestions(std::int32_t k)
    {
        suggestions_.clear();
        const std::int32_t columns = grid_.columns;
        const auto placed = [&](std::int32_t d) { return visited_[std::size_t(d)]; };
        const auto at = [&](std::int32_t d) { return positions_[std::size_t(d)]; };
        const auto& hShifts = first_.horizontalShifts;
        const auto& vShifts = first_.verticalShifts;
        const auto add = [&](Point position, float rank) {
            suggestions_.push_back({position, rank});
        };
        if (const std::int32_t l = k - 1; k % columns != 0 && placed(l)) {
            const auto i = static_cast<std::size_t>(l);
            add(detail::RightOf(at(l), hShifts[i], grid_.tileWidth), first_.horizontalRanks[i]);
        }
        if (const std::int32_t r = k + 1; detail::HasRight(k, columns, grid_.tiles) && placed(r)) {
            const auto i = static_cast<std::size_t>(k);
            add(detail::LeftOf(at(r), hShifts[i], grid_.tileWidth), first_.horizontalRanks[i]);
        }
        if (const std::int32_t d = k + columns;
            detail::HasBelow(k, columns, grid_.tiles) && placed(d)) {
            const auto i = static_cast<std::size_t>(k);
            add(detail::Above(at(d), vShifts[i], grid_.tileHeight), first_.verticalRanks[i]);
        }
        if (const std::int32_t u = k - columns; u >= 0 && placed(u)) {
            const auto i = static_cast<std::size_t>(u);
            add(detail::Below(at(u), vShifts[i], grid_.tileHeight), first_.verticalRanks[i]);
        }
    }

    const PlacementGrid& grid_;
    const detail::FirstCandidates& first_;
    std::vector<Point> positions_;
    std::vector<bool> visited_;
    /// Whether a placed neighbour suggests the cell's place with a positive rank.
    std::vector<bool> measured_;
    std::vector<std::int32_t> order_;
    std::vector<Suggestion> suggestions_;
};

} // namespace

std::optional<Placement> PlaceByAveraging(const PlacementGrid& grid, const PairLists& pairs)
{
    if (grid.columns < 1 || grid.rows < 1 ||
        std::int64_t{grid.columns} * grid.rows != std::int64_t{grid.tiles})
        return std::nullopt;
    const auto first = detail::FirstCandidatesOf(pairs, grid.columns, grid.tiles);
    if (!first)
        return std::nullopt;
    return WavePlacement(grid, *first).Run();
}

} // namespace hx::tiling
