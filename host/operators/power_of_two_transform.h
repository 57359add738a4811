#pragma once

#include "host/operators/image_kernels.h"

#include <cstddef>
#include <vector>

namespace hx::host {

/// The 2-D transform of real samples whose sides are powers of two, F(u, v) = sum of
/// a(x, y) exp(-2 pi i (u x / W + v y / H)), and its inverse, with the tables of one size made
/// once. The columns are transformed side by side, a vector of them at a time, and only the half
/// of the spectrum that real samples determine is ever transformed.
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
    /// exp(-2 pi i k / n) for k < n / 2, and the bit-reversed order of n.
    struct Roots {
        explicit Roots(int n);

        /// The imaginary part of root k, or of its conjugate, which the inverse turns by.
        template <bool kInverse>
        float Sin(int k) const
        {
            return kInverse ? -sin[std::size_t(k)] : sin[std::size_t(k)];
        }

        /// Calls `swap(i, j)` for each pair of places that the bit-reversed order exchanges.
        template <class Swap>
        void Reorder(Swap&& swap) const
        {
            for (int i = 0; i < int(reversed.size()); ++i)
                if (const int j = reversed[std::size_t(i)]; i < j)
                    swap(i, j);
        }

        std::vector<float> cos;
        std::vector<float> sin;
        std::vector<int> reversed;
    };

    /// Four floats, one of each of four rows, or of four columns.
    using Lanes = float __attribute__((vector_size(16)));
    static constexpr int kLanes = sizeof(Lanes) / sizeof(float);

    static Lanes Load(const float* values);
    static void Store(float* values, Lanes lanes);
    static std::size_t Stride(int width);

    /// The complex transforms of four rows of sample pairs at once, a row in each lane.
    template <bool kInverse>
    void TransformRows(Lanes* re, Lanes* im) const;
    template <bool kInverse>
    void TransformColumns();
    void ForwardRows(Grid<const float> samples, int top, int rows);
    /// The coefficients u <= W / 2 of every row into re_ and im_.
    void ForwardHalf(Grid<const float> samples);
    void InverseRows(Grid<float> samples, int top, int rows);

    float* Re(int v) { return re_.data() + std::size_t(v) * stride_; }
    float* Im(int v) { return im_.data() + std::size_t(v) * stride_; }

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
    std::vector<Lanes> rowRe_;
    std::vector<Lanes> rowIm_;
};

} // namespace hx::host
