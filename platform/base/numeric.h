#pragma once

// Arithmetic whose result is defined for every input.

#include "platform/base/error.h"

#include <cmath>
#include <concepts>
#include <limits>
#include <utility>

namespace hx {

inline constexpr HRESULT kArithmeticOverflow = HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);

/// Drops the fraction as x86-64 does: NaN and values outside the range of the converting register
/// give its most negative value, and a narrower or unsigned result keeps the low bits.
template <std::integral Int = std::int32_t>
constexpr Int Truncate(double value)
{
    constexpr bool kFits32 = std::numeric_limits<Int>::digits < 32;
    using Register = std::conditional_t<kFits32, std::int32_t, std::int64_t>;
    constexpr Register kLowest = std::numeric_limits<Register>::min();
    const bool inRange = value >= double(kLowest) && value < -double(kLowest);
    return static_cast<Int>(inRange ? static_cast<Register>(value) : kLowest);
}

/// Drops the fraction and clamps to the range of `Int`; NaN gives 0.
template <std::integral Int = std::int32_t>
constexpr Int Saturate(double value)
{
    using Limits = std::numeric_limits<Int>;
    if (value >= double(Limits::max()))
        return Limits::max();
    if (value <= double(Limits::min()))
        return Limits::min();
    return value == value ? static_cast<Int>(value) : Int{0};
}

/// The product of sizes that came from outside; throws kArithmeticOverflow if `Int` cannot hold it.
template <std::integral Int = std::int64_t, std::integral... Factors>
Int CheckedProduct(Factors... factors)
{
    Int product = 1;
    const bool overflow = (__builtin_mul_overflow(product, factors, &product) || ...);
    Require(!overflow, kArithmeticOverflow);
    return product;
}

/// The sum of sizes that came from outside; throws kArithmeticOverflow if `Int` cannot hold it.
template <std::integral Int = std::int64_t, std::integral... Terms>
Int CheckedSum(Terms... terms)
{
    Int sum = 0;
    const bool overflow = (__builtin_add_overflow(sum, terms, &sum) || ...);
    Require(!overflow, kArithmeticOverflow);
    return sum;
}

/// The same value as an `Int`; throws `code` if it does not fit.
template <std::integral Int, std::integral From>
Int Narrow(From value, HRESULT code = kArithmeticOverflow)
{
    Require(std::in_range<Int>(value), code);
    return static_cast<Int>(value);
}

/// For a non-negative dividend and a positive divisor.
template <std::integral Int>
constexpr Int DivideRoundingUp(Int dividend, std::type_identity_t<Int> divisor)
{
    return dividend / divisor + (dividend % divisor != 0);
}

} // namespace hx
