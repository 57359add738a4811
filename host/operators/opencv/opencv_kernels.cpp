#include "host/operators/image_kernels.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace hx::host {
namespace {

constexpr int kBorder = cv::BORDER_REFLECT;

/// The rows that a filter whose intermediate results take whole planes works through at a time. A
/// filter of a part of a matrix reads the rows around it, and reflects only at the edges of the
/// whole.
constexpr int kBand = 64;

template <class T>
constexpr int kMatType = cv::DataType<std::remove_const_t<T>>::type;

/// The grid's own samples, which OpenCV writes in place when their size and type fit.
template <class T>
cv::Mat MatOver(Grid<T> grid)
{
    using Sample = std::remove_const_t<T>;
    return cv::Mat(grid.height, grid.width, kMatType<T>, const_cast<Sample*>(grid.data),
                   grid.stride * sizeof(T));
}

/// The anchor that gives a window the offsets -floor(k/2) to k - 1 - floor(k/2).
cv::Point AnchorOf(int width, int height)
{
    return {width / 2, height / 2};
}

/// The number of rows above the last rows that hold only positive zeros, which are what OpenCV
/// takes rows that it leaves out for.
int RowsAboveZeros(Grid<const float> samples)
{
    const auto zero = [](float value) { return std::bit_cast<std::uint32_t>(value) == 0; };
    int rows = samples.height;
    while (rows > 0 &&
           std::all_of(samples.Row(rows - 1), samples.Row(rows - 1) + samples.width, zero))
        --rows;
    return rows;
}

class Kernels final : public ImageKernels {
public:
    /// Nothing starts a thread of its own.
    Kernels() { cv::setNumThreads(0); }

    void Transform(Grid<const float> samples, Grid<Spectrum> coefficients) const override
    {
        // The rows of zeros below a padded image need no transform of their own: a zero row
        // transforms to zeros, so the coefficients are the same, bit for bit.
        cv::Mat target = MatOver(coefficients);
        cv::dft(MatOver(samples), target, cv::DFT_COMPLEX_OUTPUT, RowsAboveZeros(samples));
    }

    void InverseOfSymmetric(Grid<const Spectrum> coefficients, Grid<float> samples) const override
    {
        cv::Mat target = MatOver(samples);
        cv::dft(MatOver(coefficients), target,
                cv::DFT_INVERSE | cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
    }

    void WindowSum(Grid<const double> samples, Grid<double> sums, int width,
                   int height) const override
    {
        // Unnormalised, since sum * (1 / n) is not always the sum / n that is asked for.
        cv::Mat target = MatOver(sums);
        cv::boxFilter(MatOver(samples), target, CV_64F, {width, height}, AnchorOf(width, height),
                      false, kBorder);
    }

    void WindowVariance(Grid<const double> samples, Grid<double> variances, int width,
                        int height) const override
    {
        // Band by band, as SobelMagnitude() works, so that the sums take little memory.
        const cv::Mat source = MatOver(samples);
        const cv::Size size(width, height);
        const cv::Point anchor = AnchorOf(width, height);
        const double count = double(width) * height;
        cv::Mat sums, squares;
        for (int top = 0; top < samples.height; top += kBand) {
            const cv::Range rows(top, std::min(top + kBand, samples.height));
            // Unnormalised, since sum * (1 / n) is not always the sum / n that is asked for.
            cv::boxFilter(source.rowRange(rows), sums, CV_64F, size, anchor, false, kBorder);
            cv::sqrBoxFilter(source.rowRange(rows), squares, CV_64F, size, anchor, false, kBorder);
            for (int y = 0; y < sums.rows; ++y) {
                const double* sum = sums.ptr<double>(y);
                const double* square = squares.ptr<double>(y);
                double* out = variances.Row(top + y);
                for (int x = 0; x < samples.width; ++x) {
                    const double mean = sum[x] / count;
                    out[x] = std::max(square[x] / count - mean * mean, 0.0);
                }
            }
        }
    }

    void CrossMaximum(Grid<const double> samples, Grid<double> maxima) const override
    {
        cv::Mat target = MatOver(maxima);
        cv::dilate(MatOver(samples), target, cv::getStructuringElement(cv::MORPH_CROSS, {3, 3}),
                   {1, 1}, 1, kBorder);
    }

    void Median(Grid<const float> samples, Grid<float> medians, int size) const override
    {
        cv::Mat target = MatOver(medians);
        cv::medianBlur(MatOver(samples), target, size);
    }

    void SobelMagnitude(Grid<const double> samples, Grid<double> magnitudes) const override
    {
        // Band by band, so that the two gradients take little memory.
        const cv::Mat source = MatOver(samples);
        const cv::Mat target = MatOver(magnitudes);
        cv::Mat gx, gy;
        for (int top = 0; top < samples.height; top += kBand) {
            const cv::Range rows(top, std::min(top + kBand, samples.height));
            cv::Sobel(source.rowRange(rows), gx, CV_64F, 1, 0, 3, 1, 0, kBorder);
            cv::Sobel(source.rowRange(rows), gy, CV_64F, 0, 1, 3, 1, 0, kBorder);
            cv::Mat band = target.rowRange(rows);
            cv::magnitude(gx, gy, band);
        }
    }

    void Laplacian(Grid<const double> samples, Grid<double> result, int size) const override
    {
        // OpenCV's size 1 is the 3 x 3 cross.
        cv::Mat target = MatOver(result);
        cv::Laplacian(MatOver(samples), target, CV_64F, size == 3 ? 1 : size, 1, 0, kBorder);
    }
};

} // namespace
} // namespace hx::host

const hx::host::ImageKernels* HxImageKernels()
{
    static const hx::host::Kernels kernels;
    return &kernels;
}
