#include "host/operators/window_maximum.h"

#include <algorithm>
#include <span>
#include <vector>

namespace hx::host {
namespace {

/// The maxima of the windows over lines of `count` elements, `stride` apart, of which `lanes`
/// lie side by side `laneStride` apart. Within each block of `size` padded elements, `ahead` holds
/// the maxima from the block's start and `behind` those to its end, so that a window, which
/// spans at most two blocks, is the greater of two of them.
void MaximaAlong(double* data, int count, std::ptrdiff_t stride, int lanes,
                 std::ptrdiff_t laneStride, int size)
{
    const int before = size / 2;
    const int padded = count + size - 1;
    std::vector<double> ahead(std::size_t(padded) * lanes), behind(ahead.size());
    std::vector<const double*> lines(padded);
    for (int j = 0; j < padded; ++j)
        lines[j] = data + std::ptrdiff_t(ReflectedIndex(j - before, count)) * stride;
    const auto line = [&](int j) { return lines[j]; };
    for (int j = 0; j < padded; ++j) {
        const double* in = line(j);
        double* row = &ahead[std::size_t(j) * lanes];
        const double* previous = row - lanes;
        const bool starts = j % size == 0;
        for (int lane = 0; lane < lanes; ++lane)
            row[lane] =
                starts ? in[lane * laneStride] : std::max(previous[lane], in[lane * laneStride]);
    }
    for (int j = padded - 1; j >= 0; --j) {
        const double* in = line(j);
        double* row = &behind[std::size_t(j) * lanes];
        const double* next = row + lanes;
        const bool ends = j % size == size - 1 || j == padded - 1;
        for (int lane = 0; lane < lanes; ++lane)
            row[lane] = ends ? in[lane * laneStride] : std::max(next[lane], in[lane * laneStride]);
    }
    for (int i = 0; i < count; ++i) {
        const double* from = &behind[std::size_t(i) * lanes];
        const double* to = &ahead[std::size_t(i + size - 1) * lanes];
        double* out = data + std::ptrdiff_t(i) * stride;
        for (int lane = 0; lane < lanes; ++lane)
            out[lane * laneStride] = std::max(from[lane], to[lane]);
    }
}

/// MaximaAlong() for one row whose samples are adjacent, with the reflected indices at hand.
void MaximaAlongRow(double* row, std::span<const int> padded, int size, std::vector<double>& ahead,
                    std::vector<double>& behind)
{
    const int count = int(padded.size()) - size + 1;
    for (int j = 0; j < int(padded.size()); ++j) {
        const double sample = row[padded[j]];
        ahead[j] = j % size == 0 ? sample : std::max(ahead[j - 1], sample);
    }
    for (int j = int(padded.size()) - 1; j >= 0; --j) {
        const double sample = row[padded[j]];
        const bool ends = j % size == size - 1 || j == int(padded.size()) - 1;
        behind[j] = ends ? sample : std::max(behind[j + 1], sample);
    }
    for (int i = 0; i < count; ++i)
        row[i] = std::max(behind[i], ahead[i + size - 1]);
}

} // namespace

void WindowMaximum(const Grid<double>& samples, int width, int height)
{
    // Down the columns, a strip of them at a time, which keeps the blocks in the cache; then
    // along each row.
    constexpr int kStrip = 64;
    for (int x = 0; height > 1 && x < samples.width; x += kStrip) {
        MaximaAlong(samples.data + x, samples.height, samples.stride,
                    std::min(kStrip, samples.width - x), 1, height);
    }
    if (width > 1) {
        std::vector<int> padded(samples.width + width - 1);
        for (int j = 0; j < int(padded.size()); ++j)
            padded[j] = ReflectedIndex(j - width / 2, samples.width);
        std::vector<double> ahead(padded.size()), behind(padded.size());
        for (int y = 0; y < samples.height; ++y)
            MaximaAlongRow(samples.Row(y), padded, width, ahead, behind);
    }
}

} // namespace hx::host
