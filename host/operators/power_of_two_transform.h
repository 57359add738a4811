#pragma once

#include "host/operators/image_kernels.h"
#include "host/operators/lane_transform.h"

#include <cstddef>
#include <vector>

namespace hx::host {

/// The 2-D transform of real samples whose sides are powers of two, F(u, v) = sum of
/// a(x, y) exp(-2 pi i (u x / W + v y / H)), and its inverse, with the tables of one size made
/// once. Only the half of the spectrum that real samples determine is ever transformed. Eight rows
/// are transformed side by side, and then eight columns, or four where the processor's registers
/// hold four floats, each group in a small buffer that stays in the processor's nearest cache
/// through every stage of its transforms.
class PowerOfTwoTransform {
public:
    /// Whether sides of this size can be transformed: powers of two, at least 4 wide and 2 high.
    static bool Fits(int width, int height);
    /// The memory that a transform of this size works in, beside its tables.
    static std::size_t WorkBytes(int width, int height);

    PowerOfTwoTransform(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    /// Every coefficient of the samples; rows of zeros at the bottom cost nothing.
    void Forward(Grid<const float> samples, Grid<Spectrum> coefficients);
    /// |F| of the samples with the zero frequency moved to (W / 2, H / 2).
    void ShiftedMagnitudes(Grid<const float> samples, Grid<float> magnitudes);
    /// The inverse divided by W H of coefficients with F(-u, -v) = conj F(u, v), read from the
    /// columns u <= W / 2 alone.
    void InverseOfSymmetric(Grid<const Spectrum> coefficients, Grid<float> samples);

private:
    static std::size_t Stride(int width);
    /// How many vectors of eight the rows or columns in hand take.
    static std::size_t LaneCount(int width, int height);

    /// How many rows there are above the rows of zeros at the bottom.
    int NonZeroRows(Grid<const float> samples) const;
    /// The coefficients u <= W / 2 of every row.
    void ForwardHalf(Grid<const float> samples);
    /// Every coefficient from the coefficients u <= W / 2 of every row.
    void StoreSpectrum(Grid<Spectrum> coefficients);

    // The functions of a vector type V take as many rows or columns at a time as V has lanes, one
    // in each, and are inlined into code for the processors whose registers hold a V.

    /// The coefficients u <= W / 2 of every row, where the rows from `rows` down are zeros.
    template <class V>
    void ForwardHalf(Grid<const float> samples, int rows);
    /// Rows `top` to `top + count - 1`, at most one to a lane, into the lanes, and back into
    /// their coefficients u <= W / 2. Whether the second half of every row is +0.
    template <class V>
    bool LoadRowPairs(Grid<const float> samples, int top, int count);
    template <class V>
    void StoreRowHalves(int top, int count);
    /// How many vectors of V the columns in hand take, a part of the lanes for each: eight
    /// columns, whole lines of memory, unless their parts together would outgrow the nearest
    /// cache, where columns go one vector at a time.
    template <class V>
    int ColumnParts() const
    {
        constexpr std::size_t kNearestCache = 32 << 10;
        constexpr int kParts = kLanes / kWidthOf<V>;
        const std::size_t bytes = 2 * std::size_t(height_) * kLanes * sizeof(float);
        return bytes <= kNearestCache ? kParts : 1;
    }
    /// The transforms of the columns in hand from `first` into the lanes, where the rows from
    /// `rows` down are zeros that were never written.
    template <class V>
    void ForwardColumns(int rows, int first);
    /// The columns in the lanes back into the coefficients u <= W / 2 of every row.
    template <class V>
    void StoreColumns(int first);

    template <class V>
    void InverseOfSymmetric(Grid<const Spectrum> coefficients, Grid<float> samples);
    /// The columns in hand from `first` of the coefficients into the lanes.
    template <class V>
    void LoadColumns(Grid<const Spectrum> coefficients, int first);
    /// The inverse transforms of rows `top` to `top + count - 1`, at most one to a lane.
    template <class V>
    void InverseRows(Grid<float> samples, int top, int count);
    /// The complex numbers of the sample pairs of the rows, one to a lane, from their
    /// coefficients, in the bit-reversed order that the transform starts from.
    template <class V>
    void JoinRowHalves(int top, int count);
    template <class V>
    void StoreRowPairs(Grid<float> samples, int top, int count);

    /// The rows of the coefficients u <= W / 2 as the loops take them: apart from the members,
    /// which a store through a vector might otherwise have changed for all the compiler knows.
    struct HalfRows {
        float* re;
        float* im;
        std::size_t stride;

        float* Re(int v) const { return re + std::size_t(v) * stride; }
        float* Im(int v) const { return im + std::size_t(v) * stride; }
    };
    HalfRows Half() { return {re_.data(), im_.data(), stride_}; }
    /// The rows or columns in hand, as vectors of V: `part` of the eight columns.
    template <class V>
    Loose<V>* LanesRe(int part = 0)
    {
        return VectorsAt<V>(lanesRe_.data() + PartOffset<V>(part));
    }
    template <class V>
    Loose<V>* LanesIm(int part = 0)
    {
        return VectorsAt<V>(lanesIm_.data() + PartOffset<V>(part));
    }
    template <class V>
    std::size_t PartOffset(int part) const
    {
        const std::size_t parts = kLanes / kWidthOf<V>;
        return std::size_t(part) * (lanesRe_.size() / parts);
    }

    int width_;
    int height_;
    /// The complex transform of a row's sample pairs, half as long as the row.
    Roots row_;
    /// exp(-2 pi i k / W), which joins the transforms of the even and odd samples of a row.
    Roots split_;
    Roots column_;
    /// The coefficients u <= W / 2 of every row, real and imaginary parts apart.
    std::size_t stride_;
    std::vector<float> re_;
    std::vector<float> im_;
    /// The rows or columns in hand, one in each lane, room for eight.
    std::vector<float> lanesRe_;
    std::vector<float> lanesIm_;
};

} // namespace hx::host
