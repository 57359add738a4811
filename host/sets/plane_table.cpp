#include "host/sets/plane_table.h"

#include <array>
#include <bit>
#include <numeric>
#include <utility>

namespace hx::host {
namespace {

/// Homes this close count as one, since the lines of the table between them are at hand.
constexpr int kNearBits = 6;
/// The digits of a sort by home, whose counts and open lines stay within the cache.
constexpr int kDigitBits = 11;

/// Probing stays short while at most 7 of 8 slots are used.
bool IsCrowded(std::size_t size, std::size_t capacity)
{
    return size * 8 > capacity * 7;
}

std::uint64_t HashOf(const SetVector& location)
{
    std::uint64_t hash = 0;
    for (const LONG index : location)
        hash = (hash ^ std::uint32_t(index)) * 0x9E3779B97F4A7C15u;
    return hash ^ (hash >> 29);
}

} // namespace

void PlaneTable::Reserve(std::size_t more)
{
    const std::size_t needed = size_ + more;
    if (IsCrowded(needed, slots_.size()))
        Rehash(needed / 7 * 8 + 8);
}

PlaneEntry& PlaneTable::operator[](const SetVector& location)
{
    if (IsCrowded(size_ + 1, slots_.size()))
        Rehash((size_ + 1) * 2 + 8);
    for (std::size_t i = Home(location);; i = i + 1 == slots_.size() ? 0 : i + 1) {
        Slot& slot = slots_[i];
        if (!used_[i]) {
            used_[i] = true;
            ++size_;
            slot.location = location;
            slot.entry = PlaneEntry{};
            return slot.entry;
        }
        if (slot.location == location)
            return slot.entry;
    }
}

const PlaneEntry* PlaneTable::Find(const SetVector& location) const
{
    if (slots_.empty())
        return nullptr;
    for (std::size_t i = Home(location);; i = i + 1 == slots_.size() ? 0 : i + 1) {
        if (!used_[i])
            return nullptr;
        if (slots_[i].location == location)
            return &slots_[i].entry;
    }
}

void PlaneTable::SortByHome(std::vector<Addition>& additions) const
{
    // Least significant digit first, each pass keeping the order of the last among equal digits.
    constexpr std::uint32_t kDigitMask = (1u << kDigitBits) - 1;
    const int homeBits = int(std::bit_width(slots_.size()));
    std::vector<Addition> sorted(additions.size());
    for (int shift = kNearBits; shift < homeBits; shift += kDigitBits) {
        const auto digit = [shift](const Addition& addition) {
            return addition.home >> shift & kDigitMask;
        };
        std::array<std::uint32_t, kDigitMask + 2> starts{};
        for (const Addition& addition : additions)
            ++starts[digit(addition) + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        for (const Addition& addition : additions)
            sorted[starts[digit(addition)]++] = addition;
        additions.swap(sorted);
    }
}

std::size_t PlaneTable::Home(const SetVector& location) const
{
    // The high bits of the product spread the hash over any size of table.
    return std::size_t((unsigned __int128)HashOf(location) * slots_.size() >> 64);
}

void PlaneTable::Rehash(std::size_t capacity)
{
    const std::vector<Slot> slots = std::exchange(slots_, std::vector<Slot>(capacity));
    const std::vector<std::uint8_t> used =
        std::exchange(used_, std::vector<std::uint8_t>(capacity));
    size_ = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (used[i])
            (*this)[slots[i].location] = slots[i].entry;
    }
}

} // namespace hx::host
