#pragma once

// How a value of one scalar type becomes a value of another, for the 121 ordered pairs of the
// 11 scalar types. Each pair follows one rule, named by a letter.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace hx::dm {

/// A one-byte truth value: 0 is false, any other byte true.
struct Binary8 {
    std::uint8_t value = 0;
};

enum ConversionRule : char {
    kSame = 'K',       ///< The bytes are copied.
    kFromBinary = 'F', ///< 1 for a true source, else 0.
    kToBinary = 'Z',   ///< 1 for a source that is not zero (NaN included), else 0.
    kExact = 'E',      ///< The destination holds every source value.
    kSaturate = 'S',   ///< Clamped to the destination's range.
    kRound = 'R',      ///< The nearest representable value, ties to even.
    kFromUInt64 = 'U', ///< As signed, plus 2^64 when the top bit is set.
    kTruncate = 'T',   ///< Toward zero, saturated; NaN gives the minimum.
    kTruncate64 = 'W', ///< Toward zero, unsaturated; out of range gives a fixed value.
};

namespace rules {

template <class B, class A>
B Saturated(A a)
{
    if (std::cmp_less(a, std::numeric_limits<B>::min()))
        return std::numeric_limits<B>::min();
    if (std::cmp_greater(a, std::numeric_limits<B>::max()))
        return std::numeric_limits<B>::max();
    return static_cast<B>(a);
}

/// A double as a float, with what lies beyond the float range made infinite.
inline float RoundedToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    // Half a unit in the last place of the largest float: from there on, it rounds to infinity.
    const double kInfinityFrom = kMax + std::ldexp(1.0, 103);
    if (std::abs(value) >= kInfinityFrom)
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value));
    if (std::abs(value) > kMax)
        return std::copysign(std::numeric_limits<float>::max(), static_cast<float>(value));
    return static_cast<float>(value);
}

template <class B>
B TruncatedSaturated(double value)
{
    if (std::isnan(value))
        return std::numeric_limits<B>::min();
    if (value <= static_cast<double>(std::numeric_limits<B>::min()))
        return std::numeric_limits<B>::min();
    if (value >= static_cast<double>(std::numeric_limits<B>::max()))
        return std::numeric_limits<B>::max();
    return static_cast<B>(std::trunc(value));
}

template <class B>
B Truncated64(double value)
{
    constexpr double kTwo63 = 9223372036854775808.0;
    if constexpr (std::is_signed_v<B>) {
        if (!(value >= -kTwo63 && value < kTwo63))
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(value);
    } else {
        if (value >= 0 && value < 2 * kTwo63)
            return static_cast<std::uint64_t>(value);
        if (value > -kTwo63 && value < 0)
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        return std::uint64_t{1} << 63;
    }
}

inline double FromUInt64(std::uint64_t value)
{
    const double signed_value = static_cast<double>(static_cast<std::int64_t>(value));
    return value >> 63 ? signed_value + 18446744073709551616.0 : signed_value;
}

template <class T>
double Widened(T value)
{
    if constexpr (std::is_same_v<T, Binary8>)
        return value.value != 0 ? 1.0 : 0.0;
    else
        return static_cast<double>(value);
}

} // namespace rules

/// The value `a` converted to B by `Rule`.
template <char Rule, class A, class B>
B ConvertValue(A a)
{
    using namespace rules;
    if constexpr (Rule == kSame) {
        return a;
    } else if constexpr (Rule == kFromBinary) {
        return static_cast<B>(a.value != 0 ? 1 : 0);
    } else if constexpr (Rule == kToBinary) {
        return Binary8{static_cast<std::uint8_t>(a != 0 ? 1 : 0)};
    } else if constexpr (Rule == kExact) {
        return static_cast<B>(a);
    } else if constexpr (Rule == kSaturate) {
        return Saturated<B>(a);
    } else if constexpr (Rule == kRound) {
        if constexpr (std::is_same_v<B, float> && std::is_same_v<A, double>)
            return RoundedToFloat(a);
        else
            return static_cast<B>(a);
    } else if constexpr (Rule == kFromUInt64) {
        // Two roundings for a float: to double first.
        return static_cast<B>(FromUInt64(a));
    } else if constexpr (Rule == kTruncate) {
        return TruncatedSaturated<B>(static_cast<double>(a));
    } else {
        static_assert(Rule == kTruncate64);
        return Truncated64<B>(static_cast<double>(a));
    }
}

/// A double as a value of T, by the rule from double to T.
template <class T>
T FromDouble(double value)
{
    if constexpr (std::is_same_v<T, Binary8>)
        return Binary8{static_cast<std::uint8_t>(value != 0 ? 1 : 0)};
    else if constexpr (std::is_same_v<T, double>)
        return value;
    else if constexpr (std::is_same_v<T, float>)
        return rules::RoundedToFloat(value);
    else if constexpr (sizeof(T) == 8)
        return rules::Truncated64<T>(value);
    else
        return rules::TruncatedSaturated<T>(value);
}

} // namespace hx::dm
