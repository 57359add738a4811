#include "host/operators/value_bins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace hx::host {
namespace {

/// Where no value differs from the others, the bins span one around it: from a half below to a half
/// above, or where a double holds no value that near, from the nearest doubles on either side.
ValueRange SpanOf(const PixelSet& pixels)
{
    const Summary summary = Summarize(PoolChannels(pixels), 1).front();
    if (summary.count == 0)
        return {0, 0};
    const double value = summary.range.low;
    if (value != summary.range.high)
        return summary.range;
    if (value - 0.5 != value + 0.5)
        return {value - 0.5, value + 0.5};
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const auto nearest = [value](double direction) {
        const double next = std::nextafter(value, direction);
        return std::isinf(next) ? value : next;
    };
    return {nearest(-kInfinity), nearest(kInfinity)};
}

/// Whether the span of the values exceeds what a double holds, as that of doubles far below and
/// far above 0 can.
bool IsBeyondDoubles(const ValueRange& range)
{
    return std::isinf(range.Span());
}

/// The lower edge of a bin, as numpy.histogram places it. Where the span exceeds a double, that
/// way would give no edge at all, and the edges are taken between the ends instead.
double EdgeOf(const ValueRange& range, int bin, int binCount)
{
    if (!IsBeyondDoubles(range))
        return range.low + bin * (range.Span() / binCount);
    const double share = double(bin) / binCount;
    return range.low * (1 - share) + range.high * share;
}

/// The bin of a value, as numpy finds it: by scaling, then corrected against the edges
/// themselves, which are kept as Edge() gives them. Values of a span beyond a double are scaled by
/// their halves.
class BinFinder {
public:
    BinFinder(const ValueRange& range, int binCount)
        : half_(IsBeyondDoubles(range) ? 0.5 : 1.0),
          low_(range.low * half_),
          scale_(binCount / (range.high * half_ - low_)),
          last_(binCount - 1),
          edges_(std::size_t(binCount) + 1)
    {
        for (int bin = 0; bin < binCount; ++bin)
            edges_[std::size_t(bin)] = EdgeOf(range, bin, binCount);
        // Read with the last bin's edge by four samples at a time, which then pass it by.
        edges_.back() = range.high;
    }

    double Low() const { return low_; }
    double Scale() const { return scale_; }
    int Last() const { return last_; }
    const double* Edges() const { return edges_.data(); }

    int operator()(double value) const
    {
        int bin = std::clamp(int((value * half_ - low_) * scale_), 0, last_);
        if (value < edges_[std::size_t(bin)])
            --bin;
        else if (bin != last_ && value >= edges_[std::size_t(bin) + 1])
            ++bin;
        return bin;
    }

private:
    double half_;
    double low_;
    double scale_;
    int last_;
    std::vector<double> edges_;
};

#if defined(__SSE2__)
/// Counts the bins of a row of floats of one channel four at a time, each found as BinFinder finds
/// it: the same operations on doubles, and the same edges. Returns where the rest of the row
/// starts.
[[gnu::target("avx2")]] std::size_t CountFloatsByFours(const float* row, std::size_t count,
                                                       const BinFinder& binOf,
                                                       std::uint64_t* counts)
{
    const __m256d low = _mm256_set1_pd(binOf.Low());
    const __m256d scale = _mm256_set1_pd(binOf.Scale());
    const __m256d infinity = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    const __m256d magnitudeBits = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
    const __m128i first = _mm_setzero_si128();
    const __m128i last = _mm_set1_epi32(binOf.Last());
    const double* edges = binOf.Edges();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d value = _mm256_cvtps_pd(_mm_loadu_ps(row + i));
        const int finite = _mm256_movemask_pd(
            _mm256_cmp_pd(_mm256_and_pd(value, magnitudeBits), infinity, _CMP_LT_OQ));
        // A sample that is not finite lands anywhere in the bins, and is not counted.
        const __m128i estimate =
            _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(value, low), scale));
        const __m128i bin = _mm_min_epi32(_mm_max_epi32(estimate, first), last);
        const __m256d below = _mm256_cmp_pd(value, _mm256_i32gather_pd(edges, bin, 8), _CMP_LT_OQ);
        const __m256d beyond =
            _mm256_cmp_pd(value, _mm256_i32gather_pd(edges + 1, bin, 8), _CMP_GE_OQ);
        const int lower = _mm256_movemask_pd(below);
        const int higher = _mm256_movemask_pd(beyond) & ~lower;
        alignas(16) std::int32_t bins[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(bins), bin);
        for (int lane = 0; lane < 4; ++lane) {
            if (!(finite >> lane & 1))
                continue;
            int found = bins[lane];
            if (lower >> lane & 1)
                --found;
            else if (found != binOf.Last() && (higher >> lane & 1))
                ++found;
            ++counts[found];
        }
    }
    return i;
}
#endif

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
    // Bytes have few values, and so do words beside a plane of some hundred thousand: each value of
    // each channel is counted, and then its bin found once.
    std::vector<std::uint64_t> valueCounts;
    pixels([&](const Plane& plane) {
        const std::size_t count = plane.SamplesPerRow();
        WithSampleType(plane.format, [&]<class Sample>(Sample) {
            if constexpr (std::is_same_v<Sample, std::uint8_t> ||
                          std::is_same_v<Sample, std::uint16_t>) {
                constexpr std::size_t kValues = std::size_t{1} << (8 * sizeof(Sample));
                constexpr std::size_t kSamplesPerValue = sizeof(Sample) == 1 ? 0 : 4;
                if (count * std::size_t(plane.height) >= kSamplesPerValue * kValues * channels) {
                    valueCounts.resize(kValues * channels);
                    for (int y = 0; y < plane.height; ++y) {
                        const Sample* row = plane.Row<Sample>(y);
                        int channel = 0;
                        for (std::size_t i = 0; i < count; ++i) {
                            ++valueCounts[std::size_t(row[i]) * channels + channel];
                            if (++channel == channels)
                                channel = 0;
                        }
                    }
                    return;
                }
            }
            for (int y = 0; y < plane.height; ++y) {
                const Sample* row = plane.Row<Sample>(y);
                std::size_t i = 0;
#if defined(__SSE2__)
                if constexpr (std::is_same_v<Sample, float>) {
                    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
                    if (channels == 1 && hasAvx2)
                        i = CountFloatsByFours(row, count, binOf, counts);
                }
#endif
                // The channels of a pixel lie side by side, so the channel of a sample goes round.
                int channel = 0;
                for (; i < count; ++i) {
                    const double value = double(row[i]);
                    if (std::isfinite(value))
                        ++counts[std::size_t(binOf(value)) * channels + channel];
                    if (++channel == channels)
                        channel = 0;
                }
            }
        });
    });
    for (std::size_t value = 0; value < valueCounts.size() / channels; ++value) {
        for (int channel = 0; channel < channels; ++channel) {
            const std::uint64_t found = valueCounts[value * channels + channel];
            if (found != 0)
                counts[std::size_t(binOf(double(value))) * channels + channel] += found;
        }
    }
}

double ValueBins::Edge(int bin) const
{
    if (bin == binCount_)
        return range_.high;
    return EdgeOf(range_, bin, binCount_);
}

std::uint64_t ValueBins::Population(int bin, int channel) const
{
    const std::uint64_t* counts = counts_.data() + std::size_t(bin) * channels_;
    if (channel >= 0)
        return counts[channel];
    return std::accumulate(counts, counts + channels_, std::uint64_t{0});
}

} // namespace hx::host
