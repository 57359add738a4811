#pragma once

#include "host/images/pixels/statistics.h"

namespace hx::host {

/// How many finite samples of each channel fall into equal bins between the least and the greatest
/// finite sample of all channels, counted as numpy.histogram counts them.
class ValueBins {
public:
    static constexpr int kMaxBinCount = 1 << 20;

    ValueBins(const PixelSet& pixels, const PixelFormat& format, int binCount);

    int BinCount() const { return binCount_; }
    int Channels() const { return channels_; }
    /// Of one channel, or of all together for a negative one.
    std::uint64_t Population(int bin, int channel) const;
    /// The lower edge of a bin.
    double Edge(int bin) const;

private:
    int binCount_;
    int channels_;
    ValueRange range_;
    /// Channels adjacent, bin after bin.
    std::vector<std::uint64_t> counts_;
};

} // namespace hx::host
