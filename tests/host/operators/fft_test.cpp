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

} // namespace
} // namespace hx::test
