#include "HxAlignLib/alignment/kernels/windows.h"

#include <cmath>
#include <type_traits>

namespace hx::align {
namespace {

/// The weight of a pixel `d` pixels from the nearer edge of a band that rises from `zeroUpTo` to
/// `oneBeyond`.
double BandFactor(int d, double oneBeyond, double zeroUpTo)
{
    if (d > oneBeyond)
        return 1.0;
    if (d > zeroUpTo)
        return (d - zeroUpTo) / (oneBeyond - zeroUpTo);
    return 0.0;
}

/// Integers of up to 24 bits, and their sums up to this, are floats exactly.
constexpr std::int64_t kExactInFloat = std::int64_t{1} << 24;

float SumInOrder(const float* row, int width, float sum)
{
    for (int x = 0; x < width; ++x)
        sum += row[x];
    return sum;
}

} // namespace

template <class Sample>
float CopyAsFloats(const Plane<const Sample>& source, const FloatPlane& target)
{
    // While the sum of integer samples stays exact in a float, every float addition is exact
    // too: whole rows are added as integers, and only the rest one float at a time.
    constexpr bool kIntegers = std::is_integral_v<Sample>;
    std::int64_t exact = 0;
    bool rounding = !kIntegers;
    float sum = 0.0f;
    for (int y = 0; y < source.Height(); ++y) {
        const Sample* in = source.Row(y);
        float* out = target.Row(y);
        std::int64_t rowSum = 0;
        for (int x = 0; x < source.Width(); ++x) {
            out[x] = float(in[x]);
            if constexpr (kIntegers)
                rowSum += in[x];
        }
        if (!rounding && exact + rowSum <= kExactInFloat) {
            exact += rowSum;
            continue;
        }
        if (!rounding)
            sum = float(exact), rounding = true;
        sum = SumInOrder(out, source.Width(), sum);
    }
    return rounding ? sum : float(exact);
}

template float CopyAsFloats(const Plane<const std::uint8_t>&, const FloatPlane&);
template float CopyAsFloats(const Plane<const std::uint16_t>&, const FloatPlane&);
template float CopyAsFloats(const Plane<const float>&, const FloatPlane&);

FloatImage RadialWindowQuarter(int size, float inner, float outer)
{
    const int half = size / 2;
    FloatImage quarter(half, half);
    const double r1 = inner * float(size) / 2.0f;
    const double r2 = outer * float(size) / 2.0f;
    for (int j = 0; j < half; ++j) {
        const float y = float(j - half);
        for (int i = 0; i <= j; ++i) {
            const float x = float(i - half);
            const double d = std::sqrt(double(x * x + y * y));
            double weight = 0.0;
            if (d < r1)
                weight = 1.0;
            else if (d < r2)
                weight = (r2 - d) / (r2 - r1);
            quarter.At(i, j) = float(weight);
            quarter.At(j, i) = float(weight);
        }
    }
    return quarter;
}

FloatImage RectangularWindowQuarter(int width, int height, float inner, float outer)
{
    FloatImage quarter(width / 2, height / 2);
    const double x1 = width * (1.0 - inner) / 2;
    const double x2 = width * (1.0 - outer) / 2;
    const double y1 = height * (1.0 - inner) / 2;
    const double y2 = height * (1.0 - outer) / 2;
    for (int j = 0; j < quarter.Height(); ++j) {
        const double rowFactor = BandFactor(j, y1, y2);
        for (int i = 0; i < quarter.Width(); ++i)
            quarter.At(i, j) = float(BandFactor(i, x1, x2) * rowFactor);
    }
    return quarter;
}

bool ApplyWindow(const FloatPlane& plane, const FloatImage& quarter, float value)
{
    const int width = plane.Width();
    const int height = plane.Height();
    const int w = quarter.Width();
    const int h = quarter.Height();
    if (width != 2 * w || height != 2 * h)
        return false;
    for (int y = 0; y < height; ++y) {
        float* row = plane.Row(y);
        const int wy = y < h ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const float m = quarter.At(x < w ? x : width - 1 - x, wy);
            row[x] = row[x] * m + (1.0f - m) * value;
        }
    }
    return true;
}

void SuppressCentre(const FloatPlane& spectrum)
{
    const int cx = spectrum.Width() / 2;
    const int cy = spectrum.Height() / 2;
    float sum = 0.0f;
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x)
            sum += spectrum.At(x, y);
    }
    float& centre = spectrum.At(cx, cy);
    centre = (sum - centre) * 0.125f;
}

} // namespace hx::align
