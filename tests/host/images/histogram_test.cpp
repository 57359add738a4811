/*
 * Checks the statistics, phases and bins of an image's histogram. Histograms are reached as a
 * member of an image, as a member of an object below one, or as a global object that takes the
 * image as an argument. Settings stay on the histogram, while its numbers must follow pixels,
 * frame selection and area of interest as these change between two reads. Diagonals stands in for
 * an area of interest supplied by a library, which the histogram questions through IDispatch by
 * name. Many images are small enough to work out the expected numbers by hand.
 */
#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/histogram.h"
#include "platform/com/object.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using HXU::ToVector;
using testing::ElementsAre;

/// The least that a library's area of interest must answer. On row y it covers x = y and y + 2.
class Diagonals final : public Implements<IDispatch> {
public:
    // While true, the area is not in force and the histogram covers the whole image. Tests flip it
    // directly, without any notification.
    bool isReset = false;

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* id) override
    {
        const std::map<std::u16string_view, DISPID> ids = {
            {u"IsReset", kIsReset}, {u"Count", kCount}, {u"GetLineSegments", kGetLineSegments}};
        *id = ids.at(names[0]);
        return S_OK;
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* call, VARIANT* result, EXCEPINFO*,
                   UINT*) override
    {
        // COM hands over arguments last first, so index 3 is the one just before the row at index
        // 2, and it receives the segments by reference.
        if (id == kGetLineSegments) {
            // Segments are pairs of first and last x. The answer 2 says how many count, so the
            // third pair, 0 to 9, must be ignored; if it were used it would cover the whole row.
            const LONG y = As<LONG>(call->rgvarg[2]);
            *call->rgvarg[3].pvarVal = HXU::MakeArray<LONG>({y, y, y + 2, y + 2, 0, 9});
        }
        *result = id == kIsReset ? Variant(isReset) : Variant(2);
        return S_OK;
    }

private:
    enum : DISPID { kIsReset = 1, kCount, kGetLineSegments };
};

class HistogramTest : public HostTest {
protected:
    api::Histogram HistogramOf(const api::Image& image) const
    {
        return MemberOf<api::Histogram>(image.Raw(), u"Histogram");
    }

    std::vector<double> PhasesOf(const api::Image& image) const
    {
        // Gives a lower and an upper end for each channel of the first phase, then the same for
        // the second.
        return ToVector<double>(HistogramOf(image).PhaseRanges(hxhiAllChannels, hxhiAllPhases));
    }
};

TEST_F(HistogramTest, CoversTheSelectedFramesOrTheCurrentOne)
{
    const api::Image image = MakeImage(hxptGrayFloat, 2, 1, {1, 3, NAN, 9, -4, INFINITY});
    const api::Histogram histogram = HistogramOf(image);
    // The default member answers the range. NaN and infinity are left out, which leaves 1, 3, 9
    // and -4 with the mean 9 / 4 = 2.25.
    EXPECT_THAT(ToVector<double>(histogram.Call(DISPID_VALUE)), ElementsAre(-4, 9));
    EXPECT_EQ(histogram.Mean(), 2.25);

    image.SetFrameSelection(1);
    EXPECT_THAT(ToVector<double>(histogram.Range()), ElementsAre(9, 9));
    // This option outranks the frame selection: frame 1 is still selected, yet the range is that
    // of the current frame, 0.
    histogram.SetOptions(hxhoCurrentFrame);
    EXPECT_THAT(ToVector<double>(histogram.Range()), ElementsAre(1, 3));

    // An object counts as the value that it has at the time.
    const api::Image single = MakeImage(hxptGray8, 1, 1, {0, 0});
    // The object is the image's own histogram, so selection and histogram refer to each other, and
    // the read below must still come to an end.
    single.SetFrameSelection(HistogramOf(single));
    EXPECT_EQ(HistogramOf(single).Maximum(), 0);
}

TEST_F(HistogramTest, ReadsChannelsInTheChosenInterpretation)
{
    const api::Image image = MakeImage(hxptRGB8, 2, 1, {10, 100, 0, 20, 200, 255});
    const api::Histogram histogram = HistogramOf(image);
    EXPECT_EQ(histogram.Minimum(1), 100);
    EXPECT_EQ(histogram.Maximum(), 255);
    // In each channel the smaller of the two samples closes the first phase, and the second phase
    // starts one above it.
    EXPECT_THAT(PhasesOf(image), ElementsAre(0, 10, 0, 100, 0, 0, 11, 255, 101, 255, 1, 255));
    EXPECT_THAT(ToVector<double>(histogram.PhaseRanges(1, 1)), ElementsAre(101, 255));

    // The first pixel has grey 0.299 * 10 + 0.587 * 100, rounded to 62. Only one channel is left,
    // so channel 1 is now out of range. PhasesOf fetches the member again and sees the setting, so
    // the image must hand out the same histogram.
    histogram.SetInterpretation(hxpcGray);
    EXPECT_THAT(PhasesOf(image), ElementsAre(0, 62, 63, 255));
    EXPECT_REPORTED(hxheIndexOutOfRange, histogram.Minimum(1));

    // Yellow at index 1 and grey 100 at index 2: as they are, the indices; as grey, the colours'
    // greys 226 and 100.
    const api::PixelType mapped = MakePixelType(hxpsUnsigned, hxpcPalette, 8, 1);
    mapped.SetPalette(SafeArray::From(std::vector<LONG>{0, 0x00FFFF, 0x646464}));
    const api::Image indices = MakeImage(mapped, 3, 1, {1, 2, 2});
    const api::Histogram ofIndices = HistogramOf(indices);
    EXPECT_THAT(PhasesOf(indices), ElementsAre(0, 1, 2, 255));
    ofIndices.SetInterpretation(hxpcGray);
    EXPECT_THAT(PhasesOf(indices), ElementsAre(0, 100, 101, 255));
    EXPECT_EQ(ofIndices.Maximum(), 226);
}

TEST_F(HistogramTest, FindsOtsusThreshold)
{
    // Two overlapping humps: a third of the pixels lie from 1500 and the rest from 600, each
    // spread by up to 1202. The largest possible value, 2702, still fits into 12 bits, so all
    // pixel types hold the same samples.
    const auto twoHumps = [](const SamplePlace& at) {
        const int i = 64 * at.y + at.x;
        return (i % 3 == 0 ? 1500 : 600) + i * 37 % 701 + i * 101 % 503;
    };
    // From skimage.filters.threshold_otsu.
    constexpr double kExpected = 1634;
    // Element 1 is the upper end of the first phase, which is the threshold itself.
    for (const hxPixelTypeCode type : {hxptGray12, hxptGray32, hxptGrayFloat})
        EXPECT_EQ(PhasesOf(PaintImage(type, 64, 64, 1, twoHumps))[1], kExpected) << type;
}

TEST_F(HistogramTest, PhasesMeetWithoutOverlapAndNeverWrap)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    // The second phase starts at the very next float after 0.25, so no pixel value can fall
    // between the two.
    EXPECT_THAT(PhasesOf(MakeImage(hxptGrayFloat, 2, 1, {0.25, 0.75})),
                ElementsAre(-kMax, 0.25, std::nextafter(0.25f, 1.f), kMax));
    // With every pixel at 255 a second phase from 256 would wrap to 0 in a byte, so the first
    // phase ends at 254 instead.
    EXPECT_THAT(PhasesOf(DrawImage({"##"})), ElementsAre(0, 254, 255, 255));
    EXPECT_THAT(PhasesOf(DrawImage({".."})), ElementsAre(0, 0, 1, 255));
}

TEST_F(HistogramTest, KeepsToAnAreaOfInterestThatIsInForce)
{
    const api::Image image = DrawImage({"2#4", "#6#"});
    const api::Histogram histogram = HistogramOf(image);
    const auto aoi = Make<Diagonals>();
    application.CreateValueItem(hxvtDispatch, aoi, engine.ItemOf(image), u"Aoi");
    // The area picks 2 and 4 from row 0 and 6 from row 1, where x = 3 lies outside the image. (2 +
    // 4 + 6) / 3 = 4.
    EXPECT_EQ(histogram.Mean(), 4);

    histogram.SetOptions(hxhoIgnoreAoi);
    EXPECT_EQ(histogram.Maximum(), 255);
    // The option has to be taken back first, or it would hide whether isReset has any effect.
    histogram.SetOptions(hxhoNone);
    aoi->isReset = true;
    EXPECT_EQ(histogram.Maximum(), 255);
}

TEST_F(HistogramTest, ClipsBothTails)
{
    const auto ramp = [](const SamplePlace& at) { return at.x; };
    for (const hxPixelTypeCode type : {hxptGray8, hxptRGB16, hxptGrayFloat}) {
        const api::Image image = PaintImage(type, 200, 1, 1, ramp);
        // One percent of 200 pixels is 2 at each end, so 0, 1, 198 and 199 drop out. Cutting 80
        // percent from both ends would leave nothing, so the two middle values remain.
        EXPECT_THAT(ToVector<double>(HistogramOf(image).ClippedRange(1)), ElementsAre(2, 197));
        EXPECT_THAT(ToVector<double>(HistogramOf(image).ClippedRange(80)), ElementsAre(99, 100));
    }
}

TEST_F(HistogramTest, TakesItsImageFromTheArgumentOrFromAbove)
{
    const api::Image image = DrawImage({"37"});
    const auto global = Create<api::Histogram>(u"HxHistogram");
    EXPECT_EQ(global.Maximum(hxhiAllChannels, image), 7);
    // A global histogram has no image above it and doesn't remember the one from the last call.
    EXPECT_REPORTED(hxheImageRequired, global.Maximum());

    // The histogram's direct parent is a display, so the search for an image has to go on upwards
    // past it.
    const api::Unknown between = engine.CreateObject(u"HxDisplay", image);
    const auto nested = MemberOf<api::Histogram>(between.Raw(), u"Histogram");
    const LONG before = nested.ChangeCount();
    image.CreateDataAccess().WriteAll(HXU::MakeArray<BYTE>({9, 1}));
    // A write to the pixels must raise the change count even before the histogram is read again.
    EXPECT_GT(nested.ChangeCount(), before);
    EXPECT_EQ(nested.Maximum(), 9);
}

TEST_F(HistogramTest, CountsBinsAsNumpyDoes)
{
    // Values on and just off the edges of 1000 bins from -1.3f to 2.9f.
    const api::Image image = MakeImage(hxptGrayFloat, 6, 5,
                                       {-1.2999999523162842,
                                        -1.2999999523162842,
                                        -1.295799970626831,
                                        -1.291599988937378,
                                        -1.2874000072479248,
                                        -1.2705999612808228,
                                        -0.8799999356269836,
                                        -0.8757999539375305,
                                        0.09860006719827652,
                                        0.10280006378889084,
                                        0.8000000715255737,
                                        1.4972001314163208,
                                        1.501400113105774,
                                        2.8916001319885254,
                                        2.8958001136779785,
                                        -0.24999994039535522,
                                        -0.2457999438047409,
                                        -1.2579998970031738,
                                        -1.2537999153137207,
                                        -1.2495999336242676,
                                        -1.2453999519348145,
                                        0,
                                        1,
                                        -1,
                                        2,
                                        2.9000000953674316,
                                        0.5,
                                        0.5,
                                        0.5,
                                        0.5});
    const api::Histogram histogram = HistogramOf(image);
    EXPECT_EQ(histogram.BinCount(), 256);
    // The edges have to be worked out in double. The pixel -1.295799970626831 lies about 2e-8
    // below the edge of bin 1, less than one float step there, and belongs to bin 0 with the two
    // minima. The maximum 2.9f would open a bin 1000, but is counted in the last one, 999.
    histogram.SetBinCount(1000);

    // numpy.histogram(a.astype(numpy.float64), 1000): the bins that are not empty.
    const std::map<int, LONG> kPopulations = {
        {0, 3},   {1, 1},   {2, 1},   {6, 1},   {10, 1},  {11, 1},  {12, 2},
        {71, 1},  {100, 2}, {250, 2}, {309, 1}, {333, 1}, {334, 1}, {428, 4},
        {500, 1}, {547, 1}, {666, 1}, {667, 1}, {785, 1}, {998, 1}, {999, 2}};
    for (int bin = 0; bin < 1000; ++bin) {
        const auto found = kPopulations.find(bin);
        EXPECT_EQ(histogram.BinPopulation(bin, hxhiAllChannels),
                  found == kPopulations.end() ? 0 : found->second)
            << bin;
    }
    EXPECT_EQ(histogram.BinValue(0), -1.2999999523162842);
    EXPECT_EQ(histogram.BinValue(1), -1.2957999522686006);
    EXPECT_EQ(histogram.BinValue(333), 0.09860006356239337);
    EXPECT_EQ(histogram.BinValue(999), 2.895800095319748);
    EXPECT_REPORTED(hxheIndexOutOfRange, histogram.BinValue(1000));
    EXPECT_REPORTED(hxheIndexOutOfRange, histogram.BinPopulation(-1, 0));
    // The image has one channel, so only channel 0 and the constant for all channels are accepted.
    EXPECT_REPORTED(hxheIndexOutOfRange, histogram.BinPopulation(0, 1));
    EXPECT_REPORTED(hxheIndexOutOfRange, histogram.BinPopulation(0, -2));
    EXPECT_REPORTED(E_INVALIDARG, histogram.SetBinCount(0));
    EXPECT_REPORTED(E_INVALIDARG, histogram.SetBinCount((1 << 20) + 1));
}

TEST_F(HistogramTest, BinsSpanAllChannelsAndOneAroundAValueAlone)
{
    const api::Histogram histogram = Create<api::Histogram>(u"HxHistogram");
    histogram.SetBinCount(4);
    const api::Image alone = MakeImage(hxptGray8, 3, 1, {7, 7, 7});
    // A single value has no width to divide, so the bins span 6.5 to 7.5 in steps of 0.25, and bin
    // 2 starts exactly at 7.
    EXPECT_EQ(histogram.BinValue(0, alone), 6.5);
    EXPECT_EQ(histogram.BinValue(2, alone), 7);
    EXPECT_EQ(histogram.BinPopulation(2, 0, alone), 3);

    // Edges 0, 10, 20 and 30 up to 40, of both channels.
    const api::Image rgb = MakeImage(hxptRGB8, 2, 1, {0, 10, 40, 25, 30, 39});
    // One row for each bin, one column for each channel. Blue has 40 and 39, both in the last bin,
    // whose upper edge is included. The edges come from all channels together, although blue alone
    // starts at 39.
    const std::vector<std::array<LONG, 3>> kCounts = {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 2}};
    for (int bin = 0; bin < 4; ++bin) {
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(histogram.BinPopulation(bin, channel, rgb), kCounts[bin][channel]);
        EXPECT_EQ(histogram.BinPopulation(bin, hxhiAllChannels, rgb),
                  kCounts[bin][0] + kCounts[bin][1] + kCounts[bin][2]);
    }
    EXPECT_EQ(histogram.BinPopulation(2, hxhiAllChannels, NewImage(hxptGray8, 2, 2)), 4);
    const api::Image none =
        MakeImage(hxptGrayFloat, 1, 1, {std::numeric_limits<double>::quiet_NaN()});
    // Without any finite pixel there is no range, and the bins answer 0 instead of an error.
    EXPECT_EQ(histogram.BinPopulation(3, hxhiAllChannels, none), 0);
    EXPECT_EQ(histogram.BinValue(3, none), 0);
}

TEST_F(HistogramTest, BinsFollowThePixelsAndTheAreaOfInterest)
{
    const api::Image image = DrawImage({"2#4", "#6#"});
    const auto aoi = Make<Diagonals>();
    aoi->isReset = true;
    application.CreateValueItem(hxvtDispatch, aoi, engine.ItemOf(image), u"Aoi");
    const api::Histogram histogram = HistogramOf(image);
    histogram.SetBinCount(2);
    // The area is reset, so all pixels count. Two bins from 2 to 255 meet at 128.5, with 2, 4 and
    // 6 below.
    EXPECT_EQ(histogram.BinPopulation(0, 0), 3);
    EXPECT_EQ(histogram.BinValue(1), 128.5);

    // Overwrites the one pixel that held the minimum, 2. The range now starts at 4, so the edge
    // moves to 129.5 and only 4 and 6 stay below.
    image.CreateDataAccess().WriteArea(0, 0, 0, 0, HXU::MakeArray<std::uint8_t>({255}));
    EXPECT_EQ(histogram.BinPopulation(0, 0), 2);
    EXPECT_EQ(histogram.BinValue(1), 129.5);

    // On row y it covers x = y and y + 2: 255, 4 and 6.
    aoi->isReset = false;
    // Only the flag has changed since the last read, not the pixels, so bins kept from before must
    // not be reused. Of the three covered pixels only 255 is in the upper bin; without the area
    // there are four.
    EXPECT_EQ(histogram.BinPopulation(1, 0), 1);
    histogram.SetOptions(hxhoIgnoreAoi);
    EXPECT_EQ(histogram.BinPopulation(1, 0), 4);
}

} // namespace
} // namespace hx::test
