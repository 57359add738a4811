#pragma once

// Vectors of eight floats and of four, with the moves between memory and vectors that the
// transforms of power-of-two sizes take. The functions are inlined into callers that are compiled
// once for the processors that take eight floats at once, in vectors of eight, and once for those
// that take four, in vectors of four: each lane sees the same operations either way, and so gives
// the same bits.

#include <cstdint>

namespace hx::host {

/// Eight floats, one of each of eight rows or columns that are transformed side by side.
using Lanes = float __attribute__((vector_size(32)));
inline constexpr int kLanes = 8;

/// Eight floats anywhere in memory, however aligned, that may be floats of any array.
using LooseLanes = float __attribute__((vector_size(32), aligned(4), may_alias));

/// Four floats: what a processor without registers of eight floats holds in one. Without them,
/// vectors of eight floats live in memory, and each operation goes through it.
using Quad = float __attribute__((vector_size(16)));
using LooseQuad = float __attribute__((vector_size(16), aligned(4), may_alias));

/// How many floats a vector of type V holds.
template <class V>
inline constexpr int kWidthOf = int(sizeof(V) / sizeof(float));

using LanePlaces = std::int32_t __attribute__((vector_size(32)));
using QuadPlaces = std::int32_t __attribute__((vector_size(16)));

/// The types that go with a vector of floats.
template <class V>
struct VectorTypes;

template <>
struct VectorTypes<Lanes> {
    using Loose = LooseLanes;
    using Integers = LanePlaces;
};

template <>
struct VectorTypes<Quad> {
    using Loose = LooseQuad;
    using Integers = QuadPlaces;
};

/// A vector of type V anywhere in memory.
template <class V>
using Loose = typename VectorTypes<V>::Loose;

/// As many 32-bit integers as V has floats, its bits.
template <class V>
using IntegersOf = typename VectorTypes<V>::Integers;

/// The vectors of type V that start at `values`.
template <class V>
[[gnu::always_inline]] inline Loose<V>* VectorsAt(float* values)
{
    return reinterpret_cast<Loose<V>*>(values);
}

template <class V>
[[gnu::always_inline]] inline const Loose<V>* VectorsAt(const float* values)
{
    return reinterpret_cast<const Loose<V>*>(values);
}

/// The vectors of eight that start at `values`.
[[gnu::always_inline]] inline LooseLanes* LanesAt(float* values)
{
    return VectorsAt<Lanes>(values);
}

[[gnu::always_inline]] inline const LooseLanes* LanesAt(const float* values)
{
    return VectorsAt<Lanes>(values);
}

/// Whether no bit is set in any lane.
template <class I>
[[gnu::always_inline]] inline bool NoBitSet(const I& bits)
{
    for (int lane = 0; lane < int(sizeof(I) / sizeof(bits[0])); ++lane)
        if (bits[lane] != 0)
            return false;
    return true;
}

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

/// The eight floats at `values` apart, into four complex numbers.
[[gnu::always_inline]] inline void Deinterleave(const float* values, LooseQuad& even,
                                                LooseQuad& odd)
{
    const Quad first = VectorsAt<Quad>(values)[0];
    const Quad second = VectorsAt<Quad>(values)[1];
    even = __builtin_shuffle(first, second, QuadPlaces{0, 2, 4, 6});
    odd = __builtin_shuffle(first, second, QuadPlaces{1, 3, 5, 7});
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

[[gnu::always_inline]] inline void Interleave(const LooseQuad& even, const LooseQuad& odd,
                                              float* values)
{
    VectorsAt<Quad>(values)[0] = __builtin_shuffle(even, odd, QuadPlaces{0, 4, 1, 5});
    VectorsAt<Quad>(values)[1] = __builtin_shuffle(even, odd, QuadPlaces{2, 6, 3, 7});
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

/// The same for four vectors of four.
[[gnu::always_inline]] inline void Transpose(Quad (&v)[4])
{
    const Quad low01 = __builtin_shuffle(v[0], v[1], QuadPlaces{0, 4, 1, 5});
    const Quad high01 = __builtin_shuffle(v[0], v[1], QuadPlaces{2, 6, 3, 7});
    const Quad low23 = __builtin_shuffle(v[2], v[3], QuadPlaces{0, 4, 1, 5});
    const Quad high23 = __builtin_shuffle(v[2], v[3], QuadPlaces{2, 6, 3, 7});
    v[0] = __builtin_shuffle(low01, low23, QuadPlaces{0, 1, 4, 5});
    v[1] = __builtin_shuffle(low01, low23, QuadPlaces{2, 3, 6, 7});
    v[2] = __builtin_shuffle(high01, high23, QuadPlaces{0, 1, 4, 5});
    v[3] = __builtin_shuffle(high01, high23, QuadPlaces{2, 3, 6, 7});
}

} // namespace hx::host
