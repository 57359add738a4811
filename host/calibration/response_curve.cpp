/*
 * Turns pairs of raw and calibrated values into sorted points and interpolates between them. The
 * constructor does the checking, and the rest leans on what it ensures: no points or at least two,
 * all finite, with strictly rising raw values. Table samples the same conversion at as many even
 * steps as TableSize decides.
 */
#include "host/calibration/response_curve.h"

#include "platform/base/error.h"

#include <algorithm>
#include <cmath>

namespace hx::host {
namespace {

/// One entry for each level of a 16-bit image.
constexpr std::size_t kMaxTableSize = 65536;

} // namespace

ResponseCurve::ResponseCurve(std::span<const double> pairs)
{
    // An empty span passes and gives the identity.
    Require(pairs.size() % 2 == 0 && pairs.size() != 2, E_INVALIDARG,
            "An intensity calibration needs at least two pairs of raw and calibrated values.");
    Require(std::ranges::all_of(pairs, [](double value) { return std::isfinite(value); }),
            E_INVALIDARG, "The points of an intensity calibration must be finite.");

    for (std::size_t i = 0; i < pairs.size(); i += 2)
        points_.push_back({pairs[i], pairs[i + 1]});
    std::ranges::sort(points_, {}, &Point::raw);
    // Only neighbours are compared, so the sort must come first. Equal raw values would make the
    // slope divide by zero.
    Require(std::ranges::adjacent_find(points_, {}, &Point::raw) == points_.end(), E_INVALIDARG,
            "Two points of the intensity calibration have the same raw value.");
}

std::vector<double> ResponseCurve::Pairs() const
{
    std::vector<double> pairs;
    for (const Point& point : points_)
        pairs.insert(pairs.end(), {point.raw, point.value});
    return pairs;
}

double ResponseCurve::operator()(double raw) const
{
    // NaN would fail both range tests below and send the search to the end of the points.
    if (IsIdentity() || std::isnan(raw))
        return raw;
    if (raw <= RawMin())
        return points_.front().value;
    if (raw >= RawMax())
        return points_.back().value;

    // As raw lies strictly between the ends, a point exists on either side.
    const auto above = std::ranges::upper_bound(points_, raw, {}, &Point::raw);
    const Point& below = above[-1];
    // The slope comes first, so that a mere offset converts integers exactly.
    const double slope = (above->value - below.value) / (above->raw - below.raw);
    // With points (0, 10) and (100, 60), raw 20 gives slope 0.5 and the value 20.
    return below.value + (raw - below.raw) * slope;
}

std::vector<double> ResponseCurve::Table() const
{
    std::vector<double> table(TableSize());
    if (table.empty())
        return table;

    const double step = (RawMax() - RawMin()) / double(table.size() - 1);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = (*this)(RawMin() + double(i) * step);
    // Rounding in the steps may miss the last point, so its value is set outright.
    table.back() = points_.back().value;
    return table;
}

std::size_t ResponseCurve::TableSize() const
{
    if (IsIdentity())
        return 0;

    const double levels = RawMax() - RawMin() + 1;
    const bool onLevels = std::ranges::all_of(
        points_, [](const Point& point) { return point.raw == std::floor(point.raw); });
    // Points at 0 and 255 give 256 entries, one for each level; points at 0, 0.25 and 0.5 fall
    // through to 65536.
    if (onLevels && levels <= kMaxTableSize)
        return static_cast<std::size_t>(levels);
    // Its two ends describe a straight line exactly.
    return points_.size() == 2 ? 2 : kMaxTableSize;
}

} // namespace hx::host
