/*
 * Computes exact distances in two passes. The first finds each cell's distance along its column;
 * the second takes, along each row, the least sum of squared horizontal offset and squared column
 * distance, overwriting the first result. Both treat the cells just outside the grid as
 * background, so a fully set grid still gets finite distances.
 */
#include "host/operators/euclidean_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace hx::host {
namespace {

/// The distances to the background within each column.
std::vector<float> VerticalDistances(const BinaryGrid& grid)
{
    const std::size_t width = grid.Width();
    std::vector<float> distances(width * grid.Height());
    std::vector<float> run(width);
    for (int y = 0; y < grid.Height(); ++y) {
        for (int x = 0; x < grid.Width(); ++x)
            distances[y * width + x] = run[x] = grid.IsSet(grid.CellAt(x, y)) ? run[x] + 1 : 0;
    }
    // Starting again from zero puts background below the last row: three set cells hold 1, 2, 3
    // after the downward pass and 1, 2, 1 after this one.
    std::ranges::fill(run, 0);
    for (int y = grid.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < grid.Width(); ++x)
            distances[y * width + x] = run[x] = std::min(run[x] + 1, distances[y * width + x]);
    }
    return distances;
}

/// The squared distance from the background of one column, as a function of x.
struct Parabola {
    double column;
    double height;
    /// From where on it is the lowest.
    double start = -std::numeric_limits<double>::infinity();

    double At(double x) const { return (x - column) * (x - column) + height; }
    double MeetsAt(const Parabola& left) const
    {
        // Needs column > left.column. With both heights 0, columns -1 and 2 meet at (4 - 1) / 6 =
        // 0.5.
        return (At(0) - left.At(0)) / (2 * (column - left.column));
    }
};

// The lower envelope of the parabolas, after Felzenszwalb and Huttenlocher.
void SpreadAlongRow(std::span<float> row)
{
    const auto width = std::ssize(row);
    std::vector<Parabola> envelope{{-1, 0}};
    for (std::ptrdiff_t x = 0; x <= width; ++x) {
        Parabola next{double(x), x < width ? double{row[x]} * row[x] : 0};
        // Stops at the first parabola at the latest, as its start is minus infinity.
        while (next.MeetsAt(envelope.back()) <= envelope.back().start)
            envelope.pop_back();
        next.start = next.MeetsAt(envelope.back());
        envelope.push_back(next);
    }
    for (std::ptrdiff_t x = width - 1; x >= 0; --x) {
        // As x only falls, a parabola starting beyond it is not needed again.
        while (envelope.back().start > double(x))
            envelope.pop_back();
        row[x] = float(std::sqrt(envelope.back().At(double(x))));
    }
}

} // namespace

std::vector<float> EuclideanDistances(const BinaryGrid& grid)
{
    std::vector<float> distances = VerticalDistances(grid);
    const std::size_t width = grid.Width();
    for (int y = 0; y < grid.Height(); ++y)
        SpreadAlongRow(std::span(distances).subspan(y * width, width));
    return distances;
}

} // namespace hx::host
