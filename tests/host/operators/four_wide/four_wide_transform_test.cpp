#include "host/operators/power_of_two_transform.h"
#include "interfaces/host/fft.h"
#include "interfaces/host/images.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

// This program's transform takes vectors of four floats; the library's takes vectors of eight
// where the processor has them. Each lane sees the same operations either way, so the two must
// agree to the bit.

namespace hx::test {
namespace {

using FourWideTransform = HostTest;

template <class T>
std::vector<float> FloatsOf(const std::vector<T>& values)
{
    std::vector<float> floats(values.size() * sizeof(T) / sizeof(float));
    std::memcpy(floats.data(), values.data(), floats.size() * sizeof(float));
    return floats;
}

std::vector<float> FloatsOf(const Bytes& bytes)
{
    return FloatsOf<std::uint8_t>(bytes);
}

/// Whether every value has the same bits, the sign of a zero too, but for a NaN, which is any NaN:
/// where two NaNs meet, which one an operation passes on is up to the compiler's order of operands.
testing::AssertionResult SameBits(const std::vector<float>& actual,
                                  const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " values, not " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const bool bothNaN = std::isnan(actual[i]) && std::isnan(expected[i]);
        if (!bothNaN &&
            std::bit_cast<std::uint32_t>(actual[i]) != std::bit_cast<std::uint32_t>(expected[i]))
            return testing::AssertionFailure()
                   << "value " << i << " is " << actual[i] << ", not " << expected[i];
    }
    return testing::AssertionSuccess();
}

struct PaddedCase {
    int width;
    int height;
    int dataWidth;
    int dataHeight;
    /// A sample at (1, 1) of its own.
    std::optional<double> odd;
};

TEST_F(FourWideTransform, GivesTheLibrarysCoefficientsMagnitudesAndInversesToTheBit)
{
    // Sizes below, at and above a vector of each width, columns long enough to go one vector at
    // a time, zero-padded corners whose rows of zeros are skipped, and the values whose signs and
    // specials every operation must carry alike.
    const PaddedCase kCases[] = {
        {4, 2, 4, 2, {}},
        {8, 4, 8, 3, -0.0},
        {16, 64, 9, 64, {}},
        {64, 16, 40, 11, std::numeric_limits<double>::infinity()},
        {32, 8, 32, 8, std::numeric_limits<double>::quiet_NaN()},
        {1024, 256, 512, 128, {}},
        {32, 1024, 20, 600, {}},
    };
    const auto fft = Create<api::FFT>(u"HxFFT");
    for (const PaddedCase& test : kCases) {
        const int width = test.width;
        const int height = test.height;
        const api::Image image =
            PaintImage(hxptGrayFloat, width, height, 1, [&](const SamplePlace& at) {
                if (at.x >= test.dataWidth || at.y >= test.dataHeight)
                    return 0.0;
                if (test.odd && at.x == 1 && at.y == 1)
                    return *test.odd;
                return ((at.x * 7919 + at.y * 104729) % 2001 - 1000) / 7.0;
            });
        const std::vector<float> samples = FloatsOf(PixelBytes(image));
        const std::size_t count = std::size_t(width) * std::size_t(height);
        host::PowerOfTwoTransform transform(width, height);

        std::vector<std::complex<float>> coefficients(count);
        transform.Forward({samples.data(), width, height, width},
                          {coefficients.data(), width, height, width});
        const api::Image complex = fft.Forward(hxfoComplex, hxicfTemporary, image);
        EXPECT_TRUE(SameBits(FloatsOf(PixelBytes(complex)), FloatsOf(coefficients)))
            << width << " x " << height;

        std::vector<float> magnitudes(count);
        transform.ShiftedMagnitudes({samples.data(), width, height, width},
                                    {magnitudes.data(), width, height, width});
        EXPECT_TRUE(SameBits(
            FloatsOf(PixelBytes(fft.Forward(hxfoMagnitude, hxicfTemporary, image))), magnitudes))
            << width << " x " << height;

        std::vector<float> back(count);
        transform.InverseOfSymmetric({coefficients.data(), width, height, width},
                                     {back.data(), width, height, width});
        const api::Image inverse = NewImage(hxptGrayFloat, width, height);
        fft.Inverse(complex, inverse);
        EXPECT_TRUE(SameBits(FloatsOf(PixelBytes(inverse)), back)) << width << " x " << height;
    }
}

} // namespace
} // namespace hx::test
