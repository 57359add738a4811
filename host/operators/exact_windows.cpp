#include "host/operators/exact_windows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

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

/// Whether every sample is a whole number of a magnitude no greater than `limit`, at most 2^24.
bool HoldsWholeNumbers(const Plane& pixels, float limit)
{
    for (int y = 0; y < pixels.height; ++y) {
        const float* row = pixels.Row<float>(y);
        int other = 0;
        for (int x = 0; x < pixels.width; ++x) {
            // A NaN and what lies beyond the limit become a half, which is no whole number.
            const float bounded = std::fabs(row[x]) <= limit ? row[x] : 0.5f;
            other |= float(std::int32_t(bounded)) != bounded ? 1 : 0;
        }
        if (other != 0)
            return false;
    }
    return true;
}

} // namespace

bool WholeNumberVariance(const Plane& pixels, int width, int height)
{
    if (!IsOneChannelOfFloats(pixels) || width > pixels.width || height > pixels.height)
        return false;
    // The running sums of the filters in doubles hold at most a window and a row or column more,
    // and every one of them is exact below 2^53.
    constexpr double kExact = 9007199254740992.0;
    const double largest = std::floor(std::sqrt(kExact / (double(width + 1) * (height + 1)))) - 1;
    if (!HoldsWholeNumbers(pixels, float(std::min(largest, 16777216.0))))
        return false;
    // Every sum below is of whole numbers under 2^53, and so exact in any order.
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
    std::vector<double> sums(columns + std::size_t(width) - 1);
    std::vector<double> squares(sums.size());
    std::vector<double> windowSums(columns), windowSquares(columns);
    double* const sum = sums.data() + left;
    double* const sumOfSquares = squares.data() + left;
    for (int y = 0; y < h; ++y) {
        std::fill_n(sum, w, 0.0);
        std::fill_n(sumOfSquares, w, 0.0);
        for (int dy = -top; dy < height - top; ++dy) {
            const float* row = original(Reflect(y + dy, h), y);
            for (int x = 0; x < w; ++x) {
                const double v = row[x];
                sum[x] += v;
                sumOfSquares[x] += v * v;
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
        std::fill(windowSums.begin(), windowSums.end(), 0.0);
        std::fill(windowSquares.begin(), windowSquares.end(), 0.0);
        for (int dx = -left; dx < width - left; ++dx) {
            for (int x = 0; x < w; ++x) {
                windowSums[std::size_t(x)] += sum[x + dx];
                windowSquares[std::size_t(x)] += sumOfSquares[x + dx];
            }
        }
        float* out = pixels.Row<float>(y);
        std::copy_n(out, w, kept.begin() + std::ptrdiff_t(columns) * (y % height));
        for (int x = 0; x < w; ++x) {
            // As WindowVariance() has it, from the same sums.
            const double mean = windowSums[std::size_t(x)] / count;
            const double variance = windowSquares[std::size_t(x)] / count - mean * mean;
            out[x] = static_cast<float>(variance < 0.0 ? 0.0 : variance);
        }
    }
    return true;
}

bool OrderedCrossMaximum(const Plane& pixels, int passes)
{
    if (!IsOneChannelOfFloats(pixels))
        return false;
    for (int y = 0; y < pixels.height; ++y) {
        const float* row = pixels.Row<float>(y);
        constexpr std::uint32_t kNegativeZero = 0x80000000u;
        bool ordered = true;
        for (int x = 0; x < pixels.width; ++x)
            ordered &= row[x] == row[x] && std::bit_cast<std::uint32_t>(row[x]) != kNegativeZero;
        if (!ordered)
            return false;
    }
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
    return true;
}

} // namespace hx::host
