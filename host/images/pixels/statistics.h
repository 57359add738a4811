#pragma once

// Statistics of pixel values. Values that are not finite are left out.

#include "host/images/pixels/plane.h"

#include <functional>
#include <vector>

namespace hx::host {

using PlaneVisitor = std::function<void(const Plane&)>;

/// The pixels to be looked at: a function that shows them to a visitor, piece by piece and all in
/// one format, as often as it is called.
using PixelSet = std::function<void(const PlaneVisitor&)>;

/// The same samples, as if they all belonged to one channel.
PixelSet PoolChannels(PixelSet pixels);

/// All 0 for no values.
struct Summary {
    std::uint64_t count = 0;
    ValueRange range;
    double sum = 0;

    double Mean() const { return count ? sum / double(count) : 0; }
    void Include(const Summary& other);
};

/// One summary for each of the set's `channels`.
std::vector<Summary> Summarize(const PixelSet& pixels, int channels);

/// That of one channel, or of all together for a negative one.
Summary SummaryOf(std::span<const Summary> channels, int channel);

/// How often the values of one channel occur.
class Distribution {
public:
    /// Neighbouring values that are counted together. `values` are the extremes that occurred.
    struct Bin {
        ValueRange values;
        std::uint64_t count = 0;
    };

    /// One distribution for each channel of `format`. Samples of up to 16 bits are counted exactly,
    /// and wider ones in 65,536 equal steps of the values present.
    static std::vector<Distribution> Of(const PixelSet& pixels, const PixelFormat& format);

    /// The range that is left when `fraction` of the values, at most, is dropped at each end.
    ValueRange Clipped(double fraction) const;

    /// The greatest value of the darker of the two classes that Otsu's method separates.
    double OtsuThreshold() const;

private:
    explicit Distribution(std::vector<Bin> bins);

    /// Ascending, and none empty.
    std::vector<Bin> bins_;
    std::uint64_t total_ = 0;
};

} // namespace hx::host
