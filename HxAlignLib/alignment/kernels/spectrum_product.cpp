#include "HxAlignLib/alignment/kernels/spectrum_product.h"

#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace hx::align {
namespace {

/// One coefficient of the product.
template <bool kFull>
void MultiplyConjugateAt(float* p, const float* q)
{
    const double fr = p[0];
    const double fi = p[1];
    const double gr = q[0];
    const double gi = q[1];
    double re = fr * gr + fi * gi;
    double im = fi * gr - fr * gi;
    if constexpr (!kFull) {
        const double magnitude = std::sqrt(gr * gr + gi * gi);
        re = magnitude > 0.0 ? re / magnitude : fr;
        im = magnitude > 0.0 ? im / magnitude : fi;
    }
    const bool defined = re == re && im == im;
    p[0] = defined ? float(re) : 0.0f;
    p[1] = defined ? float(im) : 0.0f;
}

#if defined(__SSE2__)
/// Two coefficients of the full product at once, as MultiplyConjugateAt() makes each: the same
/// operations in each lane, and so the same bits.
void MultiplyConjugateTwo(float* p, const float* q)
{
    const __m128 f = _mm_loadu_ps(p);
    const __m128 g = _mm_loadu_ps(q);
    const __m128d f0 = _mm_cvtps_pd(f);
    const __m128d f1 = _mm_cvtps_pd(_mm_movehl_ps(f, f));
    const __m128d g0 = _mm_cvtps_pd(g);
    const __m128d g1 = _mm_cvtps_pd(_mm_movehl_ps(g, g));
    const __m128d fr = _mm_unpacklo_pd(f0, f1);
    const __m128d fi = _mm_unpackhi_pd(f0, f1);
    const __m128d gr = _mm_unpacklo_pd(g0, g1);
    const __m128d gi = _mm_unpackhi_pd(g0, g1);
    // Ordered where neither part is NaN; elsewhere both parts become +0.
    const __m128d re = _mm_add_pd(_mm_mul_pd(fr, gr), _mm_mul_pd(fi, gi));
    const __m128d im = _mm_sub_pd(_mm_mul_pd(fi, gr), _mm_mul_pd(fr, gi));
    const __m128d defined = _mm_cmpord_pd(re, im);
    const __m128d real = _mm_and_pd(re, defined);
    const __m128d imaginary = _mm_and_pd(im, defined);
    const __m128 first = _mm_cvtpd_ps(_mm_unpacklo_pd(real, imaginary));
    const __m128 second = _mm_cvtpd_ps(_mm_unpackhi_pd(real, imaginary));
    _mm_storeu_ps(p, _mm_movelh_ps(first, second));
}

/// The parts of four coefficients of each spectrum, in doubles, lane k for coefficient k.
struct FourCoefficients {
    __m256d fr;
    __m256d fi;
    __m256d gr;
    __m256d gi;
};

/// The parts are parted while still floats, where a shuffle of four takes one instruction: the
/// widening then needs none.
[[gnu::target("avx")]] inline FourCoefficients LoadFour(const float* p, const float* q)
{
    const __m128 f0 = _mm_loadu_ps(p);
    const __m128 f1 = _mm_loadu_ps(p + 4);
    const __m128 g0 = _mm_loadu_ps(q);
    const __m128 g1 = _mm_loadu_ps(q + 4);
    constexpr int kReals = _MM_SHUFFLE(2, 0, 2, 0);
    constexpr int kImaginaries = _MM_SHUFFLE(3, 1, 3, 1);
    return {_mm256_cvtps_pd(_mm_shuffle_ps(f0, f1, kReals)),
            _mm256_cvtps_pd(_mm_shuffle_ps(f0, f1, kImaginaries)),
            _mm256_cvtps_pd(_mm_shuffle_ps(g0, g1, kReals)),
            _mm256_cvtps_pd(_mm_shuffle_ps(g0, g1, kImaginaries))};
}

/// Stores four coefficients of the product, both parts +0 where either is NaN.
[[gnu::target("avx")]] inline void StoreFour(float* p, __m256d re, __m256d im)
{
    const __m256d defined = _mm256_cmp_pd(re, im, _CMP_ORD_Q);
    const __m128 real = _mm256_cvtpd_ps(_mm256_and_pd(re, defined));
    const __m128 imaginary = _mm256_cvtpd_ps(_mm256_and_pd(im, defined));
    _mm_storeu_ps(p, _mm_unpacklo_ps(real, imaginary));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(real, imaginary));
}

/// Rows of the full product, four coefficients at a time, as MultiplyConjugateAt() makes each.
[[gnu::target("avx")]] void FullProductByFours(float* p, const float* q, int floats)
{
    int x = 0;
    for (; x + 8 <= floats; x += 8) {
        const FourCoefficients c = LoadFour(p + x, q + x);
        StoreFour(p + x, _mm256_add_pd(_mm256_mul_pd(c.fr, c.gr), _mm256_mul_pd(c.fi, c.gi)),
                  _mm256_sub_pd(_mm256_mul_pd(c.fi, c.gr), _mm256_mul_pd(c.fr, c.gi)));
    }
    for (; x < floats; x += 2)
        MultiplyConjugateAt<true>(p + x, q + x);
}

/// FullProductByFours() with one of each pair of products fused into the sum. A product of two
/// floats is exact in a double, so the sum is rounded once either way: the same bits, NaN and
/// infinity where they were, and the same sign of a zero.
[[gnu::target("avx,fma")]] void FusedProductByFours(float* p, const float* q, int floats)
{
    int x = 0;
    for (; x + 8 <= floats; x += 8) {
        const FourCoefficients c = LoadFour(p + x, q + x);
        StoreFour(p + x, _mm256_fmadd_pd(c.fi, c.gi, _mm256_mul_pd(c.fr, c.gr)),
                  _mm256_fmsub_pd(c.fi, c.gr, _mm256_mul_pd(c.fr, c.gi)));
    }
    for (; x < floats; x += 2)
        MultiplyConjugateAt<true>(p + x, q + x);
}

/// Rows of the phase product, four coefficients at a time, as MultiplyConjugateAt() makes each:
/// square roots and quotients of doubles are rounded as they are one at a time. Each quotient is
/// worked out, and kept only where the magnitude is above 0.
[[gnu::target("avx")]] void PhaseProductByFours(float* p, const float* q, int floats)
{
    const __m256d zero = _mm256_setzero_pd();
    int x = 0;
    for (; x + 8 <= floats; x += 8) {
        const FourCoefficients c = LoadFour(p + x, q + x);
        const __m256d re = _mm256_add_pd(_mm256_mul_pd(c.fr, c.gr), _mm256_mul_pd(c.fi, c.gi));
        const __m256d im = _mm256_sub_pd(_mm256_mul_pd(c.fi, c.gr), _mm256_mul_pd(c.fr, c.gi));
        const __m256d magnitude =
            _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(c.gr, c.gr), _mm256_mul_pd(c.gi, c.gi)));
        const __m256d positive = _mm256_cmp_pd(magnitude, zero, _CMP_GT_OQ);
        StoreFour(p + x, _mm256_blendv_pd(c.fr, _mm256_div_pd(re, magnitude), positive),
                  _mm256_blendv_pd(c.fi, _mm256_div_pd(im, magnitude), positive));
    }
    for (; x < floats; x += 2)
        MultiplyConjugateAt<false>(p + x, q + x);
}
#endif

/// Rows of the full product, two coefficients at a time where the processor has vectors.
void FullProductByTwos(float* p, const float* q, int floats)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= floats; x += 4)
        MultiplyConjugateTwo(p + x, q + x);
#endif
    for (; x < floats; x += 2)
        MultiplyConjugateAt<true>(p + x, q + x);
}

void PhaseProductOneByOne(float* p, const float* q, int floats)
{
    for (int x = 0; x < floats; x += 2)
        MultiplyConjugateAt<false>(p + x, q + x);
}

using RowProduct = void (*)(float* p, const float* q, int floats);

RowProduct PhaseProduct()
{
#if defined(__SSE2__)
    static const RowProduct chosen =
        __builtin_cpu_supports("avx") ? PhaseProductByFours : PhaseProductOneByOne;
    return chosen;
#else
    return PhaseProductOneByOne;
#endif
}

RowProduct FullProduct()
{
#if defined(__SSE2__)
    static const RowProduct chosen = __builtin_cpu_supports("fma")   ? FusedProductByFours
                                     : __builtin_cpu_supports("avx") ? FullProductByFours
                                                                     : FullProductByTwos;
    return chosen;
#else
    return FullProductByTwos;
#endif
}

} // namespace

void MultiplyConjugate(const FloatPlane& f, const ConstFloatPlane& g, bool full)
{
    const RowProduct product = full ? FullProduct() : PhaseProduct();
    for (int y = 0; y < f.Height(); ++y)
        product(f.Row(y), g.Row(y), 2 * f.Width());
}

} // namespace hx::align
