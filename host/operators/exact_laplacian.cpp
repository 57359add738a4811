#include "host/operators/exact_laplacian.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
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

/// Whether every sample is a whole number within kLargestSample and none is a negative zero, which
/// the kernel's zero-sided terms would turn into the sign of a zero result.
bool HoldsSmallWholeNumbers(const Plane& pixels)
{
    for (int y = 0; y < pixels.height; ++y) {
        const float* row = pixels.Row<float>(y);
        int x = 0;
#if defined(__SSE2__)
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
        for (int x = 0; x < w; ++x)
            out[x] = above[x + 1] + below[x] + here[x] + here[x + 2] - 4.0f * here[x + 1];
        std::swap(above, here);
        if (y + 1 < h)
            keep(here, pixels.Row<float>(y + 1));
    }
    return true;
}

} // namespace hx::host
