#include "HxRegionLib/measures/engine/fractal_dimension.h"

#include "HxRegionLib/geometry/segment.h"

namespace hx::region {
namespace {

constexpr int32_t kFewestPixels = 30;

/// When walks from different starts differ by more than this share, longer strides tell nothing.
constexpr double kLargestDisagreement = 0.3;

StrideRange StridesFor(int32_t pixelCount, StrideRange wanted)
{
    if (wanted.min <= 0 || wanted.min >= wanted.max)
        wanted = {std::min(pixelCount / 100 + 1, 5), std::min(pixelCount / 3, 100)};
    const int32_t max = std::min(std::max(wanted.max, kLeastStrideMax), pixelCount);
    return {std::min(wanted.min, max / 2), max};
}

/// From the first pixel to the last in chords of at least `stride`, save for the last chord.
double WalkLength(PixelSpan path, int32_t stride)
{
    // No pixel that is fewer steps along the chain can be a whole stride away.
    const size_t skip = std::max<size_t>(size_t{2} * stride / 3, 1);
    const double reach = static_cast<double>(stride) * stride;
    const size_t last = path.size() - 1;

    double length = 0;
    for (size_t from = 0; from < last;) {
        size_t to = std::min(from + skip, last);
        while (to < last && PointDistanceSquared(ToFloat(path[from]), ToFloat(path[to])) < reach)
            ++to;
        length += PointDistance(path[from], path[to]);
        from = to;
    }
    return length;
}

class LineFit {
public:
    void Add(double x, double y)
    {
        ++count_;
        sumX_ += x;
        sumY_ += y;
        sumXX_ += x * x;
        sumXY_ += x * y;
    }

    /// 0 without two points.
    double Slope() const
    {
        if (count_ < 2)
            return 0;
        return (count_ * sumXY_ - sumX_ * sumY_) / (count_ * sumXX_ - sumX_ * sumX_);
    }

private:
    double count_ = 0;
    double sumX_ = 0;
    double sumY_ = 0;
    double sumXX_ = 0;
    double sumXY_ = 0;
};

} // namespace

double FractalDimension(PixelSpan chain, StrideRange strides)
{
    const auto count = static_cast<int32_t>(chain.size());
    if (count < kFewestPixels)
        return 1;
    strides = StridesFor(count, strides);

    // A walk may start anywhere within the first stride, and goes once round from there.
    std::vector<CHxPoint> path(chain.begin(), chain.end());
    path.insert(path.end(), chain.begin(), chain.begin() + strides.max);

    LineFit fit;
    for (int32_t stride = strides.min; stride < strides.max; ++stride) {
        double shortest = std::numeric_limits<double>::infinity();
        double longest = 0;
        for (int32_t start = 0; start < stride; start += std::max(stride / 4, 2)) {
            const double length = WalkLength(PixelSpan(path).subspan(start, count), stride);
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
        }
        // Dividers that are wider than the region take no step, and so measure no length.
        if (longest < stride)
            break;
        fit.Add(std::log(stride), std::log(longest));
        if (longest - shortest > kLargestDisagreement * longest)
            break;
    }
    return 1 - fit.Slope();
}

} // namespace hx::region
