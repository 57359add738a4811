#pragma once

// A conversion between number types that refuses a value the target cannot hold.

#include <cmath>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace hx::dm {

class BadNumericCast : public std::bad_cast {
public:
    const char* what() const noexcept override { return "bad numeric conversion: overflow"; }
};

class PositiveOverflow : public BadNumericCast {
public:
    const char* what() const noexcept override
    {
        return "bad numeric conversion: positive overflow";
    }
};

class NegativeOverflow : public BadNumericCast {
public:
    const char* what() const noexcept override
    {
        return "bad numeric conversion: negative overflow";
    }
};

/// `value` as a `Target`, or PositiveOverflow or NegativeOverflow when it lies beyond its range.
/// A real number becomes an integer truncated toward zero; NaN becomes none.
template <class Target, class Source>
Target NumericCast(Source value)
{
    static_assert(std::is_arithmetic_v<Target> && std::is_arithmetic_v<Source>);
    using TargetLimits = std::numeric_limits<Target>;
    if constexpr (std::is_floating_point_v<Source> || std::is_floating_point_v<Target>) {
        long double wide = value;
        if constexpr (std::is_integral_v<Target>) {
            if (wide != wide) // NaN has no integer
                throw BadNumericCast();
            wide = std::trunc(wide);
        }
        if (wide > static_cast<long double>(TargetLimits::max()))
            throw PositiveOverflow();
        if (wide < static_cast<long double>(TargetLimits::lowest()))
            throw NegativeOverflow();
        return static_cast<Target>(value);
    } else {
        if (std::cmp_greater(value, TargetLimits::max()))
            throw PositiveOverflow();
        if (std::cmp_less(value, TargetLimits::min()))
            throw NegativeOverflow();
        return static_cast<Target>(value);
    }
}

} // namespace hx::dm
