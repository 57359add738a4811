#include "host/operators/lane_transform.h"

#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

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
[[gnu::always_inline]] inline void Butterfly(Lanes& xr, Lanes& xi, Lanes& yr, Lanes& yi, Turn root)
{
    const Lanes tr = yr * root.c - yi * root.s;
    const Lanes ti = yr * root.s + yi * root.c;
    yr = xr - tr;
    yi = xi - ti;
    xr += tr;
    xi += ti;
}

/// The butterflies of one stage, of the pairs `half` apart.
template <bool kInverse>
[[gnu::always_inline]] inline void Stage(LooseLanes* re, LooseLanes* im, const Roots& roots,
                                         int half)
{
    const int n = roots.Count();
    const int step = n / (2 * half);
    const float* cos = roots.cos.data();
    const float* sin = roots.sin.data();
    for (int start = 0; start < n; start += 2 * half) {
        for (int j = 0; j < half; ++j) {
            LooseLanes* r = re + start + j;
            LooseLanes* i = im + start + j;
            Lanes r0 = r[0], i0 = i[0], r1 = r[half], i1 = i[half];
            Butterfly(r0, i0, r1, i1, RootAt<kInverse>(cos, sin, j * step));
            r[0] = r0, i[0] = i0, r[half] = r1, i[half] = i1;
        }
    }
}

/// The butterflies of two stages on the four values `half` apart at `re` and `im`: the pairs
/// `half` apart turned by `first`, and then the pairs 2 `half` apart by `second` and `third`. The
/// values stay in registers between the stages, and each sees the operations that it would see in
/// one stage after the other.
[[gnu::always_inline]] inline void FourButterflies(LooseLanes* re, LooseLanes* im, int half,
                                                   Turn first, Turn second, Turn third)
{
    Lanes r0 = re[0], i0 = im[0], r1 = re[half], i1 = im[half];
    Lanes r2 = re[2 * half], i2 = im[2 * half], r3 = re[3 * half], i3 = im[3 * half];
    Butterfly(r0, i0, r1, i1, first);
    Butterfly(r2, i2, r3, i3, first);
    Butterfly(r0, i0, r2, i2, second);
    Butterfly(r1, i1, r3, i3, third);
    re[0] = r0, im[0] = i0, re[half] = r1, im[half] = i1;
    re[2 * half] = r2, im[2 * half] = i2, re[3 * half] = r3, im[3 * half] = i3;
}

/// The butterflies of the stages of the pairs `half` apart and of those 2 `half` apart.
template <bool kInverse>
[[gnu::always_inline]] inline void TwoStages(LooseLanes* re, LooseLanes* im, const Roots& roots,
                                             int half)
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
    if (half < kLanes) {
        for (int j = 0; j < half; ++j) {
            const auto [first, second, third] = turns(j);
            for (int group = j; group < n; group += 4 * half)
                FourButterflies(re + group, im + group, half, first, second, third);
        }
        return;
    }
    for (int start = 0; start < n; start += 4 * half) {
        for (int j = 0; j < half; ++j) {
            const auto [first, second, third] = turns(j);
            FourButterflies(re + start + j, im + start + j, half, first, second, third);
        }
    }
}

/// The butterflies of decimation in time, every stage in turn.
template <bool kInverse>
[[gnu::always_inline]] inline void Butterflies(LooseLanes* re, LooseLanes* im, const Roots& roots)
{
    const int n = roots.Count();
    int half = 1;
    // An odd count of stages starts with one alone.
    if (std::countr_zero(unsigned(n)) % 2 != 0) {
        Stage<kInverse>(re, im, roots, half);
        half *= 2;
    }
    for (; half < n; half *= 4)
        TwoStages<kInverse>(re, im, roots, half);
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

[[gnu::target_clones("avx2", "default")]] void ForwardLanes(LooseLanes* re, LooseLanes* im,
                                                            const Roots& roots)
{
    Butterflies<false>(re, im, roots);
}

[[gnu::target_clones("avx2", "default")]] void InverseLanes(LooseLanes* re, LooseLanes* im,
                                                            const Roots& roots)
{
    Butterflies<true>(re, im, roots);
}

void ReorderLanes(LooseLanes* re, LooseLanes* im, const Roots& roots)
{
    for (int i = 0; i < roots.Count(); ++i) {
        if (const int j = roots.Reversed(i); i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
}

} // namespace hx::host
