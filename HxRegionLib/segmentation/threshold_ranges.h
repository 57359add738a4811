#pragma once

#include "HxRegionLib/segmentation/row_classifier.h"
#include "platform/automation/variant.h"

namespace hx::region {

/// The values behind IHxThreshold::IntensityRange.
class ThresholdRanges {
public:
    /// The indices that are no channel.
    enum Index : LONG { kAllRanges = -1, kSeedFractions = -2, kSeedValues = -3, kSavedRanges = -4 };

    std::span<const IntensityRange> Ranges() const { return ranges_; }
    /// Throws kTooFewIntensityRanges unless every channel has a range.
    void RequireChannels(size_t channels) const;

    Variant Get(LONG index) const;
    /// Returns whether that is a change to announce.
    bool Put(LONG index, const VARIANT& value);

    /// Moves the saved ranges to lie around the values of a pixel, and makes them the ranges.
    void Seed(std::vector<double> values, const SourceFormat& format);

private:
    static constexpr IntensityRange kDefaultRange{128, 255};
    static constexpr size_t kDefaultCount = 3;

    bool PutChannel(LONG channel, IntensityRange range);
    bool PutSeedFractions(const VARIANT& value);

    std::vector<IntensityRange> ranges_{kDefaultCount, kDefaultRange};
    /// As they were last set all together. Seeding starts from these, so that it does not drift.
    std::vector<IntensityRange> saved_ = ranges_;
    std::vector<double> seedFractions_;
    std::vector<double> seedValues_;
};

} // namespace hx::region
