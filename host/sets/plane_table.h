#pragma once

#include "host/sets/set_vector.h"

#include <cstdint>
#include <vector>

namespace hx::host {

/// What lies at one location of a set, kept small since a set may have a great many.
struct PlaneEntry {
    std::int32_t image = -1;
    LONG frame = -1;
    std::int32_t file = -1;
    LONG fileFrame = -1;
};

/// The locations of a set that have a plane, by location: one flat table probed in order, which
/// costs neither an allocation nor a pointer for each plane.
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

    /// The locations `locationOf(i)` for i < count, once there is room for them, in the order in
    /// which to add them: by where they go in the table, near enough that adding them runs through
    /// it once. In their own order they would jump about it, and a table larger than the cache
    /// would miss it at nearly every one.
    template <class LocationOf>
    std::vector<Addition> AddingOrder(std::uint32_t count, LocationOf&& locationOf) const
    {
        std::vector<Addition> additions;
        additions.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            additions.push_back({i, std::uint32_t(Home(locationOf(i)))});
        SortByHome(additions);
        return additions;
    }

    /// Calls `visit(location, entry)` for each, in no order.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (used_[i])
                visit(slots_[i].location, slots_[i].entry);
        }
    }

private:
    /// Made without writing to it, so that a new table costs no pass over its slots and each is
    /// first touched when it is filled: it holds a location only where `used_` says so.
    struct Slot {
        Slot() {}

        SetVector location;
        union {
            PlaneEntry entry;
        };
    };

    std::size_t Home(const SetVector& location) const;
    void SortByHome(std::vector<Addition>& additions) const;
    void Rehash(std::size_t capacity);

    std::vector<Slot> slots_;
    std::vector<std::uint8_t> used_;
    std::size_t size_ = 0;
};

} // namespace hx::host
