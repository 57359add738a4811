#include "HxAlignLib/tiling/stitching/row_blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hx::tiling {
namespace {

#if defined(__SSE2__)
/// Eight mixes of 16 bits, as Blend() makes each. The sum w a + (255 - w) b is at most 255 * 255,
/// so it fits 16 bits, and below 2^16 the quotient by 255 is the product by 0x8081 shifted right
/// by 23.
__m128i MixEight(__m128i earlier, __m128i own, __m128i weights)
{
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), weights);
    const __m128i sum =
        _mm_add_epi16(_mm_mullo_epi16(weights, earlier), _mm_mullo_epi16(rest, own));
    return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(std::int16_t(0x8081))), 7);
}
#endif

} // namespace

void BlendRow(const std::uint8_t* earlier, std::uint8_t* own, const std::uint8_t* weights,
              std::size_t pixels, std::size_t channels)
{
    std::size_t p = 0;
#if defined(__SSE2__)
    if (channels == 1) {
        const __m128i zero = _mm_setzero_si128();
        for (; p + 16 <= pixels; p += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(earlier + p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own + p));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + p));
            const __m128i low = MixEight(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                         _mm_unpacklo_epi8(w, zero));
            const __m128i high = MixEight(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                          _mm_unpackhi_epi8(w, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(own + p), _mm_packus_epi16(low, high));
        }
    }
#endif
    BlendRow<std::uint8_t>(earlier + p * channels, own + p * channels, weights + p, pixels - p,
                           channels);
}

} // namespace hx::tiling
