#include "host/operators/window_maximum.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace hx::host {
namespace {

// `Lanes` is an int, or an std::integral_constant where the count is known, so that the loops
// over the lanes unroll. `Max` gives the greater of two samples.

/// The greater of two samples by their own comparison, for samples that are all numbers.
struct Greater {
    template <class T>
    T operator()(T a, T b) const
    {
        return std::max(a, b);
    }
};

/// The greater of two samples with NaN above every number, as in the median, where the
/// comparison alone would give either by their order.
struct GreaterOrNaN {
    template <class T>
    T operator()(T a, T b) const
    {
        return a < b || b != b ? b : a;
    }
};

/// The running maxima of `length` lines of `lanes` samples from line(first) on.
template <class T, class Max, class Lanes, class Line>
void MaximaFromStart(const Line& line, int first, int length, Lanes lanes, T* ahead)
{
    std::copy_n(line(first), int(lanes), ahead);
    for (int j = 1; j < length; ++j) {
        const T* in = line(first + j);
        const T* previous = ahead + (j - 1) * lanes;
        T* out = ahead + j * lanes;
        for (int lane = 0; lane < lanes; ++lane)
            out[lane] = Max()(previous[lane], in[lane]);
    }
}

/// The running maxima of `length` lines of `lanes` samples from line(first + length - 1) back.
template <class T, class Max, class Lanes, class Line>
void MaximaToEnd(const Line& line, int first, int length, Lanes lanes, T* behind)
{
    std::copy_n(line(first + length - 1), int(lanes), behind + (length - 1) * lanes);
    for (int j = length - 2; j >= 0; --j) {
        const T* in = line(first + j);
        const T* next = behind + (j + 1) * lanes;
        T* out = behind + j * lanes;
        for (int lane = 0; lane < lanes; ++lane)
            out[lane] = Max()(next[lane], in[lane]);
    }
}

/// The maxima of the windows of `size` lines over `count` lines of `lanes` samples side by side.
/// Padded line j, which line(j) gives, is line j - size / 2 reflected; out(i) is where the maxima
/// of line i go. Within each block of `size` padded lines, the maxima from its start and those
/// to its end make any window, which spans at most two blocks, the greater of two of them; only
/// the blocks at hand are kept, which stay in the cache.
template <class T, class Max, class Lanes, class Line, class Out>
void MaximaAlong(const Line& line, const Out& out, int count, int size, Lanes lanes,
                 std::vector<T>& buffer)
{
    const int padded = count + size - 1;
    const std::size_t block = std::size_t(size) * lanes;
    buffer.resize(3 * block);
    T* ahead = buffer.data();
    T* next = ahead + block;
    T* behind = next + block;
    MaximaFromStart<T, Max>(line, 0, std::min(size, padded), lanes, ahead);
    for (int start = 0; start < count; start += size) {
        MaximaToEnd<T, Max>(line, start, std::min(size, padded - start), lanes, behind);
        if (start + size < padded)
            MaximaFromStart<T, Max>(line, start + size, std::min(size, padded - start - size),
                                    lanes, next);
        // The window of line start + i ends on padded line start + i + size - 1.
        for (int i = 0; i < std::min(size, count - start); ++i) {
            const T* from = behind + i * lanes;
            const T* to = i == 0 ? ahead + (size - 1) * lanes : next + (i - 1) * lanes;
            T* maxima = out(start + i);
            for (int lane = 0; lane < lanes; ++lane)
                maxima[lane] = Max()(from[lane], to[lane]);
        }
        std::swap(ahead, next);
    }
}

std::vector<int> ReflectedIndices(int count, int size)
{
    std::vector<int> indices(std::size_t(count + size - 1));
    for (int j = 0; j < std::ssize(indices); ++j)
        indices[std::size_t(j)] = ReflectedIndex(j - size / 2, count);
    return indices;
}

/// Down the columns, a strip of them at a time, the columns of a strip being the lanes.
template <class T, class Max>
void ColumnMaxima(Grid<const T> samples, Grid<T> maxima, int size)
{
    constexpr int kStrip = 256 / sizeof(T);
    const std::vector<int> rows = ReflectedIndices(samples.height, size);
    std::vector<T> buffer;
    for (int x = 0; x < samples.width; x += kStrip) {
        MaximaAlong<T, Max>([&](int j) { return samples.Row(rows[std::size_t(j)]) + x; },
                            [&](int i) { return maxima.Row(i) + x; }, samples.height, size,
                            std::min(kStrip, samples.width - x), buffer);
    }
}

/// Along the rows, in place, each from a padded copy of it.
template <class T, class Max>
void RowMaxima(Grid<T> maxima, int size)
{
    const int width = maxima.width;
    const std::vector<int> columns = ReflectedIndices(width, size);
    const int before = size / 2;
    std::vector<T> line(columns.size());
    std::vector<T> buffer;
    for (int y = 0; y < maxima.height; ++y) {
        T* row = maxima.Row(y);
        for (int j = 0; j < before; ++j)
            line[std::size_t(j)] = row[columns[std::size_t(j)]];
        std::copy_n(row, width, line.begin() + before);
        for (std::size_t j = std::size_t(before + width); j < columns.size(); ++j)
            line[j] = row[columns[j]];
        MaximaAlong<T, Max>([&](int j) { return &line[std::size_t(j)]; },
                            [&](int i) { return row + i; }, width, size,
                            std::integral_constant<int, 1>{}, buffer);
    }
}

template <class T>
bool HasNaN(Grid<const T> samples)
{
    if constexpr (std::is_floating_point_v<T>) {
        for (int y = 0; y < samples.height; ++y) {
            const T* row = samples.Row(y);
            if (std::any_of(row, row + samples.width, [](T value) { return value != value; }))
                return true;
        }
    }
    return false;
}

template <class T, class Max>
void MaximaOfWindows(Grid<const T> samples, Grid<T> maxima, int width, int height)
{
    ColumnMaxima<T, Max>(samples, maxima, height);
    if (width > 1)
        RowMaxima<T, Max>(maxima, width);
}

} // namespace

template <class T>
void WindowMaximum(Grid<const T> samples, Grid<T> maxima, int width, int height)
{
    // Along a line of n samples reflected over and over, a window of 2n - 1 reaches every one of
    // them wherever it lies, as any longer one does, whose reflected lines would not fit in memory.
    const auto reaching = [](int size, int count) {
        return int(std::min<std::int64_t>(size, 2 * std::int64_t(count) - 1));
    };
    width = reaching(width, samples.width);
    height = reaching(height, samples.height);
    if (HasNaN(samples))
        MaximaOfWindows<T, GreaterOrNaN>(samples, maxima, width, height);
    else
        MaximaOfWindows<T, Greater>(samples, maxima, width, height);
}

template void WindowMaximum(Grid<const std::uint8_t>, Grid<std::uint8_t>, int, int);
template void WindowMaximum(Grid<const std::uint16_t>, Grid<std::uint16_t>, int, int);
template void WindowMaximum(Grid<const std::uint32_t>, Grid<std::uint32_t>, int, int);
template void WindowMaximum(Grid<const float>, Grid<float>, int, int);
template void WindowMaximum(Grid<const double>, Grid<double>, int, int);

} // namespace hx::host
