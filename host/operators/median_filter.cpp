#include "host/operators/median_filter.h"

#include "host/operators/median_of_ranks.h"
#include "host/operators/sample_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace hx::host {
namespace {

/// The median of 3 x 3 from the columns of three sorted: the middle of the greatest minimum, the
/// middle of the middles and the least maximum. Each sorted column serves three pixels.
template <class T>
void Median3(const Grid<T>& samples)
{
    const int width = samples.width;
    const int height = samples.height;
    const auto median = [](T a, T b, T c) {
        return std::max(std::min(a, b), std::min(std::max(a, b), c));
    };
    // The rows above and here as they were, since the results replace them. Beyond the edges,
    // columns and rows reflect onto the nearest.
    std::vector<T> above(samples.data, samples.data + width);
    std::vector<T> here = above;
    std::vector<T> low(width + 2), middle(width + 2), high(width + 2);
    for (int y = 0; y < height; ++y) {
        const T* below = y + 1 < height ? samples.Row(y + 1) : here.data();
        for (int x = 0; x < width; ++x) {
            const T a = above[x], b = here[x], c = below[x];
            low[x + 1] = std::min(std::min(a, b), c);
            high[x + 1] = std::max(std::max(a, b), c);
            middle[x + 1] = median(a, b, c);
        }
        for (std::vector<T>* columns : {&low, &middle, &high}) {
            (*columns)[0] = (*columns)[1];
            (*columns)[width + 1] = (*columns)[width];
        }
        T* out = samples.Row(y);
        for (int x = 0; x < width; ++x) {
            const T lows = std::max(std::max(low[x], low[x + 1]), low[x + 2]);
            const T middles = median(middle[x], middle[x + 1], middle[x + 2]);
            const T highs = std::min(std::min(high[x], high[x + 1]), high[x + 2]);
            out[x] = median(lows, middles, highs);
        }
        std::swap(above, here);
        if (y + 1 < height)
            std::copy(below, below + width, here.begin());
    }
}

/// Whether every sample is a number that a float holds exactly, so that a median of floats, which
/// only picks samples, picks the same.
bool AreExactFloats(std::span<const double> values)
{
    return std::all_of(values.begin(), values.end(),
                       [](double value) { return double(float(value)) == value; });
}

/// Samples of one channel amid a margin where they reflect, as the kernels' median takes them.
class ReflectedGrid {
public:
    ReflectedGrid(int width, int height, int margin)
        : margin_(margin),
          whole_(width + 2 * margin, height + 2 * margin),
          inner_{whole_->Row(margin) + margin, width, height, whole_->stride}
    {
    }

    /// Within the margin.
    const Grid<float>& Inner() const { return inner_; }
    const Grid<float>& Whole() const { return *whole_; }

    /// Fills the margin from the samples within it.
    void Reflect() const
    {
        const auto at = [this](int x, int y) -> float& { return inner_.Row(y)[x]; };
        for (int y = 0; y < inner_.height; ++y)
            for (int i = 1; i <= margin_; ++i) {
                at(-i, y) = at(ReflectedIndex(-i, inner_.width), y);
                at(inner_.width - 1 + i, y) =
                    at(ReflectedIndex(inner_.width - 1 + i, inner_.width), y);
            }
        const auto wholeRow = [this](int y) { return inner_.Row(y) - margin_; };
        const std::size_t rowLength = std::size_t(whole_->width);
        for (int i = 1; i <= margin_; ++i) {
            const float* above = wholeRow(ReflectedIndex(-i, inner_.height));
            std::copy(above, above + rowLength, wholeRow(-i));
            const int last = inner_.height - 1 + i;
            const float* below = wholeRow(ReflectedIndex(last, inner_.height));
            std::copy(below, below + rowLength, wholeRow(last));
        }
    }

private:
    int margin_;
    OwnedGrid<float> whole_;
    Grid<float> inner_;
};

/// The kernels' median `passes` times of the inner samples of `samples`, whose margin it
/// reflects. Returns the grid of the result, which is one of the two.
const ReflectedGrid& KernelMedian(ReflectedGrid& samples, ReflectedGrid& spare, int passes,
                                  int size)
{
    ReflectedGrid* source = &samples;
    ReflectedGrid* target = &spare;
    for (int pass = 0; pass < passes; ++pass) {
        source->Reflect();
        LoadImageKernels().Median(source->Whole(), target->Whole(), size);
        std::swap(source, target);
    }
    return *source;
}

void MedianOfFloats(const Grid<double>& samples, int size)
{
    ReflectedGrid floats(samples.width, samples.height, size / 2);
    ReflectedGrid spare(samples.width, samples.height, size / 2);
    const Grid<float>& inner = floats.Inner();
    for (int y = 0; y < samples.height; ++y)
        std::copy(samples.Row(y), samples.Row(y) + samples.width, inner.Row(y));
    const Grid<float>& medians = KernelMedian(floats, spare, 1, size).Inner();
    for (int y = 0; y < samples.height; ++y)
        std::copy(medians.Row(y), medians.Row(y) + samples.width, samples.Row(y));
}

bool HasNaN(const Grid<const float>& samples)
{
    for (int y = 0; y < samples.height; ++y)
        if (std::any_of(samples.Row(y), samples.Row(y) + samples.width,
                        [](float value) { return std::isnan(value); }))
            return true;
    return false;
}

} // namespace

bool MedianOfPixels(const Plane& pixels, int channel, int passes, int size)
{
    const PixelFormat& format = pixels.format;
    // Wider integers and doubles need not be floats.
    const bool floats = format.IsFloat() ? format.BytesPerSample() == int(sizeof(float))
                                         : format.BytesPerSample() <= int(sizeof(std::uint16_t));
    if ((size != 3 && size != 5) || !floats)
        return false;
    ReflectedGrid samples(pixels.width, pixels.height, size / 2);
    ReadChannel(pixels, channel, samples.Inner());
    if (format.IsFloat() && HasNaN(samples.Inner()))
        return false;
    if (size == 3) {
        // It reflects by itself, and works in place.
        for (int pass = 0; pass < passes; ++pass)
            Median3(samples.Inner());
        StoreChannel<float>(samples.Inner(), pixels, channel);
        return true;
    }
    ReflectedGrid spare(pixels.width, pixels.height, size / 2);
    StoreChannel<float>(KernelMedian(samples, spare, passes, size).Inner(), pixels, channel);
    return true;
}

void MedianFilter(const Grid<double>& samples, int size)
{
    if (size == 1)
        return;
    const std::span<const double> values(samples.data, std::size_t(samples.width) * samples.height);
    // In floats the kernel takes four samples at once, where doubles would take two.
    if (size == 5 && AreExactFloats(values))
        return MedianOfFloats(samples, size);
    // Minima and maxima would not put NaN last.
    const std::size_t count = std::size_t(samples.width) * samples.height;
    if (size == 3 &&
        std::none_of(samples.data, samples.data + count, [](double v) { return std::isnan(v); }))
        return Median3(samples);
    MedianOfRanks(samples, size);
}

} // namespace hx::host
