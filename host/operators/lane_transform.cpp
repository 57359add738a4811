#include "host/operators/lane_transform.h"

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

/// Four floats: half the lanes, which is what a processor without registers of eight holds in
/// one. Without them, vectors of eight floats live in memory, and each operation goes through it.
using Quad = float __attribute__((vector_size(16)));
using LooseQuad = float __attribute__((vector_size(16), aligned(4), may_alias));

/// Value k of a sequence of vectors `kStride` vectors apart: 2 for one half of the lanes.
template <int kStride, class Loose>
[[gnu::always_inline]] inline Loose& At(Loose* values, int k)
{
    return values[kStride * k];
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

/// The butterflies of one stage, of the pairs `half` apart.
template <bool kInverse, class V, int kStride, class Loose>
[[gnu::always_inline]] inline void Stage(Loose* re, Loose* im, const Roots& roots, int half)
{
    const int n = roots.Count();
    const int step = n / (2 * half);
    const float* cos = roots.cos.data();
    const float* sin = roots.sin.data();
    for (int start = 0; start < n; start += 2 * half) {
        for (int j = 0; j < half; ++j) {
            Loose* r = &At<kStride>(re, start + j);
            Loose* i = &At<kStride>(im, start + j);
            V r0 = r[0], i0 = i[0], r1 = At<kStride>(r, half), i1 = At<kStride>(i, half);
            Butterfly(r0, i0, r1, i1, RootAt<kInverse>(cos, sin, j * step));
            r[0] = r0, i[0] = i0, At<kStride>(r, half) = r1, At<kStride>(i, half) = i1;
        }
    }
}

/// The butterflies of two stages on the four values `half` apart at `re` and `im`: the pairs
/// `half` apart turned by `first`, and then the pairs 2 `half` apart by `second` and `third`. The
/// values stay in registers between the stages, and each sees the operations that it would see in
/// one stage after the other.
template <class V, int kStride, class Loose>
[[gnu::always_inline]] inline void FourButterflies(Loose* re, Loose* im, int half, Turn first,
                                                   Turn second, Turn third)
{
    V r0 = re[0], i0 = im[0];
    V r1 = At<kStride>(re, half), i1 = At<kStride>(im, half);
    V r2 = At<kStride>(re, 2 * half), i2 = At<kStride>(im, 2 * half);
    V r3 = At<kStride>(re, 3 * half), i3 = At<kStride>(im, 3 * half);
    Butterfly(r0, i0, r1, i1, first);
    Butterfly(r2, i2, r3, i3, first);
    Butterfly(r0, i0, r2, i2, second);
    Butterfly(r1, i1, r3, i3, third);
    re[0] = r0, im[0] = i0;
    At<kStride>(re, half) = r1, At<kStride>(im, half) = i1;
    At<kStride>(re, 2 * half) = r2, At<kStride>(im, 2 * half) = i2;
    At<kStride>(re, 3 * half) = r3, At<kStride>(im, 3 * half) = i3;
}

/// The butterflies of the stages of the pairs `half` apart and of those 2 `half` apart.
template <bool kInverse, class V, int kStride, class Loose>
[[gnu::always_inline]] inline void TwoStages(Loose* re, Loose* im, const Roots& roots, int half)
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
            for (int group = j; group < n; group += 4 * half) {
                FourButterflies<V, kStride>(&At<kStride>(re, group), &At<kStride>(im, group), half,
                                            first, second, third);
            }
        }
        return;
    }
    for (int start = 0; start < n; start += 4 * half) {
        for (int j = 0; j < half; ++j) {
            const auto [first, second, third] = turns(j);
            FourButterflies<V, kStride>(&At<kStride>(re, start + j), &At<kStride>(im, start + j),
                                        half, first, second, third);
        }
    }
}

/// The butterflies of decimation in time, every stage in turn, two stages a pass.
template <bool kInverse, class V, int kStride, class Loose>
[[gnu::always_inline]] inline void Butterflies(Loose* re, Loose* im, const Roots& roots)
{
    const int n = roots.Count();
    int half = 1;
    // An odd count of stages starts with one alone.
    if (std::countr_zero(unsigned(n)) % 2 != 0) {
        Stage<kInverse, V, kStride>(re, im, roots, half);
        half *= 2;
    }
    for (; half < n; half *= 4)
        TwoStages<kInverse, V, kStride>(re, im, roots, half);
}

/// The butterflies in vectors of eight floats, where the processor has registers of eight.
template <bool kInverse>
[[gnu::target("avx2")]] void EightAtOnce(LooseLanes* re, LooseLanes* im, const Roots& roots)
{
    Butterflies<kInverse, Lanes, 1>(re, im, roots);
}

/// The butterflies of each half of the lanes in turn, in vectors of four floats.
template <bool kInverse>
void FourAtOnce(LooseLanes* re, LooseLanes* im, const Roots& roots)
{
    for (int half = 0; half < 2; ++half) {
        Butterflies<kInverse, Quad, 2>(reinterpret_cast<LooseQuad*>(re) + half,
                                       reinterpret_cast<LooseQuad*>(im) + half, roots);
    }
}

bool HasEightWideVectors()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

} // namespace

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

void ForwardLanes(LooseLanes* re, LooseLanes* im, const Roots& roots)
{
    if (HasEightWideVectors())
        EightAtOnce<false>(re, im, roots);
    else
        FourAtOnce<false>(re, im, roots);
}

void InverseLanes(LooseLanes* re, LooseLanes* im, const Roots& roots)
{
    if (HasEightWideVectors())
        EightAtOnce<true>(re, im, roots);
    else
        FourAtOnce<true>(re, im, roots);
}

} // namespace hx::host
