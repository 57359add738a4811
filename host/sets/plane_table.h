#pragma once

#include "host/objects/made_on_use.h"
#include "host/sets/set_vector.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hx::host {

/// What lies at one location of a set, kept small since a set may have a great many.
struct PlaneEntry {
    std::int32_t image = -1;
    LONG frame = -1;
    std::int32_t file = -1;
    LONG fileFrame = -1;
};

/// The locations of a set that have a plane, by location. While they fill most of a box from the
/// first location, as the planes of an acquisition do, each has its place in a grid over the box,
/// found without a probe and walked in the order of the locations; otherwise one flat table is
/// probed in order. Neither costs an allocation nor a pointer for each plane.
class PlaneTable {
public:
    std::size_t Size() const { return size_; }
    /// Makes room, so that adding this many more needs no new table.
    void Reserve(std::size_t more);

    /// The entry of the location, added when it is new.
    PlaneEntry& operator[](const SetVector& location);
    const PlaneEntry* Find(const SetVector& location) const;
    bool Contains(const SetVector& location) const { return Find(location) != nullptr; }

    /// One of the locations to add, by the number its caller knows it by.
    struct Addition {
        std::uint32_t index;
        /// Where its search starts.
        std::uint32_t home;
    };

    /// Calls `add(i)` for the locations `locationOf(i)`, i < count, once there is room for them, in
    /// the order in which to add them: their own in the grid, and in the flat table by where they
    /// go in it, near enough that adding them runs through it once. In their own order they would
    /// jump about it, and a table larger than the cache would miss it at nearly every one.
    template <class LocationOf, class Add>
    void AddInOrder(std::uint32_t count, LocationOf&& locationOf, Add&& add)
    {
        // The last location of a block is its far corner, which the box then holds at once
        // rather than growing to it.
        if (grid_ && count > 0 && CellOf(locationOf(count - 1)) < 0)
            Cover(locationOf(count - 1), count);
        if (grid_) {
            for (std::uint32_t i = 0; i < count; ++i)
                add(i);
            return;
        }
        Reserve(count);
        std::vector<Addition> additions;
        additions.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            additions.push_back({i, std::uint32_t(Home(locationOf(i)))});
        SortByHome(additions);
        for (const Addition addition : additions)
            add(addition.index);
    }

    /// Calls `assign(entry, i)` for the block's locations, i < count, counted with the first
    /// dimension of `order` fastest, where the grid holds them all once it has room for them:
    /// each is a step from the one before, without a search. Says whether it did; otherwise it
    /// added none.
    template <class Assign>
    bool AssignInGrid(const SetVector& origin, const SetVector& extents,
                      std::span<const hxSetDimension> order, std::uint32_t count, Assign&& assign)
    {
        const std::optional<GridWalk> walk = WalkInGrid(origin, extents, order, count);
        if (!walk)
            return false;
        SetVector at{};
        std::int64_t cell = walk->firstCell;
        // The grid holds the whole block now, so its cells stay where they are.
        PlaneEntry* const cells = Cells();
        std::uint8_t* const used = IsOneCell() ? nullptr : tables_->used.data();
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!(used ? used[cell] != 0 : oneCellUsed_)) {
                if (used)
                    used[cell] = 1;
                else
                    oneCellUsed_ = true;
                ++size_;
                cells[cell] = PlaneEntry{};
            }
            assign(cells[cell], i);
            // The next location, as an odometer counts.
            for (std::size_t k = 0; k < order.size(); ++k) {
                const hxSetDimension d = order[k];
                if (++at[d] < extents[d]) {
                    cell += walk->strides[d];
                    break;
                }
                cell -= std::int64_t(at[d] - 1) * walk->strides[d];
                at[d] = 0;
            }
        }
        return true;
    }

    /// Calls `visit(location, entry)` for each, in no order.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        if (grid_) {
            for (std::size_t i = 0; i < cellCount_; ++i) {
                if (CellUsed(i))
                    visit(LocationOfCell(i), Cells()[i]);
            }
            return;
        }
        const Tables* tables = tables_.Peek();
        for (std::size_t i = 0; tables && i < tables->slots.size(); ++i) {
            if (tables->used[i])
                visit(tables->slots[i].location, tables->slots[i].entry);
        }
    }

private:
    /// Made without writing to it, so that a new table costs no pass over its slots and each is
    /// first touched when it is filled: it holds a location only where `used` says so.
    struct Slot {
        Slot() {}

        SetVector location;
        union {
            PlaneEntry entry;
        };
    };

    /// How a block is walked in the grid: its first cell, and how far a step of each dimension
    /// moves.
    struct GridWalk {
        std::int64_t firstCell;
        std::array<std::int64_t, kSetDimensionCount> strides;
    };
    /// Nothing where the grid cannot hold the whole block.
    std::optional<GridWalk> WalkInGrid(const SetVector& origin, const SetVector& extents,
                                       std::span<const hxSetDimension> order, std::uint32_t count);

    /// The grid of more than one cell, or the flat table. Most sets have one plane, which needs
    /// neither, so that they cost a pointer.
    struct Tables {
        /// The cells of the box.
        std::vector<PlaneEntry> cells;
        std::vector<Slot> slots;
        /// For each cell, or each slot of the flat table.
        std::vector<std::uint8_t> used;
    };

    /// A box of one cell keeps it here, as most sets of one plane have: it costs no allocation.
    bool IsOneCell() const { return cellCount_ == 1; }
    PlaneEntry* Cells() { return IsOneCell() ? &oneCell_ : tables_->cells.data(); }
    const PlaneEntry* Cells() const
    {
        return IsOneCell() ? &oneCell_ : tables_.Peek()->cells.data();
    }
    bool CellUsed(std::size_t cell) const
    {
        return IsOneCell() ? oneCellUsed_ : tables_.Peek()->used[cell] != 0;
    }
    void MarkCellUsed(std::size_t cell);
    std::size_t SlotCount() const
    {
        const Tables* tables = tables_.Peek();
        return tables ? tables->slots.size() : 0;
    }

    std::size_t Home(const SetVector& location) const;
    void SortByHome(std::vector<Addition>& additions) const;
    void Rehash(std::size_t capacity);

    /// The cell of a location in the box, or -1 outside it.
    std::int64_t CellOf(const SetVector& location) const;
    SetVector LocationOfCell(std::size_t cell) const;
    /// Makes the box hold the location, or leaves the grid for the flat table, for as many more
    /// planes as are coming.
    void Cover(const SetVector& location, std::size_t coming = 1);
    void Relay(const SetVector& box);

    bool grid_ = true;
    /// Beside the other flag, where it costs no padding.
    bool oneCellUsed_ = false;
    /// The lengths of the grid's box; a new table has none.
    SetVector box_{};
    std::size_t cellCount_ = 0;
    PlaneEntry oneCell_;
    MadeOnUse<Tables> tables_;
    std::size_t size_ = 0;
};

} // namespace hx::host
