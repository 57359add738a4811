/*
 * Runs the threshold that belongs to a bit mask over small images and compares the resulting mask
 * with text pictures, in which '#' is a pixel inside and '.' one outside. Settings made through
 * either interface of the fixture act on one object and stay from one run to the next within a
 * test. A test usually sets ranges and options, segments an image, then reads the mask or its
 * exclusion counts. Ranges go in before the interpretation, because storing ranges can change it.
 * Expected pictures are written by hand or come from plain loops and flood fills.
 */
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/property_ids.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "tests/HxRegionLib/segmentation/masks.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using HXU::MakeArray;
using testing::ElementsAre;
using testing::IsEmpty;
using Numbers = std::vector<double>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr HRESULT kImageArgumentRefused = HXU::OwnCode(323);
constexpr HRESULT kTooFewRanges = HXU::OwnCode(324);

Numbers Doubles(const VARIANT& array)
{
    return HXU::ToVector<double>(array);
}

api::Image ImageOf(const Picture& picture)
{
    return DrawImage({picture.begin(), picture.end()});
}

/// The threshold of a bit mask that has no image above it.
class ThresholdTest : public HostTest {
protected:
    // Without a seed the whole image is thresholded; a seed of {x, y} grows one region from that
    // pixel. The picture is read back at the size of the image because this mask has no image
    // above it to give one.
    Picture Segment(const api::Image& image, const Variant& seed = Variant::Missing()) const
    {
        threshold.Execute(seed, image);
        return PictureOf(mask, image.Width(), image.Height());
    }

    // Index -1 replaces the whole list by pairs of first and last value, one pair for each channel
    // in turn. Storing ranges also ends the automatic search, so the next run uses these ends and
    // not ones found in a histogram.
    void SetRanges(const Numbers& ends) const { threshold.SetIntensityRange(-1, MakeArray(ends)); }

    // GoogleTest builds a new fixture for each test, so no setting leaks into the next one. The
    // handles are const but the objects behind them are not, which is why const helpers can change
    // ranges and run the threshold.
    const api::BitMask mask = Create<api::BitMask>(u"HxBitMask");
    const api::Threshold threshold = MemberOf<api::Threshold>(mask.Get(), u"Threshold");
    const api::ThresholdEx options = threshold.As<api::ThresholdEx>();
};

// A pair whose first end is the greater wraps round and passes v >= first or v <= second. So {200,
// 50} takes 0, 50, 200 and 255 but not 51 or 199, and {300, 44} takes just 0 and 44, since no
// 8-bit level reaches 300. Ends beyond the type must not be clamped to it: {300, 400} passes
// nothing, while a clamp to 255 would let 255 in.
TEST_F(ThresholdTest, BoundsAreInclusiveMayWrapAndMayLieBeyondTheType)
{
    const struct {
        // The 32-bit case holds 2147483648, which must pass in 6 to 4294967294. Compared as a
        // signed 32-bit number it would be negative and fail.
        hxPixelTypeCode type;
        Numbers values;
        // A NaN end passes nothing. A NaN sample fails plain and wrapped ranges alike, except
        // where the range takes in the whole float type: -1e300 to 1e300 reaches past about 3.4e38
        // on both sides and passes it, while 0.1 to 1e300 does not.
        Numbers range;
        std::string passing;
    } cases[] = {
        // Whole levels pass only where they lie within fractional ends.
        {hxptGray8, {10, 11, 20, 21}, {10.7, 20.9}, ".##."},
        {hxptGray8, {10, 11}, {10.2, 10.8}, ".."},
        {hxptGray8, {50, 51, 200, 201}, {200.5, 50.5}, "#..#"},
        {hxptGray8, {0, 1}, {-3, -0.5}, ".."},
        {hxptGray16, {999, 1000, 1001}, {999.5, 1000.5}, ".#."},
        {hxptGray8, {0, 50, 51, 199, 200, 255}, {200, 50}, "##..##"},
        {hxptGray8, {0, 44, 255}, {-5, 300}, "###"},
        {hxptGray8, {0, 44, 255}, {300, 400}, "..."},
        {hxptGray8, {0, 44, 255}, {-9, -5}, "..."},
        {hxptGray8, {0, 44, 255}, {300, 44}, "##."},
        {hxptGray8, {0, 44, 255}, {44, -5}, ".##"},
        {hxptGray8, {0, 44, 255}, {kNaN, 50}, "..."},
        {hxptGray16, {0, 32767, 32768, 65535}, {32768, 1e10}, "..##"},
        {hxptGray32, {5, 2147483648., 4294967295.}, {6, 4294967294.}, ".#."},
        {hxptGrayFloat, {0.1, 0.3, 0.9, kNaN}, {0.5, 0.25}, "#.#."},
        {hxptGrayFloat, {-1, 0.1, 0.2, kNaN}, {0.1, 1e300}, ".##."},
        {hxptGrayFloat, {-1, kNaN}, {-1e300, 1e300}, "##"},
    };
    for (const auto& [type, values, range, passing] : cases) {
        SetRanges(range);
        // The values form a single row, so character x of the expected string belongs to
        // values[x].
        EXPECT_THAT(Segment(MakeImage(type, int(values.size()), 1, values)), ElementsAre(passing))
            << range[0] << " to " << range[1];
    }
}

TEST_F(ThresholdTest, AgreesWithATestOfEachPixel)
{
    const Variant types[] = {hxptGray8,
                             hxptGray12,
                             hxptGray32,
                             hxptGrayFloat,
                             hxptRGB8,
                             hxptRGB16,
                             hxptRGBFloat,
                             MakePixelType(hxpsUnsigned, hxpcMultiChannel, 8, 2),
                             MakePixelType(hxpsUnsigned, hxpcMultiChannel, 16, 5)};
    // 203 is three blocks of 64 and 11 more, and no multiple of 8, so each row ends within a block
    // and within a byte.
    constexpr int kWidth = 203;
    // Bit 3 is clear, so the fourth channel must be ignored while the fifth still counts. This
    // matters for the last type alone, as the others have at most three channels.
    constexpr LONG kChannelMask = 0b10111;
    threshold.SetChannelMask(kChannelMask);
    for (const Variant& type : types) {
        const api::Image image = NoiseImage(type, kWidth, 3);
        const Numbers samples = Samples(image);
        const int channels = image.Channels();
        const auto [least, most] = std::ranges::minmax(samples);
        // Whole ends can coincide with samples of the integer types, which puts the inclusive
        // bounds to the test as well.
        const double low = std::floor(least + (most - least) * 0.2);
        const double high = std::floor(least + (most - least) * 0.7);

        // The ranges of odd channels wrap round.
        Numbers ranges;
        for (int c = 0; c < channels; ++c)
            ranges.insert(ranges.end(), {c % 2 ? high : low, c % 2 ? low : high});
        // A pixel passes when each tested channel passes, so the picture starts full and one
        // failing channel is enough to clear a pixel.
        Picture expected(3, std::string(kWidth, '#'));
        for (int i = 0; i < std::ssize(samples); ++i) {
            // Samples are interleaved by channel. With 3 channels, sample 1000 is channel 1 of
            // pixel 333, which lies in row 333 / 203 = 1 at column 130.
            const int c = i % channels;
            const double v = samples[i];
            // The comparisons are strict, so a sample equal to an end passes in even and odd
            // channels alike.
            if ((kChannelMask >> c & 1) && (c % 2 ? v > low && v < high : v < low || v > high))
                expected[i / channels / kWidth][i / channels % kWidth] = '.';
        }

        SetRanges(ranges);
        // This follows SetRanges because storing ranges may reset the interpretation. With
        // hxtiAnyInterp each channel is held against its own pair, whatever their number.
        threshold.SetInterpretation(hxtiAnyInterp);
        EXPECT_EQ(Segment(image), expected) << channels << " x " << image.BitsPerChannel();
        // Equal pictures could still hide runs that are split differently, so the segments are
        // compared with those of a mask built from the expected picture.
        EXPECT_TRUE(SameValue(mask.AllSegments(), MaskOf(expected).AllSegments()));
    }
}

TEST_F(ThresholdTest, FindsTheFewPeaksOfALongRowOfFloats)
{
    // Rows of a correlation: low everywhere, NaN here and there, and a few peaks at the edges of
    // blocks of 64 samples and between them, the last in a part block at the end.
    constexpr int kWidth = 300;
    const auto row = [&](std::initializer_list<int> peaks) {
        std::string picture(kWidth, '.');
        for (const int x : peaks)
            picture[std::size_t(x)] = '#';
        return picture;
    };
    // The pairs 63 and 64, 127 and 128, 255 and 256 lie on both sides of a block edge, 191 ends a
    // block, and 299 is the last sample of the part block of 44. The middle row has no peak, so a
    // block without hits must leave nothing behind.
    const Picture peaks = {row({0, 63, 64, 130, 299}), row({}), row({127, 128, 191, 255, 256})};
    // The peak is looked up first, though no peak falls on a NaN column (5, 42, 79 and so on). The
    // other samples stay between -2 and about -1.7, far below 7.5.
    const api::Image image = PaintImage(hxptGrayFloat, kWidth, 3, 1, [&](SamplePlace p) {
        if (peaks[std::size_t(p.y)][std::size_t(p.x)] == '#')
            return 7.5;
        return p.x % 37 == 5 ? kNaN : -2.0 + 0.001 * p.x;
    });
    // 7.5 has an exact binary form, so a range of this single value meets the stored floats
    // without rounding.
    SetRanges({7.5, 7.5});
    EXPECT_EQ(Segment(image), peaks);
    // A range that wraps round and one from below every sample to under the peaks both pass the
    // rest of the numbers.
    Picture others = peaks;
    for (std::string& line : others) {
        for (int x = 0; x < kWidth; ++x)
            line[std::size_t(x)] = line[std::size_t(x)] == '#' || x % 37 == 5 ? '.' : '#';
    }
    // Both ranges leave out 7.5: the first passes v >= 7.6 or v <= 7.4, the second has its upper
    // end at 7.4. NaN columns stay empty in both.
    for (const Numbers& range : {Numbers{7.6, 7.4}, Numbers{-1e300, 7.4}}) {
        SetRanges(range);
        EXPECT_EQ(Segment(image), others) << range[0];
    }
}

TEST_F(ThresholdTest, ARunGoesOnForAsLongAsItsPixelsPass)
{
    // Row 0 is bright from column 63, the last of a block of 64, and row 1 from column 0. Both
    // stop at 255, one short of the last column, so the end of the run must be found in the image
    // and not taken from its width.
    const auto band = [](SamplePlace p) { return p.x >= 63 - 63 * p.y && p.x < 256 ? 200 : 0; };
    for (const auto type : {hxptGray8, hxptRGB8}) {
        threshold.SetInterpretation(hxtiAnyInterp);
        // No range is set here, so the automatic search must be turned off by hand. The untouched
        // ranges of 128 to 255 then apply, and 200 lies within them.
        threshold.SetAutoFindPhase(hxfpManual);
        Segment(PaintImage(type, 257, 2, 1, band));
        // Each run gives its first and last column, both inclusive, and the rows follow one
        // another. A run cut at a block edge would show up as extra pairs.
        EXPECT_THAT(Longs(mask.AllSegments()), ElementsAre(63, 255, 0, 255));
    }
}

TEST_F(ThresholdTest, ReadsColoursByItsInterpretation)
{
    // Reds either side of hue 0, a green, and a grey.
    const api::Image image =
        MakeImage(hxptRGB8, 4, 1, {200, 20, 0, 200, 0, 20, 0, 200, 0, 230, 230, 230});
    // The colours are first reduced to one brightness, and just the grey of 230 reaches 180. Read
    // as RGB, the same single pair is too few for three channels.
    SetRanges({180, 255});
    EXPECT_THAT(Segment(image), ElementsAre("...#"));
    threshold.SetInterpretation(hxtiRGB);
    EXPECT_REPORTED(kTooFewRanges, Segment(image));

    // The reds have hues of 6 and 354 degrees, so the hue range must wrap through 0 to hold both.
    // The grey has no saturation and fails the 128 of the second pair.
    SetRanges({245, 10, 128, 255, 0, 255});
    threshold.SetInterpretation(hxtiHSL);
    EXPECT_THAT(Segment(image), ElementsAre("##.."));

    // With a seed, the hue pair gives a width of 20 that is laid around the hue of pixel 0. That
    // hue lies just above 0, so the range found reaches below 0 and wraps, which leaves its first
    // end greater than its second.
    SetRanges({0, 20, 0, 255, 0, 255});
    EXPECT_THAT(Segment(image, MakeArray({0, 0})), ElementsAre("##.."));
    const Numbers hues = Doubles(threshold.IntensityRange(0));
    EXPECT_GT(hues[0], hues[1]);
}

TEST_F(ThresholdTest, FindsItsRangesInTheHistogramOfTheFrame)
{
    const api::Image image = MakeImage(hxptGray8, 4, 1, {10, 90, 12, 95, 220, 150, 155, 225});
    // The recorder listens to the mask, which reports the run as one change of its own; the range
    // found on the way is not announced there.
    NotificationRecorder recorder(mask.Get());
    EXPECT_THAT(Segment(image), ElementsAre(".#.#"));
    EXPECT_EQ(threshold.AutoFindPhase(), hxfpBrightest);
    EXPECT_THAT(recorder.TakeChanges(), ElementsAre(ID_IHxThreshold_Execute));

    // The second frame holds 220, 150, 155 and 225. The search runs anew on it, as a range kept
    // from the first frame, where 90 and 95 were bright, would not separate these values.
    threshold.Execute(Variant::Missing(), image.Frame(1));
    EXPECT_THAT(PictureOf(mask, 4, 1), ElementsAre("#..#"));

    // FindIntensityRange stores the dark range, and the manual phase then makes the run use it.
    // Left at hxfpBrightest, the run would search again and pick 90 and 95.
    threshold.FindIntensityRange(hxfpDarkest, image);
    threshold.SetAutoFindPhase(hxfpManual);
    EXPECT_THAT(Segment(image), ElementsAre("#.#."));
}

TEST_F(ThresholdTest, GrowsFromASeed)
{
    const api::Image image = DrawImage({"345675", "999995"});
    // For a seeded run just the width of the range counts: 100 to 102 is 2 wide, so around the
    // seed's value of 5 it becomes 4 to 6. The 5s in the last column pass too but are not
    // connected to the seed.
    SetRanges({100, 102});
    EXPECT_THAT(Segment(image, MakeArray({2, 0})), ElementsAre(".###..", "......"));
    EXPECT_THAT(Doubles(threshold.IntensityRange()), ElementsAre(4, 6));
    // After a seeded run, index -3 gives the seed's value and index -4 the ends as they were set,
    // while the plain call gives the ends that were used.
    EXPECT_THAT(Doubles(threshold.IntensityRange(-3)), ElementsAre(5));
    EXPECT_THAT(Doubles(threshold.IntensityRange(-4)), ElementsAre(100, 102));

    // With -7 at index -2 the region starts at the seed's value: it takes 5, 6 and 7 but neither
    // the 4 beside the seed nor the 9s.
    threshold.SetIntensityRange(-2, -7.0);
    const Picture upwards{"..####", ".....#"};
    EXPECT_EQ(Segment(image, MakeArray({2, 0})), upwards);

    // Column 6 is one past the last of the six. Neither failed call may touch the mask, which
    // still shows the previous region.
    EXPECT_ERROR(E_INVALIDARG, Segment(image, MakeArray({6, 0})));
    EXPECT_REPORTED(hxheTooFewElements, Segment(image, MakeArray({1})));
    EXPECT_EQ(PictureOf(mask, 6, 2), upwards);
}

TEST_F(ThresholdTest, ExcludesByBorderBeforeArea)
{
    const api::Image image = ImageOf({"#.........", "..#.##.###", ".......###", "..###....."});
    SetRanges({1, 255});
    options.SetBorderExclusion(hxrbNorth | hxrbWest);
    options.SetMinimumArea(2);
    options.SetMaximumArea(3);

    // The corner pixel is also too small but counts once, under its border. The block of 6 touches
    // the east edge and the run of 3 the south edge; neither edge was asked for, so the first goes
    // for its size and the second stays.
    EXPECT_THAT(Segment(image),
                ElementsAre("..........", "....##....", "..........", "..###....."));
    EXPECT_THAT(Longs(options.ExclusionCounts()), ElementsAre(1, 1, 1));

    // The minimum is still 2, above the new maximum. The areas are 1, 1, 2, 3 and 6, and the
    // counts of two too small and two too large show that the object of exactly 2 pixels is kept.
    options.SetMaximumArea(1);
    options.SetBorderExclusion(hxrbNoBorder);
    Segment(image);
    EXPECT_THAT(Longs(options.ExclusionCounts()), ElementsAre(2, 2, 0));
}

TEST_F(ThresholdTest, KeepsWhatAFloodFillFindsAwayFromTheBordersAndWithinTheLimits)
{
    constexpr int kWidth = 40;
    constexpr int kHeight = 30;
    constexpr double kMinimum = 3;
    constexpr double kMaximum = 12;
    const Picture picture = RandomPicture(kWidth, kHeight, 0.45, 3);
    SetRanges({1, 255});
    options.SetBorderExclusion(hxrbNorth | hxrbEast);
    options.SetMinimumArea(kMinimum);
    options.SetMaximumArea(kMaximum);

    for (const bool connect8 : {false, true}) {
        const std::vector<double> labels = FloodLabels({picture}, connect8);
        // Labels run from 1 to count and 0 is the background, so the arrays need count + 1 entries
        // and the loop over objects starts at 1.
        const auto count = size_t(std::ranges::max(labels));
        std::vector<int> areas(count + 1);
        std::vector<bool> onBorder(count + 1);
        for (int i = 0; i < kWidth * kHeight; ++i) {
            ++areas[size_t(labels[i])];
            // The first kWidth pixels are the north row, and a remainder of kWidth - 1 marks the
            // east column, the two borders set above.
            if (i < kWidth || i % kWidth == kWidth - 1)
                onBorder[size_t(labels[i])] = true;
        }
        const auto outside = [&](size_t label) {
            return areas[label] < kMinimum || areas[label] > kMaximum;
        };
        // In the order of the exclusion counts.
        enum Reason { kTooSmall, kTooLarge, kOnBorder, kReasons };
        std::vector<LONG> dropped(kReasons);
        for (size_t label = 1; label <= count; ++label) {
            // The border comes first, as in the threshold itself, so an object that also has a
            // wrong size is counted once.
            if (onBorder[label])
                ++dropped[kOnBorder];
            else if (outside(label))
                ++dropped[areas[label] < kMinimum ? kTooSmall : kTooLarge];
        }
        // Makes sure the random picture has objects for each of the three reasons; otherwise a
        // count of 0 would prove nothing.
        ASSERT_THAT(dropped, testing::Each(testing::Gt(0)));
        Picture kept = picture;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const auto label = size_t(labels[i]);
            if (label > 0 && (onBorder[label] || outside(label)))
                kept[i / kWidth][i % kWidth] = '.';
        }

        // Connectivity belongs to the mask, not to the threshold, and decides which pixels make up
        // one object. Both kinds need their own labels and counts.
        mask.SetConnect8(connect8);
        EXPECT_EQ(Segment(ImageOf(picture)), kept) << connect8;
        EXPECT_EQ(Longs(options.ExclusionCounts()), dropped) << connect8;
    }
}

// Labels as skimage.measure.label gave them, and what clear_border and remove_small_objects kept.
TEST_F(ThresholdTest, AgreesWithSkimageOnEveryPixelType)
{
    const Picture picture{"...##.#...###.....", "..##.##......###.#", "##.##.....#...#.#.",
                          "##.#.....#.#.#.#.#", "..#....##..#...#.#", "#...#.####.....#..",
                          "#...#.#..#..#....#", "####..##..........", "..#...#.....#.###.",
                          ".#....#....##....#"};
    const struct {
        bool connect8;
        // One label for each pixel, row by row, 18 to a row.
        std::vector<double> labels;
        Picture kept;
        // Too small, too large, on a border. With edge neighbours 6 + 1 + 12 of the 23 objects go
        // and 4 stay; with diagonals joined, 1 + 0 + 7 are all 8.
        std::vector<LONG> dropped;
    } cases[] = {
        {false,
         {0,  0, 0,  1, 1,  0,  2,  0,  0,  0, 3,  3,  3,  0,  0,  0, 0,  0,  0,  0,  1,  1,  0,
          2,  2, 0,  0, 0,  0,  0,  0,  4,  4, 4,  0,  5,  6,  6,  0, 1,  1,  0,  0,  0,  0,  0,
          7,  0, 0,  0, 4,  0,  8,  0,  6,  6, 0,  1,  0,  0,  0,  0, 0,  9,  0,  10, 0,  11, 0,
          12, 0, 13, 0, 0,  14, 0,  0,  0,  0, 15, 15, 0,  0,  10, 0, 0,  0,  12, 0,  13, 16, 0,
          0,  0, 17, 0, 15, 15, 15, 15, 0,  0, 0,  0,  0,  12, 0,  0, 16, 0,  0,  0,  17, 0,  15,
          0,  0, 15, 0, 0,  18, 0,  0,  0,  0, 19, 16, 16, 16, 16, 0, 0,  15, 15, 0,  0,  0,  0,
          0,  0, 0,  0, 0,  0,  0,  0,  16, 0, 0,  0,  15, 0,  0,  0, 0,  0,  20, 0,  21, 21, 21,
          0,  0, 22, 0, 0,  0,  0,  15, 0,  0, 0,  0,  20, 20, 0,  0, 0,  0,  23},
         {"..................", "..................", "..................", "...........#...#..",
          "...........#...#..", "....#..........#..", "....#.............", "..................",
          "..............###.", ".................."},
         {6, 1, 12}},
        {true,
         {0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0,
          0, 2, 2, 2, 0, 2, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 2, 0, 1, 1, 0, 1, 0, 0,
          0, 0, 0, 3, 0, 3, 0, 2, 0, 2, 0, 2, 0, 0, 1, 0, 0, 0, 0, 3, 3, 0, 0, 3, 0, 0, 0, 2, 0, 2,
          4, 0, 0, 0, 4, 0, 3, 3, 3, 3, 0, 0, 0, 0, 0, 2, 0, 0, 4, 0, 0, 0, 4, 0, 3, 0, 0, 3, 0, 0,
          5, 0, 0, 0, 0, 6, 4, 4, 4, 4, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0,
          3, 0, 0, 0, 0, 0, 7, 0, 8, 8, 8, 0, 0, 4, 0, 0, 0, 0, 3, 0, 0, 0, 0, 7, 7, 0, 0, 0, 0, 8},
         Picture(10, std::string(18, '.')),
         {1, 0, 7}},
    };
    // Left, top, right and bottom, with the last column and row inclusive, so this covers 18 by 10
    // pixels.
    const Variant all = MakeArray({0, 0, 17, 9});
    for (const auto type : {hxptGray8, hxptGray16, hxptGray32, hxptGrayFloat}) {
        Numbers values;
        for (const std::string& row : picture)
            std::ranges::transform(row, std::back_inserter(values),
                                   [](char c) { return c == '#' ? 150 : 20; });
        const api::Image image = MakeImage(type, 18, 10, values);
        SetRanges({100, 200});
        for (const auto& [connect8, labels, kept, dropped] : cases) {
            mask.SetConnect8(connect8);
            // The options still hold the limits of the previous case, so they are cleared before
            // the labels are compared. A maximum of 0 sets no upper limit.
            options.SetBorderExclusion(hxrbNoBorder);
            options.SetMinimumArea(0);
            options.SetMaximumArea(0);
            Segment(image);
            EXPECT_EQ(Samples(mask.CreateMaskImage(hxmit8BitLabeledImage, all)), labels)
                << type << ", " << connect8;

            options.SetBorderExclusion(hxrbAllBorders);
            options.SetMinimumArea(2);
            options.SetMaximumArea(3);
            EXPECT_EQ(Segment(image), kept) << type << ", " << connect8;
            EXPECT_EQ(Longs(options.ExclusionCounts()), dropped) << type << ", " << connect8;
        }
    }
}

TEST_F(ThresholdTest, SmoothsOutlines)
{
    // A square of 20 by 20 with a spike one pixel wide and four high on its top edge. Smoothing
    // must remove the spike yet leave the inside of the square.
    const api::Image spiked = PaintImage(hxptGray8, 40, 40, 1, [](SamplePlace p) {
        const bool square = p.x >= 10 && p.x < 30 && p.y >= 10 && p.y < 30;
        return square || (p.x == 20 && p.y >= 6 && p.y < 10) ? 255 : 0;
    });
    EXPECT_EQ(Segment(spiked)[6][20], '#');
    threshold.SetSmoothing(5);
    const Picture smooth = Segment(spiked);
    EXPECT_EQ(smooth[6][20], '.');
    EXPECT_EQ(smooth[20][20], '#');
}

TEST_F(ThresholdTest, WorksOnAReducedGrid)
{
    // Squares of 144 and of 36 pixels.
    const api::Image image = PaintImage(hxptGray8, 32, 24, 1, [](SamplePlace p) {
        return (p.x >= 20 && p.y >= 12) || (p.x < 6 && p.y < 6) ? 255 : 0;
    });
    options.SetScalingSizeRatio(3);
    // The area is measured in pixels of the image, not in cells: the large square covers 16 cells,
    // which stand for 144 pixels and pass, while the small one has 4 cells for 36 pixels and is
    // dropped.
    options.SetMinimumArea(100);
    options.SetSegmentationControlFlags(hxscfAllFlags,
                                        hxscfHonorNonNaturalSizeRatio | hxscfNoRescaleResults);
    // The property gives the ratio of the last run, so it still reads 1 although 3 has been set.
    EXPECT_THAT(Doubles(options.ScalingSizeRatio()), ElementsAre(1, 1));
    Segment(image);
    EXPECT_THAT(Doubles(options.ScalingSizeRatio()), ElementsAre(3, 3));
    // In cells, because the results are not scaled back. Cell 6 covers columns 18 to 20, and its
    // middle, 19, lies outside the square, so the bounds start at cell 7.
    EXPECT_THAT(Longs(mask.BoundsRect()), ElementsAre(7, 4, 10, 7));

    options.SetSegmentationControlFlags(hxscfNoRescaleResults, hxscfNoFlags);
    // The seed is given in image pixels even though the run works on cells.
    Segment(image, MakeArray({25, 20}));
    // The blocks of the cells whose middles lie in the square, within the image: the column 20
    // shares a cell with 18 and 19, whose middle is outside.
    EXPECT_THAT(Longs(mask.BoundsRect()), ElementsAre(21, 12, 31, 23));

    // The setter takes 2.5 and the run refuses it, whereas 0.5 is refused at once by the setter.
    options.SetScalingSizeRatio(2.5);
    EXPECT_ERROR(E_INVALIDARG, Segment(image));
    EXPECT_ERROR(E_INVALIDARG, options.SetScalingSizeRatio(0.5));
}

TEST_F(ThresholdTest, ACancelKeepsTheRowsThatWereDone)
{
    // The whole 8-bit range lets each pixel pass, so the bounds of the mask show exactly which
    // rows were worked on.
    SetRanges({0, 255});
    ProgressRecorder recorder([](const auto& report) { return report.fraction > 0.3; });
    // Called through the raw interface so that the code returned by a cancelled run can be
    // compared directly.
    EXPECT_EQ(threshold->Execute(Variant::Missing(), Variant(NewImage(hxptGray8, 5, 40))),
              HRESULT(0xFFFFFF80));
    // Rows 24 to 39 are 16 of 40, or 0.4 of the work, past the 0.3 at which the recorder cancels.
    // They lie at the bottom, so the rows are done from the last one upwards.
    EXPECT_THAT(Longs(mask.BoundsRect()), ElementsAre(0, 24, 4, 39));
    EXPECT_EQ(recorder.Reports().back().event, hxpeStopped);
    EXPECT_EQ(recorder.Reports()[recorder.Reports().size() / 2].title, u"Thresholding");
}

TEST_F(ThresholdTest, RefusesWhatItCannotWorkOn)
{
    // Gives the mask one blob beforehand, so that the count below shows whether the refused calls
    // left its content alone.
    mask.CopyFrom(MaskOf({"#"}));
    const api::Image doubles = NewImage(MakePixelType(hxpsFloat, hxpcGray, 64, 1), 2, 2);
    EXPECT_ERROR(E_INVALIDARG, Segment(doubles));
    EXPECT_REPORTED(hxheImageRequired, threshold.Execute());
    EXPECT_EQ(mask.BlobCount(), 1);

    // A mask that lies on an image takes its pixels from there, so an image passed as an argument
    // is refused.
    const auto onImage = Create<api::BitMask>(u"HxBitMask", doubles.Get());
    EXPECT_REPORTED(
        kImageArgumentRefused,
        MemberOf<api::Threshold>(onImage.Get(), u"Threshold").Execute(Variant::Missing(), doubles));
    EXPECT_REPORTED(hxheConnectionRefused, Create<api::Threshold>(u"HxThreshold", doubles.Get()));
    EXPECT_ERROR(E_FAIL, api::Threshold::Create(CLSID_HxThreshold).Execute(Variant(), doubles));
}

TEST_F(ThresholdTest, SettingRangesSwitchesToManual)
{
    threshold.SetAutoFindPhase(hxfpDarkest | hxfpIgnoreAoi);
    threshold.SetInterpretation(hxtiRGB);
    const LONG changes = threshold.ChangeCount();
    NotificationRecorder recorder(threshold.Get());

    // Indices -2 and -3 hold values for seeded runs. Setting them sends no notification and leaves
    // the automatic phase as it was.
    threshold.SetIntensityRange(-2, 0.5);
    threshold.SetIntensityRange(-3, 7);
    EXPECT_THAT(recorder.Take(), IsEmpty());

    // Setting range 4 first fills the missing ranges 0 to 3 with 128 to 255. It also makes the
    // phase manual but keeps the hxfpIgnoreAoi flag.
    threshold.SetIntensityRange(4, MakeArray({1, 2}));
    EXPECT_THAT(Doubles(threshold.IntensityRange()),
                ElementsAre(128, 255, 128, 255, 128, 255, 128, 255, 1, 2));
    EXPECT_TRUE(threshold.IntensityRange(5).IsEmpty());
    EXPECT_EQ(threshold.AutoFindPhase(), hxfpManual | hxfpIgnoreAoi);

    // Going from five ranges to one also drops the RGB interpretation. The 3 in the next call has
    // no partner and is ignored, so that call stores 1 to 2 again and adds no change; that leaves
    // two changes from here and two from range 4.
    threshold.SetIntensityRange(-1, threshold.IntensityRange(4));
    SetRanges({1, 2, 3});
    EXPECT_EQ(threshold.Interpretation(), hxtiMonochrome);
    EXPECT_THAT(recorder.TakeChanges(),
                ElementsAre(IHxThreshold::kIdAutoFindPhase, IHxThreshold::kIdIntensityRange,
                            IHxThreshold::kIdInterpretation, IHxThreshold::kIdIntensityRange));
    EXPECT_EQ(threshold.ChangeCount(), changes + 4);

    EXPECT_REPORTED(hxheTooFewElements, SetRanges({1}));
    EXPECT_ERROR(E_INVALIDARG, threshold.SetIntensityRange(-5, MakeArray({1, 2})));
    EXPECT_ERROR(E_INVALIDARG, threshold.SetAutoFindPhase(hxfpCurrent));
    EXPECT_ERROR(E_INVALIDARG, threshold.SetInterpretation(hxThresholdInterpretation(2)));
}

TEST_F(ThresholdTest, KeepsCommandData)
{
    // Just the bits that both arguments share are set: 0xFF and 0x10F give 0x0F. The later calls
    // must leave both these flags and the note in place, even though 0 is offered as new data.
    options.SetCommandFlags(hxThresholdCommandFlags(0xFF), hxThresholdCommandFlags(0x10F));
    options.SetCommandData(u"note");
    options.SetCommandFlags(hxtcfNoFlags, hxtcfDataSet);
    options.SetCommandData(0);
    options.SetCommandFlags(hxtcfNoFlags, hxtcfDataGet);

    EXPECT_EQ(options.CommandData().As<std::u16string>(), u"note");
    EXPECT_EQ(options.CommandFlags(), 0x0F);
}

} // namespace
} // namespace hx::test
