#include "common/values/arrays.h"
#include "interfaces/host/fft.h"
#include "tests/support/host.h"

#include <gmock/gmock.h>

#include <complex>
#include <numbers>

namespace hx::test {
namespace {

using FourierOperator = HostTest;

TEST_F(FourierOperator, AgreesWithTheDefiningSumAtAnyLength)
{
    const auto fft = Create<api::FFT>(u"HxFFT");
    for (const int count : {1, 2, 3, 12, 31, 64}) {
        std::vector<double> numbers;
        for (int i = 0; i < 2 * count; ++i)
            numbers.push_back(i * i % 17 - 5);

        std::vector<double> expected;
        for (int k = 0; k < count; ++k) {
            std::complex<double> sum;
            for (int j = 0; j < count; ++j) {
                sum += std::complex(numbers[2 * j], numbers[2 * j + 1]) *
                       std::polar(1.0, 2 * std::numbers::pi * j * k / count);
            }
            expected.insert(expected.end(), {sum.real(), sum.imag()});
        }
        EXPECT_THAT(HXU::ToVector<double>(fft.TransformArray(HXU::MakeArray(numbers))),
                    testing::Pointwise(testing::DoubleNear(1e-9), expected))
            << count;
    }
    EXPECT_ERROR(E_INVALIDARG, fft.TransformArray(HXU::MakeArray({1, 2, 3})));
}

TEST_F(FourierOperator, UsesThePositiveExponent)
{
    // numpy.fft.ifft times the length, which is the transform with the positive exponent.
    const std::vector<double> numbers = {1, 2, -3, 4, 0.5, -1, 2, 2, 0, 3};
    const std::vector<double> expected = {0.5,         10,          -1.13729423, -0.38074546,
                                          0.75863867,  -3.69087295, 7.64054827,  -3.01733098,
                                          -2.76189271, 7.08894939};
    const auto fft = Create<api::FFT>(u"HxFFT");
    EXPECT_THAT(HXU::ToVector<double>(fft.TransformArray(HXU::MakeArray(numbers))),
                testing::Pointwise(testing::DoubleNear(1e-8), expected));

    // A circle wound so that the negative exponent would put it last comes out first here.
    std::vector<double> circle;
    for (int j = 0; j < 8; ++j) {
        const std::complex<double> point = std::polar(2.0, -2 * std::numbers::pi * j / 8);
        circle.insert(circle.end(), {point.real(), point.imag()});
    }
    const std::vector<double> coefficients =
        HXU::ToVector<double>(fft.TransformArray(HXU::MakeArray(circle)));
    EXPECT_NEAR(coefficients[2], 16, 1e-12);
    EXPECT_NEAR(std::abs(coefficients[14]) + std::abs(coefficients[15]), 0, 1e-12);
}

} // namespace
} // namespace hx::test
