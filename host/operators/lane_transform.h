#pragma once

#include "host/operators/float_lanes.h"

#include <cstddef>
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
/// turned by the roots, or by their conjugates for the inverse, which is not divided by n.
void ForwardLanes(LooseLanes* re, LooseLanes* im, const Roots& roots);
void InverseLanes(LooseLanes* re, LooseLanes* im, const Roots& roots);

} // namespace hx::host
