/*
 * Builds the cell-to-frame order by starting from 0, 1, 2 and so on and rearranging that one
 * vector step by step. The steps depend on their sequence: the zigzag reverses whole lines of
 * frames, so it runs before the transpose turns those lines into columns. The mirrors work on the
 * finished row-by-row grid and therefore come last.
 */
#include "HxAlignLib/tiling/layout/grid_order.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace hx::tiling {
namespace {

bool FillsGrid(const GridLayout& layout, std::int32_t tileCount)
{
    // Both sides must be at least 1, since two negative sizes could also multiply to the tile
    // count. The product is taken in 64 bits so that large sizes cannot overflow.
    return layout.columns >= 1 && layout.rows >= 1 &&
           std::int64_t{layout.columns} * layout.rows == tileCount;
}

// Lines are rows, or columns when the frames run vertically; the order is still built line by
// line, so the vertical layout is a transpose of the line-wise one.
void ReverseOddLines(std::vector<std::int32_t>& order, std::int32_t lineLength)
{
    const auto lineCount = static_cast<std::int32_t>(order.size()) / lineLength;
    for (std::int32_t line = 1; line < lineCount; line += 2) {
        const auto first = order.begin() + std::int64_t{line} * lineLength;
        std::reverse(first, first + lineLength);
    }
}

void Transpose(std::vector<std::int32_t>& order, std::int32_t columns, std::int32_t rows)
{
    // The copy is needed because writing in place would overwrite entries still to be read. With 3
    // columns and 2 rows, 0 1 2 3 4 5 becomes the rows 0 2 4 and 1 3 5.
    const std::vector<std::int32_t> byColumn = order;
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < columns; ++c)
            order[std::size_t(r) * columns + c] = byColumn[std::size_t(c) * rows + r];
}

void MirrorRows(std::vector<std::int32_t>& order, std::int32_t columns)
{
    for (auto row = order.begin(); row != order.end(); row += columns)
        std::reverse(row, row + columns);
}

void MirrorColumns(std::vector<std::int32_t>& order, std::int32_t columns, std::int32_t rows)
{
    // Stopping at half the rows swaps each pair once; with an odd count the middle row stays put.
    for (std::int32_t r = 0; r < rows / 2; ++r) {
        const auto top = order.begin() + std::int64_t{r} * columns;
        const auto bottom = order.begin() + std::int64_t{rows - 1 - r} * columns;
        std::swap_ranges(top, top + columns, bottom);
    }
}

} // namespace

std::vector<std::int32_t> GridOrder(const GridLayout& layout, std::int32_t tileCount)
{
    if (tileCount < 1)
        return {};
    std::vector<std::int32_t> order(static_cast<std::size_t>(tileCount));
    std::iota(order.begin(), order.end(), 0);
    if (!FillsGrid(layout, tileCount))
        return order;

    const std::int32_t columns = layout.columns;
    const std::int32_t rows = layout.rows;
    if (layout.zigzag)
        ReverseOddLines(order, layout.vertical ? rows : columns);
    if (layout.vertical)
        Transpose(order, columns, rows);
    if (layout.reverseX)
        MirrorRows(order, columns);
    if (layout.reverseY)
        MirrorColumns(order, columns, rows);
    return order;
}

} // namespace hx::tiling
