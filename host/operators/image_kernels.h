#pragma once

// The boundary to the module of image kernels. It is a module of its own because OpenCV takes
// long to load, and most programs never filter an image.

#include <complex>
#include <cstddef>

namespace hx::host {

/// Samples of one channel, rows top-down and `stride` elements apart.
template <class T>
struct Grid {
    T* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    T* Row(int y) const { return data + y * stride; }
    operator Grid<const T>() const { return {data, width, height, stride}; }
};

using Spectrum = std::complex<float>;

/// The index whose sample stands beyond the ends of `count`: d c b a | a b c d | d c b a.
inline int ReflectedIndex(int index, int count)
{
    const int period = 2 * count;
    index %= period;
    if (index < 0)
        index += period;
    return index < count ? index : period - 1 - index;
}

/// Every kernel reads a grid and writes another of the same size, which may be the same one where
/// that is said. A window of size k spans the offsets -floor(k/2) to k - 1 - floor(k/2), and
/// beyond the edge samples reflect: d c b a | a b c d. One thread does all the work.
class ImageKernels {
public:
    /// F(u, v) = sum of a(x, y) exp(-2 pi i (u x / W + v y / H)) for every u and v.
    virtual void Transform(Grid<const float> samples, Grid<Spectrum> coefficients) const = 0;
    /// The inverse transform divided by W H, of coefficients with F(-u, -v) = conj F(u, v), whose
    /// result is real.
    virtual void InverseOfSymmetric(Grid<const Spectrum> coefficients,
                                    Grid<float> samples) const = 0;

    /// The sum of each window.
    virtual void WindowSum(Grid<const double> samples, Grid<double> sums, int width,
                           int height) const = 0;
    /// The population variance of each window, sum x^2 / n - (sum x / n)^2 from sums in double,
    /// where rounding leaves no value below 0.
    virtual void WindowVariance(Grid<const double> samples, Grid<double> variances, int width,
                                int height) const = 0;
    /// The greatest sample of the 3 x 3 cross around each.
    virtual void CrossMaximum(Grid<const double> samples, Grid<double> maxima) const = 0;
    /// The median of the size x size window around each sample, for a size of 3 or 5 and samples
    /// that are all numbers. Only medians whose windows lie within the samples count, so the
    /// caller gives the samples a margin of size / 2 where they reflect.
    virtual void Median(Grid<const float> samples, Grid<float> medians, int size) const = 0;

    /// The length of the gradient of the 3 x 3 Sobel kernels, unscaled.
    virtual void SobelMagnitude(Grid<const double> samples, Grid<double> magnitudes) const = 0;
    /// The Laplacian of the 3 x 3 cross (size 3), or of the 5 x 5 kernel of second derivatives of
    /// binomial smoothing (size 5).
    virtual void Laplacian(Grid<const double> samples, Grid<double> result, int size) const = 0;

protected:
    ~ImageKernels() = default;
};

/// Loads the module the first time.
const ImageKernels& LoadImageKernels();

} // namespace hx::host

/// The module's one entry point.
extern "C" const hx::host::ImageKernels* HxImageKernels();
