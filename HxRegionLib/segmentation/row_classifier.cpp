#include "HxRegionLib/segmentation/row_classifier.h"

#include <immintrin.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace hx::region {
namespace {

/// Samples are tested a block at a time, and the outcome is a word with a bit for each.
using Bits = uint64_t;
constexpr int kBlock = 64;
constexpr int kMaskableChannels = 32;

constexpr Bits LowBits(int count)
{
    return count >= kBlock ? ~Bits{0} : (Bits{1} << count) - 1;
}

/// One bit for each lane of a comparison's result.
template <size_t kLaneBytes>
Bits LaneBits(__m128i lanes)
{
    if constexpr (kLaneBytes == 1)
        return unsigned(_mm_movemask_epi8(lanes));
    else if constexpr (kLaneBytes == 2)
        return unsigned(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128())));
    else
        return unsigned(_mm_movemask_ps(_mm_castsi128_ps(lanes)));
}

/// Bit i says whether a[i] >= b[i].
template <class T>
[[gnu::always_inline]] inline Bits AtLeast(const T* a, const T* b)
{
    typedef T Vector __attribute__((vector_size(sizeof(__m128i))));
    constexpr int kLanes = sizeof(Vector) / sizeof(T);

    Bits bits = 0;
#pragma GCC unroll 16
    for (int i = 0; i < kBlock; i += kLanes) {
        Vector left;
        Vector right;
        std::memcpy(&left, a + i, sizeof left);
        std::memcpy(&right, b + i, sizeof right);
        bits |= LaneBits<sizeof(T)>(__m128i(left >= right)) << i;
    }
    return bits;
}

/// AtLeast() of floats against one bound for every sample, each way at once, eight samples at a
/// time: bit i of the first says whether samples[i] >= low, of the second whether high >=
/// samples[i].
[[gnu::target("avx")]] std::pair<Bits, Bits> AtLeastAndAtMost(const float* samples, float low,
                                                              float high)
{
    const __m256 lows = _mm256_set1_ps(low);
    const __m256 highs = _mm256_set1_ps(high);
    Bits aboveLow = 0;
    Bits belowHigh = 0;
    for (int i = 0; i < kBlock; i += 8) {
        const __m256 values = _mm256_loadu_ps(samples + i);
        aboveLow |= Bits(unsigned(_mm256_movemask_ps(_mm256_cmp_ps(values, lows, _CMP_GE_OQ))))
                    << i;
        belowHigh |= Bits(unsigned(_mm256_movemask_ps(_mm256_cmp_ps(highs, values, _CMP_GE_OQ))))
                     << i;
    }
    return {aboveLow, belowHigh};
}

/// Whether any of a block of floats is at least `low`, eight at a time.
[[gnu::target("avx")]] bool AnyAtLeast(const float* samples, float low)
{
    const __m256 lows = _mm256_set1_ps(low);
    __m256 any = _mm256_setzero_ps();
    for (int i = 0; i < kBlock; i += 8)
        any = _mm256_or_ps(any, _mm256_cmp_ps(_mm256_loadu_ps(samples + i), lows, _CMP_GE_OQ));
    return _mm256_movemask_ps(any) != 0;
}

/// One end of a range, for each sample of a block.
template <class T>
struct Bounds {
    std::array<T, kBlock> values{};
    Bits always = 0;
    Bits never = 0;

    Bits Apply(Bits compared) const { return (compared | always) & ~never; }
};

/// The ends of a range as the samples see them. Those of integers become the nearest whole levels
/// inside the range, as both ends are included, and may lie beyond the type.
template <class T>
IntensityRange Quantized(IntensityRange range)
{
    if constexpr (std::is_integral_v<T>)
        return {std::ceil(range.low), std::floor(range.high)};
    else
        return {double(float(range.low)), double(float(range.high))};
}

template <class T>
T ToSample(double quantized)
{
    if constexpr (std::is_integral_v<T>)
        return Saturate<T>(quantized);
    else
        return T(quantized);
}

/// A block holds as many whole pixels as fit, and a pixel's verdict is the bit of its first sample.
/// Channels therefore need no separating: each sample just has the bounds of its own channel.
template <class T>
class BlockClassifier final : public CHxThresholdOneSection {
public:
    BlockClassifier(const SourceFormat& format, std::span<const IntensityRange> ranges,
                    uint32_t channelMask)
        : channels_(format.channels), pixelsPerBlock_(std::max(kBlock / channels_, 1))
    {
        for (int sample = 0; sample < kBlock; ++sample) {
            const int channel = sample % channels_;
            pixelOfSample_[sample] = uint8_t(sample / channels_);
            if (channel == 0 && sample / channels_ < pixelsPerBlock_)
                firstSamples_ |= Bits{1} << sample;

            if (channels_ == 1 || (channel < kMaskableChannels && (channelMask >> channel & 1)))
                SetRange(sample, ranges[channel], format.limits);
            else
                Accept(sample);
        }
    }

    void ClassifyRow(const void* pixels, Run columns, std::vector<Run>& runs) const override
    {
        const T* samples = static_cast<const T*>(pixels);
        int64_t samplesLeft = int64_t{columns.Length()} * channels_;
        const int step = pixelsPerBlock_ * channels_;
        bool inside = false;
        for (int32_t x = columns.x0; samplesLeft > 0; x += pixelsPerBlock_) {
            const int count = int(std::min<int64_t>(samplesLeft, step));
            const Bits passing =
                samplesLeft >= kBlock ? Test(samples) : TestTail(samples, samplesLeft);
            if (passing != (inside ? firstSamples_ : 0))
                AppendEdges(passing, LowBits(count), x, inside, runs);
            samples += count;
            samplesLeft -= count;
        }
        if (inside)
            runs.back().x1 = columns.x1;
    }

private:
    void Accept(int sample)
    {
        low_.always |= Bits{1} << sample;
        high_.always |= Bits{1} << sample;
    }

    void SetRange(int sample, IntensityRange range, IntensityRange limits)
    {
        const auto [low, high] = Quantized<T>(range);
        // Whole levels can cross where no level lies between the ends: such a range takes none.
        const bool wraps = std::is_integral_v<T> ? range.low > range.high : low > high;
        const auto bitIf = [sample](bool condition) { return Bits{condition} << sample; };

        wraps_ |= bitIf(wraps);
        low_.values[sample] = ToSample<T>(low);
        low_.always |= bitIf(!wraps && low <= limits.low);
        low_.never |= bitIf(!(low <= low_.values[sample]));
        high_.values[sample] = ToSample<T>(high);
        high_.always |= bitIf(!wraps && high >= limits.high);
        high_.never |= bitIf(!(high >= high_.values[sample]));
    }

    [[gnu::always_inline]] Bits Test(const T* samples) const
    {
        if (NoneReachesLow(samples))
            return 0;
        const auto [aboveLow, belowHigh] = Compare(samples);
        const Bits inRange = (aboveLow & belowHigh) | ((aboveLow | belowHigh) & wraps_);

        Bits passing = inRange & firstSamples_;
        for (int channel = std::min(channels_, kMaskableChannels) - 1; channel > 0; --channel)
            passing &= inRange >> channel;
        return passing;
    }

    /// Whether no sample of the block passes, since none reaches a lower bound that must be
    /// reached. A correlation searched for its peaks has only a few blocks that do, and this
    /// test costs a fraction of the whole one.
    [[gnu::always_inline]] bool NoneReachesLow(const T* samples) const
    {
        if constexpr (std::is_same_v<T, float>) {
            static const bool hasAvx = __builtin_cpu_supports("avx");
            if (channels_ == 1 && hasAvx && (low_.always | wraps_) == 0)
                return !AnyAtLeast(samples, low_.values[0]);
        }
        return false;
    }

    /// The samples against each end of their ranges, the bounds applied.
    [[gnu::always_inline]] std::pair<Bits, Bits> Compare(const T* samples) const
    {
        if constexpr (std::is_same_v<T, float>) {
            // One channel gives every sample the same bounds, and their lanes of a wide register.
            static const bool hasAvx = __builtin_cpu_supports("avx");
            if (channels_ == 1 && hasAvx) {
                const auto [aboveLow, belowHigh] =
                    AtLeastAndAtMost(samples, low_.values[0], high_.values[0]);
                return {low_.Apply(aboveLow), high_.Apply(belowHigh)};
            }
        }
        return {low_.Apply(AtLeast(samples, low_.values.data())),
                high_.Apply(AtLeast(high_.values.data(), samples))};
    }

    /// What lies beyond the last sample may not be read.
    Bits TestTail(const T* samples, int64_t count) const
    {
        std::array<T, kBlock> padded{};
        std::copy_n(samples, count, padded.begin());
        return Test(padded.data());
    }

    /// Runs start and end at the pixels that differ from their left neighbours.
    void AppendEdges(Bits passing, Bits present, int32_t x, bool& inside,
                     std::vector<Run>& runs) const
    {
        const Bits neighbours = (pixelsPerBlock_ > 1 ? passing << channels_ : 0) | Bits{inside};
        for (Bits edges = (passing ^ neighbours) & present; edges != 0; edges &= edges - 1) {
            const int32_t column = x + pixelOfSample_[std::countr_zero(edges)];
            if (inside)
                runs.back().x1 = column - 1;
            else
                runs.push_back({column, column});
            inside = !inside;
        }
    }

    const int channels_;
    const int pixelsPerBlock_;
    std::array<uint8_t, kBlock> pixelOfSample_;
    Bits firstSamples_ = 0;
    Bounds<T> low_;
    Bounds<T> high_;
    Bits wraps_ = 0;
};

} // namespace

std::unique_ptr<CHxThresholdOneSection>
CHxThresholdOneSection::Create(const SourceFormat& format, std::span<const IntensityRange> ranges,
                               uint32_t channelMask)
{
    if (format.isInteger && format.bytesPerValue == 1)
        return std::make_unique<BlockClassifier<uint8_t>>(format, ranges, channelMask);
    if (format.isInteger && format.bytesPerValue == 2)
        return std::make_unique<BlockClassifier<uint16_t>>(format, ranges, channelMask);
    Require(format.bytesPerValue == 4, E_INVALIDARG, "Pixels of this type cannot be thresholded.");
    if (format.isInteger)
        return std::make_unique<BlockClassifier<uint32_t>>(format, ranges, channelMask);
    return std::make_unique<BlockClassifier<float>>(format, ranges, channelMask);
}

} // namespace hx::region
