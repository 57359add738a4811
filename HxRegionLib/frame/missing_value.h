#pragma once

// A value that cannot be computed is one particular NaN. Arithmetic yields others, which count as
// values, so code that has no result must store this one.

#include <bit>
#include <cstdint>

namespace hx::region {

inline constexpr std::uint64_t kMissingValueBits = 0x7FF8000000000000;

constexpr double NaNValue()
{
    return std::bit_cast<double>(kMissingValueBits);
}

constexpr bool IsNaNValue(double value)
{
    return std::bit_cast<std::uint64_t>(value) == kMissingValueBits;
}

} // namespace hx::region
