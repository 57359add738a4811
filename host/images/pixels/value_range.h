#pragma once

#include <algorithm>

namespace hx::host {

/// Pixel values from `low` to `high`, both included.
struct ValueRange {
    double low = 0;
    double high = 0;

    double Span() const { return high - low; }
    bool Contains(const ValueRange& inner) const { return low <= inner.low && inner.high <= high; }
    bool operator==(const ValueRange&) const = default;

    ValueRange Including(const ValueRange& other) const
    {
        return {std::min(low, other.low), std::max(high, other.high)};
    }
};

/// A change of offset and scale. The default changes nothing.
struct LinearMap {
    double origin = 0;
    double scale = 1;
    double target = 0;

    /// Takes the ends of one range to those of another. A source without extent goes to `to.low`.
    static LinearMap Between(const ValueRange& from, const ValueRange& to)
    {
        return {from.low, from.Span() != 0 ? to.Span() / from.Span() : 0, to.low};
    }

    double operator()(double value) const { return (value - origin) * scale + target; }
    LinearMap Inverse() const { return {target, scale != 0 ? 1 / scale : 0, origin}; }
    bool IsIdentity() const { return scale == 1 && origin == target; }
};

} // namespace hx::host
