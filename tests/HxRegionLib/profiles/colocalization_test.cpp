/*
 * Checks the colocalization of two channels: statistics, plots, masks, threshold searches and the
 * measurements built on them. Tests call Use to set an image and its thresholds, then read results
 * directly from Compute through Stats or Into, or through the regions' measurements with Measured.
 * Most expectations are small enough to work by hand from four pixels; others come from an
 * independent tool. Progress recorders serve to count passes, to cancel, and to change the regions
 * in the middle of a pass.
 */
#include "HxRegionLib/frame/missing_value.h"
#include "interfaces/HxRegionLib/colocalization.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/measure_ids.h"
#include "interfaces/HxRegionLib/measures.h"
#include "tests/HxRegionLib/profiles/profiles_fixture.h"

#include <numeric>
#include <random>

namespace hx::test {
namespace {

/// Four pixels in a row: (10, 20), (20, 10), (30, 40) and (40, 30) in the first two channels.
const Doubles kRow = {10, 20, 1, 20, 10, 2, 30, 40, 3, 40, 30, 4};
/// Worked by hand for the thresholds (25, 25).
const Doubles kRowStats = {0.6, 14 / 15., 14 / 15., 14 / 15., 0.7, 0.7, 0.5, 1, 1, 0.6, 10, -1};

class Colocalization : public HostTest {
protected:
    // Must come before the other helpers, which use the objects set here. The regions and the
    // colocalization belong to the image, so they are fetched anew with each one. Negative
    // thresholds ask for a search.
    void Use(const api::Image& source, double first = 25, double second = 25)
    {
        image = source;
        regions = MemberOf<api::Regions>(image.Get(), u"RegionFeatures");
        coloc = MemberOf<api::Colocalization>(regions.Get(), u"Colocalization");
        coloc.SetThresholds(MakeArray({first, second}));
    }

    // Gives twelve numbers for the whole image, or twelve for each region in turn when
    // `wholeImage` is false.
    Doubles Stats(bool wholeImage = true, hxColocResult result = hxclStatsOnly) const
    {
        Variant stats;
        coloc.Compute(0, wholeImage, result, &stats);
        return Numbers(stats);
    }

    api::Image Into(const Variant& target, hxColocResult result) const
    {
        return coloc.Compute(0, true, result, nullptr, nullptr, target);
    }

    Doubles Measured(LONG id) const
    {
        return Numbers(MemberOf<api::Measures>(regions.Get(), u"Measures").Item(id).Get(u"value"));
    }

    // Counts the steps reported, which stand for passes in the test that uses this: one pass over
    // its image makes one step.
    static int Passes(const ProgressRecorder& progress)
    {
        return int(std::ranges::count_if(
            progress.Reports(), [](const auto& report) { return report.event == hxpeStepped; }));
    }

    api::Image image;
    api::Regions regions;
    api::Colocalization coloc;
};

TEST_F(Colocalization, GivesTheSameStatisticsForEveryKindOfSample)
{
    for (const Variant& type :
         {Variant(hxptRGB8), Variant(hxptRGB12), Variant(hxptRGB32), Variant(hxptRGBFloat),
          Variant(MakePixelType(hxpsFloat, hxpcMultiChannel, 64, 3))}) {
        Use(MakeImage(type, 4, 1, kRow));
        // For the first number, the deviations from the mean 25 give products that sum to 300 and
        // squares that sum to 500 in either channel: 300 / 500 = 0.6. The fifth is the share of
        // channel 1 lying where channel 2 reaches its threshold: 70 / 100.
        EXPECT_THAT(Stats(), Near(kRowStats, 1e-12));
    }
}

// Statistics from numpy's corrcoef and polyfit over the same pairs, and the plot's digest from its
// histogram2d with bins 256 wide.
TEST_F(Colocalization, AgreesWithAnotherToolOnRandomRegions)
{
    constexpr int kWidth = 40;
    constexpr int kHeight = 30;
    // Left at its default seed, whose sequence the standard fixes, so that the numbers below hold
    // on every platform.
    std::minstd_rand random;
    Doubles samples;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const double first = random() % 65536;
        // Half of the first value plus noise makes the channels correlate, and the largest sum,
        // 32767 + 32767, still fits 16 bits.
        samples.insert(samples.end(), {first, std::floor(first / 2) + random() % 32768, 0});
    }
    Use(MakeImage(hxptRGB16, kWidth, kHeight, samples), 20000, 30000);
    regions.SetBox(0, 0, 0, 19, 14);
    regions.SetBox(1, 5, 3, 38, 27);
    regions.SetBox(2, 25, 20, 39, 29);
    // clang-format off
    EXPECT_THAT(Stats(false), Near({
        0.7090402362708416, 0.9397965219735813, 0.8887011833263505, 0.9938295563057706,
        0.7482301083423651, 0.8166397522988429, 0.53, 0.7429906542056075, 0.8594594594594595,
        0.5253142517847229, 15768.068929204013, 0.5058569775623302,
        0.7003791837210767, 0.9355673499105379, 0.8599494916946301, 1.0178345061798615,
        0.740235175663574, 0.8120431322867434, 0.5152941176470588, 0.7251655629139073,
        0.8848484848484849, 0.49447749820724796, 16073.101223863787, 0.41189394123648965,
        0.7076685218403542, 0.9373399144756744, 0.8430668493480612, 1.0421547424723032,
        0.7347008523121424, 0.7822743270158043, 0.5066666666666667, 0.7450980392156863,
        0.8941176470588236, 0.46679992499195233, 16598.000891592907, 0.3951740388609224},
        1e-8));
    // clang-format on

    const Doubles plot = Samples(Into(kMissing, hxclFrequency16));
    // The plot is condensed to three numbers: the total is the 40 * 30 pixels, the weighted sum
    // changes when counts move to other bins, and the squares change when they gather or spread.
    double weighted = 0;
    double squares = 0;
    for (size_t bin = 0; bin < plot.size(); ++bin) {
        weighted += plot[bin] * double(bin);
        squares += plot[bin] * plot[bin];
    }
    EXPECT_EQ(std::tuple(std::reduce(plot.begin(), plot.end()), weighted, squares),
              std::tuple(1200, 39548331, 1260));
}

TEST_F(Colocalization, KeepsTheChannelsApart)
{
    Use(MakeImage(hxptRGB8, 4, 1, kRow), 15, 4);
    // Channels that are not there become the first and the last, so channel 2 is a tenth of 1.
    coloc.SetChannels(MakeArray({5, 7}));
    // A value equal to its threshold counts as above it. Channel 2 reaches 4 only in the last
    // pixel, so M1 is 40 / 100, while channel 1 reaches 15 in three pixels, so M2 is (2 + 3 + 4) /
    // 10.
    EXPECT_THAT(Stats(), Near({1, 1, 0.1, 10, 0.4, 0.9, 0.25, 1 / 3., 1, 0.1, 0, 0}));
    EXPECT_NEAR(Stats(true, hxclAutoStatsOnly)[hxclsi_m2], 5 / 6., 1e-12);

    coloc.SetChannels(MakeArray({2, 0}));
    coloc.SetThresholds(MakeArray({99, 99}));
    // No pixel reaches 99, and M1 is then this tiny number and not 0, hence the exact comparison.
    EXPECT_EQ(Stats()[hxclsi_m1], 1e-9);
}

TEST_F(Colocalization, AConstantChannelIsUncorrelatedWhateverItsSumsRoundTo)
{
    // Ten times 0.1685 squared, times ten, comes out below ten times 0.1685, squared, and its
    // products with the other channel leave a covariance that is not 0 either.
    const Doubles second = {1, 2, 5, 3, 4, 1.5, 2.5, 9, 0.5, 7};
    // Only the first two pixels take `firstTwo`; the other eight are 0.1685. Passing 0.1685 makes
    // the whole channel constant.
    const auto useFirst = [&](double firstTwo, double threshold) {
        Doubles samples;
        for (size_t i = 0; i < second.size(); ++i)
            samples.insert(samples.end(), {i < 2 ? firstTwo : 0.1685, second[i], 0});
        const Variant doubles = MakePixelType(hxpsFloat, hxpcMultiChannel, 64, 3);
        Use(MakeImage(doubles, 10, 1, samples), threshold, 0);
    };
    useFirst(0.1685, 0);
    const Doubles stats = Stats();
    EXPECT_EQ(std::tuple(stats[hxclsiPearson], stats[hxclsi_PearsonAbove], stats[hxclsi_lM]),
              std::tuple(0, 0, 0));
    // With a slope of 0 the line lies at the mean of the second channel, 35.5 / 10.
    EXPECT_DOUBLE_EQ(stats[hxclsi_lB], 3.55);
    coloc.SetChannels(MakeArray({1, 0}));
    EXPECT_EQ(Stats()[hxclsiPearson], 0);
    // Swapped, the constant channel is the one being fitted, and rounding may leave a trace of a
    // slope.
    EXPECT_NEAR(Stats()[hxclsi_lM], 0, 1e-15);

    // Only the pixels above both thresholds are constant.
    useFirst(0.05, 0.1);
    // The two pixels at 0.05 give the whole channel some variation, but they fall below the
    // threshold 0.1, which leaves a constant for the correlation above it.
    EXPECT_NEAR(Stats()[hxclsiPearson], 0.3938668, 1e-6);
    EXPECT_EQ(Stats()[hxclsi_PearsonAbove], 0);
}

TEST_F(Colocalization, CoversEachRegionInTheCurrentFrameOrTheAreaOfInterestInAll)
{
    // The first frame is kRow and the second is 50 in every channel, so all four of its pixels are
    // above the thresholds.
    Doubles frames = kRow;
    frames.resize(2 * kRow.size(), 50);
    Use(MakeImage(hxptRGB16, 4, 1, frames));
    regions.SetBox(0, -5, -5, 20, 20);
    regions.SetBox(1, 2, 0, 3, 0);
    regions.SetBox(2, 50, 50, 60, 60);
    const Doubles stats = Stats(false);
    ASSERT_EQ(stats.size(), 36);
    // The first box reaches past the image and is clipped to it, the second holds just (30, 40)
    // and (40, 30), which run exactly opposite, and the third misses the image and gives zeros.
    EXPECT_THAT(std::span(stats).first(12), Near(kRowStats));
    EXPECT_NEAR(stats[12 + hxclsiPearson], -1, 1e-12);
    EXPECT_THAT(std::span(stats).last(12), Near(Doubles(12)));

    // Both frames count: 2 of 4 pixels in the first and 4 of 4 in the second. The area of interest
    // below drops the last column, leaving 1 of 3 and 3 of 3.
    EXPECT_EQ(Stats()[hxclsi_Intersection], 6 / 8.);
    MemberOf<api::Regions>(image.Get(), u"Aoi").SetBox(0, 0, 0, 2, 0);
    EXPECT_EQ(Stats()[hxclsi_Intersection], 4 / 6.);

    const ProgressRecorder cancelAtHalf([](const auto& report) { return report.fraction >= 0.5; });
    // Cancelling halfway does not fail the call; the statistics are those of the first frame
    // alone.
    EXPECT_EQ(Stats()[hxclsi_Intersection], 1 / 3.);
}

TEST_F(Colocalization, AnInvertedAreaOfInterestCoversTheRestOfTheImage)
{
    Use(MakeImage(hxptRGB8, 4, 1, kRow));
    const auto aoi = MemberOf<api::Regions>(image.Get(), u"Aoi");
    aoi.SetBox(0, 0, 0, 1, 0);
    aoi.SetOptionFlags(hxofInvertFeatureMask, hxofInvertFeatureMask);
    // The box covers the first two pixels, so the inversion leaves the last two, which are both
    // above the thresholds.
    EXPECT_EQ(Stats()[hxclsi_Intersection], 1);
    EXPECT_EQ(Stats(true, hxclColocMask), Stats());
}

TEST_F(Colocalization, PairsASingleChannelWithTheSameFrameOfASecondImage)
{
    Use(MakeImage(hxptGray8, 2, 1, {10, 20, 30, 40}));
    // A single channel has no partner until a second image is set, and the one set next is refused
    // because it is three pixels wide and not two.
    EXPECT_ERROR(E_INVALIDARG, Stats());
    coloc.SetSecondImage(NewImage(hxptGray8, 3, 1, 2));
    EXPECT_ERROR(E_INVALIDARG, Stats());

    const api::Image second = MakeImage(hxptGrayFloat, 2, 1, {20, 10, 40, 30});
    coloc.SetSecondImage(second);
    // Over both frames the two images pair up to the four pixels of kRow, although their sample
    // types differ.
    EXPECT_THAT(Stats(), Near(kRowStats));
    regions.SetBox(0, 0, 0, 1, 0);
    image.SetCurrentFrame(1);
    // Frame 1 pairs (30, 40) with (40, 30), all above 25. Were the second image read at frame 0,
    // the result would not be 1.
    EXPECT_EQ(Stats(false)[hxclsi_Intersection], 1);

    // A source with channels of its own has no use for it.
    Variant stats;
    coloc.Compute(0, true, hxclStatsOnly, &stats, nullptr, 0, MakeImage(hxptRGB8, 4, 1, kRow));
    EXPECT_THAT(Numbers(stats), Near(kRowStats));
}

TEST_F(Colocalization, RefusesWhatNamesNoPair)
{
    Use(MakeImage(hxptRGB8, 4, 1, kRow));
    EXPECT_ERROR(E_INVALIDARG, coloc.Compute(1));
    EXPECT_ERROR(E_INVALIDARG, coloc.Compute(-1));
    EXPECT_ERROR(E_INVALIDARG, coloc.Compute(0, true, hxColocResult(9)));
    // A negative channel is refused, whereas one beyond the last is replaced, as
    // KeepsTheChannelsApart shows.
    coloc.SetChannels(MakeArray({0, -1}));
    EXPECT_ERROR(E_INVALIDARG, Stats());
}

TEST_F(Colocalization, PlotsChannelTwoUpwardsAndSaturatesTheCounts)
{
    // Bins are 256 wide, so 300 pixels fall in bin 51 of channel 1, at the very end of it, and bin
    // 102 of channel 2. The first pixel is 0 in both.
    Use(PaintImage(hxptRGB16, 301, 1, 1, [](const SamplePlace& at) {
        return at.x == 0 ? 0 : at.channel == 0 ? 51 * 256 + 255 : 102 * 256;
    }));
    const api::Image wide = Into(kMissing, hxclFrequency16);
    // Row 0 is the top of the plot, so bin 102 of channel 2 is found at row 255 - 102 = 153.
    EXPECT_THAT(PixelAt(wide, 51, 255 - 102), ElementsAre(300));
    EXPECT_THAT(PixelAt(wide, 0, 255), ElementsAre(1));
    EXPECT_THAT(PixelAt(Into(0, hxclFrequency8), 51, 255 - 102), ElementsAre(255));

    const api::Image used = NoiseImage(hxptRGB8, 256, 256);
    // A suitable target is drawn on and returned itself, not copied. Its noise must be wiped
    // first, which the count of zeros below confirms.
    EXPECT_EQ(Into(used, hxclColor), used);
    // The components of both plotted pixels are odd, 102 becoming 103 and 0 becoming 1, so none is
    // 0 and the count of zeros covers exactly the pixels without a plot.
    EXPECT_THAT(PixelAt(used, 51, 255 - 102), ElementsAre(51, 102 | 1, 1));
    EXPECT_THAT(PixelAt(used, 0, 255), ElementsAre(1, 1, 1));
    EXPECT_EQ(std::ranges::count(Samples(used), 0), 3 * (256 * 256 - 2));

    const api::Image small = NoiseImage(hxptRGB8, 100, 256);
    // The width is checked before anything is drawn, so a refused target keeps its content.
    EXPECT_ERROR(E_INVALIDARG, Into(small, hxclColor));
    EXPECT_TRUE(SameImage(small, NoiseImage(hxptRGB8, 100, 256)));
    EXPECT_ERROR(E_INVALIDARG, Into(used, hxclFrequency8));
    EXPECT_ERROR(E_POINTER, Into(regions, hxclColor));
}

TEST_F(Colocalization, LeavesValuesOutsideTheRangeOffThePlot)
{
    Use(MakeImage(hxptRGBFloat, 3, 1, {-0.5, 5, 0, 5, 1e30, 0, 7, 9, 0}), 0, 0);
    image.SetRangeMaximum(255);
    Variant stats;
    const api::Image plot = coloc.Compute(0, true, hxclFrequency8, &stats);
    // The first pixel is below the range and the second far above it, so only (7, 9) leaves a
    // mark. Neither may be moved to the edge of the plot.
    EXPECT_EQ(std::ranges::count(Samples(plot), 0), 256 * 256 - 1);
    EXPECT_THAT(PixelAt(plot, 7, 255 - 9), ElementsAre(1));
    // The statistics still include what the plot leaves out: (5, 1e30) and (7, 9) pass both
    // thresholds of 0, and only -0.5 does not.
    EXPECT_EQ(Numbers(stats)[hxclsi_Intersection], 2 / 3.);
}

TEST_F(Colocalization, MasksCoverTheBoundsOfTheRegions)
{
    Doubles frames = kRow;
    frames.resize(2 * kRow.size(), 50);
    Use(MakeImage(hxptRGB8, 4, 1, frames), 15, 15);
    // A preview covers one frame and a full mask both. In the Multi masks 1 means above the first
    // threshold only, 2 the second only, and 3 both: (10, 20) against (15, 15) gives 2.
    const std::pair<hxColocResult, Doubles> kCases[] = {
        {hxclPreviewMask, {0, 0, 255, 255}},
        {hxclColocMask, {0, 0, 255, 255, 255, 255, 255, 255}},
        {hxclPreviewMaskMulti, {2, 1, 3, 3}},
        {hxclColocMaskMulti, {2, 1, 3, 3, 3, 3, 3, 3}},
    };
    for (const auto& [result, pixels] : kCases)
        EXPECT_EQ(Samples(coloc.Compute(0, true, result)), pixels) << result;

    regions.SetBox(0, 1, 0, 1, 0);
    regions.SetBox(1, 3, 0, 4, 0);
    Variant bounds;
    // The mask spans x 1 to 4, the union of the boxes. Column 2 lies in neither box and column 4
    // beyond the image, so both are 0 whatever the thresholds say.
    EXPECT_THAT(Samples(coloc.Compute(0, false, hxclColocMaskMulti, nullptr, &bounds)),
                ElementsAre(1, 0, 3, 0));
    EXPECT_EQ(bounds.vt, VT_RECORD);
    EXPECT_THAT(Numbers(bounds), ElementsAre(1, 0, 4, 0));
}

TEST_F(Colocalization, ARegionOnThePlotReplacesTheThresholds)
{
    // The bins are 16 wide, so that (20, 10) shows at (1, 255).
    Use(MakeImage(hxptRGB12, 4, 1, kRow));
    const auto drawn = Create<api::Regions>(u"HxRegions");
    coloc.SetMaskRegion(drawn);
    // A mask region without any boxes does not select nothing; the thresholds stay in force.
    EXPECT_THAT(Stats(), Near(kRowStats));

    drawn.SetBox(0, 1, 255, 1, 255);
    // The box is drawn after the region was handed over and still counts. It holds only the bin of
    // (20, 10), so that pixel alone is marked, and M1 is 20 / 100.
    EXPECT_THAT(Samples(coloc.Compute(0, true, hxclColocMaskMulti)), ElementsAre(0, 3, 0, 0));
    EXPECT_EQ(Stats()[hxclsi_m1], 0.2);
}

/// Twelve columns of unrelated noise below 40, and four that are bright in both channels.
int NoiseAndBrightColumns(const SamplePlace& at)
{
    // In the bright columns channel 1 runs from 172 to 205 and channel 2 from 150 to 195, so there
    // are 64 pixels clear of the noise in both.
    if (at.channel == 0)
        return at.x < 12 ? (at.x * 37 + at.y * 11) % 40 : 100 + at.x * 6 + at.y;
    return at.x < 12 ? (at.x * 17 + at.y * 29) % 40 : 90 + at.x * 5 + 2 * at.y;
}

TEST_F(Colocalization, FindsThresholdsAndKeepsThem)
{
    Use(PaintImage(hxptRGB8, 16, 16, 1, NoiseAndBrightColumns), -1, -1);
    Stats();
    // The noise goes up to 39 and the bright pixels start at 150, so any thresholds in this range
    // part the two groups.
    EXPECT_THAT(Numbers(coloc.Thresholds()),
                testing::Each(testing::AllOf(testing::Ge(39), testing::Lt(150))));

    // The -2 asks for a different search from the -1 above, and one such threshold is enough: the
    // 7 is replaced as well.
    coloc.SetThresholds(MakeArray({-2, 7}));
    {
        const ProgressRecorder cancel([](const auto&) { return true; });
        // A cancelled search gives zeros and leaves the request in place, so the next call
        // searches again instead of using half-found thresholds.
        EXPECT_THAT(Stats(), Near(Doubles(12)));
        EXPECT_THAT(Numbers(coloc.Thresholds()), ElementsAre(-2, 7));
    }
    // From the same bisection over numpy's polyfit and corrcoef.
    EXPECT_EQ(Stats()[hxclsi_Intersection], 63 / 256.);
    // The darkest bright pixel has 150 in channel 2 and misses the threshold 151, which is why 63
    // of the 64 are counted.
    EXPECT_THAT(Numbers(coloc.Thresholds()), ElementsAre(166, 151));
}

// The same levels in floats, a 255th of them: the search, which ends on a step below a level of
// whole numbers, ends as finely between floats and does not round them to whole numbers.
TEST_F(Colocalization, SearchesBetweenFloatsAsFinelyAsBetweenLevels)
{
    Use(PaintImage(hxptRGBFloat, 16, 16, 1,
                   [](const SamplePlace& at) { return NoiseAndBrightColumns(at) / 255.0; }),
        -2, 0);
    EXPECT_EQ(Stats()[hxclsi_Intersection], 63 / 256.);
    // The tolerance is one level of the whole-number image, and the count above shows that the
    // same single pixel is left out.
    EXPECT_THAT(Numbers(coloc.Thresholds()),
                ElementsAre(testing::DoubleNear(166 / 255., 1 / 255.),
                            testing::DoubleNear(151 / 255., 1 / 255.)));
}

// Values from numpy for pixels whose channels play unequal parts, so that no two of the
// measurements could be swapped unseen.
TEST_F(Colocalization, EachMeasurementIsItsOwnStatistic)
{
    Use(MakeImage(hxptRGB8, 4, 1, {10, 5, 0, 20, 30, 0, 30, 20, 0, 40, 60, 0}), 25, 15);
    regions.SetBox(0, 0, 0, 3, 0);
    // M1 is (20 + 30 + 40) / 100, from the pixels where channel 2 reaches 15, and M2 is (20 + 60)
    // / 115, from those where channel 1 reaches 25. Two pixels pass both: all of the two that pass
    // the first threshold, but 2 of the 3 that pass the second.
    const std::pair<LONG, double> kExpected[] = {
        {ID_maRgnColocPearson, 0.8614435222839291},
        {ID_maRgnColocOverlap, 0.949574666562523},
        {ID_maRgnColocK1, 1.2166666666666666},
        {ID_maRgnColocK2, 0.7411167512690355},
        {ID_maRgnColocM1, 0.9},
        {ID_maRgnColocM2, 0.6956521739130435},
        {ID_maRgnColocIntersection, 0.5},
        {ID_maRgnColocI1, 1},
        {ID_maRgnColocI2, 2 / 3.},
        {ID_maRgnColocPearsonAbove, 1},
    };
    for (const auto& [id, expected] : kExpected)
        EXPECT_THAT(Measured(id), Near({expected}, 1e-12)) << id;
}

TEST_F(Colocalization, TheTenMeasurementsShareOnePassAndFollowTheSettings)
{
    Use(NoiseImage(hxptRGB16, 30, 20), 20000, 40000);
    regions.SetEllipse(0, 10, 10, 12, 8, 30);
    regions.SetBox(1, 8, 2, 25, 9);
    const auto expectAgreement = [&] {
        const Doubles stats = Stats(false);
        // Created after the direct computation, so that only passes made for the measurements are
        // counted.
        const ProgressRecorder progress;
        for (LONG id = ID_maRgnColocPearson; id <= ID_maRgnColocPearsonAbove; ++id) {
            // The identifiers run on without a gap but the statistics do not: slots 9 and 10 hold
            // the slope and intercept of the fitted line, so the last measurement is at 11.
            const int index = id == ID_maRgnColocPearsonAbove ? 11 : id - ID_maRgnColocPearson;
            EXPECT_THAT(Measured(id), ElementsAre(stats[index], stats[12 + index])) << id;
        }
        return Passes(progress);
    };

    EXPECT_EQ(expectAgreement(), 1);
    // Setting the thresholds to what they are and changing the colors affects no statistic, so the
    // values must survive and no pass is made.
    coloc.SetThresholds(coloc.Thresholds());
    coloc.SetColors(MakeArray({1, 2}));
    EXPECT_EQ(expectAgreement(), 0);
    // Swapping the channels or moving a region does change the numbers, and each costs one new
    // pass for all the measurements together.
    coloc.SetChannels(MakeArray({2, 1}));
    EXPECT_EQ(expectAgreement(), 1);
    regions.Move(1, 1);
    EXPECT_EQ(expectAgreement(), 1);

    coloc.SetChannels(MakeArray(std::vector<LONG>()));
    // Without channels there is nothing to compute, and each of the two regions gets the missing
    // value, not an error.
    EXPECT_THAT(Measured(ID_maRgnColocM1), ElementsAre(testing::Truly(region::IsNaNValue),
                                                       testing::Truly(region::IsNaNValue)));
}

TEST_F(Colocalization, AMeasurementDoesNotInheritTheStatisticsOfRegionsThatChangedInSilence)
{
    Use(MakeImage(hxptRGB8, 4, 1, kRow));
    regions.SetBox(0, 0, 0, 3, 0);
    EXPECT_THAT(Measured(ID_maRgnColocPearson), Near({0.6}));
    // With notifications off the change is not announced. The other measurement asked next must
    // notice it unaided: the shared statistics of the old box would give 0.5, the new box gives 1.
    regions.As<api::HasObject>().SetNotifyEnabled(false);
    regions.SetBox(0, 2, 0, 3, 0);
    EXPECT_THAT(Measured(ID_maRgnColocIntersection), Near({1}));
}

TEST_F(Colocalization, AMeasurementFailsWhenAnObserverOfTheProgressChangesTheRegions)
{
    Use(MakeImage(hxptRGB8, 4, 1, kRow));
    const auto measureWhile = [&](const std::function<void()>& edit) {
        const ProgressRecorder editor([&](const ProgressRecorder::Report& report) {
            // Edits once the pass has begun, and only for this operation, since other work may
            // report progress too. Returning false lets the pass go on.
            if (report.event == hxpeStarted && report.title == u"Colocalization")
                edit();
            return false;
        });
        return Measured(ID_maRgnColocIntersection);
    };

    regions.SetBox(0, 0, 0, 3, 0);
    // The statistics would belong to regions that no longer exist as they were, so the measurement
    // fails. Nothing is kept, and the next reading measures the new box.
    EXPECT_ERROR(E_FAIL, measureWhile([&] { regions.SetBox(0, 2, 0, 3, 0); }));
    EXPECT_THAT(Measured(ID_maRgnColocIntersection), Near({1}));

    regions.SetBox(0, 0, 0, 3, 0);
    // Fetched beforehand, so that the handler has only the removal left to do.
    const api::ObjMgrItem item = engine.ItemOf(regions);
    EXPECT_THROW(measureWhile([&] { item->Remove(); }), Error);
}

TEST_F(Colocalization, AMeasurementThatIsCancelledHasNoValue)
{
    Use(MakeImage(hxptRGB8, 4, 1, kRow));
    regions.SetBox(0, 0, 0, 3, 0);
    {
        const ProgressRecorder cancel([](const auto&) { return true; });
        // Stats returns zeros or a partial result when cancelled, but a measurement reports the
        // cancellation and stores nothing, so the reading after it computes afresh.
        EXPECT_REPORTED(hxheCancelled, Measured(ID_maRgnColocPearson));
    }
    EXPECT_THAT(Measured(ID_maRgnColocPearson), Near({0.6}));
}

} // namespace
} // namespace hx::test
