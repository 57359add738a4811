#include "HxAlignLib/alignment/kernels/log_polar.h"
#include "HxAlignLib/alignment/kernels/windows.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace hx::align {
namespace {

TEST(RadialWindow, KeepsTheDiscAndFallsToZeroJustInsideTheEdge)
{
    const FloatImage quarter = RadialWindowQuarter(256, 0.85f, 0.99f);
    ASSERT_EQ(std::pair(quarter.Width(), quarter.Height()), std::pair(128, 128));
    EXPECT_EQ(quarter.At(127, 127), 1.0f); // next to the centre
    EXPECT_EQ(quarter.At(0, 0), 0.0f);     // the corner
    EXPECT_EQ(quarter.At(0, 127), 0.0f);   // 128.004 from the centre, beyond 126.72
    // 118.004 from the centre, on the ramp from 108.8 to 126.72 (numpy).
    EXPECT_NEAR(quarter.At(10, 127), 0.48637097, 1e-6);
    EXPECT_EQ(quarter.At(10, 127), quarter.At(127, 10));
}

TEST(RectangularWindow, RisesAcrossABandAlongEachEdge)
{
    const FloatImage quarter = RectangularWindowQuarter(256, 128, 0.85f, 0.99f);
    ASSERT_EQ(std::pair(quarter.Width(), quarter.Height()), std::pair(128, 64));
    const int inner = 63; // the row factor is 1 there
    EXPECT_EQ(quarter.At(0, inner), 0.0f);
    EXPECT_EQ(quarter.At(1, inner), 0.0f);
    EXPECT_NEAR(quarter.At(10, inner), (10 - 1.28) / (19.2 - 1.28), 1e-6);
    EXPECT_EQ(quarter.At(20, inner), 1.0f);
    EXPECT_EQ(quarter.At(127, inner), 1.0f);
    // Rows of 128 ramp from 0.64 to 9.6.
    EXPECT_NEAR(quarter.At(20, 5), (5 - 0.64) / (9.6 - 0.64), 1e-6);
}

TEST(ApplyWindow, BlendsTowardTheValueAndRefusesAnotherSize)
{
    FloatImage image(4, 2);
    for (int i = 0; i < 8; ++i)
        image.Samples()[std::size_t(i)] = float(i);
    FloatImage quarter(2, 1);
    quarter.At(0, 0) = 0.0f;
    quarter.At(1, 0) = 0.5f;
    ASSERT_TRUE(ApplyWindow(image.View(), quarter, 10.0f));
    // The quarter is mirrored: columns 0 and 3 weigh 0, columns 1 and 2 weigh 0.5.
    EXPECT_THAT(image.Samples(), testing::ElementsAre(10, 5.5f, 6, 10, 10, 7.5f, 8, 10));

    FloatImage wrong(3, 1, 1.0f);
    const std::vector<float> before = image.Samples();
    EXPECT_FALSE(ApplyWindow(image.View(), wrong, 0.0f));
    EXPECT_EQ(image.Samples(), before);
}

template <class Sample>
void ExpectTheSumOfEachInTurn(int width, int height, Sample (*value)(int))
{
    std::vector<Sample> samples(std::size_t(width) * std::size_t(height));
    float oneByOne = 0.0f;
    double inDouble = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = value(int(i));
        oneByOne += float(samples[i]);
        inDouble += double(samples[i]);
    }
    const auto plane = Plane<const Sample>::Block(samples.data(), width, height, width);
    EXPECT_EQ(SumOneByOne(plane), oneByOne) << width << " x " << height;
    EXPECT_EQ(SumInDouble(plane), inDouble) << width << " x " << height;
    // The copy on the way changes nothing of the sum.
    FloatImage copy(width, height);
    const FloatPlane target = copy.View();
    EXPECT_EQ(SumOneByOne(plane, &target), oneByOne) << width << " x " << height;
    EXPECT_TRUE(std::ranges::equal(copy.Samples(), samples, {}, {},
                                   [](Sample sample) { return float(sample); }))
        << width << " x " << height;
}

TEST(SumOneByOne, SumsAsSingleAndDoublePrecisionAddingOneSampleAtATime)
{
    // Within 2^24 every partial sum is exact; past it each addition rounds in single precision,
    // and the rounding of odd samples onto even sums shows whether they were added one by one.
    // 250 x 300 of 8 bits crosses 2^24 in row 265, 600 x 600 of 16 bits in the first.
    ExpectTheSumOfEachInTurn<std::uint8_t>(64, 64, [](int i) { return std::uint8_t(i * 7); });
    ExpectTheSumOfEachInTurn<std::uint8_t>(250, 300,
                                           [](int i) { return std::uint8_t(i % 2 ? 255 : 251); });
    ExpectTheSumOfEachInTurn<std::uint16_t>(600, 600,
                                            [](int i) { return std::uint16_t(65535 - i % 3); });
    ExpectTheSumOfEachInTurn<std::uint16_t>(37, 5, [](int i) { return std::uint16_t(i * 1777); });
    ExpectTheSumOfEachInTurn<float>(300, 200, [](int i) { return float(i % 17) * 0.37f + 1e3f; });
    // In double, 1 added to 3e16 is lost where the ones added first would not be.
    ExpectTheSumOfEachInTurn<float>(9, 4, [](int i) { return i % 3 ? 1.0f : 3e16f; });
}

/// Halves of 11 pixels: a run of eight, or two of four, and three alone, forwards and backwards.
template <class Sample>
void ExpectWeighedAsInPlace(Sample (*value)(int))
{
    constexpr int kWidth = 22;
    constexpr int kHeight = 6;
    FloatImage quarter(kWidth / 2, kHeight / 2);
    for (std::size_t i = 0; i < quarter.Samples().size(); ++i)
        quarter.Samples()[i] = float(i) / 40.0f;
    std::vector<Sample> samples(kWidth * kHeight);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = value(int(i));
    FloatImage weighed(kWidth, kHeight);
    ASSERT_TRUE(ApplyWindow(Plane<const Sample>::Block(samples.data(), kWidth, kHeight, kWidth),
                            weighed.View(), quarter, 3.5f));
    FloatImage inPlace(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            inPlace.At(x, y) = float(samples[std::size_t(y * kWidth + x)]);
            const float m = quarter.At(x < kWidth / 2 ? x : kWidth - 1 - x,
                                       y < kHeight / 2 ? y : kHeight - 1 - y);
            ASSERT_EQ(weighed.At(x, y), inPlace.At(x, y) * m + (1.0f - m) * 3.5f) << x << "," << y;
        }
    }
    ASSERT_TRUE(ApplyWindow(inPlace.View(), quarter, 3.5f));
    EXPECT_EQ(inPlace.Samples(), weighed.Samples());
}

TEST(ApplyWindow, WeighsSamplesOfAnyTypeIntoFloatsAsInPlace)
{
    // Samples over the whole range, the upper half of 16 bits included.
    ExpectWeighedAsInPlace<std::uint8_t>([](int i) { return std::uint8_t(i * 37); });
    ExpectWeighedAsInPlace<std::uint16_t>([](int i) { return std::uint16_t(i * 2459 + 30000); });
}

TEST(SuppressCentre, TakesTheMeanOfTheEightNeighbours)
{
    FloatImage spectrum(6, 4, 1.0f);
    spectrum.At(3, 2) = 1000.0f;
    spectrum.At(2, 1) = 9.0f;
    SuppressCentre(spectrum.View());
    EXPECT_EQ(spectrum.At(3, 2), 2.0f);

    // The smallest pair that aligns: of (1, 1), its neighbours wrap round to (0, 0) four times
    // and to (1, 0) and (0, 1) twice each.
    FloatImage smallest(2, 2, 0.0f);
    smallest.Samples() = {8.0f, 4.0f, 2.0f, 100.0f};
    SuppressCentre(smallest.View());
    EXPECT_EQ(smallest.At(1, 1), (4 * 8.0f + 2 * 4.0f + 2 * 2.0f) / 8);
}

TEST(LogPolarTransform, WeighsEachSampleByItsRadius)
{
    const FloatImage flat(64, 64, 1.0f);
    const FloatImage grid = LogPolarTransform(flat.View(), 32, 32);
    ASSERT_EQ(std::pair(grid.Width(), grid.Height()), std::pair(32, 32));
    const double base = LogPolarBase(32);
    EXPECT_NEAR(base, std::pow(32.0, 1.0 / 32), 1e-6);
    for (int j = 0; j < 32; ++j) {
        EXPECT_EQ(grid.At(j, 0), 0.0f);
        // A flat spectrum gives the radius itself: (32 / 32) (b^i - 1).
        EXPECT_NEAR(grid.At(j, 20), std::pow(base, 20) - 1, 1e-5);
    }
    // The last row reaches 31 of the 32 pixels to the edge.
    EXPECT_NEAR(grid.At(0, 31), std::pow(base, 31) - 1, 1e-4);
}

TEST(LogPolarTransform, MovesATurnedSpectrumByWholeColumns)
{
    // A ray at angle 4 steps from the x axis lights column 4 only.
    FloatImage spectrum(128, 128);
    for (int r = 1; r < 60; ++r) {
        const double theta = 4 * std::numbers::pi / 32;
        const int x = int(std::lround(64 + r * std::cos(theta)));
        const int y = int(std::lround(64 + r * std::sin(theta)));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                spectrum.At(x + dx, y + dy) = 1.0f;
    }
    const FloatImage grid = LogPolarTransform(std::as_const(spectrum).View(), 32, 32);
    std::vector<double> columns(32);
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i)
            columns[std::size_t(j)] += grid.At(j, i);
    EXPECT_EQ(std::max_element(columns.begin(), columns.end()) - columns.begin(), 4);
}

/// A plane of x + 2y, which bilinear sampling gives exactly up to rounding, laid out once as one
/// block and once with a gap after each row, sampled on a grid of `angles` and `scales`. Samples
/// before and after the block would show in a cell that read them.
void ExpectBlockSampledAsRowsApart(int side, int angles, int scales)
{
    constexpr int kGap = 5;
    constexpr int kGuard = 16;
    std::vector<float> guarded(std::size_t(side * side + 2 * kGuard), 1e4f);
    float* packed = guarded.data() + kGuard;
    std::vector<float> apart(std::size_t(side * (side + kGap)), -1.0f);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float value = float(x + 2 * y) + float((x * 7 + y * 3) % 5) * 1e-3f;
            packed[std::size_t(y * side + x)] = value;
            apart[std::size_t(y * (side + kGap) + x)] = value;
        }
    }
    const LogPolarSampler sampler(side, side, angles, scales);
    FloatImage fromPacked(angles, scales);
    FloatImage fromApart(angles, scales);
    sampler.Sample(ConstFloatPlane::Block(packed, side, side, side), fromPacked.View());
    sampler.Sample(ConstFloatPlane::Block(apart.data(), side, side, side + kGap), fromApart.View());
    const double base = LogPolarBase(scales);
    for (int i = 0; i < scales; ++i) {
        const double r = (double(side / 2) / scales) * (std::pow(base, i) - 1.0);
        for (int j = 0; j < angles; ++j) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(fromPacked.At(j, i)),
                      std::bit_cast<std::uint32_t>(fromApart.At(j, i)))
                << j << ", " << i;
            const double angle = j * std::numbers::pi / angles;
            const double x = side / 2 + r * std::cos(angle);
            const double y = side / 2 + r * std::sin(angle);
            // A cell whose neighbours leave the plane reads 0.
            const bool inside = x < side - 1 && y < side - 1;
            EXPECT_NEAR(fromPacked.At(j, i), inside ? (x + 2 * y) * r : 0.0, 0.01 * (r + 1))
                << j << ", " << i;
        }
    }
}

TEST(LogPolarSampler, ReadsRowsInOneBlockAsRowsApart)
{
    // Angles that are no multiple of eight leave a few cells of each row to be taken alone; on
    // a small plane with many scales the outermost rows leave the plane in part.
    ExpectBlockSampledAsRowsApart(64, 43, 24);
    ExpectBlockSampledAsRowsApart(8, 40, 64);
}

} // namespace
} // namespace hx::align
