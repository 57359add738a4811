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
        if (id == kGetLineSegments) {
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
        return ToVector<double>(HistogramOf(image).PhaseRanges(hxhiAllChannels, hxhiAllPhases));
    }
};

TEST_F(HistogramTest, CoversTheSelectedFramesOrTheCurrentOne)
{
    const api::Image image = MakeImage(hxptGrayFloat, 2, 1, {1, 3, NAN, 9, -4, INFINITY});
    const api::Histogram histogram = HistogramOf(image);
    EXPECT_THAT(ToVector<double>(histogram.Call(DISPID_VALUE)), ElementsAre(-4, 9));
    EXPECT_EQ(histogram.Mean(), 2.25);

    image.SetFrameSelection(1);
    EXPECT_THAT(ToVector<double>(histogram.Range()), ElementsAre(9, 9));
    histogram.SetOptions(hxhoCurrentFrame);
    EXPECT_THAT(ToVector<double>(histogram.Range()), ElementsAre(1, 3));

    // An object counts as the value that it has at the time.
    const api::Image single = MakeImage(hxptGray8, 1, 1, {0, 0});
    single.SetFrameSelection(HistogramOf(single));
    EXPECT_EQ(HistogramOf(single).Maximum(), 0);
}

TEST_F(HistogramTest, ReadsChannelsInTheChosenInterpretation)
{
    const api::Image image = MakeImage(hxptRGB8, 2, 1, {10, 100, 0, 20, 200, 255});
    const api::Histogram histogram = HistogramOf(image);
    EXPECT_EQ(histogram.Minimum(1), 100);
    EXPECT_EQ(histogram.Maximum(), 255);
    EXPECT_THAT(PhasesOf(image), ElementsAre(0, 10, 0, 100, 0, 0, 11, 255, 101, 255, 1, 255));
    EXPECT_THAT(ToVector<double>(histogram.PhaseRanges(1, 1)), ElementsAre(101, 255));

    histogram.SetInterpretation(hxpcGray);
    EXPECT_THAT(PhasesOf(image), ElementsAre(0, 62, 63, 255));
    EXPECT_REPORTED(hxheIndexOutOfRange, histogram.Minimum(1));
}

TEST_F(HistogramTest, FindsOtsusThreshold)
{
    const auto twoHumps = [](const SamplePlace& at) {
        const int i = 64 * at.y + at.x;
        return (i % 3 == 0 ? 1500 : 600) + i * 37 % 701 + i * 101 % 503;
    };
    // From skimage.filters.threshold_otsu.
    constexpr double kExpected = 1634;
    for (const hxPixelTypeCode type : {hxptGray12, hxptGray32, hxptGrayFloat})
        EXPECT_EQ(PhasesOf(PaintImage(type, 64, 64, 1, twoHumps))[1], kExpected) << type;
}

TEST_F(HistogramTest, PhasesMeetWithoutOverlapAndNeverWrap)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    EXPECT_THAT(PhasesOf(MakeImage(hxptGrayFloat, 2, 1, {0.25, 0.75})),
                ElementsAre(-kMax, 0.25, std::nextafter(0.25f, 1.f), kMax));
    EXPECT_THAT(PhasesOf(DrawImage({"##"})), ElementsAre(0, 254, 255, 255));
    EXPECT_THAT(PhasesOf(DrawImage({".."})), ElementsAre(0, 0, 1, 255));
}

TEST_F(HistogramTest, KeepsToAnAreaOfInterestThatIsInForce)
{
    const api::Image image = DrawImage({"2#4", "#6#"});
    const api::Histogram histogram = HistogramOf(image);
    const auto aoi = Make<Diagonals>();
    application.CreateValueItem(hxvtDispatch, aoi, engine.ItemOf(image), u"Aoi");
    EXPECT_EQ(histogram.Mean(), 4);

    histogram.SetOptions(hxhoIgnoreAoi);
    EXPECT_EQ(histogram.Maximum(), 255);
    histogram.SetOptions(hxhoNone);
    aoi->isReset = true;
    EXPECT_EQ(histogram.Maximum(), 255);
}

TEST_F(HistogramTest, ClipsBothTails)
{
    const auto ramp = [](const SamplePlace& at) { return at.x; };
    for (const hxPixelTypeCode type : {hxptGray8, hxptRGB16, hxptGrayFloat}) {
        const api::Image image = PaintImage(type, 200, 1, 1, ramp);
        EXPECT_THAT(ToVector<double>(HistogramOf(image).ClippedRange(1)), ElementsAre(2, 197));
        EXPECT_THAT(ToVector<double>(HistogramOf(image).ClippedRange(80)), ElementsAre(99, 100));
    }
}

TEST_F(HistogramTest, TakesItsImageFromTheArgumentOrFromAbove)
{
    const api::Image image = DrawImage({"37"});
    const auto global = Create<api::Histogram>(u"HxHistogram");
    EXPECT_EQ(global.Maximum(hxhiAllChannels, image), 7);
    EXPECT_REPORTED(hxheImageRequired, global.Maximum());

    const api::Unknown between = engine.CreateObject(u"HxDisplay", image);
    const auto nested = MemberOf<api::Histogram>(between.Raw(), u"Histogram");
    const LONG before = nested.ChangeCount();
    image.CreateDataAccess().WriteAll(HXU::MakeArray<BYTE>({9, 1}));
    EXPECT_GT(nested.ChangeCount(), before);
    EXPECT_EQ(nested.Maximum(), 9);
}

} // namespace
} // namespace hx::test
