#include "host/operators/value_bins.h"

#include <cmath>

namespace hx::host {
namespace {

/// Where no value differs from the others, the bins span one around it.
ValueRange SpanOf(const PixelSet& pixels)
{
    const Summary summary = Summarize(PoolChannels(pixels), 1).front();
    if (summary.count == 0)
        return {0, 0};
    if (summary.range.low == summary.range.high)
        return {summary.range.low - 0.5, summary.range.high + 0.5};
    return summary.range;
}

} // namespace

ValueBins::ValueBins(const PixelSet& pixels, const PixelFormat& format, int binCount)
    : binCount_(binCount),
      channels_(format.channels),
      range_(SpanOf(pixels)),
      counts_(std::size_t(binCount) * format.channels)
{
    if (range_.Span() == 0)
        return;
    pixels([&](const Plane& plane) {
        const std::size_t count = plane.SamplesPerRow();
        WithSampleType(plane.format, [&]<class Sample>(Sample) {
            for (int y = 0; y < plane.height; ++y) {
                const Sample* row = plane.Row<Sample>(y);
                for (std::size_t i = 0; i < count; ++i) {
                    const double value = double(row[i]);
                    if (std::isfinite(value))
                        ++counts_[std::size_t(BinFor(value)) * channels_ + i % channels_];
                }
            }
        });
    });
}

int ValueBins::BinFor(double value) const
{
    // As numpy finds it: by scaling, then corrected against the edges themselves.
    const double scale = binCount_ / range_.Span();
    int bin = std::clamp(int((value - range_.low) * scale), 0, binCount_ - 1);
    if (value < Edge(bin))
        --bin;
    else if (bin != binCount_ - 1 && value >= Edge(bin + 1))
        ++bin;
    return bin;
}

double ValueBins::Edge(int bin) const
{
    if (bin == binCount_)
        return range_.high;
    return range_.low + bin * (range_.Span() / binCount_);
}

std::uint64_t ValueBins::Population(int bin, int channel) const
{
    const std::uint64_t* counts = counts_.data() + std::size_t(bin) * channels_;
    if (channel >= 0)
        return counts[channel];
    return std::accumulate(counts, counts + channels_, std::uint64_t{0});
}

} // namespace hx::host
