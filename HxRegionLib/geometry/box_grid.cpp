#include "HxRegionLib/geometry/box_grid.h"

#include <cmath>

namespace hx::region {
namespace {

/// Boxes of about the cell size cover up to four cells. Past this many entries a box, they are too
/// unequal for the grid.
constexpr double kMaxEntriesPerBox = 6;

/// A search reads every entry of the cells it covers: crowded cells, of boxes that lie on top of
/// each other or of thin boxes side by side, would make it read many that it does not find.
constexpr uint32_t kMaxEntriesPerCell = 64;

/// Sparse boxes get larger cells: the grid has at most this many cells a box in all, and at most
/// as many along either side, where the boxes lie in a line.
constexpr double kMaxCellsPerBox = 4;

/// Clamped, so that rectangles may reach beyond the grid.
int32_t CellIndex(double offset, double scale, int32_t count)
{
    const double index = std::floor(offset * scale);
    return index >= 0 ? static_cast<int32_t>(std::min(index, double(count - 1))) : 0;
}

bool IsFinite(const CHxRectF& box)
{
    return std::isfinite(box.left) && std::isfinite(box.top) && std::isfinite(box.right) &&
           std::isfinite(box.bottom);
}

/// The larger side of the non-empty boxes, on average.
double MeanSize(std::span<const CHxRectF> boxes)
{
    double sum = 0;
    size_t count = 0;
    for (const CHxRectF& box : boxes) {
        if (!box.IsEmpty()) {
            sum += std::max(double{box.right} - box.left, double{box.bottom} - box.top);
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0;
}

} // namespace

std::optional<BoxGrid> BoxGrid::For(std::span<const CHxRectF> boxes)
{
    CHxRectF area;
    size_t count = 0;
    for (const CHxRectF& box : boxes) {
        if (box.IsEmpty())
            continue;
        // Cells cannot cover an endless side, and a NaN edge, which is not empty, has no cell.
        if (!IsFinite(box))
            return std::nullopt;
        area.UnionWith(box);
        ++count;
    }
    if (count == 0)
        return std::nullopt;

    const double width = double{area.right} - area.left;
    const double height = double{area.bottom} - area.top;
    const double maxCells = kMaxCellsPerBox * double(count);
    const double cellSize = std::max({MeanSize(boxes), std::sqrt(width * height / maxCells),
                                      std::max(width, height) / maxCells, 1e-6});
    BoxGrid grid(area, cellSize);

    const double maxEntries = kMaxEntriesPerBox * double(count);
    double entries = 0;
    for (const CHxRectF& box : boxes) {
        const CHxRect cells = grid.CellsOf(box);
        if (!box.IsEmpty() && (entries += double(cells.Width() * cells.Height())) > maxEntries)
            return std::nullopt;
    }
    if (!grid.File(boxes))
        return std::nullopt;
    return grid;
}

BoxGrid::BoxGrid(const CHxRectF& area, double cellSize)
    : left_(area.left),
      top_(area.top),
      scale_(1 / cellSize),
      columns_(static_cast<int32_t>(std::floor((area.right - left_) * scale_)) + 1),
      rows_(static_cast<int32_t>(std::floor((area.bottom - top_) * scale_)) + 1)
{
}

bool BoxGrid::File(std::span<const CHxRectF> boxes)
{
    // A counting sort by cell.
    cellStarts_.assign(size_t(columns_) * rows_ + 1, 0);
    for (const CHxRectF& box : boxes) {
        if (!box.IsEmpty())
            ForEachCell(box, [&](uint32_t cell) { ++cellStarts_[cell + 1]; });
    }
    if (std::ranges::max(cellStarts_) > kMaxEntriesPerCell)
        return false;
    for (size_t cell = 1; cell < cellStarts_.size(); ++cell)
        cellStarts_[cell] += cellStarts_[cell - 1];

    entries_.resize(cellStarts_.back());
    std::vector<uint32_t> next(cellStarts_.begin(), cellStarts_.end() - 1);
    for (int32_t position = 0; position < std::ssize(boxes); ++position) {
        const CHxRectF& box = boxes[position];
        if (!box.IsEmpty())
            ForEachCell(box, [&](uint32_t cell) { entries_[next[cell]++] = {box, position}; });
    }
    return true;
}

void BoxGrid::Find(const CHxRectF& rect, std::vector<int32_t>& found) const
{
    if (rect.IsEmpty())
        return;
    const CHxRect cells = CellsOf(rect);
    for (int32_t row = cells.top; row <= cells.bottom; ++row) {
        for (int32_t column = cells.left; column <= cells.right; ++column) {
            const uint32_t cell = CellAt(column, row);
            for (uint32_t i = cellStarts_[cell]; i < cellStarts_[cell + 1]; ++i) {
                const Entry& entry = entries_[i];
                // A box that covers several of these cells counts in the first that both cover.
                if (entry.box.Meets(rect) &&
                    Column(std::max(entry.box.left, rect.left)) == column &&
                    Row(std::max(entry.box.top, rect.top)) == row)
                    found.push_back(entry.position);
            }
        }
    }
}

int32_t BoxGrid::Column(double x) const
{
    return CellIndex(x - left_, scale_, columns_);
}

int32_t BoxGrid::Row(double y) const
{
    return CellIndex(y - top_, scale_, rows_);
}

CHxRect BoxGrid::CellsOf(const CHxRectF& rect) const
{
    return {Column(rect.left), Row(rect.top), Column(rect.right), Row(rect.bottom)};
}

uint32_t BoxGrid::CellAt(int32_t column, int32_t row) const
{
    return static_cast<uint32_t>(row) * columns_ + column;
}

} // namespace hx::region
