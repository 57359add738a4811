#include "HxAlignLib/alignment/kernels/log_polar.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace hx::align {
namespace {

double PowerBySquaring(double base, int exponent)
{
    double result = 1.0;
    for (; exponent > 0; exponent >>= 1) {
        if (exponent & 1)
            result *= base;
        base *= base;
    }
    return result;
}

} // namespace

double LogPolarBase(int scales)
{
    // The logarithm is taken in single precision, so that the grid rows keep their radii.
    const double log10Scales = double(float(std::log(double(scales)))) / std::log(10.0);
    return std::pow(10.0, log10Scales / scales);
}

FloatImage LogPolarTransform(const ConstFloatPlane& spectrum, int angles, int scales)
{
    const int width = spectrum.Width();
    const int height = spectrum.Height();
    FloatImage result(angles, scales);
    const double base = LogPolarBase(scales);
    std::vector<double> radius(static_cast<std::size_t>(scales));
    for (int i = 0; i < scales; ++i)
        radius[std::size_t(i)] = (double(width / 2) / scales) * (PowerBySquaring(base, i) - 1.0);

    // Row by row of the result, a circle of the spectrum at a time, so that neither the reads
    // nor the writes jump.
    const double step = std::numbers::pi / angles;
    std::vector<double> cosines(static_cast<std::size_t>(angles));
    std::vector<double> sines(static_cast<std::size_t>(angles));
    for (int j = 0; j < angles; ++j) {
        const double theta = j * step;
        cosines[std::size_t(j)] = std::cos(theta);
        sines[std::size_t(j)] = std::sin(theta);
    }
    for (int i = 0; i < scales; ++i) {
        const double r = radius[std::size_t(i)];
        for (int j = 0; j < angles; ++j) {
            const double x = width * 0.5 + r * cosines[std::size_t(j)];
            const double y = height * 0.5 + r * sines[std::size_t(j)];
            const int ix = int(x);
            const int iy = int(y);
            if (ix < 0 || ix >= width - 1 || iy < 0 || iy >= height - 1)
                continue;
            const double fx = x - ix;
            const double fy = y - iy;
            const float* row0 = spectrum.Row(iy);
            const float* row1 = spectrum.Row(iy + 1);
            const double value = row0[ix] * (1 - fx) * (1 - fy) + row0[ix + 1] * fx * (1 - fy) +
                                 row1[ix] * (1 - fx) * fy + row1[ix + 1] * fx * fy;
            result.At(j, i) = float(double(float(value)) * r);
        }
    }
    return result;
}

} // namespace hx::align
