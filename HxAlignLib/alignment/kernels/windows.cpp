#include "HxAlignLib/alignment/kernels/windows.h"

#include <cmath>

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

} // namespace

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
