#include "HxAlignLib/alignment/kernels/bilinear.h"

#include <gmock/gmock.h>

namespace hx::align {
namespace {

// Integer-valued samples of 8 x 6, and scipy.ndimage.affine_transform(order=1,
// mode="grid-constant", cval=0) of them with the map q = c + (1/scale) R(angle) (p - shift - c).
const float kSource[6][8] = {
    {47, 31, 34, 44, 28, 38, 41, 11}, {2, 15, 14, 43, 45, 0, 24, 41},
    {6, 39, 5, 23, 40, 15, 17, 13},   {35, 12, 49, 22, 23, 25, 29, 27},
    {25, 49, 40, 39, 35, 31, 17, 49}, {23, 10, 42, 8, 42, 30, 5, 2},
};

const float kTurnedAndMagnified[6][8] = {
    {21.944511f, 35.160717f, 23.999302f, 20.16782f, 34.037506f, 41.580456f, 33.1142f, 10.709797f},
    {3.2675078f, 2.8023043f, 17.854082f, 15.882377f, 16.390467f, 27.178566f, 35.772717f,
     21.955795f},
    {0, 4.098414f, 25.33858f, 25.982527f, 27.203163f, 22.58259f, 23.053055f, 26.435192f},
    {0, 12.602257f, 25.45191f, 19.5896f, 44.67466f, 34.958046f, 34.26246f, 33.980747f},
    {0, 9.410534f, 29.356253f, 42.44237f, 41.494675f, 34.356316f, 25.436962f, 40.16387f},
    {0, 1.3690604f, 20.568697f, 23.129272f, 25.931128f, 28.314865f, 5.4489503f, 12.493163f},
};

const float kTurnedBackAndShrunk[6][8] = {
    {0, 0, 5.6714807f, 4.47323f, 31.898802f, 0, 0, 0},
    {0, 18.646774f, 24.830902f, 27.64921f, 21.17029f, 22.934935f, 0, 0},
    {0, 9.158266f, 42.088963f, 29.190475f, 35.501606f, 32.88272f, 3.9485054f, 0},
    {0, 3.9361448f, 18.985437f, 29.252546f, 26.728258f, 6.982484f, 35.296593f, 0},
    {0, 0, 21.700104f, 31.243683f, 27.392996f, 17.58083f, 23.457893f, 0},
    {0, 0, 0, 4.4995112f, 42.381226f, 7.335859f, 0, 0},
};

template <class Sample, std::size_t W, std::size_t H>
std::vector<Sample> Flat(const float (&rows)[H][W])
{
    std::vector<Sample> samples;
    for (const auto& row : rows)
        samples.insert(samples.end(), std::begin(row), std::end(row));
    return samples;
}

template <class Sample>
std::vector<Sample> Resampled(const std::vector<Sample>& source, int width, int height,
                              const Placement& placement, int samples = 1)
{
    std::vector<Sample> target(source.size(), Sample(77));
    ResampleBilinear(
        Plane<const Sample>::Block(source.data(), width, height, width * samples, samples),
        Plane<Sample>::Block(target.data(), width, height, width * samples, samples), placement);
    return target;
}

TEST(ResampleBilinear, EqualsAffineTransformWithZerosOutside)
{
    const struct {
        Placement placement;
        const float (*expected)[8];
    } kCases[] = {
        {{0.3f, 1.2f, {2, -1}}, kTurnedAndMagnified},
        {{-1.0f, 0.7f, {0, 0}}, kTurnedBackAndShrunk},
    };
    const std::vector<float> source = Flat<float>(kSource);
    for (const auto& c : kCases) {
        const std::vector<float> result = Resampled(source, 8, 6, c.placement);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x)
                EXPECT_NEAR(result[std::size_t(y * 8 + x)], c.expected[y][x], 2e-5)
                    << c.placement.angle << " at " << x << "," << y;
        }
    }
}

TEST(ResampleBilinear, MovesByWholePixelsWithoutBlending)
{
    const std::vector<double> source = Flat<double>(kSource);
    const std::vector<double> result = Resampled(source, 8, 6, {0.0f, 1.0f, {3, -2}});
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int sx = x - 3;
            const int sy = y + 2;
            const double expected = sx >= 0 && sy < 6 ? kSource[sy][sx] : 0.0;
            EXPECT_EQ(result[std::size_t(y * 8 + x)], expected) << x << "," << y;
        }
    }
}

TEST(ResampleBilinear, TruncatesIntegersAndKeepsTheirFullRange)
{
    // Magnifying 2 x 2 by 2 samples the source at -0.25 and 0.75 of the middle.
    const std::vector<std::uint8_t> bytes{100, 101, 100, 101};
    const std::vector<std::uint8_t> magnified = Resampled(bytes, 2, 2, {0.0f, 2.0f, {0, 0}});
    // Column 0 reads x = 0.25: 100 * 0.75 + 101 * 0.25 = 100.25, truncated.
    // Row 0 reads y = 0.25 of equal rows. Column 1 reads x = 0.75: 100.75 gives 100 too.
    EXPECT_THAT(magnified, testing::ElementsAre(100, 100, 100, 100));

    const std::vector<std::uint16_t> words{40000, 60000, 40000, 60000};
    EXPECT_THAT(Resampled(words, 2, 2, {0.0f, 2.0f, {0, 0}}),
                testing::ElementsAre(45000, 55000, 45000, 55000));
    const std::vector<float> floats{1, 2, 1, 2};
    EXPECT_THAT(Resampled(floats, 2, 2, {0.0f, 2.0f, {0, 0}}),
                testing::ElementsAre(1.25f, 1.75f, 1.25f, 1.75f));
}

/// An even frame turned or magnified keeps its value wherever a pixel's four neighbours lie inside,
/// as scipy.ndimage.affine_transform(order=1) of it does; a sum of weights a little under one
/// truncated it to one less.
template <class Sample, class Out = Sample>
void ExpectAnEvenFrameKeptInside(Sample value, int samples)
{
    constexpr int kWidth = 67;
    constexpr int kHeight = 45;
    const std::vector<Sample> source(std::size_t(kWidth * kHeight * samples), value);
    const Placement kPlacements[] = {
        {0.1f, 1.0f, {0, 0}}, {0.0f, 1.3f, {0, 0}}, {-0.37f, 0.8f, {3, -2}}, {2.0f, 1.1f, {-1, 4}}};
    for (const Placement& placement : kPlacements) {
        std::vector<Out> target(source.size());
        ResampleBilinear(
            Plane<const Sample>::Block(source.data(), kWidth, kHeight, kWidth * samples, samples),
            Plane<Out>::Block(target.data(), kWidth, kHeight, kWidth * samples, samples),
            placement);
        // The pixels of the middle see the inside of the frame after every placement above.
        for (int y = 15; y < 30; ++y) {
            for (int i = 22 * samples; i < 45 * samples; ++i)
                ASSERT_EQ(target[std::size_t(y * kWidth * samples + i)], Out(value))
                    << "sample " << i << " of row " << y << " turned by " << placement.angle
                    << ", magnified by " << placement.scale;
        }
    }
}

TEST(ResampleBilinear, KeepsAnEvenAreaOfIntegersAsItIs)
{
    for (const int samples : {1, 3}) {
        ExpectAnEvenFrameKeptInside<std::uint8_t>(100, samples);
        ExpectAnEvenFrameKeptInside<std::uint16_t>(1000, samples);
        ExpectAnEvenFrameKeptInside<std::uint32_t>(100000, samples);
    }
    ExpectAnEvenFrameKeptInside<std::uint8_t, float>(100, 1);
    ExpectAnEvenFrameKeptInside<std::uint16_t, float>(1000, 1);
}

TEST(ResampleBilinear, BlendsTheEdgesTowardZeroAndInterpolatesEachSample)
{
    // Shrinking 4 x 2 by half reads columns -1.5, 0.5, 2.5 and 4.5 and rows -0.5 and 1.5: the
    // outer columns lie outside, the others blend half a row of zeros in.
    const std::vector<float> rgb{10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30,
                                 10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30};
    const std::vector<float> shrunk = Resampled(rgb, 4, 2, {0.0f, 0.5f, {0, 0}}, 3);
    EXPECT_THAT(std::vector(shrunk.begin(), shrunk.begin() + 12),
                testing::ElementsAre(0, 0, 0, 5, 10, 15, 5, 10, 15, 0, 0, 0));
}

/// Frames of one sample a pixel take a faster way through their interior, pixels two or four at a
/// time, or bytes four rows at a time; a frame of two equal samples a pixel takes the plain one.
template <class Sample>
void ExpectSameBitsAsEachOfTwoSamples(const Placement& placement)
{
    constexpr int kWidth = 67;
    constexpr int kHeight = 45;
    std::vector<Sample> single(std::size_t(kWidth * kHeight));
    std::vector<Sample> twice;
    for (std::size_t i = 0; i < single.size(); ++i) {
        single[i] = Sample(i * 7919 % 251) + Sample(i % 3) / Sample(4);
        twice.insert(twice.end(), 2, single[i]);
    }
    const std::vector<Sample> fast = Resampled(single, kWidth, kHeight, placement);
    const std::vector<Sample> plain = Resampled(twice, kWidth, kHeight, placement, 2);
    for (std::size_t i = 0; i < fast.size(); ++i)
        ASSERT_EQ(fast[i], plain[2 * i]) << "pixel " << i << " turned by " << placement.angle;
}

/// Integers resampled into floats are the numbers that they are resampled into as themselves.
template <class Sample>
void ExpectTheSameNumbersAsFloats(const Placement& placement)
{
    constexpr int kWidth = 67;
    constexpr int kHeight = 45;
    std::vector<Sample> samples(std::size_t(kWidth * kHeight));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = Sample(i * 7919 % 251 * (sizeof(Sample) == 1 ? 1 : 257));
    const std::vector<Sample> plain = Resampled(samples, kWidth, kHeight, placement);
    std::vector<float> floats(samples.size(), 77.5f);
    ResampleBilinear(Plane<const Sample>::Block(samples.data(), kWidth, kHeight, kWidth),
                     Plane<float>::Block(floats.data(), kWidth, kHeight, kWidth), placement);
    for (std::size_t i = 0; i < floats.size(); ++i)
        ASSERT_EQ(floats[i], float(plain[i])) << "pixel " << i << " turned by " << placement.angle;
}

TEST(ResampleBilinear, GivesFramesOfOneSampleThePlainBits)
{
    const Placement kPlacements[] = {{0.3f, 1.2f, {2, -1}},
                                     {-1.0f, 0.7f, {0, 0}},
                                     {0.05f, 1.0f, {-7, 3}},
                                     {3.0f, 0.9f, {1, 1}},
                                     {0.0f, 1.0f, {4, -2}}};
    for (const Placement& placement : kPlacements) {
        ExpectSameBitsAsEachOfTwoSamples<std::uint8_t>(placement);
        ExpectSameBitsAsEachOfTwoSamples<std::uint16_t>(placement);
        ExpectSameBitsAsEachOfTwoSamples<float>(placement);
        ExpectSameBitsAsEachOfTwoSamples<double>(placement);
        ExpectTheSameNumbersAsFloats<std::uint8_t>(placement);
        ExpectTheSameNumbersAsFloats<std::uint16_t>(placement);
    }
}

} // namespace
} // namespace hx::align
