#include "HxAlignLib/alignment/kernels/log_polar.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hx::align {
namespace {

double PowerBySquaring(double base, int exponent)
{
    double result = 1.0;
    for (; exponent > 0; exponent >>= 1) {
        if (exponent & 1)
            result *= base;
        base *= base;
    }
    return result;
}

/// One cell of Sample(): its four neighbours at `top` and the row below, `width` on.
float SampleCell(const float* top, const float* bottom, float fx, float fy, float r)
{
    const float upper = top[0] + fx * (top[1] - top[0]);
    const float lower = bottom[0] + fx * (bottom[1] - bottom[0]);
    return (upper + fy * (lower - upper)) * r;
}

#if defined(__x86_64__)
/// The two neighbours side by side of the cells at offsets a and b from `row`: the lower half and
/// the upper half of the vector, so that one shuffle puts the left and the right neighbours of
/// eight cells in order.
[[gnu::always_inline]] inline __m128 LoadPairs(const float* row, std::int32_t a, std::int32_t b)
{
    return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(row + a)),
                        reinterpret_cast<const __m64*>(row + b));
}
#endif

#if defined(__x86_64__)
/// The cells of one grid row of a spectrum whose rows follow one another from `first`, eight at a
/// time, each through the same operations as SampleCell(), and so to the same bits. A cell's two
/// neighbours side by side are loaded together. Returns how many cells it filled.
template <bool kAllInside>
[[gnu::target("avx2")]] int SampleByEights(const float* first, int width,
                                           const std::int32_t* offsets, const float* fxs,
                                           const float* fys, float r, float* out, int count)
{
    const __m256 radius = _mm256_set1_ps(r);
    const float* below = first + width;
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256i offset = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + j));
        if (!kAllInside && _mm256_movemask_ps(_mm256_castsi256_ps(offset)) != 0) {
            // A cell whose neighbours leave the spectrum: these eight one by one.
            for (int k = j; k < j + 8; ++k) {
                const float* top = offsets[k] < 0 ? nullptr : first + offsets[k];
                out[k] = top ? SampleCell(top, top + width, fxs[k], fys[k], r) : 0.0f;
            }
            continue;
        }
        // Each address from its offset in a register of its own: built in vectors, the addresses
        // would have to be moved out of them one by one, which costs more than the loads.
        const std::int32_t o0 = offsets[j];
        const std::int32_t o1 = offsets[j + 1];
        const std::int32_t o2 = offsets[j + 2];
        const std::int32_t o3 = offsets[j + 3];
        const std::int32_t o4 = offsets[j + 4];
        const std::int32_t o5 = offsets[j + 5];
        const std::int32_t o6 = offsets[j + 6];
        const std::int32_t o7 = offsets[j + 7];
        const __m128 top01 = LoadPairs(first, o0, o1);
        const __m128 top45 = LoadPairs(first, o4, o5);
        const __m128 top23 = LoadPairs(first, o2, o3);
        const __m128 top67 = LoadPairs(first, o6, o7);
        const __m128 bottom01 = LoadPairs(below, o0, o1);
        const __m128 bottom45 = LoadPairs(below, o4, o5);
        const __m128 bottom23 = LoadPairs(below, o2, o3);
        const __m128 bottom67 = LoadPairs(below, o6, o7);
        const __m256 topA = _mm256_insertf128_ps(_mm256_castps128_ps256(top01), top45, 1);
        const __m256 topB = _mm256_insertf128_ps(_mm256_castps128_ps256(top23), top67, 1);
        const __m256 bottomA = _mm256_insertf128_ps(_mm256_castps128_ps256(bottom01), bottom45, 1);
        const __m256 bottomB = _mm256_insertf128_ps(_mm256_castps128_ps256(bottom23), bottom67, 1);
        const __m256 t0 = _mm256_shuffle_ps(topA, topB, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 t1 = _mm256_shuffle_ps(topA, topB, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256 b0 = _mm256_shuffle_ps(bottomA, bottomB, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 b1 = _mm256_shuffle_ps(bottomA, bottomB, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256 fx = _mm256_loadu_ps(fxs + j);
        const __m256 fy = _mm256_loadu_ps(fys + j);
        const __m256 upper = _mm256_add_ps(t0, _mm256_mul_ps(fx, _mm256_sub_ps(t1, t0)));
        const __m256 lower = _mm256_add_ps(b0, _mm256_mul_ps(fx, _mm256_sub_ps(b1, b0)));
        const __m256 across = _mm256_add_ps(upper, _mm256_mul_ps(fy, _mm256_sub_ps(lower, upper)));
        _mm256_storeu_ps(out + j, _mm256_mul_ps(across, radius));
    }
    return j;
}
#endif

} // namespace

double LogPolarBase(int scales)
{
    // The logarithm is taken in single precision, so that the grid rows keep their radii.
    const double log10Scales = double(float(std::log(double(scales)))) / std::log(10.0);
    return std::pow(10.0, log10Scales / scales);
}

LogPolarSampler::LogPolarSampler(int width, int height, int angles, int scales)
    : width_(width), height_(height), angles_(angles), scales_(scales)
{
    // A cell's place in the spectrum is kept as one offset of 32 bits.
    if (std::int64_t(width) * height > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("The spectrum is too large to sample on a log-polar grid.");
    const std::size_t cells = std::size_t(angles) * std::size_t(scales);
    radius_.resize(std::size_t(scales));
    allInside_.assign(std::size_t(scales), true);
    offset_.resize(cells);
    fx_.resize(cells);
    fy_.resize(cells);
    const double base = LogPolarBase(scales);
    const double step = std::numbers::pi / angles;
    std::vector<double> cosines(static_cast<std::size_t>(angles));
    std::vector<double> sines(static_cast<std::size_t>(angles));
    for (int j = 0; j < angles; ++j) {
        cosines[std::size_t(j)] = std::cos(j * step);
        sines[std::size_t(j)] = std::sin(j * step);
    }
    std::size_t cell = 0;
    for (int i = 0; i < scales; ++i) {
        const double r = (double(width / 2) / scales) * (PowerBySquaring(base, i) - 1.0);
        radius_[std::size_t(i)] = float(r);
        for (int j = 0; j < angles; ++j, ++cell) {
            const double x = width * 0.5 + r * cosines[std::size_t(j)];
            const double y = height * 0.5 + r * sines[std::size_t(j)];
            const int ix = int(x);
            const int iy = int(y);
            const bool inside = ix >= 0 && ix < width - 1 && iy >= 0 && iy < height - 1;
            offset_[cell] = inside ? std::int32_t(iy * width + ix) : -1;
            allInside_[std::size_t(i)] = allInside_[std::size_t(i)] && inside;
            fx_[cell] = inside ? float(x - ix) : 0.0f;
            fy_[cell] = inside ? float(y - iy) : 0.0f;
        }
    }
}

void LogPolarSampler::Sample(const ConstFloatPlane& spectrum, const FloatPlane& grid) const
{
    const float* const* rows = spectrum.Rows().data();
    // Rows that follow one another at the spectrum's width are read at each cell's offset from
    // the first, with no row to look up.
    bool packed = true;
    for (int y = 1; y < height_ && packed; ++y)
        packed = rows[y] == rows[y - 1] + width_;
    const std::int32_t* offsets = offset_.data();
    const float* fxs = fx_.data();
    const float* fys = fy_.data();
#if defined(__x86_64__)
    static const bool kByEights = __builtin_cpu_supports("avx2");
#endif
    for (int i = 0; i < scales_; ++i) {
        const float r = radius_[std::size_t(i)];
        float* out = grid.Row(i);
        int j = 0;
#if defined(__x86_64__)
        if (packed && kByEights) {
            // Most rows lie wholly inside, and are spared the look at each eight.
            j = allInside_[std::size_t(i)]
                    ? SampleByEights<true>(rows[0], width_, offsets, fxs, fys, r, out, angles_)
                    : SampleByEights<false>(rows[0], width_, offsets, fxs, fys, r, out, angles_);
        }
#endif
        for (; j < angles_; ++j) {
            const std::int32_t offset = offsets[j];
            if (offset < 0) {
                out[j] = 0.0f;
                continue;
            }
            const float* top = packed ? rows[0] + offset : rows[offset / width_] + offset % width_;
            const float* bottom =
                packed ? top + width_ : rows[offset / width_ + 1] + offset % width_;
            out[j] = SampleCell(top, bottom, fxs[j], fys[j], r);
        }
        offsets += angles_;
        fxs += angles_;
        fys += angles_;
    }
}

FloatImage LogPolarTransform(const ConstFloatPlane& spectrum, int angles, int scales)
{
    FloatImage result(angles, scales);
    LogPolarSampler(spectrum.Width(), spectrum.Height(), angles, scales)
        .Sample(spectrum, result.View());
    return result;
}

} // namespace hx::align
