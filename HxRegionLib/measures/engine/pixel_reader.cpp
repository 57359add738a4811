/*
 * Reads the samples of a run as doubles, converts them with the intensity table and averages the
 * channels of each pixel. Values chains these steps in the reader's one buffer, which the next
 * read overwrites; the raw reads leave the table out. WithSampleType turns the sample type known
 * at run time into a C++ type.
 */
#include "HxRegionLib/measures/engine/pixel_reader.h"

#include <numeric>

namespace hx::region {
namespace {

/// Calls a generic action with a zero of the type of a sample.
template <class Action>
void WithSampleType(SampleType type, Action action)
{
    switch (type) {
    case SampleType::UInt8:
        return action(uint8_t{});
    case SampleType::UInt16:
        return action(uint16_t{});
    case SampleType::UInt32:
        return action(uint32_t{});
    case SampleType::Float:
        return action(float{});
    case SampleType::Double:
        return action(double{});
    }
}

} // namespace

IntensityTable::IntensityTable(std::vector<double> values, double rawMin, double rawMax)
    : values_(std::move(values)), rawMin_(rawMin), rawMax_(rawMax)
{
    Require(values_.size() >= 2 && rawMin < rawMax, E_INVALIDARG,
            "The table of the intensity calibration covers no range.");
    stepsPerLevel_ = static_cast<double>(values_.size() - 1) / (rawMax - rawMin);
}

// A table with an entry for each level is hit exactly, so it needs no way of its own.
double IntensityTable::Convert(double raw) const
{
    // NaN has to leave here: it would fail the range comparisons below and reach the conversion to
    // an index.
    if (IsIdentity() || std::isnan(raw))
        return raw;
    if (raw <= rawMin_)
        return values_.front();
    const double place = (raw - rawMin_) * stepsPerLevel_;
    // With values {0, 10, 40} over 0 to 100, a raw 75 gives place 1.5, below 1 and fraction 0.5,
    // so 25. The test of `below` keeps `below + 1` inside the table even if `place` was rounded
    // up.
    const auto below = Saturate<int64_t>(place);
    if (raw >= rawMax_ || below >= std::ssize(values_) - 1)
        return values_.back();
    const double fraction = place - static_cast<double>(below);
    return values_[below] + (values_[below + 1] - values_[below]) * fraction;
}

void IntensityTable::Convert(std::span<double> samples) const
{
    if (IsIdentity())
        return;
    for (double& sample : samples)
        sample = Convert(sample);
}

std::span<double> AverageChannels(std::span<double> samples, int32_t channels)
{
    if (channels == 1)
        return samples;
    const std::span<double> values = samples.first(samples.size() / channels);
    auto pixel = samples.begin();
    // Works in place: the mean of pixel i goes to position i, whose sample has already been read
    // by then.
    for (double& value : values) {
        value = std::accumulate(pixel, pixel + channels, 0.0) / channels;
        pixel += channels;
    }
    return values;
}

std::span<double> PixelReader::RawSamples(Run run, int32_t y)
{
    WithSampleType(area_.type, [&]<class Sample>(Sample) {
        const std::span<const Sample> samples = area_.Samples<Sample>(run, y);
        buffer_.assign(samples.begin(), samples.end());
    });
    return buffer_;
}

std::span<const double> PixelReader::RawChannel(Run run, int32_t y, int32_t channel)
{
    buffer_.resize(run.Length());
    WithSampleType(area_.type, [&]<class Sample>(Sample) {
        const Sample* samples = area_.Samples<Sample>(run, y).data() + channel;
        for (size_t i = 0; i < buffer_.size(); ++i)
            buffer_[i] = samples[i * area_.channels];
    });
    return buffer_;
}

std::span<const double> PixelReader::Values(Run run, int32_t y)
{
    const std::span<double> samples = RawSamples(run, y);
    // The table comes before the mean because it need not be linear: the mean of converted samples
    // can differ from the converted mean.
    table_.Convert(samples);
    return AverageChannels(samples, area_.channels);
}

} // namespace hx::region
