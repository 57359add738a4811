#include "host/operators/lane_transform.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace hx::host {
namespace {

/// One root of unity, or its conjugate for the inverse.
struct Turn {
    float c;
    float s;
};

template <bool kInverse>
[[gnu::always_inline]] inline Turn RootAt(const float* cos, const float* sin, int k)
{
    return {cos[k], kInverse ? -sin[k] : sin[k]};
}

/// x + t and x - t into x and y, where t is y turned by the root.
template <class V>
[[gnu::always_inline]] inline void Butterfly(V& xr, V& xi, V& yr, V& yi, Turn root)
{
    const V tr = yr * root.c - yi * root.s;
    const V ti = yr * root.s + yi * root.c;
    yr = xr - tr;
    yi = xi - ti;
    xr += tr;
    xi += ti;
}

/// Butterfly(), or where y is known to be +0 + i (+0), what it gives then: t is +0 + i (+0) for
/// any root, and x + t and x - t take no product.
template <bool kZeroY, class V>
[[gnu::always_inline]] inline void FirstButterfly(V& xr, V& xi, V& yr, V& yi, Turn root)
{
    if constexpr (!kZeroY) {
        Butterfly(xr, xi, yr, yi, root);
    } else {
        const V zero = {};
        yr = xr - zero;
        yi = xi - zero;
        xr += zero;
        xi += zero;
    }
}

/// The butterflies of one stage, of the pairs `half` apart, among the first `count` values; with
/// kZeroY, of pairs whose second value is +0 + i (+0).
template <bool kInverse, bool kZeroY, class V, class Loose>
[[gnu::always_inline]] inline void Stage(Loose* re, Loose* im, const Roots& roots, int half,
                                         int count)
{
    const int n = roots.Count();
    const int step = n / (2 * half);
    const float* cos = roots.cos.data();
    const float* sin = roots.sin.data();
    for (int start = 0; start < count; start += 2 * half) {
        for (int j = 0; j < half; ++j) {
            Loose* r = &re[start + j];
            Loose* i = &im[start + j];
            V r0 = r[0], i0 = i[0];
            V r1 = kZeroY ? V{} : r[half], i1 = kZeroY ? V{} : i[half];
            FirstButterfly<kZeroY>(r0, i0, r1, i1, RootAt<kInverse>(cos, sin, j * step));
            r[0] = r0, i[0] = i0, r[half] = r1, i[half] = i1;
        }
    }
}

/// The butterflies of two stages on the four values `half` apart at `re` and `im`: the pairs
/// `half` apart turned by `first`, and then the pairs 2 `half` apart by `second` and `third`. The
/// values stay in registers between the stages, and each sees the operations that it would see in
/// one stage after the other. With kZeroY, the values `half` and 3 `half` along are +0 + i (+0).
template <bool kZeroY, class V, class Loose>
[[gnu::always_inline]] inline void FourButterflies(Loose* re, Loose* im, int half, Turn first,
                                                   Turn second, Turn third)
{
    V r0 = re[0], i0 = im[0];
    V r1 = kZeroY ? V{} : re[half], i1 = kZeroY ? V{} : im[half];
    V r2 = re[2 * half], i2 = im[2 * half];
    V r3 = kZeroY ? V{} : re[3 * half], i3 = kZeroY ? V{} : im[3 * half];
    FirstButterfly<kZeroY>(r0, i0, r1, i1, first);
    FirstButterfly<kZeroY>(r2, i2, r3, i3, first);
    Butterfly(r0, i0, r2, i2, second);
    Butterfly(r1, i1, r3, i3, third);
    re[0] = r0, im[0] = i0;
    re[half] = r1, im[half] = i1;
    re[2 * half] = r2, im[2 * half] = i2;
    re[3 * half] = r3, im[3 * half] = i3;
}

/// The butterflies of the stages of the pairs `half` apart and of those 2 `half` apart, among
/// the first `count` values; with kZeroY, where the second of each pair of the first stage is
/// +0 + i (+0).
template <bool kInverse, bool kZeroY, class V, class Loose>
[[gnu::always_inline]] inline void TwoStages(Loose* re, Loose* im, const Roots& roots, int half,
                                             int count)
{
    const int n = roots.Count();
    const int step = n / (2 * half);
    const float* cos = roots.cos.data();
    const float* sin = roots.sin.data();
    const auto turns = [&](int j) {
        return std::array{RootAt<kInverse>(cos, sin, j * step),
                          RootAt<kInverse>(cos, sin, j * (step / 2)),
                          RootAt<kInverse>(cos, sin, (j + half) * (step / 2))};
    };
    // Where the roots are few, each serves every group of 4 `half` values in turn; elsewhere
    // each group is taken whole, its roots one after the other.
    constexpr int kFewRoots = 8;
    if (half < kFewRoots) {
        for (int j = 0; j < half; ++j) {
            const auto [first, second, third] = turns(j);
            for (int group = j; group < count; group += 4 * half) {
                FourButterflies<kZeroY, V>(&re[group], &im[group], half, first, second, third);
            }
        }
        return;
    }
    for (int start = 0; start < count; start += 4 * half) {
        for (int j = 0; j < half; ++j) {
            const auto [first, second, third] = turns(j);
            FourButterflies<kZeroY, V>(&re[start + j], &im[start + j], half, first, second, third);
        }
    }
}

/// The butterflies of decimation in time, every stage in turn, two stages a pass. The stages
/// whose pairs lie within blocks of a few kilobytes take each block in turn, while it stays in
/// the nearest cache, and the later ones the whole sequence: each value sees the same operations
/// in the same order either way. With kZeroOdd, the values at the odd places are +0 + i (+0),
/// the second half of the sequence before its bit-reversed order, which the first stage needs
/// no product for.
template <bool kInverse, bool kZeroOdd, class V, class Loose>
[[gnu::always_inline]] inline void Butterflies(Loose* re, Loose* im, const Roots& roots)
{
    constexpr int kBlockBytes = 16384;
    const int n = roots.Count();
    const int block = std::min(n, int(kBlockBytes / (2 * sizeof(V))));
    // An odd count of stages starts with one alone.
    const bool single = std::countr_zero(unsigned(n)) % 2 != 0;
    int half = 1;
    for (int start = 0; start < n; start += block) {
        half = 1;
        if (single) {
            Stage<kInverse, kZeroOdd, V>(re + start, im + start, roots, half, block);
            half *= 2;
        } else {
            TwoStages<kInverse, kZeroOdd, V>(re + start, im + start, roots, half, block);
            half *= 4;
        }
        for (; 4 * half <= block; half *= 4)
            TwoStages<kInverse, false, V>(re + start, im + start, roots, half, block);
    }
    for (; half < n; half *= 4)
        TwoStages<kInverse, false, V>(re, im, roots, half, n);
}

} // namespace

bool HasEightWideVectors()
{
#if defined(HX_FOUR_WIDE_VECTORS)
    // A build that takes what processors without them take, on any processor.
    return false;
#else
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
#endif
}

Roots::Roots(int n) : cos(std::size_t(n / 2)), sin(std::size_t(n / 2))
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

[[gnu::target("avx2")]] void ForwardLanes(LooseLanes* re, LooseLanes* im, const Roots& roots,
                                          bool zeroOdd)
{
    if (zeroOdd)
        Butterflies<false, true, Lanes>(re, im, roots);
    else
        Butterflies<false, false, Lanes>(re, im, roots);
}

[[gnu::target("avx2")]] void InverseLanes(LooseLanes* re, LooseLanes* im, const Roots& roots)
{
    Butterflies<true, false, Lanes>(re, im, roots);
}

void ForwardLanes(LooseQuad* re, LooseQuad* im, const Roots& roots, bool zeroOdd)
{
    if (zeroOdd)
        Butterflies<false, true, Quad>(re, im, roots);
    else
        Butterflies<false, false, Quad>(re, im, roots);
}

void InverseLanes(LooseQuad* re, LooseQuad* im, const Roots& roots)
{
    Butterflies<true, false, Quad>(re, im, roots);
}

} // namespace hx::host
