#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace hx::host {

/// Numbers by pointer, in one block probed in turn from the pointer's hash: a set may place a
/// great many images, and a node for each would cost an allocation and more memory than the entry.
class PointerIndex {
public:
    /// The number of `pointer`, given `number` if it had none. The pointer is not null.
    /// The second is whether it was given now.
    std::pair<std::int32_t, bool> Emplace(const void* pointer, std::int32_t number)
    {
        if (2 * (count_ + 1) > slots_.size())
            Grow();
        Slot& slot = SlotFor(pointer);
        if (slot.pointer)
            return {slot.number, false};
        slot = {pointer, number};
        ++count_;
        return {number, true};
    }

private:
    struct Slot {
        const void* pointer = nullptr;
        std::int32_t number = 0;
    };

    /// The pointer's slot, or the empty one where it would go.
    Slot& SlotFor(const void* pointer)
    {
        // The low bits of a pointer to an object are all alike, so the high bits of a product
        // choose where to start.
        constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15;
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t spread = std::uint64_t(std::uintptr_t(pointer)) * kSpread;
        for (std::size_t at = std::size_t(spread >> shift_);; at = (at + 1) & mask) {
            if (!slots_[at].pointer || slots_[at].pointer == pointer)
                return slots_[at];
        }
    }

    void Grow()
    {
        const std::size_t size = std::max<std::size_t>(16, std::bit_ceil(4 * (count_ + 1)));
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        shift_ = 64 - std::countr_zero(size);
        for (const Slot& slot : old) {
            if (slot.pointer)
                SlotFor(slot.pointer) = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    /// 64 less the bits of a slot's position.
    int shift_ = 64;
};

} // namespace hx::host
