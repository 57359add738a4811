#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace hx::host {

/// Numbers by pointer, in one block probed in turn from the pointer's hash: a set may place a
/// great many images, and a node for each would cost an allocation and more memory than the entry.
/// A slot keeps the number and the high half of the pointer's hash, not the pointer: the owner
/// knows the pointer of each number, and is asked for it only where the halves agree.
class PointerIndex {
public:
    /// The number of `pointer`, given `number` if it had none; `pointerOf(n)` is the pointer that
    /// was given number n. The pointer is not null. The second is whether it was given now.
    template <class PointerOf>
    std::pair<std::int32_t, bool> Emplace(const void* pointer, std::int32_t number,
                                          const PointerOf& pointerOf)
    {
        if (2 * (count_ + 1) > slots_.size())
            Grow();
        const auto check = std::uint32_t(Spread(pointer) >> 32);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = Start(check);; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.number == kEmpty) {
                slot = {number, check};
                ++count_;
                return {number, true};
            }
            if (slot.check == check && pointerOf(slot.number) == pointer)
                return {slot.number, false};
        }
    }

private:
    static constexpr std::int32_t kEmpty = -1;

    struct Slot {
        std::int32_t number = kEmpty;
        std::uint32_t check = 0;
    };

    /// The low bits of a pointer to an object are all alike, so the high bits of a product
    /// choose where to start; those below them tell apart the pointers of one start.
    static std::uint64_t Spread(const void* pointer)
    {
        constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15;
        return std::uint64_t(std::uintptr_t(pointer)) * kSpread;
    }

    /// A block of numbers has fewer than 2^32 slots, so the start lies in the high half.
    std::size_t Start(std::uint32_t check) const { return std::size_t(check >> (shift_ - 32)); }

    void Grow()
    {
        const std::size_t size = std::max<std::size_t>(16, std::bit_ceil(4 * (count_ + 1)));
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        shift_ = 64 - std::countr_zero(size);
        const std::size_t mask = size - 1;
        // The entries are all different, and each knows where it starts.
        for (const Slot& slot : old) {
            if (slot.number == kEmpty)
                continue;
            for (std::size_t at = Start(slot.check);; at = (at + 1) & mask) {
                if (slots_[at].number == kEmpty) {
                    slots_[at] = slot;
                    break;
                }
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    /// 64 less the bits of a slot's position; at least 32.
    int shift_ = 64;
};

} // namespace hx::host
