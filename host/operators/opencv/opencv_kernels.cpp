#include "host/operators/image_kernels.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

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

/// The samples of a grid that holds a NaN or an infinity, as OpenCV's box filters can take them.
/// Those filters keep running sums, into which such a sample, once added, would carry past its own
/// windows, since taking it out again gives NaN. So the sums are taken of the finite samples
/// alone, with 0 in place of the others, and which windows hold a sample of each kind is found
/// beside them.
class NonFiniteSamples {
public:
    /// Empty where every sample is finite.
    static std::optional<NonFiniteSamples> Of(Grid<const double> samples)
    {
        for (int y = 0; y < samples.height; ++y) {
            const double* row = samples.Row(y);
            if (!std::all_of(row, row + samples.width, [](double v) { return std::isfinite(v); }))
                return NonFiniteSamples(samples);
        }
        return std::nullopt;
    }

    const cv::Mat& Finite() const { return finite_; }

    /// Marks each window that holds a NaN, a positive or a negative infinity.
    void MarkWindows(int width, int height)
    {
        const cv::Mat window = cv::Mat::ones(height, width, CV_8U);
        for (cv::Mat& kind : kinds_)
            cv::dilate(kind, kind, window, AnchorOf(width, height), 1, kBorder);
    }

    /// The sum of a window, from the sum of its finite samples.
    double Sum(int x, int y, double finiteSum) const
    {
        const bool nan = kinds_[kNaN].at<std::uint8_t>(y, x) != 0;
        const bool above = kinds_[kAbove].at<std::uint8_t>(y, x) != 0;
        const bool below = kinds_[kBelow].at<std::uint8_t>(y, x) != 0;
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        if (nan || (above && below))
            return std::numeric_limits<double>::quiet_NaN();
        return above ? kInfinity : below ? -kInfinity : finiteSum;
    }

    /// Whether a window holds any sample that is not finite.
    bool Touches(int x, int y) const
    {
        return (kinds_[kNaN].at<std::uint8_t>(y, x) | kinds_[kAbove].at<std::uint8_t>(y, x) |
                kinds_[kBelow].at<std::uint8_t>(y, x)) != 0;
    }

private:
    enum Kind { kNaN, kAbove, kBelow };

    explicit NonFiniteSamples(Grid<const double> samples)
        : finite_(samples.height, samples.width, CV_64F)
    {
        for (cv::Mat& kind : kinds_)
            kind = cv::Mat::zeros(samples.height, samples.width, CV_8U);
        for (int y = 0; y < samples.height; ++y) {
            const double* row = samples.Row(y);
            double* finite = finite_.ptr<double>(y);
            for (int x = 0; x < samples.width; ++x) {
                const double v = row[x];
                finite[x] = std::isfinite(v) ? v : 0.0;
                if (!std::isfinite(v))
                    kinds_[std::isnan(v) ? kNaN
                           : v > 0       ? kAbove
                                         : kBelow]
                        .at<std::uint8_t>(y, x) = 1;
            }
        }
    }

    cv::Mat finite_;
    std::array<cv::Mat, 3> kinds_;
};

class Kernels final : public ImageKernels {
public:
    /// Nothing starts a thread of its own.
    Kernels() { cv::setNumThreads(0); }

    void Transform(Grid<const float> samples, Grid<Spectrum> coefficients) const override
    {
        // The rows of zeros below a padded image need no transform of their own: a zero row
        // transforms to zeros, so the coefficients are the same, bit for bit. OpenCV refuses to
        // leave out rows of a single column, whose rows are its only line.
        cv::Mat target = MatOver(coefficients);
        const int rows = samples.width > 1 ? RowsAboveZeros(samples) : 0;
        cv::dft(MatOver(samples), target, cv::DFT_COMPLEX_OUTPUT, rows);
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
        // A window of one sample sums to that sample: OpenCV's running sums, which add each
        // sample and take it off again, would leave it a few units in the last place away.
        if (width == 1 && height == 1) {
            for (int y = 0; y < samples.height; ++y)
                std::copy_n(samples.Row(y), samples.width, sums.Row(y));
            return;
        }
        std::optional<NonFiniteSamples> nonFinite = NonFiniteSamples::Of(samples);
        // Unnormalised, since sum * (1 / n) is not always the sum / n that is asked for.
        cv::Mat target = MatOver(sums);
        cv::boxFilter(nonFinite ? nonFinite->Finite() : MatOver(samples), target, CV_64F,
                      {width, height}, AnchorOf(width, height), false, kBorder);
        if (!nonFinite)
            return;
        nonFinite->MarkWindows(width, height);
        for (int y = 0; y < sums.height; ++y) {
            double* row = sums.Row(y);
            for (int x = 0; x < sums.width; ++x)
                row[x] = nonFinite->Sum(x, y, row[x]);
        }
    }

    void WindowVariance(Grid<const double> samples, Grid<double> variances, int width,
                        int height) const override
    {
        // A window of one number has no spread, and one of a NaN or an infinity none that is
        // known; from running sums the first came out as thousands for samples of 3 x 10^10.
        if (width == 1 && height == 1) {
            for (int y = 0; y < samples.height; ++y) {
                const double* row = samples.Row(y);
                double* out = variances.Row(y);
                for (int x = 0; x < samples.width; ++x)
                    out[x] = std::isfinite(row[x]) ? 0.0 : std::numeric_limits<double>::quiet_NaN();
            }
            return;
        }
        std::optional<NonFiniteSamples> nonFinite = NonFiniteSamples::Of(samples);
        // Band by band, as SobelMagnitude() works, so that the sums take little memory.
        const cv::Mat source = nonFinite ? nonFinite->Finite() : MatOver(samples);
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
        if (!nonFinite)
            return;
        // A window that holds a NaN or an infinity has no variance.
        nonFinite->MarkWindows(width, height);
        for (int y = 0; y < variances.height; ++y) {
            double* row = variances.Row(y);
            for (int x = 0; x < variances.width; ++x)
                if (nonFinite->Touches(x, y))
                    row[x] = std::numeric_limits<double>::quiet_NaN();
        }
    }

    void CrossMaximum(Grid<const double> samples, Grid<double> maxima) const override
    {
        const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, {3, 3});
        cv::Mat target = MatOver(maxima);
        const cv::Mat source = MatOver(samples);
        // Found here: OpenCV's comparison of long rows of doubles takes NaN as equal to itself.
        cv::Mat nans = cv::Mat::zeros(samples.height, samples.width, CV_8U);
        bool anyNaN = false;
        for (int y = 0; y < samples.height; ++y) {
            const double* row = samples.Row(y);
            std::uint8_t* marks = nans.ptr<std::uint8_t>(y);
            for (int x = 0; x < samples.width; ++x) {
                const bool nan = std::isnan(row[x]);
                marks[x] = nan ? 1 : 0;
                anyNaN |= nan;
            }
        }
        if (!anyNaN)
            return cv::dilate(source, target, cross, {1, 1}, 1, kBorder);
        // NaN stands above every number, as in the median, where OpenCV's maxima would take or
        // drop it by its place: the numbers are dilated apart, and every cross that holds a NaN
        // is NaN.
        cv::Mat numbers = source.clone();
        numbers.setTo(-std::numeric_limits<double>::infinity(), nans);
        cv::dilate(numbers, target, cross, {1, 1}, 1, kBorder);
        cv::dilate(nans, nans, cross, {1, 1}, 1, kBorder);
        target.setTo(std::numeric_limits<double>::quiet_NaN(), nans);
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
