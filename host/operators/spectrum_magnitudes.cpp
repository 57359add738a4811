#include "host/operators/spectrum_magnitudes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hx::host {
namespace {

#if defined(__x86_64__)
/// Magnitude() of the first coefficients, four at a time; returns how many it took.
[[gnu::target("avx")]] int FourMagnitudesAtOnce(const float* re, const float* im, float* magnitudes,
                                                int count)
{
    int u = 0;
    for (; u + 4 <= count; u += 4) {
        const __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(re + u));
        const __m256d i = _mm256_cvtps_pd(_mm_loadu_ps(im + u));
        const __m256d squares = _mm256_add_pd(_mm256_mul_pd(r, r), _mm256_mul_pd(i, i));
        _mm_storeu_ps(magnitudes + u, _mm256_cvtpd_ps(_mm256_sqrt_pd(squares)));
    }
    return u;
}
#endif

} // namespace

// Several at a time where the processor takes the square roots of two or four doubles at once:
// the same operations in each lane, and so the same bits.
void Magnitudes(const float* re, const float* im, float* magnitudes, int count)
{
    int u = 0;
#if defined(__x86_64__)
    static const bool kFourAtOnce = __builtin_cpu_supports("avx");
    if (kFourAtOnce)
        u = FourMagnitudesAtOnce(re, im, magnitudes, count);
    const auto pair = [](const float* parts) {
        return _mm_cvtps_pd(
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(parts))));
    };
    for (; u + 2 <= count; u += 2) {
        const __m128d r = pair(re + u);
        const __m128d i = pair(im + u);
        const __m128d squares = _mm_add_pd(_mm_mul_pd(r, r), _mm_mul_pd(i, i));
        _mm_storel_pi(reinterpret_cast<__m64*>(magnitudes + u), _mm_cvtpd_ps(_mm_sqrt_pd(squares)));
    }
#endif
    for (; u < count; ++u)
        magnitudes[u] = Magnitude(re[u], im[u]);
}

} // namespace hx::host
