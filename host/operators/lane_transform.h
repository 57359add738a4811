#pragma once

#include "host/operators/float_lanes.h"

#include <cstddef>
#include <type_traits>
#include <vector>

namespace hx::host {

/// exp(-2 pi i k / n) for k < n / 2, and the bit-reversed order of n, for a power of two n.
struct Roots {
    explicit Roots(int n);

    int Count() const { return int(reversed.size()); }
    /// The place of i in the bit-reversed order.
    int Reversed(int i) const { return reversed[std::size_t(i)]; }

    std::vector<float> cos;
    std::vector<float> sin;
    std::vector<int> reversed;
};

/// The complex transforms of eight sequences of `roots.Count()` values side by side, one in each
/// lane, whose values lie in bit-reversed order: the radix-2 butterflies of decimation in time,
/// turned by the roots, or by their conjugates for the inverse, which is not divided by n. Only a
/// processor with registers of eight floats runs them. With `zeroOdd`, the caller knows that the
/// values at the odd places, the second half of each sequence, are +0 + i (+0) in every lane.
void ForwardLanes(LooseLanes* re, LooseLanes* im, const Roots& roots, bool zeroOdd = false);
void InverseLanes(LooseLanes* re, LooseLanes* im, const Roots& roots);
/// The same for four sequences side by side, in vectors of four floats, on any processor.
void ForwardLanes(LooseQuad* re, LooseQuad* im, const Roots& roots, bool zeroOdd = false);
void InverseLanes(LooseQuad* re, LooseQuad* im, const Roots& roots);

/// Whether the processor has registers of eight floats.
bool HasEightWideVectors();

template <class Work>
[[gnu::target("avx2")]] void WithEightWide(Work& work)
{
    work(std::type_identity<Lanes>{});
}

template <class Work>
void WithFourWide(Work& work)
{
    work(std::type_identity<Quad>{});
}

/// Calls `work` with the type of vector that suits the processor: Lanes where it has registers of
/// eight floats, Quad elsewhere. `work` is to be inlined, so that its code is made for that
/// processor.
template <class Work>
void WithProcessorVectors(Work&& work)
{
    if (HasEightWideVectors())
        WithEightWide(work);
    else
        WithFourWide(work);
}

} // namespace hx::host
