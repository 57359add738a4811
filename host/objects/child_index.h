#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace hx::host {

class Item;

/// Finds items by a key that each of them carries, in one flat table. A lookup among 100,000
/// children then costs one or two misses of the cache, where the nodes of a std::unordered_map cost
/// three or four.
///
/// `Traits` gives `Key`, `Hash(key)` and `Matches(item, key, hash)`; the hash of an entry is kept,
/// so that a table grows without looking at its items.
template <class Traits>
class ChildIndex {
public:
    using Key = typename Traits::Key;

    Item* Find(const Key& key) const
    {
        const std::size_t hash = Traits::Hash(key);
        for (std::size_t i = First(hash); !slots_.empty(); i = Next(i)) {
            const Slot& slot = slots_[i];
            if (!slot.item)
                return nullptr;
            if (slot.hash == hash && slot.item != Erased() &&
                Traits::Matches(*slot.item, key, hash))
                return slot.item;
        }
        return nullptr;
    }

    /// Leaves the index as it is, and gives false, when another item has the key already.
    bool Insert(const Key& key, Item& item)
    {
        if (Find(key))
            return false;
        if (2 * (used_ + 1) > slots_.size())
            Rebuild(std::max(kFewestSlots, 4 * live_));
        Place({Traits::Hash(key), &item});
        return true;
    }

    /// Takes the item out, if it is the one that has the key.
    void Erase(const Key& key, const Item& item)
    {
        const std::size_t hash = Traits::Hash(key);
        for (std::size_t i = First(hash); !slots_.empty(); i = Next(i)) {
            Slot& slot = slots_[i];
            if (!slot.item)
                return;
            if (slot.item == &item && slot.hash == hash) {
                slot.item = Erased();
                --live_;
                return;
            }
        }
    }

private:
    /// The slots of the first table, which a few children fill to half.
    static constexpr std::size_t kFewestSlots = 8;

    /// Sixteen bytes, so that four share a line of the cache and none straddles two.
    struct Slot {
        std::size_t hash = 0;
        /// Null where no item ever was, `Erased()` where one was taken out.
        Item* item = nullptr;
    };

    /// Marks a slot that lookups go on past. It is never dereferenced.
    static Item* Erased() { return reinterpret_cast<Item*>(alignof(std::max_align_t)); }

    std::size_t First(std::size_t hash) const { return hash & (slots_.size() - 1); }
    std::size_t Next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }

    void Place(const Slot& entry)
    {
        std::size_t i = First(entry.hash);
        while (slots_[i].item)
            i = Next(i);
        slots_[i] = entry;
        ++used_;
        ++live_;
    }

    /// A power of two of at least `size` slots, with the entries that are left and no erased ones.
    void Rebuild(std::size_t size)
    {
        std::size_t capacity = kFewestSlots;
        while (capacity < size)
            capacity *= 2;
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
        used_ = 0;
        live_ = 0;
        for (const Slot& slot : old) {
            if (slot.item && slot.item != Erased())
                Place(slot);
        }
    }

    std::vector<Slot> slots_;
    /// Entries and erased ones, which both end no search.
    std::size_t used_ = 0;
    std::size_t live_ = 0;
};

} // namespace hx::host
