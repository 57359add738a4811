#pragma once

#include "platform/com/unknown.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace hx::dm3 {

/// The record of each set, by the set's identity. A file may hold hundreds of thousands of sets,
/// each looked up at its load: one table of slots, found by open addressing, costs no allocation
/// for a set and mostly one cache line for a lookup.
class DmSetIndex {
public:
    /// Room for `count` sets without growing.
    void Reserve(std::size_t count);
    void Clear();
    /// Gives `set` the record, in place of the one that it had, which it returns.
    std::optional<std::size_t> Insert(IUnknown* set, std::size_t record);
    void Erase(IUnknown* set);
    std::optional<std::size_t> Find(IUnknown* set) const;

private:
    struct Slot {
        IUnknown* set = nullptr;
        std::size_t record = 0;
    };

    std::size_t Home(IUnknown* set) const;
    std::size_t Next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
    /// The slot of `set`, or the empty slot where it would go.
    std::size_t SlotOf(IUnknown* set) const;
    void Rebuild(std::size_t capacity);

    /// A power of two of slots, at least a quarter of them free.
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    int shift_ = 64;
};

} // namespace hx::dm3
