#include "HxAlignLib/alignment/kernels/windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hx::align {
namespace {

/// The weight of a pixel `d` pixels from the nearer edge of a band that rises from `zeroUpTo` to
/// `oneBeyond`.
double BandFactor(int d, double oneBeyond, double zeroUpTo)
{
    if (d > oneBeyond)
        return 1.0;
    if (d > zeroUpTo)
        return (d - zeroUpTo) / (oneBeyond - zeroUpTo);
    return 0.0;
}

/// Integers of up to 24 bits, and their sums up to this, are floats exactly.
constexpr std::int64_t kExactInFloat = std::int64_t{1} << 24;

/// Four samples of a row, and four floats, worked on side by side.
constexpr int kLanes = 4;
using Floats = float __attribute__((vector_size(kLanes * sizeof(float))));

template <class Sample>
Floats LoadFloats(const Sample* samples)
{
    typedef Sample Samples __attribute__((vector_size(kLanes * sizeof(Sample))));
    Samples lanes;
    std::memcpy(&lanes, samples, sizeof lanes);
    return __builtin_convertvector(lanes, Floats);
}

Floats Reversed(Floats lanes)
{
    using Order = std::int32_t __attribute__((vector_size(kLanes * sizeof(std::int32_t))));
    return __builtin_shuffle(lanes, Order{3, 2, 1, 0});
}

#if defined(__x86_64__)
using EightFloatLanes = float __attribute__((vector_size(8 * sizeof(float))));

/// Eight samples as floats. Integers are widened in the vector: converted as a vector of bytes,
/// they would go one at a time.
template <class Sample>
[[gnu::target("avx2"), gnu::always_inline]] inline EightFloatLanes EightFloats(const Sample* in)
{
    __m256 floats;
    if constexpr (std::is_same_v<Sample, std::uint8_t>) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
        floats = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
    } else if constexpr (std::is_same_v<Sample, std::uint16_t>) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        floats = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(words));
    } else {
        static_assert(std::is_same_v<Sample, float>);
        floats = _mm256_loadu_ps(in);
    }
    EightFloatLanes lanes;
    std::memcpy(&lanes, &floats, sizeof lanes);
    return lanes;
}

/// A row of samples as floats, eight at a time; returns how many it took.
template <class Sample>
[[gnu::target("avx2")]] int EightsAsFloats(const Sample* in, float* out, int count)
{
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const EightFloatLanes floats = EightFloats(in + x);
        std::memcpy(out + x, &floats, sizeof floats);
    }
    return x;
}

/// WeighHalfRow() eight pixels at a time, where the processor holds eight floats in a vector;
/// returns how many pixels it weighed.
template <class Sample, bool kBackwards>
[[gnu::target("avx2")]] int WeighHalfRowByEights(const Sample* in, float* out, const float* weights,
                                                 int count, float value)
{
    constexpr int kWide = 8;
    using WideFloats = EightFloatLanes;
    using Order = std::int32_t __attribute__((vector_size(kWide * sizeof(std::int32_t))));
    int x = 0;
    for (; x + kWide <= count; x += kWide) {
        WideFloats m;
        std::memcpy(&m, weights + (kBackwards ? count - kWide - x : x), sizeof m);
        if constexpr (kBackwards)
            m = __builtin_shuffle(m, Order{7, 6, 5, 4, 3, 2, 1, 0});
        const WideFloats blended = EightFloats(in + x) * m + (1.0f - m) * value;
        std::memcpy(out + x, &blended, sizeof blended);
    }
    return x;
}
#endif

/// One row's half of the window: pixel x weighs `weights[x]`, or from the middle on, where the
/// weights run backwards, `weights[count - 1 - x]`. As one pixel alone, lane by lane.
template <class Sample, bool kBackwards>
void WeighHalfRow(const Sample* in, float* out, const float* weights, int count, float value)
{
    int x = 0;
#if defined(__x86_64__)
    static const bool kByEights = __builtin_cpu_supports("avx2");
    if (kByEights)
        x = WeighHalfRowByEights<Sample, kBackwards>(in, out, weights, count, value);
#endif
    for (; x + kLanes <= count; x += kLanes) {
        const Floats m = kBackwards ? Reversed(LoadFloats(weights + count - kLanes - x))
                                    : LoadFloats(weights + x);
        const Floats blended = LoadFloats(in + x) * m + (1.0f - m) * value;
        std::memcpy(out + x, &blended, sizeof blended);
    }
    for (; x < count; ++x) {
        const float m = kBackwards ? weights[count - 1 - x] : weights[x];
        out[x] = float(in[x]) * m + (1.0f - m) * value;
    }
}

/// A row of samples as floats. The compiler would convert bytes one at a time.
template <class Sample>
void CopyAsFloats(const Sample* in, float* out, int count)
{
    int x = 0;
#if defined(__x86_64__)
    static const bool kByEights = __builtin_cpu_supports("avx2");
    if (kByEights)
        x = EightsAsFloats(in, out, count);
#endif
    for (; x < count; ++x)
        out[x] = float(in[x]);
}

/// The sum of a row of bytes, or of 16-bit samples, in lanes of 32 bits, which a row of at most
/// 65,537 samples cannot overflow.
constexpr int kShortRow = 65537;

std::uint32_t ShortRowSum(const std::uint8_t* row, int count)
{
    int x = 0;
    std::uint32_t sum = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, summed by eights into the two halves of a vector.
    __m128i sums = _mm_setzero_si128();
    for (; x + 16 <= count; x += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    }
    sum =
        std::uint32_t(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    for (; x < count; ++x)
        sum += row[x];
    return sum;
}

std::uint32_t ShortRowSum(const std::uint16_t* row, int count)
{
    int x = 0;
    std::uint32_t sum = 0;
#if defined(__SSE2__)
    // Eight samples at a time, widened into four lanes of 32 bits, two in each: the compiler
    // adds them one by one.
    __m128i sums = _mm_setzero_si128();
    for (; x + 8 <= count; x += 8) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        sums = _mm_add_epi32(sums, _mm_unpacklo_epi16(words, _mm_setzero_si128()));
        sums = _mm_add_epi32(sums, _mm_unpackhi_epi16(words, _mm_setzero_si128()));
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
    sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; x < count; ++x)
        sum += row[x];
    return sum;
}

template <class Sample>
std::int64_t RowSum(const Sample* row, int count)
{
    if constexpr (sizeof(Sample) <= sizeof(std::uint16_t) && std::is_unsigned_v<Sample>) {
        if (count <= kShortRow)
            return ShortRowSum(row, count);
    }
    std::int64_t sum = 0;
    for (int x = 0; x < count; ++x)
        sum += std::int64_t(row[x]);
    return sum;
}

} // namespace

template <class Sample>
float SumOneByOne(const Plane<const Sample>& samples, const FloatPlane* copy)
{
    // While the sum of integer samples stays exact in a float, every float addition is exact
    // too: whole rows are added as integers, and only the rest one float at a time. A copy costs
    // little beside the additions, each of which waits for the last.
    std::int64_t exact = 0;
    bool rounding = std::is_floating_point_v<Sample>;
    float sum = 0.0f;
    for (int y = 0; y < samples.Height(); ++y) {
        const Sample* row = samples.Row(y);
        float* out = copy ? copy->Row(y) : nullptr;
        if (!rounding) {
            const std::int64_t rowSum = RowSum(row, samples.Width());
            if (out)
                CopyAsFloats(row, out, samples.Width());
            if (exact + rowSum <= kExactInFloat) {
                exact += rowSum;
                continue;
            }
            sum = float(exact);
            rounding = true;
        }
        if (out) {
            CopyAsFloats(row, out, samples.Width());
            for (int x = 0; x < samples.Width(); ++x)
                sum += out[x];
        } else {
            for (int x = 0; x < samples.Width(); ++x)
                sum += float(row[x]);
        }
    }
    return rounding ? sum : float(exact);
}

template <class Sample>
double SumInDouble(const Plane<const Sample>& samples)
{
    const auto oneByOne = [&] {
        double sum = 0.0;
        for (int y = 0; y < samples.Height(); ++y) {
            const Sample* row = samples.Row(y);
            for (int x = 0; x < samples.Width(); ++x)
                sum += double(row[x]);
        }
        return sum;
    };
    if constexpr (std::is_floating_point_v<Sample>) {
        return oneByOne();
    } else {
        // Every partial sum of integers that are not negative is at most the whole: while that is
        // exact in a double, so is each addition, and the rows may be added as integers.
        constexpr std::int64_t kExactInDouble = std::int64_t{1} << 53;
        std::int64_t exact = 0;
        for (int y = 0; y < samples.Height(); ++y) {
            exact += RowSum(samples.Row(y), samples.Width());
            if (exact > kExactInDouble)
                return oneByOne();
        }
        return double(exact);
    }
}

template <class Sample>
bool ApplyWindow(const Plane<const Sample>& source, const FloatPlane& target,
                 const FloatImage& quarter, float value)
{
    const int width = target.Width();
    const int height = target.Height();
    const int w = quarter.Width();
    const int h = quarter.Height();
    if (width != 2 * w || height != 2 * h)
        return false;
    for (int y = 0; y < height; ++y) {
        const float* weights = &quarter.Samples()[std::size_t(y < h ? y : height - 1 - y) * w];
        const Sample* in = source.Row(y);
        float* out = target.Row(y);
        WeighHalfRow<Sample, false>(in, out, weights, w, value);
        WeighHalfRow<Sample, true>(in + w, out + w, weights, w, value);
    }
    return true;
}

bool ApplyWindow(const FloatPlane& plane, const FloatImage& quarter, float value)
{
    const std::vector<const float*> rows(plane.Rows().begin(), plane.Rows().end());
    return ApplyWindow(ConstFloatPlane(rows, plane.Width()), plane, quarter, value);
}

template float SumOneByOne(const Plane<const std::uint8_t>&, const FloatPlane*);
template float SumOneByOne(const Plane<const std::uint16_t>&, const FloatPlane*);
template float SumOneByOne(const Plane<const float>&, const FloatPlane*);
template double SumInDouble(const Plane<const std::uint8_t>&);
template double SumInDouble(const Plane<const std::uint16_t>&);
template double SumInDouble(const Plane<const float>&);
template bool ApplyWindow(const Plane<const std::uint8_t>&, const FloatPlane&, const FloatImage&,
                          float);
template bool ApplyWindow(const Plane<const std::uint16_t>&, const FloatPlane&, const FloatImage&,
                          float);
template bool ApplyWindow(const Plane<const float>&, const FloatPlane&, const FloatImage&, float);

FloatImage RadialWindowQuarter(int size, float inner, float outer)
{
    const int half = size / 2;
    FloatImage quarter(half, half);
    const double r1 = inner * float(size) / 2.0f;
    const double r2 = outer * float(size) / 2.0f;
    for (int j = 0; j < half; ++j) {
        const float y = float(j - half);
        for (int i = 0; i <= j; ++i) {
            const float x = float(i - half);
            const double d = std::sqrt(double(x * x + y * y));
            double weight = 0.0;
            if (d < r1)
                weight = 1.0;
            else if (d < r2)
                weight = (r2 - d) / (r2 - r1);
            quarter.At(i, j) = float(weight);
            quarter.At(j, i) = float(weight);
        }
    }
    return quarter;
}

FloatImage RectangularWindowQuarter(int width, int height, float inner, float outer)
{
    FloatImage quarter(width / 2, height / 2);
    const double x1 = width * (1.0 - inner) / 2;
    const double x2 = width * (1.0 - outer) / 2;
    const double y1 = height * (1.0 - inner) / 2;
    const double y2 = height * (1.0 - outer) / 2;
    for (int j = 0; j < quarter.Height(); ++j) {
        const double rowFactor = BandFactor(j, y1, y2);
        for (int i = 0; i < quarter.Width(); ++i)
            quarter.At(i, j) = float(BandFactor(i, x1, x2) * rowFactor);
    }
    return quarter;
}

void SuppressCentre(const FloatPlane& spectrum)
{
    const int width = spectrum.Width();
    const int height = spectrum.Height();
    const int cx = width / 2;
    const int cy = height / 2;
    // A spectrum is periodic: on a side of 2, the neighbours beyond the centre wrap round.
    float sum = 0.0f;
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x)
            sum += spectrum.At(x % width, y % height);
    }
    float& centre = spectrum.At(cx, cy);
    centre = (sum - centre) * 0.125f;
}

} // namespace hx::align
