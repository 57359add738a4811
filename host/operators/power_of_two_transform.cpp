#include "host/operators/power_of_two_transform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hx::host {
namespace {

bool IsZero(float value)
{
    return value == 0.0f;
}

/// |re + i im| in double, so that the squares neither overflow nor lose the smaller part.
float Magnitude(float re, float im)
{
    return float(std::sqrt(double(re) * re + double(im) * im));
}

/// Magnitude() of `count` coefficients, two at a time where the processor takes the square roots of
/// two doubles at once: the same operations in each lane, and so the same bits, in half the time.
void Magnitudes(const float* re, const float* im, float* magnitudes, int count)
{
    int u = 0;
#if defined(__SSE2__)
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

} // namespace

PowerOfTwoTransform::Lanes PowerOfTwoTransform::Load(const float* values)
{
    Lanes lanes;
    std::memcpy(&lanes, values, sizeof lanes);
    return lanes;
}

void PowerOfTwoTransform::Store(float* values, Lanes lanes)
{
    std::memcpy(values, &lanes, sizeof lanes);
}

PowerOfTwoTransform::Roots::Roots(int n) : cos(std::size_t(n / 2)), sin(std::size_t(n / 2))
{
    for (int k = 0; k < n / 2; ++k) {
        const double angle = -2 * std::numbers::pi * k / n;
        cos[std::size_t(k)] = float(std::cos(angle));
        sin[std::size_t(k)] = float(std::sin(angle));
    }
    const int bits = std::countr_zero(unsigned(n));
    reversed.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        int backwards = 0;
        for (int bit = 0; bit < bits; ++bit)
            backwards |= (i >> bit & 1) << (bits - 1 - bit);
        reversed[std::size_t(i)] = backwards;
    }
}

bool PowerOfTwoTransform::Fits(int width, int height)
{
    return width >= 4 && height >= 2 && std::has_single_bit(unsigned(width)) &&
           std::has_single_bit(unsigned(height));
}

std::size_t PowerOfTwoTransform::WorkBytes(int width, int height)
{
    return 2 * Stride(width) * std::size_t(height) * sizeof(float);
}

std::size_t PowerOfTwoTransform::Stride(int width)
{
    // Whole vectors of columns: the columns beyond the last are transformed too, and unread.
    return (std::size_t(width / 2 + 1) + kLanes - 1) / kLanes * kLanes;
}

PowerOfTwoTransform::PowerOfTwoTransform(int width, int height)
    : width_(width),
      height_(height),
      row_(width / 2),
      split_(width),
      column_(height),
      stride_(Stride(width)),
      re_(stride_ * std::size_t(height)),
      im_(stride_ * std::size_t(height)),
      rowRe_(std::size_t(width / 2)),
      rowIm_(std::size_t(width / 2))
{
}

template <bool kInverse>
void PowerOfTwoTransform::TransformRows(Lanes* re, Lanes* im) const
{
    const int n = width_ / 2;
    row_.Reorder([&](int i, int j) {
        std::swap(re[i], re[j]);
        std::swap(im[i], im[j]);
    });
    for (int half = 1; half < n; half *= 2) {
        const int step = n / (2 * half);
        for (int j = 0; j < half; ++j) {
            const float c = row_.cos[std::size_t(j * step)];
            const float s = row_.Sin<kInverse>(j * step);
            for (int a = j; a < n; a += 2 * half) {
                const int b = a + half;
                const Lanes tr = re[b] * c - im[b] * s;
                const Lanes ti = re[b] * s + im[b] * c;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

template <bool kInverse>
void PowerOfTwoTransform::TransformColumns()
{
    const int n = height_;
    column_.Reorder([&](int v, int w) {
        std::swap_ranges(Re(v), Re(v) + stride_, Re(w));
        std::swap_ranges(Im(v), Im(v) + stride_, Im(w));
    });
    for (int half = 1; half < n; half *= 2) {
        const int step = n / (2 * half);
        for (int start = 0; start < n; start += 2 * half) {
            for (int j = 0; j < half; ++j) {
                const float c = column_.cos[std::size_t(j * step)];
                const float s = column_.Sin<kInverse>(j * step);
                float* ar = Re(start + j);
                float* ai = Im(start + j);
                float* br = Re(start + j + half);
                float* bi = Im(start + j + half);
                for (std::size_t u = 0; u < stride_; u += kLanes) {
                    const Lanes xr = Load(ar + u);
                    const Lanes xi = Load(ai + u);
                    const Lanes yr = Load(br + u);
                    const Lanes yi = Load(bi + u);
                    const Lanes tr = yr * c - yi * s;
                    const Lanes ti = yr * s + yi * c;
                    Store(ar + u, xr + tr);
                    Store(ai + u, xi + ti);
                    Store(br + u, xr - tr);
                    Store(bi + u, xi - ti);
                }
            }
        }
    }
}

void PowerOfTwoTransform::ForwardRows(Grid<const float> samples, int top, int rows)
{
    const int m = width_ / 2;
    Lanes* zr = rowRe_.data();
    Lanes* zi = rowIm_.data();
    // The pairs of samples as complex numbers: Z = E + i O of the even and odd samples.
    for (int lane = 0; lane < kLanes; ++lane) {
        const float* x = lane < rows ? samples.Row(top + lane) : nullptr;
        for (int k = 0; k < m; ++k) {
            zr[k][lane] = x ? x[2 * k] : 0.0f;
            zi[k][lane] = x ? x[2 * k + 1] : 0.0f;
        }
    }
    TransformRows<false>(zr, zi);
    for (int k = 0; k <= m; ++k) {
        // E = (Z(k) + conj Z(m - k)) / 2, O = (Z(k) - conj Z(m - k)) / 2i, F = E + w^k O.
        const int own = k % m;
        const int mirror = (m - k) % m;
        const Lanes er = (zr[own] + zr[mirror]) * 0.5f;
        const Lanes ei = (zi[own] - zi[mirror]) * 0.5f;
        const Lanes orr = (zi[own] + zi[mirror]) * 0.5f;
        const Lanes oi = (zr[mirror] - zr[own]) * 0.5f;
        const float c = k < m ? split_.cos[std::size_t(k)] : -1.0f;
        const float s = k < m ? split_.sin[std::size_t(k)] : 0.0f;
        const Lanes fr = er + (orr * c - oi * s);
        const Lanes fi = ei + (oi * c + orr * s);
        for (int lane = 0; lane < rows && lane < kLanes; ++lane) {
            Re(top + lane)[k] = fr[lane];
            Im(top + lane)[k] = fi[lane];
        }
    }
}

void PowerOfTwoTransform::ForwardHalf(Grid<const float> samples)
{
    int rows = height_;
    while (rows > 0 && std::all_of(samples.Row(rows - 1), samples.Row(rows - 1) + width_, IsZero))
        --rows;
    std::fill(re_.begin() + std::ptrdiff_t(stride_) * rows, re_.end(), 0.0f);
    std::fill(im_.begin() + std::ptrdiff_t(stride_) * rows, im_.end(), 0.0f);
    for (int top = 0; top < rows; top += kLanes)
        ForwardRows(samples, top, rows - top);
    TransformColumns<false>();
}

void PowerOfTwoTransform::Forward(Grid<const float> samples, Grid<Spectrum> coefficients)
{
    const int m = width_ / 2;
    ForwardHalf(samples);
    for (int v = 0; v < height_; ++v) {
        Spectrum* out = coefficients.Row(v);
        const float* re = Re(v);
        const float* im = Im(v);
        for (int u = 0; u <= m; ++u)
            out[u] = Spectrum(re[u], im[u]);
        // The rest mirrors it: F(u, v) = conj F(W - u, H - v).
        const int mirrorV = (height_ - v) % height_;
        const float* mirrorRe = Re(mirrorV);
        const float* mirrorIm = Im(mirrorV);
        for (int u = m + 1; u < width_; ++u)
            out[u] = Spectrum(mirrorRe[width_ - u], -mirrorIm[width_ - u]);
    }
}

void PowerOfTwoTransform::ShiftedMagnitudes(Grid<const float> samples, Grid<float> magnitudes)
{
    const int m = width_ / 2;
    ForwardHalf(samples);
    // Column u lands at u + m, and |F(u, v)| = |F(W - u, H - v)| gives the columns past m from the
    // mirror row: the left half of the target from u = m + 1 ... W - 1, the right half from u <= m.
    for (int v = 0; v < height_; ++v) {
        const float* re = Re(v);
        const float* im = Im(v);
        const int mirrorV = (height_ - v) % height_;
        float* out = magnitudes.Row((v + height_ / 2) % height_);
        float* mirrorOut = magnitudes.Row((mirrorV + height_ / 2) % height_);
        Magnitudes(re, im, out + m, m);
        // |F(m, v)| lands at column 0 of this row, and as |F(m, H - v)| of the mirror row's.
        out[0] = Magnitude(re[m], im[m]);
        // F(W - u, H - v) for 0 < u < m is the conjugate of F(u, v): it lands at m - u of the
        // mirror row.
        for (int u = 1; u < m; ++u)
            mirrorOut[m - u] = out[u + m];
    }
}

void PowerOfTwoTransform::InverseRows(Grid<float> samples, int top, int rows)
{
    const int m = width_ / 2;
    Lanes* zr = rowRe_.data();
    Lanes* zi = rowIm_.data();
    // The half rows, a row in each lane, before they are combined in place.
    Lanes* fr = zr;
    Lanes* fi = zi;
    Lanes lastRe = {};
    Lanes lastIm = {};
    for (int lane = 0; lane < kLanes; ++lane) {
        const bool used = lane < rows;
        const float* re = used ? Re(top + lane) : nullptr;
        const float* im = used ? Im(top + lane) : nullptr;
        for (int k = 0; k < m; ++k) {
            fr[k][lane] = used ? re[k] : 0.0f;
            fi[k][lane] = used ? im[k] : 0.0f;
        }
        lastRe[lane] = used ? re[m] : 0.0f;
        lastIm[lane] = used ? im[m] : 0.0f;
    }
    // 2E = F(k) + conj F(m - k), 2O = (F(k) - conj F(m - k)) w^-k, and 2Z = 2E + 2i O, for k and
    // m - k together, since each is the other's mirror.
    for (int k = 0; 2 * k <= m; ++k) {
        const int mirror = m - k;
        const Lanes ar = fr[k];
        const Lanes ai = fi[k];
        const Lanes br = mirror < m ? fr[mirror] : lastRe;
        const Lanes bi = mirror < m ? fi[mirror] : lastIm;
        const auto combine = [&](int at, Lanes xr, Lanes xi, Lanes yr, Lanes yi) {
            const Lanes er = xr + yr;
            const Lanes ei = xi - yi;
            const Lanes dr = xr - yr;
            const Lanes di = xi + yi;
            const float c = split_.cos[std::size_t(at)];
            const float s = split_.sin[std::size_t(at)];
            const Lanes orr = dr * c + di * s;
            const Lanes oi = di * c - dr * s;
            zr[at] = er - oi;
            zi[at] = ei + orr;
        };
        combine(k, ar, ai, br, bi);
        if (mirror < m && mirror != k)
            combine(mirror, br, bi, ar, ai);
    }
    TransformRows<true>(zr, zi);
    // The unscaled inverses give 2 m H = W H times the samples.
    const float scale = 1.0f / (float(width_) * float(height_));
    for (int lane = 0; lane < rows && lane < kLanes; ++lane) {
        float* x = samples.Row(top + lane);
        for (int k = 0; k < m; ++k) {
            x[2 * k] = zr[k][lane] * scale;
            x[2 * k + 1] = zi[k][lane] * scale;
        }
    }
}

void PowerOfTwoTransform::InverseOfSymmetric(Grid<const Spectrum> coefficients, Grid<float> samples)
{
    const int m = width_ / 2;
    for (int v = 0; v < height_; ++v) {
        const Spectrum* in = coefficients.Row(v);
        float* re = Re(v);
        float* im = Im(v);
        for (int u = 0; u <= m; ++u) {
            re[u] = in[u].real();
            im[u] = in[u].imag();
        }
    }
    TransformColumns<true>();
    for (int top = 0; top < height_; top += kLanes)
        InverseRows(samples, top, height_ - top);
}

} // namespace hx::host
