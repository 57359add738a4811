#include "HxAlignLib/alignment/kernels/log_polar.h"

#include <cmath>
#include <numbers>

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

LogPolarSampler::LogPolarSampler(int width, int height, int angles, int scales)
    : width_(width), height_(height), angles_(angles), scales_(scales)
{
    const std::size_t cells = std::size_t(angles) * std::size_t(scales);
    radius_.resize(std::size_t(scales));
    column_.resize(cells);
    row_.resize(cells);
    fx_.resize(cells);
    fy_.resize(cells);
    const double base = LogPolarBase(scales);
    const double step = std::numbers::pi / angles;
    std::vector<double> cosines(static_cast<std::size_t>(angles));
    std::vector<double> sines(static_cast<std::size_t>(angles));
    for (int j = 0; j < angles; ++j) {
        cosines[std::size_t(j)] = std::cos(j * step);
        sines[std::size_t(j)] = std::sin(j * step);
    }
    std::size_t cell = 0;
    for (int i = 0; i < scales; ++i) {
        const double r = (double(width / 2) / scales) * (PowerBySquaring(base, i) - 1.0);
        radius_[std::size_t(i)] = float(r);
        for (int j = 0; j < angles; ++j, ++cell) {
            const double x = width * 0.5 + r * cosines[std::size_t(j)];
            const double y = height * 0.5 + r * sines[std::size_t(j)];
            const int ix = int(x);
            const int iy = int(y);
            const bool inside = ix >= 0 && ix < width - 1 && iy >= 0 && iy < height - 1;
            column_[cell] = inside ? ix : -1;
            row_[cell] = inside ? iy : 0;
            fx_[cell] = inside ? float(x - ix) : 0.0f;
            fy_[cell] = inside ? float(y - iy) : 0.0f;
        }
    }
}

void LogPolarSampler::Sample(const ConstFloatPlane& spectrum, const FloatPlane& grid) const
{
    const float* const* rows = spectrum.Rows().data();
    const std::int32_t* columns = column_.data();
    const std::int32_t* tops = row_.data();
    const float* fxs = fx_.data();
    const float* fys = fy_.data();
    for (int i = 0; i < scales_; ++i) {
        const float r = radius_[std::size_t(i)];
        float* out = grid.Row(i);
        for (int j = 0; j < angles_; ++j) {
            const int x = columns[j];
            if (x < 0) {
                out[j] = 0.0f;
                continue;
            }
            const float* top = rows[tops[j]] + x;
            const float* bottom = rows[tops[j] + 1] + x;
            const float fx = fxs[j];
            const float fy = fys[j];
            const float upper = top[0] + fx * (top[1] - top[0]);
            const float lower = bottom[0] + fx * (bottom[1] - bottom[0]);
            out[j] = (upper + fy * (lower - upper)) * r;
        }
        columns += angles_;
        tops += angles_;
        fxs += angles_;
        fys += angles_;
    }
}

FloatImage LogPolarTransform(const ConstFloatPlane& spectrum, int angles, int scales)
{
    FloatImage result(angles, scales);
    LogPolarSampler(spectrum.Width(), spectrum.Height(), angles, scales)
        .Sample(spectrum, result.View());
    return result;
}

} // namespace hx::align
