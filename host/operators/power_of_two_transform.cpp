#include "host/operators/power_of_two_transform.h"
#include "host/operators/spectrum_magnitudes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace hx::host {
namespace {

/// Whether every sample of the row is 0 or -0: whether no bit but the sign is set in any.
[[gnu::target_clones("avx2", "default")]] bool IsZeroRow(const float* row, int count)
{
    std::uint32_t bits = 0;
    for (int x = 0; x < count; ++x)
        bits |= std::bit_cast<std::uint32_t>(row[x]) << 1;
    return bits == 0;
}

/// Z(k) of a row's sample pairs from F(k) = x and F(m - k) = y of the row:
/// 2E = F(k) + conj F(m - k), 2O = (F(k) - conj F(m - k)) w^-k, and 2Z = 2E + 2i O.
[[gnu::always_inline]] inline void JoinHalves(const Lanes& xr, const Lanes& xi, const Lanes& yr,
                                              const Lanes& yi, float c, float s, LooseLanes& zr,
                                              LooseLanes& zi)
{
    const Lanes er = xr + yr;
    const Lanes ei = xi - yi;
    const Lanes dr = xr - yr;
    const Lanes di = xi + yi;
    const Lanes orr = dr * c + di * s;
    const Lanes oi = di * c - dr * s;
    zr = er - oi;
    zi = ei + orr;
}

} // namespace

bool PowerOfTwoTransform::Fits(int width, int height)
{
    return width >= 4 && height >= 2 && std::has_single_bit(unsigned(width)) &&
           std::has_single_bit(unsigned(height));
}

std::size_t PowerOfTwoTransform::WorkBytes(int width, int height)
{
    const std::size_t half = Stride(width) * std::size_t(height);
    return 2 * (half + (LaneCount(width, height) + std::size_t(width / 2)) * kLanes) *
           sizeof(float);
}

std::size_t PowerOfTwoTransform::LaneCount(int width, int height)
{
    // A row's coefficients u <= W / 2, or a column.
    return std::size_t(std::max(width / 2 + 1, height));
}

std::size_t PowerOfTwoTransform::Stride(int width)
{
    // Whole groups of columns: the columns beyond the last are zeros, transformed and unread.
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
      lanesRe_(LaneCount(width, height) * kLanes),
      lanesIm_(lanesRe_.size()),
      joinedRe_(std::size_t(width / 2) * kLanes),
      joinedIm_(joinedRe_.size())
{
}

// The forward transform: the rows, eight at a time, then the columns, eight at a time.

[[gnu::target_clones("avx2", "default")]] void
PowerOfTwoTransform::LoadRowPairs(Grid<const float> samples, int top, int count)
{
    const int m = width_ / 2;
    const int* rowOrder = row_.reversed.data();
    LooseLanes* zr = LanesRe();
    LooseLanes* zi = LanesIm();
    // The pairs of samples as complex numbers, Z = E + i O of the even and odd samples, straight
    // into the bit-reversed order that the transform starts from.
    if (m % kLanes != 0) {
        for (int k = 0; k < m; ++k) {
            Lanes re = {};
            Lanes im = {};
            for (int lane = 0; lane < count; ++lane) {
                re[lane] = samples.Row(top + lane)[2 * k];
                im[lane] = samples.Row(top + lane)[2 * k + 1];
            }
            zr[rowOrder[k]] = re;
            zi[rowOrder[k]] = im;
        }
        return;
    }
    for (int first = 0; first < m; first += kLanes) {
        Lanes even[kLanes];
        Lanes odd[kLanes];
        for (int lane = 0; lane < kLanes; ++lane) {
            if (lane < count)
                Deinterleave(samples.Row(top + lane) + 2 * first, even[lane], odd[lane]);
            else
                even[lane] = odd[lane] = Lanes{};
        }
        Transpose(even);
        Transpose(odd);
        for (int j = 0; j < kLanes; ++j) {
            zr[rowOrder[first + j]] = even[j];
            zi[rowOrder[first + j]] = odd[j];
        }
    }
}

[[gnu::target_clones("avx2", "default")]] void PowerOfTwoTransform::StoreRowHalves(int top,
                                                                                   int count)
{
    const HalfRows half = Half();
    const int m = width_ / 2;
    const float* cos = split_.cos.data();
    const float* sin = split_.sin.data();
    const LooseLanes* zr = LanesRe();
    const LooseLanes* zi = LanesIm();
    // F(k) for eight k at a time, turned back into eight rows.
    for (int first = 0; first <= m; first += kLanes) {
        const int coefficients = std::min(kLanes, m + 1 - first);
        Lanes fr[kLanes];
        Lanes fi[kLanes];
        for (int j = 0; j < coefficients; ++j) {
            // E = (Z(k) + conj Z(m - k)) / 2, O = (Z(k) - conj Z(m - k)) / 2i, F = E + w^k O.
            const int k = first + j;
            const int own = k < m ? k : 0;
            const int mirror = k > 0 ? m - k : 0;
            const Lanes er = (zr[own] + zr[mirror]) * 0.5f;
            const Lanes ei = (zi[own] - zi[mirror]) * 0.5f;
            const Lanes orr = (zi[own] + zi[mirror]) * 0.5f;
            const Lanes oi = (zr[mirror] - zr[own]) * 0.5f;
            const float c = k < m ? cos[k] : -1.0f;
            const float s = k < m ? sin[k] : 0.0f;
            fr[j] = er + (orr * c - oi * s);
            fi[j] = ei + (oi * c + orr * s);
        }
        if (coefficients == kLanes) {
            Transpose(fr);
            Transpose(fi);
            for (int lane = 0; lane < count; ++lane) {
                *LanesAt(half.Re(top + lane) + first) = fr[lane];
                *LanesAt(half.Im(top + lane) + first) = fi[lane];
            }
            continue;
        }
        for (int lane = 0; lane < count; ++lane) {
            for (int j = 0; j < coefficients; ++j) {
                half.Re(top + lane)[first + j] = fr[j][lane];
                half.Im(top + lane)[first + j] = fi[j][lane];
            }
        }
    }
}

[[gnu::target_clones("avx2", "default")]] void PowerOfTwoTransform::ForwardColumns(int rows,
                                                                                   int first)
{
    const HalfRows half = Half();
    const int* columnOrder = column_.reversed.data();
    const int height = height_;
    LooseLanes* re = LanesRe();
    LooseLanes* im = LanesIm();
    for (int k = 0; k < height; ++k) {
        const int v = columnOrder[k];
        re[k] = v < rows ? *LanesAt(half.Re(v) + first) : Lanes{};
        im[k] = v < rows ? *LanesAt(half.Im(v) + first) : Lanes{};
    }
    ForwardLanes(re, im, column_);
}

[[gnu::target_clones("avx2", "default")]] void PowerOfTwoTransform::StoreColumns(int first)
{
    const HalfRows half = Half();
    const LooseLanes* re = LanesRe();
    const LooseLanes* im = LanesIm();
    const int height = height_;
    for (int v = 0; v < height; ++v) {
        *LanesAt(half.Re(v) + first) = re[v];
        *LanesAt(half.Im(v) + first) = im[v];
    }
}

int PowerOfTwoTransform::NonZeroRows(Grid<const float> samples) const
{
    int rows = height_;
    while (rows > 0 && IsZeroRow(samples.Row(rows - 1), width_))
        --rows;
    return rows;
}

void PowerOfTwoTransform::ForwardRows(Grid<const float> samples, int rows)
{
    for (int top = 0; top < rows; top += kLanes) {
        const int count = std::min(kLanes, rows - top);
        LoadRowPairs(samples, top, count);
        ForwardLanes(LanesRe(), LanesIm(), row_);
        StoreRowHalves(top, count);
    }
}

// Plain loops, which the compiler puts into vectors of the processor's own width.
[[gnu::target_clones("avx2", "default")]] void
PowerOfTwoTransform::StoreSpectrum(Grid<Spectrum> coefficients)
{
    const HalfRows half = Half();
    const int width = width_;
    const int height = height_;
    const int m = width / 2;
    for (int v = 0; v < height; ++v) {
        Spectrum* out = coefficients.Row(v);
        const float* re = half.Re(v);
        const float* im = half.Im(v);
        for (int u = 0; u <= m; ++u)
            out[u] = Spectrum(re[u], im[u]);
        // The rest mirrors it: F(u, v) = conj F(W - u, H - v).
        const int mirrorV = (height - v) % height;
        const float* mirrorRe = half.Re(mirrorV);
        const float* mirrorIm = half.Im(mirrorV);
        for (int u = m + 1; u < width; ++u)
            out[u] = Spectrum(mirrorRe[width - u], -mirrorIm[width - u]);
    }
}

void PowerOfTwoTransform::Forward(Grid<const float> samples, Grid<Spectrum> coefficients)
{
    ForwardHalf(samples);
    StoreSpectrum(coefficients);
}

void PowerOfTwoTransform::ForwardHalf(Grid<const float> samples)
{
    const int rows = NonZeroRows(samples);
    ForwardRows(samples, rows);
    for (std::size_t first = 0; first < stride_; first += kLanes) {
        ForwardColumns(rows, int(first));
        StoreColumns(int(first));
    }
}

void PowerOfTwoTransform::ShiftedMagnitudes(Grid<const float> samples, Grid<float> magnitudes)
{
    const HalfRows half = Half();
    const int m = width_ / 2;
    ForwardHalf(samples);
    // Column u lands at u + m, and |F(u, v)| = |F(W - u, H - v)| gives the columns past m from the
    // mirror row: the left half of the target from u = m + 1 ... W - 1, the right half from u <= m.
    for (int v = 0; v < height_; ++v) {
        const float* re = half.Re(v);
        const float* im = half.Im(v);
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

// The inverse: the columns, eight at a time, then the rows, eight at a time.

[[gnu::target_clones("avx2", "default")]] void
PowerOfTwoTransform::LoadColumns(Grid<const Spectrum> coefficients, int first)
{
    const int m = width_ / 2;
    const int* columnOrder = column_.reversed.data();
    const int height = height_;
    LooseLanes* re = LanesRe();
    LooseLanes* im = LanesIm();
    // Only the columns u <= m are read; the lanes beyond stay zeros.
    const bool whole = first + kLanes - 1 <= m;
    for (int k = 0; k < height; ++k) {
        const Spectrum* in = coefficients.Row(columnOrder[k]) + first;
        if (whole) {
            // The standard lets a complex number be read as its two parts.
            Lanes even;
            Lanes odd;
            Deinterleave(reinterpret_cast<const float*>(in), even, odd);
            re[k] = even;
            im[k] = odd;
            continue;
        }
        re[k] = Lanes{};
        im[k] = Lanes{};
        for (int lane = 0; first + lane <= m; ++lane) {
            re[k][lane] = in[lane].real();
            im[k][lane] = in[lane].imag();
        }
    }
}

void PowerOfTwoTransform::InverseColumns(Grid<const Spectrum> coefficients)
{
    for (std::size_t first = 0; first < stride_; first += kLanes) {
        LoadColumns(coefficients, int(first));
        InverseLanes(LanesRe(), LanesIm(), column_);
        StoreColumns(int(first));
    }
}

[[gnu::target_clones("avx2", "default")]] void PowerOfTwoTransform::LoadRowHalves(int top,
                                                                                  int count)
{
    const HalfRows half = Half();
    const int m = width_ / 2;
    LooseLanes* fr = LanesRe();
    LooseLanes* fi = LanesIm();
    int k = 0;
    for (; m % kLanes == 0 && k < m; k += kLanes) {
        Lanes re[kLanes];
        Lanes im[kLanes];
        for (int lane = 0; lane < kLanes; ++lane) {
            re[lane] = lane < count ? *LanesAt(half.Re(top + lane) + k) : Lanes{};
            im[lane] = lane < count ? *LanesAt(half.Im(top + lane) + k) : Lanes{};
        }
        Transpose(re);
        Transpose(im);
        for (int j = 0; j < kLanes; ++j) {
            fr[k + j] = re[j];
            fi[k + j] = im[j];
        }
    }
    for (; k <= m; ++k) {
        Lanes re = {};
        Lanes im = {};
        for (int lane = 0; lane < count; ++lane) {
            re[lane] = half.Re(top + lane)[k];
            im[lane] = half.Im(top + lane)[k];
        }
        fr[k] = re;
        fi[k] = im;
    }
}

[[gnu::target_clones("avx2", "default")]] void PowerOfTwoTransform::JoinRowHalves()
{
    const int m = width_ / 2;
    const float* cos = split_.cos.data();
    const float* sin = split_.sin.data();
    const int* rowOrder = row_.reversed.data();
    const LooseLanes* fr = LanesRe();
    const LooseLanes* fi = LanesIm();
    LooseLanes* zr = LanesAt(joinedRe_.data());
    LooseLanes* zi = LanesAt(joinedIm_.data());
    // Z(k) into the bit-reversed order that the transform starts from.
    for (int k = 0; k < m; ++k) {
        const Lanes ar = fr[k];
        const Lanes ai = fi[k];
        const Lanes br = fr[m - k];
        const Lanes bi = fi[m - k];
        JoinHalves(ar, ai, br, bi, cos[k], sin[k], zr[rowOrder[k]], zi[rowOrder[k]]);
    }
}

[[gnu::target_clones("avx2", "default")]] void
PowerOfTwoTransform::StoreRowPairs(Grid<float> samples, int top, int count)
{
    const int m = width_ / 2;
    const LooseLanes* zr = LanesAt(joinedRe_.data());
    const LooseLanes* zi = LanesAt(joinedIm_.data());
    // The unscaled inverses give 2 m H = W H times the samples.
    const float scale = 1.0f / (float(width_) * float(height_));
    int k = 0;
    for (; m % kLanes == 0 && k < m; k += kLanes) {
        Lanes re[kLanes];
        Lanes im[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            re[j] = zr[k + j];
            im[j] = zi[k + j];
        }
        Transpose(re);
        Transpose(im);
        for (int lane = 0; lane < count; ++lane) {
            const Lanes even = re[lane] * scale;
            const Lanes odd = im[lane] * scale;
            Interleave(even, odd, samples.Row(top + lane) + 2 * k);
        }
    }
    for (; k < m; ++k) {
        for (int lane = 0; lane < count; ++lane) {
            samples.Row(top + lane)[2 * k] = zr[k][lane] * scale;
            samples.Row(top + lane)[2 * k + 1] = zi[k][lane] * scale;
        }
    }
}

void PowerOfTwoTransform::InverseRows(Grid<float> samples, int top, int count)
{
    LoadRowHalves(top, count);
    JoinRowHalves();
    InverseLanes(LanesAt(joinedRe_.data()), LanesAt(joinedIm_.data()), row_);
    StoreRowPairs(samples, top, count);
}

void PowerOfTwoTransform::InverseOfSymmetric(Grid<const Spectrum> coefficients, Grid<float> samples)
{
    InverseColumns(coefficients);
    for (int top = 0; top < height_; top += kLanes)
        InverseRows(samples, top, std::min(kLanes, height_ - top));
}

} // namespace hx::host
