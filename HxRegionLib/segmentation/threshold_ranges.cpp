/*
 * Holds the intensity range of each channel together with the data for seeding, and exchanges them
 * with callers as variants. Negative indices address whole lists, the others a single channel.
 * Setting all ranges also replaces the saved copy, from which `Seed` derives the current ranges;
 * setting one channel leaves that copy alone.
 */
#include "HxRegionLib/segmentation/threshold_ranges.h"

#include "HxRegionLib/frame/messages.h"
#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"

namespace hx::region {
namespace {

/// Far more channels than any image has; a stray index must not decide how much is allocated.
constexpr LONG kMaxChannels = 1 << 20;

// Reads low and high alternately; an odd number at the end is dropped, so 10, 20, 30 gives the
// single pair 10 to 20.
std::vector<IntensityRange> PairsOf(const VARIANT& value)
{
    const HXU::ArrayArgument<double> numbers(value, 2);
    std::vector<IntensityRange> pairs;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
        pairs.push_back({numbers[i], numbers[i + 1]});
    return pairs;
}

Variant ToRecords(std::span<const IntensityRange> ranges)
{
    // The ranges are passed on as raw `DOUBLERANGE` memory, so both types must keep the same
    // layout.
    static_assert(sizeof(IntensityRange) == sizeof(DOUBLERANGE));
    return HXU::CreateArray(HXU::kElementTypeOf<DOUBLERANGE>, ranges.size(), ranges.data());
}

Variant ArrayOrEmpty(const std::vector<double>& values)
{
    return values.empty() ? Variant() : HXU::MakeArray(values);
}

template <class T>
bool Assign(T& target, const T& value)
{
    return std::exchange(target, value) != value;
}

double FractionAt(const std::vector<double>& fractions, size_t channel)
{
    constexpr double kMiddle = 0.5;
    return channel < fractions.size() ? fractions[channel] : kMiddle;
}

// Keeps the width of `range` and places it so that `fraction` of it lies below `value`. With
// limits 0 to 255, the wrapped range 240 to 20 is 15 + 20 = 35 wide; around value 10 with fraction
// 0.5 it starts at -7.5, rounded to -7, and ends at 28. If it may wrap, the result is 248 to 28.
IntensityRange AroundSeed(IntensityRange range, double value, double fraction,
                          const SourceFormat& format, bool wraps)
{
    const auto [lowest, highest] = format.limits;
    const double width = range.low > range.high ? (highest - range.low) + (range.high - lowest)
                                                : range.high - range.low;
    double low = value - width * fraction;
    // Only the low end is rounded; the high end follows from it, which preserves the width.
    if (format.isInteger)
        low = std::floor(low + 0.5);
    double high = low + width;

    // An end beyond a limit re-enters at the other side, leaving low above high. Without wrapping,
    // the clamp below cuts it off.
    if (wraps && low < lowest)
        low = highest - (lowest - low);
    else if (wraps && high > highest)
        high = high - highest + lowest;
    return {std::clamp(low, lowest, highest), std::clamp(high, lowest, highest)};
}

} // namespace

void ThresholdRanges::RequireChannels(size_t channels) const
{
    Require(ranges_.size() >= channels, kTooFewIntensityRanges);
}

Variant ThresholdRanges::Get(LONG index) const
{
    if (index >= std::ssize(ranges_))
        return {};
    if (index >= 0)
        return HXU::MakeRecord(DOUBLERANGE{ranges_[index].low, ranges_[index].high});
    if (index == kSeedFractions)
        return ArrayOrEmpty(seedFractions_);
    if (index == kSeedValues)
        return ArrayOrEmpty(seedValues_);
    return ToRecords(index == kSavedRanges ? saved_ : ranges_);
}

bool ThresholdRanges::Put(LONG index, const VARIANT& value)
{
    switch (index) {
    case kAllRanges:
        saved_ = PairsOf(value);
        // The comparison is with the current ranges, which seeding may have moved away from the
        // saved ones.
        return Assign(ranges_, saved_);
    case kSeedFractions:
        return PutSeedFractions(value);
    case kSeedValues:
        seedValues_ = HXU::ToVector<double>(value, 1);
        return false;
    case kSavedRanges:
        return Assign(saved_, PairsOf(value));
    default:
        Require(index >= 0 && index < kMaxChannels, E_INVALIDARG, "There is no such channel.");
        return PutChannel(index, PairsOf(value).front());
    }
}

// Channels skipped by growing get the default range. Growing counts as a change even if the new
// range equals that default.
bool ThresholdRanges::PutChannel(LONG channel, IntensityRange range)
{
    const bool grows = channel >= std::ssize(ranges_);
    if (grows)
        ranges_.resize(channel + 1, kDefaultRange);
    return Assign(ranges_[channel], range) || grows;
}

bool ThresholdRanges::PutSeedFractions(const VARIANT& value)
{
    std::vector<double> fractions = HXU::ToVector<double>(value, IsMissing(value) ? 0 : 1);
    for (double& fraction : fractions)
        fraction = std::clamp(fraction, 0.0, 1.0);

    bool changed = false;
    // Channels without a fraction compare as 0.5, so replacing an empty list by 0.5, 0.5 is no
    // change.
    for (size_t c = 0; c < std::max(fractions.size(), seedFractions_.size()); ++c)
        changed |= FractionAt(fractions, c) != FractionAt(seedFractions_, c);
    seedFractions_ = std::move(fractions);
    return changed;
}

void ThresholdRanges::Seed(std::vector<double> values, const SourceFormat& format)
{
    // Both lists are checked before anything is written, so a failure leaves the old state intact.
    RequireChannels(values.size());
    Require(saved_.size() >= values.size(), kTooFewIntensityRanges);
    seedValues_ = std::move(values);
    ranges_ = saved_;
    for (size_t c = 0; c < seedValues_.size(); ++c) {
        ranges_[c] = AroundSeed(ranges_[c], seedValues_[c], FractionAt(seedFractions_, c), format,
                                format.hasHue && c == 0);
    }
}

} // namespace hx::region
