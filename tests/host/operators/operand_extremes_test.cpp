#include "interfaces/host/operations.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cmath>

namespace hx::test {
namespace {

using OperandExtremes = HostTest;

/// NaN equals NaN.
testing::AssertionResult SameSamples(const std::vector<double>& found,
                                     const std::vector<double>& expected)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!(found.at(i) == expected[i] || (std::isnan(found[i]) && std::isnan(expected[i]))))
            return testing::AssertionFailure() << "sample " << i << " is " << found[i];
    }
    return testing::AssertionSuccess();
}

TEST_F(OperandExtremes, PutNaNAboveEveryNumberWhicheverSideItIsOn)
{
    // The last and the first of each pair as numpy sorts them, NaN last. Taken frame by frame into
    // a target, a stack gives the same in either order.
    const std::vector<double> target = {1, NAN, 3, 5, NAN, -2};
    const std::vector<double> operand = {NAN, 2, 1, 7, NAN, -INFINITY};
    const std::vector<double> greatest = {NAN, NAN, 3, 7, NAN, -2};
    const std::vector<double> least = {1, 2, 1, 5, NAN, -INFINITY};
    const auto operations = Create<api::Operations2>(u"HxOperations");
    for (const bool maximum : {true, false}) {
        for (const bool reversed : {false, true}) {
            const api::Image result = MakeImage(hxptGrayFloat, 6, 1, reversed ? operand : target);
            const api::Image other = MakeImage(hxptGrayFloat, 6, 1, reversed ? target : operand);
            if (maximum)
                operations.Maximum(other, result);
            else
                operations.Minimum(other, result);
            EXPECT_TRUE(SameSamples(Samples(result), maximum ? greatest : least))
                << (maximum ? "maximum" : "minimum") << (reversed ? ", reversed" : "");
        }
    }
}

} // namespace
} // namespace hx::test
