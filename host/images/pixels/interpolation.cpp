#include "host/images/pixels/interpolation.h"

#include <algorithm>

namespace hx::host {
namespace {

/// A coordinate as the pixel at or before it, and how far it lies towards the next.
struct Offset {
    int pixel;
    double fraction;
};

std::optional<Offset> Locate(double coordinate, int length)
{
    if (!(coordinate >= -0.5 && coordinate <= length - 0.5))
        return std::nullopt;
    const double inside = std::clamp(coordinate, 0.0, length - 1.0);
    const int pixel = static_cast<int>(inside);
    return Offset{pixel, inside - pixel};
}

/// A neighbour without weight is not read: it may lie outside, or not be a number.
template <class ValueAt>
double Between(Offset offset, ValueAt valueAt)
{
    const double first = valueAt(offset.pixel);
    if (offset.fraction == 0)
        return first;
    return first + (valueAt(offset.pixel + 1) - first) * offset.fraction;
}

} // namespace

std::optional<double> Interpolate(const Plane& plane, int channel, double x, double y)
{
    const std::optional<Offset> column = Locate(x, plane.width);
    const std::optional<Offset> row = Locate(y, plane.height);
    if (!column || !row)
        return std::nullopt;
    return WithSampleType(plane.format, [&]<class Sample>(Sample) {
        const std::size_t step = plane.format.channels;
        return Between(*row, [&](int line) {
            const Sample* samples = plane.Row<Sample>(line) + channel;
            return Between(*column, [&](int pixel) { return double(samples[pixel * step]); });
        });
    });
}

} // namespace hx::host
