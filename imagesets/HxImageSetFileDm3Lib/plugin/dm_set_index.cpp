#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_set_index.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace hx::dm3 {

void DmSetIndex::Reserve(std::size_t count)
{
    // A table of many sets misses the cache at every insertion, the fewer pages the better; a
    // quarter of the slots free keeps the runs short.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(count + count / 3 + 1, 8));
    if (capacity > slots_.size())
        Rebuild(capacity);
}

void DmSetIndex::Clear()
{
    slots_.clear();
    count_ = 0;
    shift_ = 64;
}

std::size_t DmSetIndex::Home(IUnknown* set) const
{
    // Fibonacci hashing: the top bits of the product spread addresses that differ only low.
    constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15;
    return std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(set)) * kGolden) >> shift_);
}

std::size_t DmSetIndex::SlotOf(IUnknown* set) const
{
    std::size_t slot = Home(set);
    while (slots_[slot].set != nullptr && slots_[slot].set != set)
        slot = Next(slot);
    return slot;
}

void DmSetIndex::Rebuild(std::size_t capacity)
{
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    shift_ = 64 - std::countr_zero(capacity);
    for (const Slot& slot : old)
        if (slot.set != nullptr)
            slots_[SlotOf(slot.set)] = slot;
}

std::optional<std::size_t> DmSetIndex::Insert(IUnknown* set, std::size_t record)
{
    Reserve(count_ + 1);
    Slot& slot = slots_[SlotOf(set)];
    std::optional<std::size_t> before;
    if (slot.set == nullptr)
        ++count_;
    else
        before = slot.record;
    slot = {set, record};
    return before;
}

void DmSetIndex::Erase(IUnknown* set)
{
    if (slots_.empty())
        return;
    std::size_t hole = SlotOf(set);
    if (slots_[hole].set == nullptr)
        return;
    slots_[hole] = {};
    --count_;
    // Each later slot of the run moves into the hole unless its home lies cyclically after the
    // hole, so that every set stays reachable from its home without a mark for the gone.
    for (std::size_t slot = Next(hole); slots_[slot].set != nullptr; slot = Next(slot)) {
        const std::size_t home = Home(slots_[slot].set);
        const bool reachable =
            hole <= slot ? (hole < home && home <= slot) : (hole < home || home <= slot);
        if (reachable)
            continue;
        slots_[hole] = std::exchange(slots_[slot], {});
        hole = slot;
    }
}

std::optional<std::size_t> DmSetIndex::Find(IUnknown* set) const
{
    if (slots_.empty() || set == nullptr)
        return std::nullopt;
    const Slot& slot = slots_[SlotOf(set)];
    if (slot.set == nullptr)
        return std::nullopt;
    return slot.record;
}

} // namespace hx::dm3
