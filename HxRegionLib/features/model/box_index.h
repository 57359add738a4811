#pragma once

#include "HxRegionLib/geometry/box_grid.h"

namespace hx::region {

/// Finds the boxes that meet a rectangle without looking at them all.
class BoxIndex {
public:
    /// Empty boxes meet nothing.
    explicit BoxIndex(std::span<const CHxRectF> boxes);
    ~BoxIndex();

    /// Replaces `found` by the positions of those boxes, ascending.
    void Find(const CHxRectF& rect, std::vector<int32_t>& found) const;

private:
    struct Entry {
        CHxRectF box;
        int32_t position;
    };

    CHxRectF Build(size_t node, std::span<Entry> entries, const CHxRectF& cell);
    void Search(size_t node, std::span<const Entry> entries, const CHxRectF& rect,
                std::vector<int32_t>& found) const;

    /// Boxes of about one size go into a grid, whose search does not grow with their number.
    std::optional<BoxGrid> grid_;

    /// Others into an implicit binary tree: each node has one half of its parent's entries.
    std::vector<Entry> entries_;
    std::vector<CHxRectF> nodeBounds_;
};

} // namespace hx::region
