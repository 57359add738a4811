#pragma once

#include <span>
#include <vector>

namespace hx::host {

/// Maps raw samples to calibrated values along straight lines between points. Without points it
/// changes nothing.
class ResponseCurve {
public:
    ResponseCurve() = default;

    /// From raw and calibrated values in turn, the pairs in any order. Throws E_INVALIDARG for a
    /// lone or incomplete pair, a value that is not finite, or a raw value that occurs twice.
    explicit ResponseCurve(std::span<const double> pairs);

    bool IsIdentity() const { return points_.empty(); }
    double RawMin() const { return IsIdentity() ? 0 : points_.front().raw; }
    double RawMax() const { return IsIdentity() ? 0 : points_.back().raw; }

    /// Raw and calibrated values in turn, by rising raw value.
    std::vector<double> Pairs() const;

    /// The pairs as Pairs gives them, as bytes.
    std::span<const std::byte> Bits() const { return std::as_bytes(std::span(points_)); }

    /// A sample outside the raw range counts as its nearer end.
    double operator()(double raw) const;

    /// Values at even steps over the raw range, between which a caller may interpolate.
    std::vector<double> Table() const;

    bool operator==(const ResponseCurve&) const = default;

private:
    struct Point {
        double raw;
        double value;
        bool operator==(const Point&) const = default;
    };
    static_assert(sizeof(Point) == 2 * sizeof(double));

    std::size_t TableSize() const;

    std::vector<Point> points_;
};

} // namespace hx::host
