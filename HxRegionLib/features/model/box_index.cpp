/*
 * Answers which boxes meet a rectangle, from a grid if BoxGrid accepts the boxes and otherwise
 * from a tree built once in the constructor. The tree has no links: node n has the children 2n and
 * 2n + 1, and its entries are a stretch of entries_ that Build has put in order. Build and Search
 * must therefore halve the entries in the same way, and the entries must not move after the
 * constructor.
 */
#include "HxRegionLib/features/model/box_index.h"

#include <bit>

namespace hx::region {
namespace {

constexpr size_t kLeafSize = 16;
constexpr size_t kRoot = 1;

} // namespace

BoxIndex::BoxIndex(std::span<const CHxRectF> boxes) : grid_(BoxGrid::For(boxes))
{
    if (grid_)
        return;
    CHxRectF all;
    entries_.reserve(boxes.size());
    for (int32_t position = 0; position < std::ssize(boxes); ++position) {
        if (!boxes[position].IsEmpty())
            entries_.push_back({boxes[position], position});
        all.UnionWith(boxes[position]);
    }
    // Sized before Build, which keeps references into it. For 100 entries this is 2 * bit_ceil(7)
    // = 16: halving gives 50, 25 and then 12 or 13 entries, so the leaves are nodes 8 to 15. Slot
    // 0 is unused.
    nodeBounds_.resize(2 * std::bit_ceil(entries_.size() / kLeafSize + 1));
    Build(kRoot, entries_, all);
}

BoxIndex::~BoxIndex() = default;

void BoxIndex::Find(const CHxRectF& rect, std::vector<int32_t>& found) const
{
    found.clear();
    if (grid_)
        grid_->Find(rect, found);
    else
        Search(kRoot, entries_, rect, found);
    // Neither way of searching yields the positions in order.
    std::ranges::sort(found);
}

/// `cell` holds the top left corners of the entries, and is halved across its longer side.
CHxRectF BoxIndex::Build(size_t node, std::span<Entry> entries, const CHxRectF& cell)
{
    CHxRectF& bounds = nodeBounds_[node];
    if (entries.size() <= kLeafSize) {
        for (const Entry& entry : entries)
            bounds.UnionWith(entry.box);
        return bounds;
    }

    const bool wide = cell.right - cell.left > cell.bottom - cell.top;
    const auto start = wide ? &CHxRectF::left : &CHxRectF::top;
    const auto end = wide ? &CHxRectF::right : &CHxRectF::bottom;
    const size_t half = entries.size() / 2;
    // Only the left or top edges are split at the median. The boxes can reach past their cell, so
    // the bounds of a node are joined from its boxes and not taken from the cell.
    std::ranges::nth_element(entries, entries.begin() + half, {},
                             [start](const Entry& entry) { return entry.box.*start; });
    CHxRectF first = cell;
    CHxRectF second = cell;
    first.*end = second.*start = entries[half].box.*start;
    bounds.UnionWith(Build(2 * node, entries.first(half), first));
    bounds.UnionWith(Build(2 * node + 1, entries.subspan(half), second));
    return bounds;
}

void BoxIndex::Search(size_t node, std::span<const Entry> entries, const CHxRectF& rect,
                      std::vector<int32_t>& found) const
{
    if (!nodeBounds_[node].Meets(rect))
        return;
    if (entries.size() > kLeafSize) {
        const size_t half = entries.size() / 2;
        Search(2 * node, entries.first(half), rect, found);
        Search(2 * node + 1, entries.subspan(half), rect, found);
        return;
    }
    for (const Entry& entry : entries) {
        if (entry.box.Meets(rect))
            found.push_back(entry.position);
    }
}

} // namespace hx::region
