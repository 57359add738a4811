/*
 * Checks what regions report about the samples beneath them: means, extremes, spread, centroids of
 * mass, and the measures of texture. A test makes a small image, lays regions on it with the
 * fixture and compares the values with ones worked out by hand or recorded from other tools.
 * Several tests then change the calibration or the range of the same image and measure again, so
 * that their later values depend on the order of the steps.
 */
#include "HxRegionLib/frame/missing_value.h"
#include "tests/HxRegionLib/measures/engine/engine_fixture.h"

namespace hx::test {
namespace {

using region::IsNaNValue;
using testing::Each;
using testing::ElementsAre;
using testing::Truly;

using RegionIntensities = EngineTest;

// The values are those of scikit-image 0.19 and NumPy.
TEST_F(RegionIntensities, AgreeWithOtherToolsForEveryTypeOfSample)
{
    for (const Variant& type :
         {Variant(hxptGray8), Variant(hxptGray16), Variant(hxptGray32), Variant(hxptGrayFloat),
          Variant(MakePixelType(hxpsFloat, hxpcGray, 64, 1))}) {
        // The samples of the fixture's image are copied unchanged into each type, so one set of
        // expected numbers serves for all five.
        const api::Image typed = MakeImage(type, kSceneSide, kSceneSide, Samples(image));
        // The samples under Blob add up to 11157, and 11157 / 93 pixels is the mean of 119.9677.
        // Without a calibration both densities are the same.
        ExpectValues(RegionsOn(typed, Blob()), {{ID_mRgnDensity, 119.96774193548387},
                                                {ID_mRgnDensityUncalib, 119.96774193548387},
                                                {ID_mRgnIntegratedOD, 11157},
                                                {ID_mRgnMinIntensity, 20},
                                                {ID_mRgnMaxIntensity, 218},
                                                {ID_mRgnStdDevIntensity, 60.63613522398295},
                                                {ID_mRgnMassCentroidX, 9.160258133906964},
                                                {ID_mRgnMassCentroidY, 5.3128977323653315}});
    }
}

TEST_F(RegionIntensities, KeepASmallSpreadOnALargeLevel)
{
    // Columns alternate between 4e9 and 4e9 + 2, so the deviation is exactly 1. The squares are
    // near 1.6e19, beyond the 53 bits of a double, and a mean of squares less the square of the
    // mean would lose it.
    const api::Image bright = PaintScene(hxptGray32, [](int x, int) { return 4e9 + x % 2 * 2; });
    ExpectValues(RegionsOn(bright, Block(0, 0, 20, 10)), {{ID_mRgnStdDevIntensity, 1}});
}

TEST_F(RegionIntensities, OfColorsAreTakenPerChannelAndCalibrated)
{
    for (const hxColorClass order : {hxpcRGB, hxpcBGR}) {
        // Either order describes the same colour, red 10, green 20 and blue 90, whose mean is 40.
        const Numbers pixel = order == hxpcRGB ? Numbers{10, 20, 90} : Numbers{90, 20, 10};
        const api::Image color =
            PaintImage(MakePixelType(hxpsUnsigned, order, 8, 3), 9, 9, 1,
                       [&](const SamplePlace& at) { return pixel[at.channel]; });
        const api::Regions regions = RegionsOn(color, Block(2, 2, 3, 2));
        ExpectValues(regions, {{ID_mRgnMeanRed, 10}, {ID_mRgnMeanBlue, 90}, {ID_mRgnDensity, 40}});

        // By this table 10 becomes 1 and 20 becomes 2, while 90 lies past the last entry and keeps
        // its 14. The mean of the three is 17 / 3. Uncalibrated, six pixels of 40 add up to 240.
        CalibrateIntensity(color, {0, 0, 20, 2, 80, 14});
        ExpectValues(regions, {{ID_mRgnMeanRed, 1},
                               {ID_mRgnMeanGreen, 2},
                               {ID_mRgnMeanBlue, 14},
                               {ID_mRgnMaxIntensity, 17.0 / 3},
                               {ID_mRgnDensityUncalib, 40},
                               {ID_mRgnIntegratedODUncalib, 240}});
    }
}

TEST_F(RegionIntensities, BetweenTheEntriesOfATableAreInterpolated)
{
    const api::Image floats = MakeImage(hxptGrayFloat, 5, 1, {-3, 0, 2.25, 0, 50});
    // The table falls from 100 to 60, or 4 for each unit, so 2.25 gives 100 - 9 = 91. The samples
    // -3 and 50 lie outside and take the value of the nearest end.
    CalibrateIntensity(floats, {0, 100, 10, 60});
    EXPECT_THAT(ValuesOf(RegionsOn(floats, Drawing({"#.#.#"})), ID_mRgnDensity),
                ElementsAre(100, 91, 60));
}

TEST_F(RegionIntensities, CountOnlyThePixelsWithinTheImage)
{
    const api::Image small = MakeImage(hxptGray8, 3, 2, {0, 0, 30, 0, 0, 50});
    // The first region covers two zeros, the second only 30 and 50 of its sixteen pixels, and the
    // third lies wholly outside.
    const api::Regions regions =
        RegionsOn(small, AnyOf({Block(0, 0, 1, 2), Block(2, 0, 4, 4), Block(9, 9, 5, 5)}));
    EXPECT_THAT(ValuesOf(regions, ID_mRgnDensity), ElementsAre(0, 40, 0));
    // With no intensity at all, the first region falls back to the middle of its rows, 0.5. The
    // second has 50 of its 80 in row 1.
    EXPECT_THAT(ValuesOf(regions, ID_mRgnMassCentroidY), ElementsAre(0.5, 50.0 / 80, 0));
    EXPECT_THAT(ValuesOf(regions, ID_mRgnMargination), ElementsAre(1.0 / 3, 1.0 / 3, 0));

    // Now no region has a pixel in the image. The result is 0 and not a missing value, because
    // there still is an image.
    regions.Move(-100, -100);
    for (const LONG id : {ID_mRgnDensity, ID_mRgnMargination, ID_mRgnClumpiness})
        EXPECT_THAT(ValuesOf(regions, id), Each(0)) << id;
}

TEST_F(RegionIntensities, AreMissingWhereThereIsNothingToMeasure)
{
    const auto isMissing = ElementsAre(Truly(IsNaNValue));
    // A grey image has no red channel.
    EXPECT_THAT(ValuesOf(RegionsOf(Blob()), ID_mRgnMeanRed), isMissing);

    // Without an image intensities are missing, but the share of the area is still a number.
    const auto alone = Create<api::Regions>(u"HxRegions");
    alone.SetBox(0, 0, 0, 4, 4);
    EXPECT_THAT(ValuesOf(alone, ID_mRgnDensity), isMissing);
    EXPECT_THAT(ValuesOf(alone, ID_mRgnPerArea), ElementsAre(1));

    // One NaN among three samples is enough to make these missing, and its sign must make no
    // difference.
    const api::Image floats = MakeImage(hxptGrayFloat, 3, 1, {1, -NAN, 3});
    const api::Regions withNaN = RegionsOn(floats, Block(0, 0, 3, 1));
    for (const LONG id : {ID_mRgnDensity, ID_mRgnMaxIntensity, ID_mRgnStdDevIntensity})
        EXPECT_THAT(ValuesOf(withNaN, id), isMissing) << id;
}

TEST_F(RegionIntensities, MarginationWeighsTheRingsByTheirRadius)
{
    // A square of 9 x 9 has five rings.
    const PixelRule square = Block(0, 3, 9, 9);
    const PixelRule inside = Block(1, 4, 7, 7);
    const PixelRule centre = Block(4, 7, 1, 1);
    // Counted from the centre, the rings weigh 0, 1, 4, 9 and 16 sixteenths. An even square gives
    // their mean, 30 / 80 = 0.375; light in the outer ring alone gives 1, and in the centre alone
    // 0. The second rule is also true beyond the square, which does not matter because only the
    // square is measured.
    const std::pair<PixelRule, double> kCases[] = {
        {square, (1 + 4 + 9 + 16) / (16 * 5.0)},
        {[&](int x, int y) { return !inside(x, y); }, 1},
        {centre, 0},
    };
    for (const auto& [isBright, expected] : kCases) {
        ExpectValues(RegionsOn(PaintScene(hxptGray8, isBright), square),
                     {{ID_mRgnMargination, expected}});
        // Values below zero lie in the same rings as their opposites.
        const auto isDark = [&](int x, int y) { return isBright(x, y) ? -2.5 : 0.0; };
        ExpectValues(RegionsOn(PaintScene(hxptGrayFloat, isDark), square),
                     {{ID_mRgnMargination, expected}});
        // Small values are as much intensity as large ones.
        const auto isFaint = [&](int x, int y) { return isBright(x, y) ? 2e-5 : 0.0; };
        ExpectValues(RegionsOn(PaintScene(hxptGrayFloat, isFaint), square),
                     {{ID_mRgnMargination, expected}});
    }
}

// The values are those of a separate Python program: a chamfer distance of 17, 24 and 38 for the
// rings, and SciPy's binary erosion for the clumps.
TEST_F(RegionIntensities, OfTextureAgreeWithASeparateProgram)
{
    const RegionCase kCases[] = {
        {"blob",
         [](int x, int y) { return x >= 40 && y >= 40 && Blob()(x - 40, y - 40); },
         {{ID_mRgnMargination, 0.51739771617609},
          {ID_mRgnHeterogeneity, 68.0 / 93},
          {ID_mRgnClumpiness, 0}}},
        {"disc",
         Disc(65, 65, 20),
         {{ID_mRgnMargination, 0.329324645106456},
          {ID_mRgnHeterogeneity, 0.741447891805887},
          {ID_mRgnClumpiness, 0.09549356223175966}}},
    };
    ExpectEach(kCases);
}

TEST_F(RegionIntensities, HeterogeneityCountsThePixelsOutsideABand)
{
    // The mean is 100.4. Whole levels have the band 74 to 125; floats have 74.9 to 125.9.
    const Numbers samples = {73, 74, 125, 126, 104};
    const PixelRule row = Block(0, 0, 5, 1);
    const api::Image levels = MakeImage(hxptGray8, 5, 1, samples);
    const api::Regions bytes = RegionsOn(levels, row);
    // 73 and 126 lie outside the band, two of five.
    ExpectValues(bytes, {{ID_mRgnHeterogeneity, 0.4}});
    // The range is set through clumpiness and must reach heterogeneity as well. The narrower band
    // holds only 104, so four of five lie outside.
    MeasureOf(bytes, ID_mRgnClumpiness).As<api::Heterogeneity>().SetIntensityRange(4.6);
    ExpectValues(bytes, {{ID_mRgnHeterogeneity, 0.8}});

    const api::Image floats = MakeImage(hxptGrayFloat, 5, 1, samples);
    const api::Regions regions = RegionsOn(floats, row);
    // Before the image has a stated range, only 104 is within the band. With 0 to 255 the band
    // starts at 74.9, so 73, 74 and 126 are outside, three of five.
    ExpectValues(regions, {{ID_mRgnHeterogeneity, 0.8}});
    floats.SetRangeMinimum(0);
    floats.SetRangeMaximum(255);
    ExpectValues(regions, {{ID_mRgnHeterogeneity, 0.6}});
    // This turns the values over and squeezes them between 0 and 1. The band has to shrink with
    // them, so the share stays the same.
    CalibrateIntensity(floats, {0, 1, 255, 0});
    ExpectValues(regions, {{ID_mRgnHeterogeneity, 0.6}});
}

TEST_F(RegionIntensities, ClumpinessIsTheShareOfThemThatSurvivesErosion)
{
    // Twenty bright pixels. Erosion takes one pixel from each side: 2 x 2 are left of the square
    // of 4 x 4, and nothing of the single pixel or the row of three.
    const PixelRule spots = AnyOf({Block(12, 12, 4, 4), Block(20, 20, 1, 1), Block(25, 14, 3, 1)});
    const api::Image spotted =
        PaintScene(hxptGray8, [&](int x, int y) { return 200 * spots(x, y); });
    ExpectValues(RegionsOn(spotted, Block(10, 10, 20, 20)),
                 {{ID_mRgnClumpiness, 4.0 / 20}, {ID_mRgnHeterogeneity, 20.0 / 400}});
}

} // namespace
} // namespace hx::test
