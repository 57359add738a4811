/*
 * Computes statistics, smoothing and resampling on the samples of one profile. SubtractSmoothed
 * pads the profile through SampleWithBorder, which asks MapBorderIndex for the sample behind each
 * index, and then slides a running sum over the padded copy. Resample reads between samples
 * through InterpolateAt. The functions share no state.
 */
#include "HxRegionLib/profiles/profile_numerics.h"

#include "common/values/geometry.h"

#include <numeric>

namespace hx::region {
namespace {

// Linear between two neighbouring samples; `values` must not be empty and `position` not negative.
// From the last sample on there is no right neighbour, so the last value is returned.
double InterpolateAt(ProfileSpan values, double position)
{
    const auto index = static_cast<size_t>(position);
    if (index + 1 >= values.size())
        return values.back();
    return values[index] + (values[index + 1] - values[index]) * (position - double(index));
}

} // namespace

ProfileSummary Summarize(ProfileSpan values)
{
    if (values.empty())
        return {};
    ProfileRange range = {values.front(), values.front()};
    double sum = 0;
    for (const double value : values) {
        range.Include({value, value});
        sum += value;
    }
    return {range, sum / double(values.size())};
}

double StandardDeviation(ProfileSpan values, double mean)
{
    double sum = 0;
    for (const double value : values)
        sum += (value - mean) * (value - mean);
    return values.empty() ? 0 : std::sqrt(sum / double(values.size()));
}

size_t MapBorderIndex(int64_t index, size_t count, Closure closure)
{
    const auto n = static_cast<int64_t>(count);
    if (index >= 0 && index < n)
        return index;
    if (closure == Closure::Closed)
        return (index % n + n) % n;
    // With 4 samples the period is 7: index 4 gives 7 - 4 = 3, index 5 gives 2, and index -1 gives
    // 1.
    const int64_t period = 2 * n - 1;
    const int64_t phase = std::abs(index) % period;
    return phase < n ? phase : period - phase;
}

int64_t ClampHotspot(int64_t hotspot, size_t count)
{
    const int64_t limit = static_cast<int64_t>(count) - 2;
    return HXU::ClampValue(hotspot, -limit, limit);
}

std::vector<double> SampleWithBorder(ProfileSpan values, Closure closure, int64_t first,
                                     size_t length)
{
    std::vector<double> window(length);
    if (!values.empty()) {
        for (double& value : window)
            value = values[MapBorderIndex(first++, values.size(), closure)];
    }
    return window;
}

std::vector<double> SubtractSmoothed(ProfileSpan values, Closure closure, size_t length)
{
    const size_t count = values.size();
    length = std::min(length, count);
    const int64_t offset = ClampHotspot(int64_t(length / 2), count);
    const std::vector<double> padded =
        SampleWithBorder(values, closure, -offset, count + length - 1);

    std::vector<double> result(count);
    // The sum enters each turn one value short: the turn adds the newest value, uses the sum, and
    // takes the oldest one out again.
    double sum = std::accumulate(padded.begin(), padded.begin() + (length - 1), 0.0);
    for (size_t i = 0; i < count; ++i) {
        sum += padded[i + length - 1];
        result[i] = values[i] - sum / double(length);
        sum -= padded[i];
    }
    return result;
}

std::vector<double> Resample(ProfileSpan values, size_t count)
{
    // One value in a count of 1 would make the step below 0 / 0.
    if (values.size() == 1)
        return std::vector<double>(count, values.front());

    const auto given = double(values.size());
    const auto wanted = double(count);
    const size_t parts = DivideRoundingUp(values.size(), count);
    // For 10 values in 4, there are 3 parts 10 / 12 apart and the step is 2.5, so the first result
    // averages the positions 0, 0.83 and 1.67.
    const double partStep = given / (double(parts) * wanted);
    // When nothing is averaged, the first and the last values line up.
    const double step = parts == 1 ? (given - 1) / (wanted - 1) : given / wanted;

    std::vector<double> result(count);
    for (size_t i = 0; i < count; ++i) {
        double sum = 0;
        for (size_t part = 0; part < parts; ++part)
            sum += InterpolateAt(values, double(i) * step + double(part) * partStep);
        result[i] = sum / double(parts);
    }
    return result;
}

} // namespace hx::region
