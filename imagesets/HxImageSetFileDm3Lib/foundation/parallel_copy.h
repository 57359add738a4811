#pragma once

#include <cstdint>

namespace hx::dm {

/// Copies `count` bytes between ranges that do not overlap. One copy on the caller's thread:
/// no library of this system starts threads of its own.
void ParallelCopy(void* destination, const void* source, std::uint64_t count);

template <class Divisor>
struct Division {
    std::uint64_t quotient;
    Divisor remainder;
};

/// The divisor must not be 0.
Division<std::uint64_t> DivideWithRemainder(std::uint64_t x, std::uint64_t divisor);
Division<std::uint32_t> DivideWithRemainder(std::uint64_t x, std::uint32_t divisor);

} // namespace hx::dm
