#include "host/operators/exact_windows.h"

#include "host/operators/sample_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The loops over every sample are built twice, with AVX2 for processors that have it, eight floats
// at a time, and for any other; both work out the same values.

namespace hx::host {
namespace {

bool IsOneChannelOfFloats(const Plane& pixels)
{
    return pixels.format.IsFloat() && pixels.format.BytesPerSample() == int(sizeof(float)) &&
           pixels.format.channels == 1;
}

/// An index beyond [0, n) brought back as the border of the filters in doubles reflects it:
/// -1 is 0 and n is n - 1. The window is no larger than the plane, so once is enough.
int Reflect(int i, int n)
{
    return i < 0 ? -i - 1 : i >= n ? 2 * n - i - 1 : i;
}

/// A sample along one axis and how many times a window reaches it.
struct Reached {
    int index;
    std::uint64_t times;
};

/// The samples that a window of `size` positions from `start` reaches among `count`, where beyond
/// the ends they reflect over and over as far as it reaches: each position once where the window
/// is no longer than the samples, and else each sample with the times that it is reached, which
/// keeps the work by the samples however wide the window.
void ReachedByWindow(std::int64_t start, std::int64_t size, int count,
                     std::vector<Reached>& reached)
{
    reached.clear();
    if (size <= count) {
        for (std::int64_t i = 0; i < size; ++i)
            reached.push_back({ReflectedIndex(int(start + i), count), 1});
        return;
    }
    // Each period of 2 x count positions reaches every sample twice.
    const std::int64_t period = 2 * std::int64_t(count);
    for (int i = 0; i < count; ++i)
        reached.push_back({i, std::uint64_t(size / period) * 2});
    for (std::int64_t i = 0; i < size % period; ++i)
        ++reached[std::size_t(ReflectedIndex(int((start + i) % period), count))].times;
}

/// The largest magnitude of whole numbers whose squares summed over a window and a row or column
/// more stay exact in a number with `digits` binary digits, at most 2^24.
float ExactWithin(int digits, int width, int height)
{
    const double largest =
        std::floor(std::sqrt(std::ldexp(1.0, digits) / (double(width + 1) * (height + 1)))) - 1;
    return float(std::min(largest, 16777216.0));
}

/// Whether every sample is a whole number of a magnitude no greater than `limit`, and whether
/// they are all within `small` too.
[[gnu::target_clones("avx2", "default")]] bool HoldsWholeNumbers(const Plane& pixels, float limit,
                                                                 float small, bool& allSmall)
{
    int large = 0;
    for (int y = 0; y < pixels.height; ++y) {
        const float* row = pixels.Row<float>(y);
        int other = 0;
        for (int x = 0; x < pixels.width; ++x) {
            const float magnitude = std::fabs(row[x]);
            // A NaN and what lies beyond the limit become a half, which is no whole number.
            const float bounded = magnitude <= limit ? row[x] : 0.5f;
            other |= float(std::int32_t(bounded)) != bounded ? 1 : 0;
            large |= magnitude > small ? 1 : 0;
        }
        if (other != 0)
            return false;
    }
    allSmall = large == 0;
    return true;
}

/// The variance filter in place, its sums taken in `Sum`, in which every one of them is exact.
template <class Sum>
void VarianceInPlace(const Plane& pixels, int width, int height)
{
    const int w = pixels.width;
    const int h = pixels.height;
    const auto columns = std::size_t(w);
    const int left = width / 2;
    const int top = height / 2;
    const double count = double(width) * height;
    // The rows as they were, once they are overwritten: a window's rows above its own, and those
    // that it reflects below the last, lie fewer than `height` rows above.
    std::vector<float> kept(columns * std::size_t(height));
    const auto original = [&](int r, int y) {
        return r >= y ? pixels.Row<float>(r) : kept.data() + columns * std::size_t(r % height);
    };
    // The sums of the columns of the window's rows, with reflected columns on either side.
    std::vector<Sum> sums(columns + std::size_t(width) - 1);
    std::vector<Sum> squares(sums.size());
    std::vector<Sum> windowSums(columns), windowSquares(columns);
    Sum* const sum = sums.data() + left;
    Sum* const sumOfSquares = squares.data() + left;
    for (int y = 0; y < h; ++y) {
        const float* first = original(Reflect(y - top, h), y);
        for (int x = 0; x < w; ++x) {
            sum[x] = Sum(first[x]);
            sumOfSquares[x] = Sum(first[x]) * Sum(first[x]);
        }
        for (int dy = 1 - top; dy < height - top; ++dy) {
            const float* row = original(Reflect(y + dy, h), y);
            for (int x = 0; x < w; ++x) {
                sum[x] += Sum(row[x]);
                sumOfSquares[x] += Sum(row[x]) * Sum(row[x]);
            }
        }
        for (int x = -left; x < 0; ++x) {
            sum[x] = sum[Reflect(x, w)];
            sumOfSquares[x] = sumOfSquares[Reflect(x, w)];
        }
        for (int x = w; x < w + width - 1 - left; ++x) {
            sum[x] = sum[Reflect(x, w)];
            sumOfSquares[x] = sumOfSquares[Reflect(x, w)];
        }
        std::copy_n(sum - left, w, windowSums.begin());
        std::copy_n(sumOfSquares - left, w, windowSquares.begin());
        for (int dx = 1 - left; dx < width - left; ++dx) {
            for (int x = 0; x < w; ++x) {
                windowSums[std::size_t(x)] += sum[x + dx];
                windowSquares[std::size_t(x)] += sumOfSquares[x + dx];
            }
        }
        float* out = pixels.Row<float>(y);
        std::copy_n(out, w, kept.begin() + std::ptrdiff_t(columns) * (y % height));
        for (int x = 0; x < w; ++x) {
            // As WindowVariance() has it, from the same sums.
            const double mean = double(windowSums[std::size_t(x)]) / count;
            const double variance = double(windowSquares[std::size_t(x)]) / count - mean * mean;
            out[x] = static_cast<float>(variance < 0.0 ? 0.0 : variance);
        }
    }
}

/// The 3 x 3 variance of a row from the sums of its columns and of their squares, which start one
/// column to the left, as WindowVariance() has it from the same sums: in doubles, the quotients by
/// nine correctly rounded.
void Variance3x3Row(const float* sums, const float* squares, float* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const double mean = double(sums[x] + sums[x + 1] + sums[x + 2]) / 9.0;
        const double variance =
            double(squares[x] + squares[x + 1] + squares[x + 2]) / 9.0 - mean * mean;
        out[x] = static_cast<float>(variance < 0.0 ? 0.0 : variance);
    }
}

using Floats = float [[gnu::vector_size(16)]];
using Doubles = double [[gnu::vector_size(32)]];
using Masks = long long [[gnu::vector_size(32)]];

/// A quotient by nine without dividing: the product by a ninth, mended by its remainder, which a
/// fused step gives exactly. For every whole number of magnitude up to 2^25, far beyond any sum
/// here, that is the correctly rounded quotient, as trying each of them shows.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline Doubles NinthOf(Doubles value)
{
    constexpr double kNinth = 1.0 / 9.0;
    const Doubles ninth = {kNinth, kNinth, kNinth, kNinth};
    const Doubles nine = {9.0, 9.0, 9.0, 9.0};
    const Doubles guess = value * ninth;
    const Doubles remainder = __builtin_ia32_vfmaddpd256(-guess, nine, value);
    return __builtin_ia32_vfmaddpd256(remainder, ninth, guess);
}

/// Variance3x3Row() of four samples. The built-ins are those that the intrinsics wrap: their
/// header, included, stops the compiler from vectorising the other loops of this file.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void
FourVariances(const float* sums, const float* squares, float* out)
{
    Floats a, b, c;
    std::memcpy(&a, sums, sizeof a);
    std::memcpy(&b, sums + 1, sizeof b);
    std::memcpy(&c, sums + 2, sizeof c);
    const Doubles mean = NinthOf(__builtin_ia32_cvtps2pd256(a + b + c));
    std::memcpy(&a, squares, sizeof a);
    std::memcpy(&b, squares + 1, sizeof b);
    std::memcpy(&c, squares + 2, sizeof c);
    const Doubles variance = NinthOf(__builtin_ia32_cvtps2pd256(a + b + c)) - mean * mean;
    const Doubles zero = {};
    const Masks negative = variance < zero;
    const Doubles kept = Doubles(Masks(variance) & ~negative);
    const Floats narrow = __builtin_ia32_cvtpd2ps256(kept);
    std::memcpy(out, &narrow, sizeof narrow);
}

/// Variance3x3Row() four samples at a time and two fours a turn, which the processor overlaps.
[[gnu::target("avx2,fma")]] void Variance3x3RowByFours(const float* sums, const float* squares,
                                                       float* out, int width)
{
    constexpr int kFour = 4;
    int x = 0;
    for (; x + 2 * kFour <= width; x += 2 * kFour) {
        FourVariances(sums + x, squares + x, out + x);
        FourVariances(sums + x + kFour, squares + x + kFour, out + x + kFour);
    }
    for (; x + kFour <= width; x += kFour)
        FourVariances(sums + x, squares + x, out + x);
    Variance3x3Row(sums + x, squares + x, out + x, width - x);
}

/// The sums of three rows' samples and of their squares, column by column, from the second
/// column of the sums on.
[[gnu::target_clones("avx2", "default")]] void SumColumns(const float* up, const float* here,
                                                          const float* down, float* sums,
                                                          float* squares, int width)
{
    for (int x = 0; x < width; ++x) {
        const float a = up[x], b = here[x], c = down[x];
        sums[x + 1] = a + b + c;
        squares[x + 1] = a * a + b * b + c * c;
    }
}

/// The 3 x 3 window, the focus measure's, in two passes over each row rather than one for each of
/// its rows and columns, its sums in floats, in which every one of them is exact.
void Variance3x3InPlace(const Plane& pixels)
{
    static const bool hasFusedSteps =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const auto varianceRow = hasFusedSteps ? Variance3x3RowByFours : Variance3x3Row;
    const int w = pixels.width;
    const int h = pixels.height;
    const auto columns = std::size_t(w);
    std::vector<float> kept(columns);
    std::vector<float> sums(columns + 2), squares(columns + 2);
    for (int y = 0; y < h; ++y) {
        // The row above was overwritten and kept; the row below is as it was.
        const float* up = y > 0 ? kept.data() : pixels.Row<float>(0);
        float* out = pixels.Row<float>(y);
        const float* down = pixels.Row<float>(y + 1 < h ? y + 1 : y);
        SumColumns(up, out, down, sums.data(), squares.data(), w);
        sums[0] = sums[1];
        squares[0] = squares[1];
        sums[columns + 1] = sums[columns];
        squares[columns + 1] = squares[columns];
        std::copy_n(out, w, kept.begin());
        varianceRow(sums.data(), squares.data(), out, w);
    }
}

/// Whether no sample is a NaN or a negative zero, so that of any two samples that compare equal
/// either may stand for the other.
[[gnu::target_clones("avx2", "default")]] bool IsOrdered(const Plane& pixels)
{
    for (int y = 0; y < pixels.height; ++y) {
        const float* row = pixels.Row<float>(y);
        int unordered = 0;
        for (int x = 0; x < pixels.width; ++x) {
            const float v = row[x];
            const int negativeZero = int(v == 0.0f) & int(std::copysign(1.0f, v) < 0.0f);
            unordered |= int(v != v) | negativeZero;
        }
        if (unordered != 0)
            return false;
    }
    return true;
}

/// `passes` times the greatest sample of the cross around each, of samples that IsOrdered(): the
/// border reflects.
[[gnu::target_clones("avx2", "default")]] void CrossMaximumInPlace(const Plane& pixels, int passes)
{
    const int w = pixels.width;
    const auto columns = std::size_t(w);
    // The row as it was and the row above as it was, each with a reflected sample on either side.
    std::vector<float> rows(2 * (columns + 2));
    float* here = rows.data();
    float* above = here + columns + 2;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < pixels.height; ++y) {
            float* row = pixels.Row<float>(y);
            std::copy_n(row, w, here + 1);
            here[0] = row[0];
            here[w + 1] = row[w - 1];
            const float* up = (y > 0 ? above : here) + 1;
            const float* down = y + 1 < pixels.height ? pixels.Row<float>(y + 1) : here + 1;
            for (int x = 0; x < w; ++x) {
                const float across = std::max(std::max(here[x], here[x + 1]), here[x + 2]);
                row[x] = std::max(std::max(up[x], down[x]), across);
            }
            std::swap(here, above);
        }
    }
}

} // namespace

bool WholeNumberVariance(const Plane& pixels, int width, int height)
{
    if (!IsOneChannelOfFloats(pixels) || width > pixels.width || height > pixels.height)
        return false;
    // The running sums of the filters in doubles hold at most a window and a row or column more,
    // and every one of them is exact below 2^53; so are they in floats below 2^24. Every sum is
    // then of whole numbers, the same in any order.
    bool small = false;
    if (!HoldsWholeNumbers(pixels, ExactWithin(53, width, height), ExactWithin(24, width, height),
                           small))
        return false;
    if (small && width == 3 && height == 3)
        Variance3x3InPlace(pixels);
    else if (small)
        VarianceInPlace<float>(pixels, width, height);
    else
        VarianceInPlace<double>(pixels, width, height);
    return true;
}

bool WideIntegerVariance(const Plane& pixels, int channel, int width, int height)
{
    using Wide = unsigned __int128;
    const int w = pixels.width;
    const int h = pixels.height;
    const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
    // Every sum of n samples and of their squares, and n times the latter, is below n^2 2^64.
    constexpr std::uint64_t kMostSamples = std::uint64_t{1} << 31;
    if (pixels.format.IsFloat() || pixels.format.BytesPerSample() != int(sizeof(std::uint32_t)) ||
        count >= kMostSamples)
        return false;
    const int step = pixels.format.channels;
    const auto columns = std::size_t(w);
    std::vector<std::uint32_t> original(columns * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels.Row<std::uint32_t>(y) + channel;
        for (int x = 0; x < w; ++x)
            original[std::size_t(y) * columns + std::size_t(x)] = row[std::ptrdiff_t(x) * step];
    }
    // The sums of each column over the window's rows; where the window is no wider than the
    // image, followed by the columns that it reflects on either side. Sums of integers are exact,
    // so a window no larger than the image moves by taking off the row or column that it leaves
    // and adding the one that it reaches.
    const bool narrow = width <= w;
    const bool low = height <= h;
    const auto spanned = narrow ? columns + std::size_t(width) - 1 : columns;
    std::vector<std::uint64_t> sums(spanned);
    std::vector<Wide> squares(spanned);
    std::vector<Reached> rows, across;
    const int left = width / 2;
    const int top = height / 2;
    const double squaredCount = double(count) * double(count);
    const double greatest = pixels.format.Limits().high;
    std::uint64_t* const sum = sums.data() + (narrow ? left : 0);
    Wide* const sumOfSquares = squares.data() + (narrow ? left : 0);
    const auto rowOf = [&](int r) { return original.data() + std::size_t(r) * columns; };
    for (int y = 0; y < h; ++y) {
        if (low && y > 0) {
            const std::uint32_t* gone = rowOf(ReflectedIndex(y - 1 - top, h));
            const std::uint32_t* come = rowOf(ReflectedIndex(y - 1 - top + height, h));
            for (std::size_t x = 0; x < columns; ++x) {
                const std::uint64_t added = come[x];
                const std::uint64_t taken = gone[x];
                sum[x] = sum[x] + added - taken;
                sumOfSquares[x] = sumOfSquares[x] + Wide(added * added) - Wide(taken * taken);
            }
        } else {
            ReachedByWindow(y - top, height, h, rows);
            std::fill_n(sum, columns, 0);
            std::fill_n(sumOfSquares, columns, 0);
            for (const auto [r, times] : rows) {
                const std::uint32_t* row = rowOf(r);
                for (std::size_t x = 0; x < columns; ++x) {
                    const std::uint64_t value = row[x];
                    sum[x] += times * value;
                    sumOfSquares[x] += Wide(times) * Wide(value * value);
                }
            }
        }
        if (narrow) {
            for (int x = -left; x < 0; ++x) {
                sum[x] = sum[ReflectedIndex(x, w)];
                sumOfSquares[x] = sumOfSquares[ReflectedIndex(x, w)];
            }
            for (int x = w; x < w + width - 1 - left; ++x) {
                sum[x] = sum[ReflectedIndex(x, w)];
                sumOfSquares[x] = sumOfSquares[ReflectedIndex(x, w)];
            }
        }
        std::uint32_t* out = pixels.Row<std::uint32_t>(y) + channel;
        Wide windowSum = 0;
        Wide windowSquares = 0;
        if (narrow) {
            for (int dx = 0; dx < width; ++dx) {
                windowSum += sums[std::size_t(dx)];
                windowSquares += squares[std::size_t(dx)];
            }
        }
        for (int x = 0; x < w; ++x) {
            if (narrow && x > 0) {
                const auto leaving = std::size_t(x - 1);
                const auto reached = std::size_t(x - 1 + width);
                windowSum = windowSum + sums[reached] - sums[leaving];
                windowSquares = windowSquares + squares[reached] - squares[leaving];
            } else if (!narrow) {
                ReachedByWindow(x - left, width, w, across);
                windowSum = 0;
                windowSquares = 0;
                for (const auto [c, times] : across) {
                    windowSum += Wide(times) * sum[c];
                    windowSquares += Wide(times) * sumOfSquares[c];
                }
            }
            // n sum x^2 - (sum x)^2, which is never below 0, over n^2.
            const double variance =
                double(Wide(count) * windowSquares - windowSum * windowSum) / squaredCount;
            out[std::ptrdiff_t(x) * step] = StoredSample<std::uint32_t>(variance, greatest);
        }
    }
    return true;
}

bool OrderedCrossMaximum(const Plane& pixels, int passes)
{
    if (!IsOneChannelOfFloats(pixels) || !IsOrdered(pixels))
        return false;
    CrossMaximumInPlace(pixels, passes);
    return true;
}

} // namespace hx::host
