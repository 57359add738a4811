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

TEST_F(OperandExtremes, TakeAnAreaOfTheTargetsOwnFrameAsItWas)
{
    // As numpy's maximum(a[1:], a[:-1], out=a[1:]) gives it, along a column and along a row: the
    // operand is the area one pixel before the target's, or after it.
    const struct {
        bool maximum;
        bool across;
        bool operandBefore;
        std::vector<double> samples;
        std::vector<double> expected;
    } kCases[] = {
        {true, false, true, {5, 1, 1, 1, 1}, {5, 5, 1, 1, 1}},
        {true, true, true, {5, 1, 1, 1, 1}, {5, 5, 1, 1, 1}},
        {false, false, true, {1, 5, 5, 5, 5}, {1, 1, 5, 5, 5}},
        {true, true, false, {1, 1, 1, 1, 5}, {1, 1, 1, 5, 5}},
    };
    const auto operations = Create<api::Operations2>(u"HxOperations");
    for (const auto& c : kCases) {
        const api::Image image =
            MakeImage(hxptGray8, c.across ? 5 : 1, c.across ? 1 : 5, c.samples);
        // The first four pixels, and the last four.
        const auto area = [&](int first) {
            return c.across ? image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0, first,
                                                     0, first + 3, 0)
                            : image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0, 0,
                                                     first, 0, first + 3);
        };
        const api::ImageData operand = area(c.operandBefore ? 0 : 1);
        const api::ImageData target = area(c.operandBefore ? 1 : 0);
        if (c.maximum)
            operations.Maximum(operand, target);
        else
            operations.Minimum(operand, target);
        EXPECT_EQ(Samples(image), c.expected)
            << c.maximum << " " << c.across << " " << c.operandBefore;
    }
}

} // namespace
} // namespace hx::test
