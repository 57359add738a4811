/*
 * Thins objects to lines, follows the lines as paths and cuts short side branches. Thin() drives a
 * Peeler, which keeps a list of border pixels and clears them in layers by depth and side.
 * TracePaths() walks the result by counting neighbours, and Prune() uses both: it traces, clears,
 * then thins again.
 */
#include "host/operators/skeleton.h"

#include "host/operators/euclidean_distance.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace hx::host {
namespace {

using Cell = BinaryGrid::Cell;

constexpr int kNeighboursAtEnd = 1;
constexpr int kNeighboursOnLine = 2;

int NeighbourCount(const BinaryGrid& grid, Cell cell)
{
    return int(std::ranges::count_if(grid.NeighbourSteps(),
                                     [&](Cell step) { return grid.IsSet(cell + step); }));
}

/// Whether the objects keep their parts and holes without the pixel: Yokoi's connectivity number.
bool IsSimple(const BinaryGrid& grid, Cell cell)
{
    // The steps must go round the pixel, sides at even places and corners between. Each clear side
    // followed by a set corner or side starts a group. Opposite sides alone give 2, so the pixel
    // is a bridge; four set sides give 0, so clearing it would open a hole.
    const auto steps = grid.NeighbourSteps();
    const auto isSet = [&](std::size_t k) { return grid.IsSet(cell + steps[k % steps.size()]); };
    int groups = 0;
    for (std::size_t k = 0; k < steps.size(); k += 2)
        groups += !isSet(k) && (isSet(k + 1) || isSet(k + 2));
    return groups == 1;
}

/// Looks only at the pixels that touch the background, so that thick objects cost no more than
/// their area.
class Peeler {
public:
    // Distances are taken before anything is cleared, so depths stay those of the original shape.
    explicit Peeler(BinaryGrid& grid)
        : grid_(grid), depths_(EuclideanDistances(grid)), listed_(grid.CellCount())
    {
        for (Cell cell = 0; cell < grid.CellCount(); ++cell) {
            if (grid.IsSet(cell) && NeighbourCount(grid, cell) < std::ssize(grid.NeighbourSteps()))
                List(cell);
        }
    }

    float GreatestDepth() const { return std::ranges::max(depths_); }

    /// Takes one layer, down to a depth, off the side that the step leads out of. Tells whether
    /// there was any.
    bool Peel(Cell outward, float depth)
    {
        // The whole layer is chosen before any pixel goes, and from one side only: a line two
        // pixels thick loses its upper row and keeps the lower, where peeling both at once would
        // erase it.
        std::vector<Cell> layer;
        std::ranges::copy_if(border_, std::back_inserter(layer), [&](Cell cell) {
            return !grid_.IsSet(cell + outward) && DepthOf(cell) <= depth &&
                   IsSimple(grid_, cell) && NeighbourCount(grid_, cell) > kNeighboursAtEnd;
        });
        for (const Cell cell : layer) {
            grid_.Set(cell, false);
            for (const Cell step : grid_.NeighbourSteps())
                List(cell + step);
        }
        // Pixels that stay set remain listed, as another side or a greater depth may still take
        // them.
        std::erase_if(border_, [&](Cell cell) { return !grid_.IsSet(cell); });
        return !layer.empty();
    }

private:
    float DepthOf(Cell cell) const
    {
        const auto [x, y] = grid_.PixelOf(cell);
        return depths_[Cell{y} * grid_.Width() + x];
    }

    // Lets a cell into the border once at most; its mark can outlast the pixel because peeling
    // never sets one again.
    void List(Cell cell)
    {
        if (!grid_.IsSet(cell) || listed_[cell])
            return;
        listed_[cell] = true;
        border_.push_back(cell);
    }

    BinaryGrid& grid_;
    const std::vector<float> depths_;
    std::vector<bool> listed_;
    std::vector<Cell> border_;
};

class PathTracer {
public:
    explicit PathTracer(const BinaryGrid& skeleton)
        : skeleton_(skeleton), visited_(skeleton.CellCount())
    {
    }

    std::vector<SkeletonPath> Trace() &&
    {
        // Ends and forks go first and use up every line that reaches them. Unvisited pixels with
        // two neighbours then belong to closed loops, where any start will do.
        for (const bool loops : {false, true}) {
            for (Cell cell = 0; cell < skeleton_.CellCount(); ++cell) {
                if (skeleton_.IsSet(cell) && !visited_[cell] && IsOnLine(cell) == loops)
                    TraceFrom(cell);
            }
        }
        return std::move(paths_);
    }

private:
    bool IsOnLine(Cell cell) const { return NeighbourCount(skeleton_, cell) == kNeighboursOnLine; }

    void TraceFrom(Cell start)
    {
        // Marked before following, so that two adjoining ends or forks give one path, not one from
        // each side.
        visited_[start] = true;
        for (const Cell step : skeleton_.NeighbourSteps()) {
            if (skeleton_.IsSet(start + step) && !visited_[start + step])
                paths_.push_back(Follow(start, start + step));
        }
    }

    SkeletonPath Follow(Cell start, Cell second)
    {
        SkeletonPath path{{start}};
        for (Cell previous = start, cell = second;;) {
            const auto [dx, dy] = skeleton_.PixelOf(cell) - skeleton_.PixelOf(previous);
            path.cells.push_back(cell);
            path.length += std::hypot(dx, dy);
            // The start is tested too, since on a closed loop every pixel is on the line; such a
            // path holds its start twice, first and last.
            if (cell == start || !IsOnLine(cell))
                return path;
            visited_[cell] = true;
            previous = std::exchange(cell, OtherNeighbour(cell, previous));
        }
    }

    // Needs a cell with exactly two neighbours, as Follow() has checked; otherwise the search
    // might find nothing to dereference.
    Cell OtherNeighbour(Cell cell, Cell known) const
    {
        const auto steps = skeleton_.NeighbourSteps();
        return cell + *std::ranges::find_if(steps, [&](Cell step) {
                   return cell + step != known && skeleton_.IsSet(cell + step);
               });
    }

    const BinaryGrid& skeleton_;
    std::vector<bool> visited_;
    std::vector<SkeletonPath> paths_;
};

} // namespace

void Thin(BinaryGrid& grid)
{
    const Cell down = grid.CellAt(0, 1) - grid.CellAt(0, 0);
    Peeler peeler(grid);
    // Going by the true distance from the background keeps the lines in the middle, also in bends.
    constexpr float kDepthStep = 0.5;
    const float greatest = peeler.GreatestDepth();
    // The last depth is never below the greatest: for 2.2 the passes are 1, 1.5, 2 and 2.5.
    for (float depth = 1; depth < greatest + kDepthStep; depth += kDepthStep) {
        for (bool changed = true; std::exchange(changed, false);) {
            for (const Cell outward : {-down, down, Cell{1}, Cell{-1}})
                changed |= peeler.Peel(outward, depth);
        }
    }
}

std::vector<SkeletonPath> TracePaths(const BinaryGrid& skeleton)
{
    return PathTracer(skeleton).Trace();
}

void Prune(BinaryGrid& skeleton, double length)
{
    std::vector<Cell> doomed;
    for (const SkeletonPath& path : TracePaths(skeleton)) {
        const bool startsFree = NeighbourCount(skeleton, path.cells.front()) == kNeighboursAtEnd;
        const bool endsFree = NeighbourCount(skeleton, path.cells.back()) == kNeighboursAtEnd;
        // The flags count as 0 or 1 and spare the fork: with a free end, fork, a, b, end loses all
        // but its first cell. Lines free at both ends stay whole.
        if (path.length < length && startsFree != endsFree)
            doomed.insert(doomed.end(), path.cells.begin() + endsFree,
                          path.cells.end() - startsFree);
    }
    // Cleared only now, so that every path is judged by the forks and ends of the untouched
    // skeleton.
    for (const Cell cell : doomed)
        skeleton.Set(cell, false);
    // What is left of a fork may be a bump on the line that goes through.
    Thin(skeleton);
}

} // namespace hx::host
