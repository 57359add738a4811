#pragma once

#include <cstdint>

namespace hx::align {

/// The largest power of two not above `n`, lowered to `limit` when 1 <= limit < that power; -1 when
/// n < 2. Doubling in 64 bits keeps the search finite for every 32-bit `n`.
std::int32_t LargestPowerOfTwo(std::int32_t n, std::int32_t limit = 0);

/// Whether `value` is a power of two of at least 2.
inline bool IsPowerOfTwoOfAtLeastTwo(std::int32_t value)
{
    return LargestPowerOfTwo(value) == value;
}

} // namespace hx::align
