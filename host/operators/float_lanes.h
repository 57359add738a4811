#pragma once

// Eight floats in one vector, with the moves between memory and vectors that the transforms of
// power-of-two sizes take. The functions are inlined into callers that are compiled once for the
// processors that take eight floats at once and once for those that take four: each lane sees the
// same operations either way, and so gives the same bits.

#include <cstdint>

namespace hx::host {

/// Eight floats, one of each of eight rows or columns that are transformed side by side.
using Lanes = float __attribute__((vector_size(32)));
inline constexpr int kLanes = 8;

/// Eight floats anywhere in memory, however aligned, that may be floats of any array.
using LooseLanes = float __attribute__((vector_size(32), aligned(4), may_alias));

/// The vectors that start at `values`.
[[gnu::always_inline]] inline LooseLanes* LanesAt(float* values)
{
    return reinterpret_cast<LooseLanes*>(values);
}

[[gnu::always_inline]] inline const LooseLanes* LanesAt(const float* values)
{
    return reinterpret_cast<const LooseLanes*>(values);
}

using LanePlaces = std::int32_t __attribute__((vector_size(32)));

// The vectors go by reference: these functions are inlined into code for each processor, and by
// value a vector of eight floats passes in other registers where the processor has them.

/// The sixteen floats at `values` apart: the even ones, the real parts of eight complex numbers,
/// and the odd ones, their imaginary parts.
[[gnu::always_inline]] inline void Deinterleave(const float* values, LooseLanes& even,
                                                LooseLanes& odd)
{
    const Lanes first = *LanesAt(values);
    const Lanes second = *LanesAt(values + kLanes);
    even = __builtin_shuffle(first, second, LanePlaces{0, 2, 4, 6, 8, 10, 12, 14});
    odd = __builtin_shuffle(first, second, LanePlaces{1, 3, 5, 7, 9, 11, 13, 15});
}

/// The inverse of Deinterleave(): `even` and `odd` alternately into the sixteen floats at
/// `values`.
[[gnu::always_inline]] inline void Interleave(const LooseLanes& even, const LooseLanes& odd,
                                              float* values)
{
    *LanesAt(values) = __builtin_shuffle(even, odd, LanePlaces{0, 8, 1, 9, 2, 10, 3, 11});
    *LanesAt(values + kLanes) =
        __builtin_shuffle(even, odd, LanePlaces{4, 12, 5, 13, 6, 14, 7, 15});
}

/// Eight vectors turned about their diagonal: lane j of vector i becomes lane i of vector j.
[[gnu::always_inline]] inline void Transpose(Lanes (&v)[kLanes])
{
    Lanes pairs[kLanes];
    for (int i = 0; i < kLanes; i += 2) {
        pairs[i] = __builtin_shuffle(v[i], v[i + 1], LanePlaces{0, 8, 1, 9, 4, 12, 5, 13});
        pairs[i + 1] = __builtin_shuffle(v[i], v[i + 1], LanePlaces{2, 10, 3, 11, 6, 14, 7, 15});
    }
    Lanes fours[kLanes];
    for (int i = 0; i < kLanes; i += 4) {
        const LanePlaces low = {0, 1, 8, 9, 4, 5, 12, 13};
        const LanePlaces high = {2, 3, 10, 11, 6, 7, 14, 15};
        fours[i] = __builtin_shuffle(pairs[i], pairs[i + 2], low);
        fours[i + 1] = __builtin_shuffle(pairs[i], pairs[i + 2], high);
        fours[i + 2] = __builtin_shuffle(pairs[i + 1], pairs[i + 3], low);
        fours[i + 3] = __builtin_shuffle(pairs[i + 1], pairs[i + 3], high);
    }
    for (int i = 0; i < kLanes / 2; ++i) {
        v[i] = __builtin_shuffle(fours[i], fours[i + 4], LanePlaces{0, 1, 2, 3, 8, 9, 10, 11});
        v[i + 4] =
            __builtin_shuffle(fours[i], fours[i + 4], LanePlaces{4, 5, 6, 7, 12, 13, 14, 15});
    }
}

} // namespace hx::host
