#include "HxAlignLib/alignment/kernels/spectrum_product.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <limits>

namespace hx::align {
namespace {

/// A row of 13 coefficients, more than the vectors take at once, with a NaN, an infinity, zeros of
/// both signs, and parts whose products lie beyond the range of a float or below its least value.
std::vector<float> Coefficients(std::uint32_t seed)
{
    std::vector<float> row;
    for (std::uint32_t i = 0; i < 26; ++i)
        row.push_back(float(std::int32_t((i * 2654435761u + seed) >> 20) - 2048) / 37.0f);
    row[6] = std::numeric_limits<float>::quiet_NaN();
    row[11] = std::numeric_limits<float>::infinity();
    row[16] = row[17] = 0.0f;
    row[19] = -0.0f;
    row[20] = 3e30f;
    row[22] = -2e-30f;
    row[23] = 7e-25f;
    return row;
}

TEST(MultiplyConjugate, GivesEachCoefficientOfTheProductInDoublesRounded)
{
    for (const bool full : {true, false}) {
        std::vector<float> f = Coefficients(7);
        const std::vector<float> g = Coefficients(12345);
        const std::vector<float> before = f;
        MultiplyConjugate(FloatPlane::Block(f.data(), 13, 1, 26, 2),
                          ConstFloatPlane::Block(g.data(), 13, 1, 26, 2), full);
        for (std::size_t k = 0; k < f.size(); k += 2) {
            const double fr = before[k], fi = before[k + 1], gr = g[k], gi = g[k + 1];
            double re = fr * gr + fi * gi;
            double im = fi * gr - fr * gi;
            const double magnitude = std::sqrt(gr * gr + gi * gi);
            if (!full) {
                re = magnitude > 0 ? re / magnitude : fr;
                im = magnitude > 0 ? im / magnitude : fi;
            }
            const bool defined = !std::isnan(re) && !std::isnan(im);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(f[k]),
                      std::bit_cast<std::uint32_t>(defined ? float(re) : 0.0f))
                << k;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(f[k + 1]),
                      std::bit_cast<std::uint32_t>(defined ? float(im) : 0.0f))
                << k;
        }
    }
}

} // namespace
} // namespace hx::align
