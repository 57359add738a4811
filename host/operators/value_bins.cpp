#include "host/operators/value_bins.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

/// The bin of a value, as numpy finds it: by scaling, then corrected against the edges
/// themselves, which are kept as Edge() gives them.
class BinFinder {
public:
    BinFinder(const ValueRange& range, int binCount)
        : low_(range.low), scale_(binCount / range.Span()), last_(binCount - 1), edges_(binCount)
    {
        const double step = range.Span() / binCount;
        for (int bin = 0; bin < binCount; ++bin)
            edges_[std::size_t(bin)] = range.low + bin * step;
    }

    int operator()(double value) const
    {
        int bin = std::clamp(int((value - low_) * scale_), 0, last_);
        if (value < edges_[std::size_t(bin)])
            --bin;
        else if (bin != last_ && value >= edges_[std::size_t(bin) + 1])
            ++bin;
        return bin;
    }

private:
    double low_;
    double scale_;
    int last_;
    std::vector<double> edges_;
};

} // namespace

ValueBins::ValueBins(const PixelSet& pixels, const PixelFormat& format, int binCount)
    : binCount_(binCount),
      channels_(format.channels),
      range_(SpanOf(pixels)),
      counts_(std::size_t(binCount) * format.channels)
{
    if (range_.Span() == 0)
        return;
    const BinFinder binOf(range_, binCount);
    const int channels = channels_;
    std::uint64_t* const counts = counts_.data();
    pixels([&](const Plane& plane) {
        const std::size_t count = plane.SamplesPerRow();
        WithSampleType(plane.format, [&]<class Sample>(Sample) {
            for (int y = 0; y < plane.height; ++y) {
                const Sample* row = plane.Row<Sample>(y);
                // The channels of a pixel lie side by side, so the channel of a sample goes round.
                int channel = 0;
                for (std::size_t i = 0; i < count; ++i) {
                    const double value = double(row[i]);
                    if (std::isfinite(value))
                        ++counts[std::size_t(binOf(value)) * channels + channel];
                    if (++channel == channels)
                        channel = 0;
                }
            }
        });
    });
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
