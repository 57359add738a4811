#pragma once

#include "HxRegionLib/geometry/primitives.h"

#include <optional>

namespace hx::region {

/// Files boxes of about one size in a grid of cells of that size, so that the boxes that meet a
/// small rectangle are found in constant time, however many there are.
class BoxGrid {
public:
    /// Null where the boxes differ too much in size for any one size of cell to suit them, or crowd
    /// together. Empty boxes meet nothing.
    static std::optional<BoxGrid> For(std::span<const CHxRectF> boxes);

    /// Appends the positions of the boxes that meet `rect`, each once and in no particular order.
    void Find(const CHxRectF& rect, std::vector<int32_t>& found) const;

private:
    struct Entry {
        CHxRectF box;
        int32_t position;
    };

    BoxGrid(const CHxRectF& area, double cellSize);

    /// Monotonic, so that the cells of two rectangles that meet have the cell of their common
    /// top left corner in common.
    int32_t Column(double x) const;
    int32_t Row(double y) const;

    /// The cells that a rectangle covers, as {left, top, right, bottom}.
    CHxRect CellsOf(const CHxRectF& rect) const;
    uint32_t CellAt(int32_t column, int32_t row) const;

    template <class Visit>
    void ForEachCell(const CHxRectF& box, Visit visit) const
    {
        const CHxRect cells = CellsOf(box);
        for (int32_t row = cells.top; row <= cells.bottom; ++row) {
            for (int32_t column = cells.left; column <= cells.right; ++column)
                visit(CellAt(column, row));
        }
    }

    /// False where some cell would be crowded.
    bool File(std::span<const CHxRectF> boxes);

    double left_;
    double top_;
    double scale_; ///< Cells per unit.
    int32_t columns_;
    int32_t rows_;
    std::vector<uint32_t> cellStarts_; ///< Per cell, into entries_, and one beyond.
    std::vector<Entry> entries_;
};

} // namespace hx::region
