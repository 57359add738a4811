#pragma once

#include "common/values/point_rect.h"

#include <array>
#include <cstddef>
#include <vector>

namespace hx::host {

/// Which pixels belong to objects. A frame of background lies around them, so that each has eight
/// neighbours, and a cell is a place in the rows of this larger grid.
class BinaryGrid {
public:
    using Cell = std::ptrdiff_t;

    BinaryGrid(int width, int height)
        : width_(width), height_(height), cells_(Stride() * (Cell{height} + 2))
    {
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    Cell CellCount() const { return std::ssize(cells_); }

    Cell CellAt(int x, int y) const { return (Cell{y} + 1) * Stride() + x + 1; }
    HXU::tCHxPoint<int> PixelOf(Cell cell) const
    {
        return {int(cell % Stride() - 1), int(cell / Stride() - 1)};
    }

    /// What to add to a cell for each neighbour, going round from the right one. Those at even
    /// positions share a side with it.
    std::array<Cell, 8> NeighbourSteps() const
    {
        const Cell down = Stride();
        return {1, 1 - down, -down, -1 - down, -1, down - 1, down, down + 1};
    }

    bool IsSet(Cell cell) const { return cells_[cell] != 0; }
    void Set(Cell cell, bool isSet) { cells_[cell] = isSet; }

private:
    Cell Stride() const { return Cell{width_} + 2; }

    int width_;
    int height_;
    std::vector<unsigned char> cells_;
};

} // namespace hx::host
