/*
 * Drives the HxOperations object, through its typed interface and once late bound, and compares
 * the samples left in small images with results worked out beforehand. Operations change their
 * target in place, so the order of calls within a test matters wherever one image is used again.
 * For integer targets the expectations fix one rule: compute the result, round halves to even,
 * then clamp to the range of the pixel type. Float samples are compared exactly, with no
 * tolerance.
 */
#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/operations.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using Operations = HostTest;
using testing::ElementsAre;
using testing::ElementsAreArray;

// NaN compares false with every bound, so clamping by comparisons does not settle its result; the
// fill table expects 0 in a byte image.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(Operations, FillTheSelectedFramesOrAViewWithAValueThatFits)
{
    // Only frame 1 is selected, so 1e6 is clamped to 4095 there and frame 0 stays black. The view
    // then covers just column 1 of frame 0, where 6.7 rounds to 7; the leading 0 in the result
    // shows that column 0 was left alone.
    const auto operations = Create<api::Operations2>(u"HxOperations");
    const api::Image image = NewImage(hxptGray12, 2, 1, 2);
    image.SetFrameSelection(1);
    EXPECT_EQ(operations.Fill(1e6, image), image);
    operations.Fill(6.7,
                    image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0, 1, 0, 1, 0));
    EXPECT_THAT(Samples(image), ElementsAre(0, 7, 4095, 4095));
}

TEST_F(Operations, FillRoundsHalvesToEvenAndTakesAValueForEachChannel)
{
    const auto operations = Create<api::Operations2>(u"HxOperations");
    const api::Image grey = NewImage(hxptGray8, 1, 1);
    // 2.5, 3.5 and 254.5 are ties and go to the even neighbour: 2, 4 and 254. Rounding halves up
    // would give 3 and 255 for the first and last. The same image takes each fill in turn, and
    // neighbouring rows expect different results, so a fill that did nothing would show.
    const struct {
        double value;
        double stored;
    } kFills[] = {{2.5, 2}, {3.5, 4}, {-1, 0}, {1e6, 255}, {kNaN, 0}, {254.5, 254}};
    for (const auto& [value, stored] : kFills) {
        operations.Fill(value, grey);
        EXPECT_EQ(Samples(grey)[0], stored) << value;
    }

    const api::Image rgb = NewImage(hxptRGB16, 2, 1);
    // One value for each channel, repeated for both pixels. 1.5 is a tie and becomes 2, and 70000
    // is clamped to 65535.
    operations.Fill(HXU::MakeArray({1.5, 70000.0, 3.0}), rgb);
    EXPECT_THAT(Samples(rgb), ElementsAre(2, 65535, 3, 2, 65535, 3));
    // A value that is refused changes nothing, and announces nothing.
    NotificationRecorder recorder(rgb.Raw());
    // Three channels need three values, so two are refused as a bad argument. A string is refused
    // by its type even though it spells a number, and so is an image.
    EXPECT_REPORTED(E_INVALIDARG, operations.Fill(HXU::MakeArray({1.0, 2.0}), rgb));
    EXPECT_REPORTED(DISP_E_TYPEMISMATCH, operations.Fill(u"5", rgb));
    EXPECT_REPORTED(DISP_E_TYPEMISMATCH, operations.Fill(grey, rgb));
    EXPECT_THAT(recorder.Take(), testing::IsEmpty());
}

// One pixel type with its four samples and three operands. Each operand is applied to the original
// samples, not to the result of the operation before it.
struct ArithmeticCase {
    hxPixelTypeCode type;
    std::vector<double> samples;
    /// Expected after multiplying, subtracting and dividing, from numpy:
    /// np.clip(np.rint(a * f), lo, hi), or (a.astype(float64) * f).astype(float32).
    double factor;
    std::vector<double> products;
    double subtrahend;
    std::vector<double> differences;
    double divisor;
    std::vector<double> quotients;
};

// Many integer results here are ties that catch rounding up or truncation: 5 * 0.5 = 2.5 gives 2,
// 100 - 3.5 = 96.5 gives 96, and 7 * 2.5 = 17.5 gives 18. Others run into the limits, such as 100
// / 0.3, which is clamped to 255.
const ArithmeticCase kArithmetic[] = {
    {hxptGray8,
     {0, 5, 100, 255},
     0.5,
     {0, 2, 50, 128},
     3.5,
     {0, 2, 96, 252},
     0.3,
     {0, 17, 255, 255}},
    {hxptGray12,
     {0, 7, 1000, 4095},
     2.5,
     {0, 18, 2500, 4095},
     7.5,
     {0, 0, 992, 4088},
     4,
     {0, 2, 250, 1024}},
    {hxptGray16,
     {0, 3, 40000, 65535},
     1.5,
     {0, 4, 60000, 65535},
     2.5,
     {0, 0, 39998, 65532},
     8,
     {0, 0, 5000, 8192}},
    {hxptGrayFloat,
     {double(1 / 3.0f), -2.5, double(1e30f), 7},
     3,
     {1, -7.5, double(3.0000002e30f), 21},
     0.1,
     {double(0.23333335f), double(-2.6f), double(1e30f), double(6.9f)},
     3,
     {double(0.11111111f), double(-0.8333333f), double(3.3333334e29f), double(2.3333333f)}},
};

TEST_F(Operations, ArithmeticRoundsOnceAsNumpyDoes)
{
    const auto operations = Create<api::Operations2>(u"HxOperations");
    for (const ArithmeticCase& test : kArithmetic) {
        // Builds a new image on each call, because the operation overwrites its target; the three
        // operations can then share test.samples.
        const auto run = [&](auto operation, double operand) {
            const api::Image image = MakeImage(test.type, 2, 2, test.samples);
            (operations.*operation)(operand, image);
            return Samples(image);
        };
        EXPECT_THAT(run(&api::Operations2::Multiply, test.factor), ElementsAreArray(test.products))
            << test.type;
        EXPECT_THAT(run(&api::Operations2::Subtract, test.subtrahend),
                    ElementsAreArray(test.differences))
            << test.type;
        EXPECT_THAT(run(&api::Operations2::Divide, test.divisor), ElementsAreArray(test.quotients))
            << test.type;
    }
    // Whole numbers, which integers subtract in their own width.
    const api::Image twelve = MakeImage(hxptGray12, 4, 1, {0, 7, 4000, 4095});
    // Subtracting a negative number adds, so 4000 becomes 4100 and is clamped to the 12-bit limit
    // of 4095. The next subtraction starts from these results: 4095 - 4050 = 45, while 100 - 4050
    // stops at 0.
    operations.Subtract(-100, twelve);
    EXPECT_THAT(Samples(twelve), ElementsAre(100, 107, 4095, 4095));
    operations.Subtract(4050, twelve);
    EXPECT_THAT(Samples(twelve), ElementsAre(0, 0, 45, 45));
    const api::Image bytes = MakeImage(hxptGray8, 2, 1, {3, 250});
    // The operand is far outside a byte and must saturate. Its low eight bits are all zero, so
    // cutting it to a byte would leave 3 and 250 unchanged instead of giving 255.
    operations.Subtract(-1e9, bytes);
    EXPECT_THAT(Samples(bytes), ElementsAre(255, 255));
    EXPECT_REPORTED(E_INVALIDARG, operations.Divide(0, NewImage(hxptGray8, 1, 1)));
}

/// As doubles, for comparing with samples.
std::vector<double> Widened(std::initializer_list<float> values)
{
    // Each float has an exact double, so widening adds no error of its own and the exact
    // comparison stays meaningful.
    return {values.begin(), values.end()};
}

TEST_F(Operations, FloatsMeetAnOperandThatNoFloatHoldsInDoublesAlongWholeRows)
{
    // Rows of nine, which are taken several samples at a time and then one by one. The first three
    // samples times 0.1 differ by a step if the factor is rounded to a float first.
    const std::vector<double> samples =
        Widened({805.203125f, 984.734375f, 892.46875f, 0, -3.5f, 1e30f, 7.25f, 1 / 3.0f,
                 -250.015625f, 12.5f, 4095, 65535.5f, -1e-3f, 2.75f, 100.125f, 33, -0.5f, 3e-38f});
    // From numpy: (a.astype(float64) op x).astype(float32).
    const struct {
        api::Dispatch (api::Operations2::*operation)(double, const api::InVariant&) const;
        double operand;
        // The last product, 3e-39, lies below the smallest normal float (about 1.18e-38), so the
        // multiplication also fails this test if tiny results are flushed to zero.
        std::vector<double> results;
    } kCases[] = {
        {&api::Operations2::Multiply, 0.1,
         Widened({80.52031f, 98.473434f, 89.24687f, 0, -0.35f, 1e29f, 0.725f, 0.033333335f,
                  -25.001562f, 1.25f, 409.5f, 6553.55f, -0.000100000005f, 0.275f, 10.0125f, 3.3f,
                  -0.05f, 3e-39f})},
        {&api::Operations2::Subtract, 0.1,
         Widened({805.10315f, 984.6344f, 892.3688f, -0.1f, -3.6f, 1e30f, 7.15f, 0.23333335f,
                  -250.11563f, 12.4f, 4094.9f, 65535.4f, -0.101f, 2.65f, 100.025f, 32.9f, -0.6f,
                  -0.1f})},
        {&api::Operations2::Divide, 0.3,
         Widened({2684.0105f, 3282.448f, 2974.8958f, 0, -11.666667f, 3.3333334e30f, 24.166666f,
                  1.1111112f, -833.38544f, 41.666668f, 13650, 218451.67f, -0.0033333334f, 9.166667f,
                  333.75f, 110, -1.6666666f, 1e-37f})},
    };
    const auto operations = Create<api::Operations2>(u"HxOperations");
    for (const auto& [operation, operand, results] : kCases) {
        // Nine samples to a row leave one over after groups of two, four or eight, so both ways of
        // working are used in each of the two rows.
        const api::Image image = MakeImage(hxptGrayFloat, 9, 2, samples);
        (operations.*operation)(operand, image);
        EXPECT_THAT(Samples(image), ElementsAreArray(results)) << operand;
    }
}

TEST_F(Operations, ArithmeticCoversTheSelectedFramesOrTheAreaOfAView)
{
    const api::Image image = MakeImage(hxptRGB8, 2, 1, {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60});
    image.SetFrameSelection(HXU::MakeArray<LONG>({1}));
    // Late bound under the image, which stands in for the missing target.
    const auto operations = engine.CreateObject(u"HxOperations", image.Get()).As<api::Dispatch>();
    // No target is passed, so the image that the object was created under is used, and of that
    // only the selected frame 1 is doubled.
    operations.Call(u"Multiply", {2});
    EXPECT_THAT(Samples(image), ElementsAre(1, 2, 3, 4, 5, 6, 20, 40, 60, 80, 100, 120));

    // An explicit view overrides the frame selection: the second pixel of frame 0 goes from 4, 5,
    // 6 to 0, although frame 1 is the selected one.
    operations.Call(u"Subtract", {10, image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0,
                                                             1, 0, 1, 0)});
    EXPECT_THAT(Samples(image, 0), ElementsAre(1, 2, 3, 0, 0, 0));
}

TEST_F(Operations, MaximumAndMinimumTakeTheOperandInTheTargetsType)
{
    const auto operations = Create<api::Operations2>(u"HxOperations");
    const api::Image target = MakeImage(hxptGray8, 3, 1, {10, 20, 30});
    const api::Image fractions = MakeImage(hxptGrayFloat, 3, 1, {25.4, 5, 30.6});
    // So that a view in bytes keeps the values.
    fractions.SetRangeMinimum(0);
    fractions.SetRangeMaximum(255);
    // The operand is brought to bytes before the comparison: 25.4 becomes 25 and 30.6 becomes 31,
    // and these meet 10, 20, 30.
    EXPECT_EQ(operations.Maximum(fractions, target), target);
    EXPECT_THAT(Samples(target), ElementsAre(25, 20, 31));

    // The view takes columns 1 to 3 of row 1, that is 19, 29, 39, which matches the target's three
    // pixels. The zeros in row 0 would show up in the minimum if the wrong row were read.
    const api::Image wide = MakeImage(hxptGray8, 4, 2, {0, 0, 0, 0, 9, 19, 29, 39});
    operations.Minimum(wide.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0, 1, 1, 3, 1),
                       target);
    EXPECT_THAT(Samples(target), ElementsAre(19, 20, 31));

    // A view of one channel gives that channel, in the target's type too.
    const api::Image rgb = MakeImage(hxptRGB8, 3, 1, {1, 40, 2, 3, 4, 5, 6, 70, 8});
    // Channel 1 holds 40, 4, 70. The same view serves a byte target and a float target.
    const api::ImageData green = rgb.CreateDataAccess(Variant::Missing(), 1);
    const api::Image bytes = MakeImage(hxptGray8, 3, 1, {10, 5, 80});
    operations.Maximum(green, bytes);
    EXPECT_THAT(Samples(bytes), ElementsAre(40, 5, 80));
    const api::Image floats = MakeImage(hxptGrayFloat, 3, 1, {10, 5, 80});
    operations.Minimum(green, floats);
    EXPECT_THAT(Samples(floats), ElementsAre(10, 4, 70));

    EXPECT_REPORTED(hxheSizesDiffer, operations.Maximum(wide, target));
    // Width and height agree here; three channels against one is reported with the same error as a
    // different size.
    EXPECT_REPORTED(hxheSizesDiffer, operations.Maximum(NewImage(hxptRGB8, 3, 1), target));
}

} // namespace
} // namespace hx::test
