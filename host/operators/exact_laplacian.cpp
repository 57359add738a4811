#include "host/operators/exact_laplacian.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace hx::host {
namespace {

/// Whole numbers up to this give a Laplacian, four of them less four times a fifth, of at most
/// 2^24 in magnitude: exact in floats and in doubles, in whatever order it is summed.
constexpr float kLargestSample = 2097152.0f;

/// Whether the sample is a whole number within kLargestSample and no negative zero. A NaN fails.
int IsSmallWholeNumber(float v)
{
    const float bounded = std::fabs(v) <= kLargestSample ? v : 0.5f;
    const bool negativeZero = v == 0.0f && std::signbit(v);
    return int(float(std::int32_t(bounded)) == bounded && !negativeZero);
}

#if defined(__SSE2__)
/// Whether samples 0 to the returned count of the row, eight at a time, are small whole numbers
/// and no negative zero, as in HoldsSmallWholeNumbers(); -1 where one is not.
[[gnu::target("avx2")]] int SmallWholeNumbersByEights(const float* row, int width)
{
    const __m256 limit = _mm256_set1_ps(kLargestSample);
    const __m256i negativeZero = _mm256_set1_epi32(INT32_MIN);
    const __m256 magnitudeBits = _mm256_castsi256_ps(_mm256_set1_epi32(INT32_MAX));
    __m256 held = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256 v = _mm256_loadu_ps(row + x);
        const __m256 within = _mm256_cmp_ps(_mm256_and_ps(v, magnitudeBits), limit, _CMP_LE_OQ);
        const __m256 whole =
            _mm256_cmp_ps(_mm256_cvtepi32_ps(_mm256_cvttps_epi32(v)), v, _CMP_EQ_OQ);
        const __m256 signedZero =
            _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(v), negativeZero));
        held = _mm256_and_ps(held, _mm256_and_ps(within, _mm256_andnot_ps(signedZero, whole)));
    }
    return _mm256_movemask_ps(held) == 0xFF ? x : -1;
}
#endif

/// Whether every sample is a whole number within kLargestSample and none is a negative zero, which
/// the kernel's zero-sided terms would turn into the sign of a zero result.
bool HoldsSmallWholeNumbers(const Plane& pixels)
{
#if defined(__SSE2__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif
    for (int y = 0; y < pixels.height; ++y) {
        const float* row = pixels.Row<float>(y);
        int x = 0;
#if defined(__SSE2__)
        if (hasAvx2) {
            x = SmallWholeNumbersByEights(row, pixels.width);
            if (x < 0)
                return false;
        }
        // Four at a time: within the limit (which no NaN is), equal to itself truncated, and not
        // the bits of a negative zero.
        const __m128 limit = _mm_set1_ps(kLargestSample);
        const __m128i negativeZero = _mm_set1_epi32(INT32_MIN);
        const __m128 magnitudeBits = _mm_castsi128_ps(_mm_set1_epi32(INT32_MAX));
        __m128 held = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (; x + 4 <= pixels.width; x += 4) {
            const __m128 v = _mm_loadu_ps(row + x);
            const __m128 within = _mm_cmple_ps(_mm_and_ps(v, magnitudeBits), limit);
            const __m128 whole = _mm_cmpeq_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(v)), v);
            const __m128 signedZero =
                _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(v), negativeZero));
            held = _mm_and_ps(held, _mm_and_ps(within, _mm_andnot_ps(signedZero, whole)));
        }
        if (_mm_movemask_ps(held) != 0xF)
            return false;
#endif
        int small = 1;
        for (; x < pixels.width; ++x)
            small &= IsSmallWholeNumber(row[x]);
        if (!small)
            return false;
    }
    return true;
}

float LaplacianAt(const float* above, const float* here, const float* below, int x)
{
    return above[x + 1] + below[x] + here[x] + here[x + 2] - 4.0f * here[x + 1];
}

#if defined(__SSE2__)
/// LaplacianAt() eight samples at a time; returns where the rest of the row starts.
[[gnu::target("avx")]] int LaplacianByEights(const float* above, const float* here,
                                             const float* below, float* out, int width)
{
    const __m256 four = _mm256_set1_ps(4.0f);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256 sum = _mm256_add_ps(_mm256_loadu_ps(above + x + 1), _mm256_loadu_ps(below + x));
        sum = _mm256_add_ps(sum, _mm256_loadu_ps(here + x));
        sum = _mm256_add_ps(sum, _mm256_loadu_ps(here + x + 2));
        _mm256_storeu_ps(out + x,
                         _mm256_sub_ps(sum, _mm256_mul_ps(four, _mm256_loadu_ps(here + x + 1))));
    }
    return x;
}

/// The same four samples at a time.
int LaplacianByFours(const float* above, const float* here, const float* below, float* out,
                     int width)
{
    const __m128 four = _mm_set1_ps(4.0f);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128 sum = _mm_add_ps(_mm_loadu_ps(above + x + 1), _mm_loadu_ps(below + x));
        sum = _mm_add_ps(sum, _mm_loadu_ps(here + x));
        sum = _mm_add_ps(sum, _mm_loadu_ps(here + x + 2));
        _mm_storeu_ps(out + x, _mm_sub_ps(sum, _mm_mul_ps(four, _mm_loadu_ps(here + x + 1))));
    }
    return x;
}
#endif

/// One row of the Laplacian from the rows above and at it as they were, each with its reflected
/// samples, and the row below.
void LaplacianRow(const float* above, const float* here, const float* below, float* out, int width)
{
    int x = 0;
#if defined(__SSE2__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    x = hasAvx ? LaplacianByEights(above, here, below, out, width)
               : LaplacianByFours(above, here, below, out, width);
#endif
    for (; x < width; ++x)
        out[x] = LaplacianAt(above, here, below, x);
}

} // namespace

bool WholeNumberLaplacian(const Plane& pixels)
{
    if (!pixels.format.IsFloat() || pixels.format.BytesPerSample() != int(sizeof(float)) ||
        pixels.format.channels != 1 || !HoldsSmallWholeNumbers(pixels)) {
        return false;
    }
    const int w = pixels.width;
    const int h = pixels.height;
    if (w == 0 || h == 0)
        return true;
    // The rows above and at y as they were, each with the reflected sample on either side: the
    // border repeats the edge sample, as the filter in doubles reflects it.
    std::vector<float> rows(2 * (std::size_t(w) + 2));
    float* above = rows.data();
    float* here = above + w + 2;
    const auto keep = [&](float* kept, const float* row) {
        std::copy_n(row, w, kept + 1);
        kept[0] = row[0];
        kept[w + 1] = row[w - 1];
    };
    keep(here, pixels.Row<float>(0));
    std::copy_n(here, w + 2, above);
    for (int y = 0; y < h; ++y) {
        float* out = pixels.Row<float>(y);
        const float* below = y + 1 < h ? pixels.Row<float>(y + 1) : here + 1;
        LaplacianRow(above, here, below, out, w);
        std::swap(above, here);
        if (y + 1 < h)
            keep(here, pixels.Row<float>(y + 1));
    }
    return true;
}

} // namespace hx::host
