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
template <class V>
[[gnu::always_inline]] inline void JoinHalves(const V& xr, const V& xi, const V& yr, const V& yi,
                                              float c, float s, V& zr, V& zi)
{
    const V er = xr + yr;
    const V ei = xi - yi;
    const V dr = xr - yr;
    const V di = xi + yi;
    const V orr = dr * c + di * s;
    const V oi = di * c - dr * s;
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
    return 2 * (half + LaneCount(width, height) * kLanes) * sizeof(float);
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
      lanesIm_(lanesRe_.size())
{
}

// The forward transform: the rows, a vector's lanes of them at a time, then the columns.

template <class V>
[[gnu::always_inline]] inline bool PowerOfTwoTransform::LoadRowPairs(Grid<const float> samples,
                                                                     int top, int count)
{
    constexpr int kWidth = kWidthOf<V>;
    const int m = width_ / 2;
    const int* rowOrder = row_.reversed.data();
    Loose<V>* zr = LanesRe<V>();
    Loose<V>* zi = LanesIm<V>();
    // The pairs of samples as complex numbers, Z = E + i O of the even and odd samples, straight
    // into the bit-reversed order that the transform starts from.
    if (m % kWidth != 0) {
        for (int k = 0; k < m; ++k) {
            V re = {};
            V im = {};
            for (int lane = 0; lane < count; ++lane) {
                re[lane] = samples.Row(top + lane)[2 * k];
                im[lane] = samples.Row(top + lane)[2 * k + 1];
            }
            zr[rowOrder[k]] = re;
            zi[rowOrder[k]] = im;
        }
        return false;
    }
    // While no bit is set in any sample of the second halves of the rows, their values are
    // left unwritten, since the first stage takes them as +0 unread; from the first that is not
    // zero, they are written, the zeros before it too. Below two vectors a row, the second half
    // lies within the vector of the first.
    const int second = m >= 2 * kWidth ? m / 2 : m;
    bool zero = second < m;
    for (int first = 0; first < m; first += kWidth) {
        V even[kWidth];
        V odd[kWidth];
        IntegersOf<V> bits = {};
        for (int lane = 0; lane < kWidth; ++lane) {
            if (lane < count)
                Deinterleave(samples.Row(top + lane) + 2 * first, even[lane], odd[lane]);
            else
                even[lane] = odd[lane] = V{};
            bits |= IntegersOf<V>(even[lane]) | IntegersOf<V>(odd[lane]);
        }
        if (first >= second && zero) {
            if (NoBitSet(bits))
                continue;
            for (int k = second; k < first; ++k)
                zr[rowOrder[k]] = zi[rowOrder[k]] = V{};
            zero = false;
        }
        Transpose(even);
        Transpose(odd);
        for (int j = 0; j < kWidth; ++j) {
            zr[rowOrder[first + j]] = even[j];
            zi[rowOrder[first + j]] = odd[j];
        }
    }
    return zero;
}

template <class V>
[[gnu::always_inline]] inline void PowerOfTwoTransform::StoreRowHalves(int top, int count)
{
    constexpr int kWidth = kWidthOf<V>;
    const HalfRows half = Half();
    const int m = width_ / 2;
    const float* cos = split_.cos.data();
    const float* sin = split_.sin.data();
    const Loose<V>* zr = LanesRe<V>();
    const Loose<V>* zi = LanesIm<V>();
    // F(k) for a vector of k at a time, turned back into the rows in the lanes.
    for (int first = 0; first <= m; first += kWidth) {
        const int coefficients = std::min(kWidth, m + 1 - first);
        V fr[kWidth];
        V fi[kWidth];
        for (int j = 0; j < coefficients; ++j) {
            // E = (Z(k) + conj Z(m - k)) / 2, O = (Z(k) - conj Z(m - k)) / 2i, F = E + w^k O.
            const int k = first + j;
            const int own = k < m ? k : 0;
            const int mirror = k > 0 ? m - k : 0;
            const V er = (zr[own] + zr[mirror]) * 0.5f;
            const V ei = (zi[own] - zi[mirror]) * 0.5f;
            const V orr = (zi[own] + zi[mirror]) * 0.5f;
            const V oi = (zr[mirror] - zr[own]) * 0.5f;
            const float c = k < m ? cos[k] : -1.0f;
            const float s = k < m ? sin[k] : 0.0f;
            fr[j] = er + (orr * c - oi * s);
            fi[j] = ei + (oi * c + orr * s);
        }
        if (coefficients == kWidth) {
            Transpose(fr);
            Transpose(fi);
            for (int lane = 0; lane < count; ++lane) {
                *VectorsAt<V>(half.Re(top + lane) + first) = fr[lane];
                *VectorsAt<V>(half.Im(top + lane) + first) = fi[lane];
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

template <class V>
[[gnu::always_inline]] inline void PowerOfTwoTransform::ForwardColumns(int rows, int first)
{
    constexpr int kWidth = kWidthOf<V>;
    constexpr int kParts = kLanes / kWidth;
    const int parts = ColumnParts<V>();
    const HalfRows half = Half();
    const int* columnOrder = column_.reversed.data();
    const int height = height_;
    Loose<V>* re[kParts];
    Loose<V>* im[kParts];
    for (int part = 0; part < kParts; ++part) {
        re[part] = LanesRe<V>(part);
        im[part] = LanesIm<V>(part);
    }
    // The rows from H / 2 down come at the odd places of the bit-reversed order, which the
    // first stage takes as +0 unread where all of them are zeros.
    const bool zeroOdd = 2 * rows <= height;
    for (int k = 0; k < height; ++k) {
        const int v = columnOrder[k];
        if (zeroOdd && 2 * v >= height)
            continue;
        for (int part = 0; part < parts; ++part) {
            const int u = first + part * kWidth;
            re[part][k] = v < rows ? *VectorsAt<V>(half.Re(v) + u) : V{};
            im[part][k] = v < rows ? *VectorsAt<V>(half.Im(v) + u) : V{};
        }
    }
    for (int part = 0; part < parts; ++part)
        ForwardLanes(re[part], im[part], column_, zeroOdd);
}

template <class V>
[[gnu::always_inline]] inline void PowerOfTwoTransform::StoreColumns(int first)
{
    constexpr int kWidth = kWidthOf<V>;
    constexpr int kParts = kLanes / kWidth;
    const int parts = ColumnParts<V>();
    const HalfRows half = Half();
    const Loose<V>* re[kParts];
    const Loose<V>* im[kParts];
    for (int part = 0; part < kParts; ++part) {
        re[part] = LanesRe<V>(part);
        im[part] = LanesIm<V>(part);
    }
    const int height = height_;
    for (int v = 0; v < height; ++v) {
        for (int part = 0; part < parts; ++part) {
            const int u = first + part * kWidth;
            *VectorsAt<V>(half.Re(v) + u) = re[part][v];
            *VectorsAt<V>(half.Im(v) + u) = im[part][v];
        }
    }
}

int PowerOfTwoTransform::NonZeroRows(Grid<const float> samples) const
{
    int rows = height_;
    while (rows > 0 && IsZeroRow(samples.Row(rows - 1), width_))
        --rows;
    return rows;
}

template <class V>
[[gnu::always_inline]] inline void PowerOfTwoTransform::ForwardHalf(Grid<const float> samples,
                                                                    int rows)
{
    constexpr int kWidth = kWidthOf<V>;
    for (int top = 0; top < rows; top += kWidth) {
        const int count = std::min(kWidth, rows - top);
        const bool zeroOdd = LoadRowPairs<V>(samples, top, count);
        ForwardLanes(LanesRe<V>(), LanesIm<V>(), row_, zeroOdd);
        StoreRowHalves<V>(top, count);
    }
    // The columns past u = W / 2 that fill the last eight are zeros, transformed and unread.
    const int m = width_ / 2;
    for (int first = 0; first <= m; first += ColumnParts<V>() * kWidthOf<V>) {
        ForwardColumns<V>(rows, first);
        StoreColumns<V>(first);
    }
}

void PowerOfTwoTransform::ForwardHalf(Grid<const float> samples)
{
    const int rows = NonZeroRows(samples);
    WithProcessorVectors([&]<class V>(std::type_identity<V>)
                             __attribute__((always_inline)) { ForwardHalf<V>(samples, rows); });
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

// The inverse: the columns, a vector's lanes of them at a time, then the rows.

template <class V>
[[gnu::always_inline]] inline void
PowerOfTwoTransform::LoadColumns(Grid<const Spectrum> coefficients, int first)
{
    constexpr int kWidth = kWidthOf<V>;
    constexpr int kParts = kLanes / kWidth;
    const int parts = ColumnParts<V>();
    const int m = width_ / 2;
    const int* columnOrder = column_.reversed.data();
    const int height = height_;
    Loose<V>* re[kParts];
    Loose<V>* im[kParts];
    for (int part = 0; part < kParts; ++part) {
        re[part] = LanesRe<V>(part);
        im[part] = LanesIm<V>(part);
    }
    // Only the columns u <= m are read; the lanes beyond stay zeros.
    const bool whole = first + parts * kWidth - 1 <= m;
    // Row by row, which lie one stride apart, into the bit-reversed order.
    for (int v = 0; v < height; ++v) {
        const int k = columnOrder[v];
        const Spectrum* in = coefficients.Row(v) + first;
        for (int part = 0; part < parts; ++part) {
            const Spectrum* partIn = in + part * kWidth;
            if (whole) {
                // The standard lets a complex number be read as its two parts.
                Deinterleave(reinterpret_cast<const float*>(partIn), re[part][k], im[part][k]);
                continue;
            }
            V partRe = {};
            V partIm = {};
            for (int lane = 0; lane < kWidth && first + part * kWidth + lane <= m; ++lane) {
                partRe[lane] = partIn[lane].real();
                partIm[lane] = partIn[lane].imag();
            }
            re[part][k] = partRe;
            im[part][k] = partIm;
        }
    }
}

template <class V>
[[gnu::always_inline]] inline void PowerOfTwoTransform::JoinRowHalves(int top, int count)
{
    constexpr int kWidth = kWidthOf<V>;
    const HalfRows half = Half();
    const int m = width_ / 2;
    const float* cos = split_.cos.data();
    const float* sin = split_.sin.data();
    const int* rowOrder = row_.reversed.data();
    Loose<V>* zr = LanesRe<V>();
    Loose<V>* zi = LanesIm<V>();
    // Z(k) and Z(m - k), which take the same two coefficients F(k) = a and F(m - k) = b, into
    // the bit-reversed order that the transform starts from.
    const auto join = [&](int k, const V& ar, const V& ai, const V& br, const V& bi)
        __attribute__((always_inline))
    {
        V re;
        V im;
        JoinHalves(ar, ai, br, bi, cos[k], sin[k], re, im);
        zr[rowOrder[k]] = re;
        zi[rowOrder[k]] = im;
        const int mirror = m - k;
        if (mirror == m || mirror == k)
            return;
        JoinHalves(br, bi, ar, ai, cos[mirror], sin[mirror], re, im);
        zr[rowOrder[mirror]] = re;
        zi[rowOrder[mirror]] = im;
    };
    // F(k) of the rows in hand, one to a lane, taken one by one.
    const auto gather = [&](int k, V& re, V& im) __attribute__((always_inline))
    {
        re = V{};
        im = V{};
        for (int lane = 0; lane < count; ++lane) {
            re[lane] = half.Re(top + lane)[k];
            im[lane] = half.Im(top + lane)[k];
        }
    };
    if (m % (2 * kWidth) != 0) {
        for (int k = 0; 2 * k <= m; ++k) {
            V ar, ai, br, bi;
            gather(k, ar, ai);
            gather(m - k, br, bi);
            join(k, ar, ai, br, bi);
        }
        return;
    }
    // A vector's width of k from the start at a time, with their mirrors m - k, which lie
    // backwards in the vectors that start at m - k for the last of them.
    for (int first = 0; first < m / 2; first += kWidth) {
        const int mirrors = m - first - kWidth + 1;
        V ar[kWidth];
        V ai[kWidth];
        V br[kWidth];
        V bi[kWidth];
        for (int lane = 0; lane < kWidth; ++lane) {
            const bool used = lane < count;
            ar[lane] = used ? *VectorsAt<V>(half.Re(top + lane) + first) : V{};
            ai[lane] = used ? *VectorsAt<V>(half.Im(top + lane) + first) : V{};
            br[lane] = used ? *VectorsAt<V>(half.Re(top + lane) + mirrors) : V{};
            bi[lane] = used ? *VectorsAt<V>(half.Im(top + lane) + mirrors) : V{};
        }
        Transpose(ar);
        Transpose(ai);
        Transpose(br);
        Transpose(bi);
        for (int j = 0; j < kWidth; ++j)
            join(first + j, ar[j], ai[j], br[kWidth - 1 - j], bi[kWidth - 1 - j]);
    }
    V middleRe;
    V middleIm;
    gather(m / 2, middleRe, middleIm);
    join(m / 2, middleRe, middleIm, middleRe, middleIm);
}

template <class V>
[[gnu::always_inline]] inline void PowerOfTwoTransform::StoreRowPairs(Grid<float> samples, int top,
                                                                      int count)
{
    constexpr int kWidth = kWidthOf<V>;
    const int m = width_ / 2;
    const Loose<V>* zr = LanesRe<V>();
    const Loose<V>* zi = LanesIm<V>();
    // The unscaled inverses give 2 m H = W H times the samples.
    const float scale = 1.0f / (float(width_) * float(height_));
    int k = 0;
    for (; m % kWidth == 0 && k < m; k += kWidth) {
        V re[kWidth];
        V im[kWidth];
        for (int j = 0; j < kWidth; ++j) {
            re[j] = zr[k + j];
            im[j] = zi[k + j];
        }
        Transpose(re);
        Transpose(im);
        for (int lane = 0; lane < count; ++lane) {
            const V even = re[lane] * scale;
            const V odd = im[lane] * scale;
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

template <class V>
[[gnu::always_inline]] inline void PowerOfTwoTransform::InverseRows(Grid<float> samples, int top,
                                                                    int count)
{
    JoinRowHalves<V>(top, count);
    InverseLanes(LanesRe<V>(), LanesIm<V>(), row_);
    StoreRowPairs<V>(samples, top, count);
}

template <class V>
[[gnu::always_inline]] inline void
PowerOfTwoTransform::InverseOfSymmetric(Grid<const Spectrum> coefficients, Grid<float> samples)
{
    constexpr int kWidth = kWidthOf<V>;
    const int m = width_ / 2;
    for (int first = 0; first <= m; first += ColumnParts<V>() * kWidth) {
        LoadColumns<V>(coefficients, first);
        for (int part = 0; part < ColumnParts<V>(); ++part)
            InverseLanes(LanesRe<V>(part), LanesIm<V>(part), column_);
        StoreColumns<V>(first);
    }
    for (int top = 0; top < height_; top += kWidth)
        InverseRows<V>(samples, top, std::min(kWidth, height_ - top));
}

void PowerOfTwoTransform::InverseOfSymmetric(Grid<const Spectrum> coefficients, Grid<float> samples)
{
    WithProcessorVectors([&]<class V>(std::type_identity<V>) __attribute__((always_inline)) {
        InverseOfSymmetric<V>(coefficients, samples);
    });
}

} // namespace hx::host
