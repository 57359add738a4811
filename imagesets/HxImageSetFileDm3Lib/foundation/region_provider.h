#pragma once

// Storage that another party owns, handed out to a writer for a while: a string, a fixed buffer.

#include <cstdint>
#include <span>

namespace hx::dm {

/// Begin and capacity end come from the provider; the writer sets the filled end and the count
/// that it was asked for but could not store.
template <class Unit>
struct Region {
    Unit* begin = nullptr;
    Unit* filled = nullptr;
    Unit* capacityEnd = nullptr;
    std::uint64_t notStored = 0;
};

template <class Unit>
class BasicRegionProvider {
public:
    using Range = std::span<const Unit>;

    virtual ~BasicRegionProvider() = default;
    /// Room for `count` units; the token is 0 when nothing is to be committed.
    virtual std::uintptr_t Acquire(std::uint64_t count, Region<Unit>& region) = 0;
    virtual void Commit(std::uintptr_t token, Region<Unit>& region) = 0;
    /// Replaces the whole content; gives the units stored.
    virtual std::uint64_t Assign(Range range) = 0;
    virtual Range View() const = 0;
};

using RegionProvider = BasicRegionProvider<char>;
using WideRegionProvider = BasicRegionProvider<char16_t>;

} // namespace hx::dm
