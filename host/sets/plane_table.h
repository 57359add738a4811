#pragma once

#include "host/sets/set_vector.h"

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

    /// Calls `visit(location, entry)` for each, in no order.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (const Slot& slot : slots_) {
            if (slot.IsUsed())
                visit(slot.location, slot.entry);
        }
    }

private:
    /// A free slot has a location of -1, which no plane has.
    struct Slot {
        SetVector location{-1};
        PlaneEntry entry;

        bool IsUsed() const { return location[0] >= 0; }
    };

    std::size_t Home(const SetVector& location) const;
    void Rehash(std::size_t capacity);

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

} // namespace hx::host
