/*
 * Exercises the extended-focus object through its automation interface: settings, composite, best
 * frame, topography, caching, cancelling and error reports. Most tests paint a small synthetic
 * stack whose sharpest or brightest frame is known beforehand, give it to an object with
 * SetSourceImages, and compare what comes back with values worked out from the painted pattern. A
 * source has to be set before a result is requested, except where the object is reached as a
 * member of an image and takes that image's frames. Wrapper calls serve for ordinary use, while
 * raw interface calls check HRESULTs and null pointers. Several tests depend on what an earlier
 * request left behind in the same object, so the order of calls within them matters.
 */
#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/extended_focus.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/edges.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/histogram.h"
#include "interfaces/host/image.h"
#include "interfaces/host/images.h"
#include "interfaces/host/morphology.h"
#include "interfaces/host/operations.h"
#include "platform/automation/error_info.h"
#include "platform/base/hresult.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "tests/support/folders.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace hx::test {
namespace {

using testing::Each;
using testing::Not;

// Expected numbers in the tests follow from this count: index 3 when counted bottom up, a
// topography range ending at 4 and a height of 2.4. The amplitude tables hold one value per frame;
// with a larger count their missing entries would silently become zero.
constexpr int kFrames = 5;

class ExtendedFocus : public HostTest {
protected:
    api::ExtendedFocus NewFocus() const
    {
        return Create<api::ExtendedFocus>(u"HxAlignLib.HxExtendedFocus");
    }

    /// Five frames of one pattern in a 32 x 24 image, sharpest in source frame 1, at focus
    /// positions 10.0 to 12.4.
    api::Image Stack() const
    {
        // The pattern term runs from -8 to 8, so only the amplitude differs between frames. At
        // pixel (0, 0) the term is -8 and frame 1 holds 100 - 48 = 52; at its other extreme it
        // holds 148, so even the strongest frame stays clear of the limits of 8 bits.
        const api::Image image = PaintImage(hxptGray8, 32, 24, kFrames, [](const SamplePlace& p) {
            const double amplitude[kFrames] = {1.0, 6.0, 2.0, 1.5, 0.5};
            return 100.0 + amplitude[p.frame] * double((p.x * 7 + p.y * 13) % 17 - 8);
        });
        // The positions are 10.0, 10.6, 11.2, 11.8 and 12.4, so a position read back from a frame
        // tells which source frame it is.
        for (int k = 0; k < kFrames; ++k)
            image.Frame(k).SetZ(10.0 + 0.6 * k);
        return image;
    }
};

TEST_F(ExtendedFocus, StartsWithItsDefaultsAndKeepsSettingsByTheirRules)
{
    const api::ExtendedFocus focus = NewFocus();
    EXPECT_FALSE(focus.BottomUp());
    EXPECT_FALSE(focus.CalibrateTopoImage());
    EXPECT_FALSE(focus.GenerateTopoImage());
    EXPECT_FALSE(focus.NormalizeIllumination());
    EXPECT_EQ(focus.VarianceThreshold(), 50.0);
    EXPECT_EQ(focus.TopoFilterSize(), 3);
    EXPECT_EQ(focus.FocusType(), hxeftLocalContrast);
    EXPECT_EQ(focus.Prefilter(), hxpftVarDilation3x3);

    // The size is limited from above only: 100 reads back as 31, while zero and negative values
    // are kept as they were put.
    const struct {
        LONG put;
        LONG get;
    } kSizes[] = {{100, 31}, {31, 31}, {-5, -5}, {0, 0}};
    for (const auto& c : kSizes) {
        focus.SetTopoFilterSize(c.put);
        EXPECT_EQ(focus.TopoFilterSize(), c.get);
    }
    focus.SetVarianceThreshold(12.5);
    EXPECT_EQ(focus.VarianceThreshold(), 12.5);
    VARIANT_BOOL value = 0;
    // The raw setter is given 1, which is not VARIANT_TRUE (-1). Reading back VARIANT_TRUE shows
    // that any such nonzero flag is normalised and not returned bit for bit.
    EXPECT_EQ(focus.Get()->put_BottomUp(1), S_OK);
    focus.Get()->get_BottomUp(&value);
    EXPECT_EQ(value, VARIANT_TRUE);
    // Stored unchecked; only a run refuses it.
    focus.SetFocusType(hxExtendedFocusType(9));
    EXPECT_EQ(focus.FocusType(), 9);
    EXPECT_EQ(focus.Get()->get_TopoFilterSize(nullptr), E_INVALIDARG);
    EXPECT_EQ(focus.Get()->get_BottomUp(nullptr), E_INVALIDARG);
    // The source is needed for the next check: without one the request would fail with the code
    // seen in NeedsTwoFrames, before the focus type could be what refuses it.
    focus.SetSourceImages(Variant(Stack()));
    EXPECT_EQ(ToHResult([&] { focus.CreateBestFocusImage(); }), E_INVALIDARG);
}

TEST_F(ExtendedFocus, NeedsTwoFrames)
{
    const api::ExtendedFocus focus = NewFocus();
    EXPECT_EQ(ToHResult([&] { focus.SetSourceImages(Variant(NewImage(hxptGray8, 8, 8))); }),
              HRESULT(0x8400007D));
    // The refused image does not become the source, so later requests fail with a code of their
    // own, different from that of the refused assignment.
    IHxImage* none = nullptr;
    EXPECT_EQ(focus.Get()->CreateBestFocusImage(0, &none), HRESULT(0xFFFFFF92));
    LONG index = 0;
    EXPECT_EQ(focus.Get()->GetBestFocusFrameIndex(&index), HRESULT(0xFFFFFF92));
}

TEST_F(ExtendedFocus, CountsTheBestFrameFromTheSourceUnlessBottomUp)
{
    const api::Image stack = Stack();
    const api::ExtendedFocus focus = NewFocus();
    focus.SetSourceImages(Variant(stack));
    EXPECT_EQ(focus.GetBestFocusFrameIndex(), 1);
    EXPECT_EQ(focus.GetBestFocusHxFrame().Z(), 10.6);
    // Only the counting direction changes: source frame 1 becomes 5 - 1 - 1 = 3, while the frame
    // handed out is still the one at 10.6.
    focus.SetBottomUp(true);
    EXPECT_EQ(focus.GetBestFocusFrameIndex(), 3);
    EXPECT_EQ(focus.GetBestFocusHxFrame().Z(), 10.6);

    // BottomUp is still set here, yet the pixels must be those of source frame 1, not of the frame
    // whose source number is 3.
    const api::Image best = focus.GetBestFocusFrame();
    EXPECT_TRUE(SameImage(best, stack.FrameCopy(1, hxicfTemporary)));
    EXPECT_TRUE(std::u16string(best.Name()).ends_with(u"_BestFocusFrame"));
    // With no share of pixels no frame is best.
    focus.SetVarianceThreshold(0);
    // The same object found a best frame just before with the default threshold of 50, so the
    // refusal also shows that the earlier answer is not handed out once the threshold has changed.
    EXPECT_EQ(ToHResult([&] { focus.GetBestFocusFrameIndex(); }), E_INVALIDARG);
}

TEST_F(ExtendedFocus, TakesTheFramesOfTheImageItBelongsTo)
{
    const api::Image stack = Stack();
    // No source is set on this object; its frames come from the image it was obtained from.
    const auto focus = MemberOf<api::ExtendedFocus>(stack.Raw(), u"ExtendedFocus");
    focus.SetFocusType(hxeftMaxIntensity);
    const api::Image composite = focus.CreateBestFocusImage();
    const auto all = Samples(stack);
    // The samples come frame after frame, 32 * 24 = 768 to a frame, so i % pixels below is the
    // same pixel in each of them. The maximum is not simply the sharpest frame: where the pattern
    // is 8 frame 1 wins with 148, but where it is -8 frame 4 wins with 96 against frame 1's 52.
    const std::size_t pixels = all.size() / kFrames;
    std::vector<double> maximum(all.begin(), all.begin() + std::ptrdiff_t(pixels));
    for (std::size_t i = pixels; i < all.size(); ++i)
        maximum[i % pixels] = std::max(maximum[i % pixels], all[i]);
    EXPECT_EQ(Samples(composite), maximum);
    EXPECT_TRUE(std::u16string(composite.Name()).ends_with(u"_BestFocus"));
}

TEST_F(ExtendedFocus, TakesEachPixelOfAColourStackFromTheFrameOfExtremeLuminance)
{
    // A reddish frame and a brighter bluish-green one, swapped on the right half: each pixel of
    // the composite is the colour of one frame, whether or not a topography is made.
    const double kDim[3] = {200, 20, 20};
    const double kBright[3] = {60, 150, 150};
    const api::Image stack = PaintImage(hxptRGB8, 16, 8, 2, [&](const SamplePlace& p) {
        // Frame 1 is bright for x below 8 and frame 0 from there on, so copying one frame whole
        // would be wrong on half the picture.
        const bool bright = (p.frame == 1) == (p.x < 8);
        return bright ? kBright[p.channel] : kDim[p.channel];
    });
    for (const hxExtendedFocusType type : {hxeftMaxIntensity, hxeftMinIntensity}) {
        for (const bool topography : {false, true}) {
            SCOPED_TRACE(testing::Message() << type << (topography ? " with" : " without"));
            const api::ExtendedFocus focus = NewFocus();
            focus.SetSourceImages(Variant(stack));
            focus.SetFocusType(type);
            focus.SetGenerateTopoImage(topography);
            const std::vector<double> composite = Samples(focus.CreateBestFocusImage());
            ASSERT_EQ(composite.size(), 16u * 8u * 3u);
            for (std::size_t i = 0; i < composite.size(); ++i) {
                // The channels of a pixel lie side by side, so the remainder is the channel. The
                // position does not matter, as the expected colour is the same for all pixels.
                const std::size_t c = i % 3;
                EXPECT_EQ(composite[i], type == hxeftMaxIntensity ? kBright[c] : kDim[c]) << i;
            }
        }
    }
}

TEST_F(ExtendedFocus, CalibratesTheTopographyInMicrometresFromTheFirstFrame)
{
    const api::ExtendedFocus focus = NewFocus();
    focus.SetSourceImages(Variant(Stack()));
    focus.SetCalibrateTopoImage(true);
    const api::Image topo = focus.CreateTopoImage();
    // The flag is off by default and was not set here: asking for a topography turns it on.
    EXPECT_TRUE(focus.GenerateTopoImage());
    EXPECT_EQ(topo.TypeCode(), hxptGrayFloat);
    EXPECT_EQ(topo.RangeMinimum(), 0.0);
    EXPECT_EQ(topo.RangeMaximum(), 4.0);
    EXPECT_TRUE(std::u16string(topo.Name()).ends_with(u"_Topo"));
    const api::IntensityCalib calibration = topo.IntensityCalibration();
    ASSERT_TRUE(calibration);
    // The points are pairs of topography value and height. Value 0 lies at 0.0 and value 4 at 12.4
    // - 10.0 = 2.4, measured from the first frame; the tolerance absorbs the rounding of that
    // difference.
    EXPECT_THAT(HXU::ToVector<double>(calibration.Points()),
                testing::Pointwise(testing::DoubleNear(1e-12), {0.0, 0.0, 4.0, 2.4}));
    EXPECT_EQ(calibration.UnitName(), u"micrometer");
    EXPECT_EQ(calibration.UnitAbbrev(), u"\u00B5m");
    EXPECT_EQ(calibration.Name(), u"Extended Focus Calibration");

    // Equal positions at both ends give none.
    const api::Image flat = Stack();
    // Frames 1 to 3 keep their differing positions, but with both ends at 10.0 the span that the
    // calibration would cover is zero.
    flat.Frame(kFrames - 1).SetZ(10.0);
    focus.SetSourceImages(Variant(flat));
    EXPECT_FALSE(focus.CreateTopoImage().IntensityCalibration());

    // Flags that copy the source's range and calibration leave the topography its own.
    const api::Image stack = Stack();
    // This range differs from 0 to 4 at both ends, so a copy from the source would show up below.
    stack.SetRangeMinimum(10.0);
    stack.SetRangeMaximum(200.0);
    focus.SetSourceImages(Variant(stack));
    const api::Image copied = focus.CreateTopoImage(
        LONG(hximRangeAndDisplay | hximIntensityCalibration) | hxicfTemporary);
    EXPECT_EQ(std::pair(copied.RangeMinimum(), copied.RangeMaximum()), std::pair(0.0, 4.0));
    const api::IntensityCalib own = copied.IntensityCalibration();
    ASSERT_TRUE(own);
    EXPECT_EQ(own.Name(), u"Extended Focus Calibration");
}

TEST_F(ExtendedFocus, ListsShowsAndDescribesItsResultsAsTheFlagsSay)
{
    const api::Image stack = Stack();
    stack.SetRangeMinimum(10.0);
    stack.SetRangeMaximum(200.0);
    const api::ExtendedFocus focus = NewFocus();
    focus.SetSourceImages(Variant(stack));
    // Without a group of metadata named the composite takes them all, its source's range too.
    const struct {
        LONG flags;
        bool listed;
        bool visible;
        // Whether the composite's range ends at the 200.0 set on the source. Naming only the text
        // group, as the last case does, leaves the range behind.
        bool sourceRange;
    } kCases[] = {
        {0, true, true, true},
        {hxicfNotListed, false, true, true},
        {hxicfHidden, true, false, true},
        {LONG(hximTexts) | hxicfTemporary, false, false, false},
    };
    for (const auto& c : kCases) {
        // Counted afresh for each case, so that only this request's image enters the difference.
        const LONG before = engine.Images().Count();
        const api::Image composite = focus.CreateBestFocusImage(c.flags);
        EXPECT_EQ(engine.Images().Count() - before, c.listed ? 1 : 0) << c.flags;
        EXPECT_EQ(bool(composite.Visible()), c.visible) << c.flags;
        EXPECT_EQ(composite.RangeMaximum() == 200.0, c.sourceRange) << c.flags;
        // A hidden composite is listed too, so it is closed as well; otherwise it would stay among
        // the host's images after the test.
        if (c.listed)
            composite.Close();
    }
}

TEST_F(ExtendedFocus, RefusesANullResultPointerAsTheGettersDo)
{
    const api::ExtendedFocus focus = NewFocus();
    // With a valid source in place, the null pointer is the only reason left for the calls to
    // fail.
    focus.SetSourceImages(Variant(Stack()));
    IHxExtendedFocus* raw = focus.Get();
    EXPECT_EQ(raw->CreateBestFocusImage(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(raw->CreateTopoImage(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(raw->GetBestFocusFrame(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(raw->GetBestFocusFrameIndex(nullptr), E_INVALIDARG);
    EXPECT_EQ(raw->GetBestFocusHxFrame(nullptr), E_INVALIDARG);
}

TEST_F(ExtendedFocus, ReusesTheCompositeOfATopographyOnlyForTheSameFocusType)
{
    const auto ops = Create<api::Operations2>(u"HxOperations");
    for (const bool changeType : {false, true}) {
        // Each pass needs its own stack and object, because the fill below wipes the pixels and a
        // kept result would carry over.
        const api::Image stack = Stack();
        const api::ExtendedFocus focus = NewFocus();
        focus.SetSourceImages(Variant(stack));
        focus.CreateTopoImage();
        // Clearing the source after the run tells reuse from recomputation: a kept composite still
        // shows the old pattern, while one made anew from the cleared frames is zero throughout.
        ops.Fill(Variant(0.0), Variant(stack));
        if (changeType)
            focus.SetFocusType(hxeftMaxIntensity);
        const auto composite = Samples(focus.CreateBestFocusImage());
        if (changeType)
            EXPECT_THAT(composite, Each(0.0));
        else
            EXPECT_THAT(composite, Not(Each(0.0)));
    }
}

TEST_F(ExtendedFocus, HandsOutAKeptResultOnlyToARequestOfTheRunThatMadeIt)
{
    // Source frame 1 is sharp in the 20 columns on the left, frame 3 in the 12 on the right.
    const api::Image stack = PaintImage(hxptGray8, 32, 24, kFrames, [](const SamplePlace& p) {
        // Twenty of 32 columns are 62.5 percent of the pixels, so frame 1 is the best single
        // frame, while a composite has to mix frames 1 and 3 and therefore differs from both.
        const double left[kFrames] = {1.0, 6.0, 2.0, 1.5, 0.5};
        const double right[kFrames] = {1.0, 2.0, 1.5, 6.0, 0.5};
        const double amplitude = (p.x < 20 ? left : right)[p.frame];
        return 100.0 + amplitude * double((p.x * 7 + p.y * 13) % 17 - 8);
    });
    const api::ExtendedFocus focus = NewFocus();
    focus.SetSourceImages(Variant(stack));
    focus.CreateTopoImage(hxicfTemporary);
    // The all-in-focus composite that the topography's run keeps is no best-focus frame.
    EXPECT_TRUE(
        SameImage(focus.GetBestFocusFrame(hxicfTemporary), stack.FrameCopy(1, hxicfTemporary)));
    // A stack-contrast run chooses no best frame.
    focus.SetFocusType(hxeftStackContrast);
    focus.CreateTopoImage(hxicfTemporary);
    // The focus type has not changed since the topography, yet its run left no best frame to
    // report, so the index has to come from a run made for it.
    EXPECT_EQ(focus.GetBestFocusFrameIndex(), 1);
}

TEST_F(ExtendedFocus, ACancelAtAnyStageMakesNoImageAndLeavesTheResultsStale)
{
    // Five frames make fifteen steps: preprocessing, the focus pass and the composite. The log
    // holds a report where the run stopped (the composite stops inside the focus pass), one for
    // the run and the caller's last, which is the one the caller gets.
    const api::Image stack = Stack();
    const struct {
        // The cancel comes at the first step whose fraction exceeds this. Counted in fifteenths,
        // 0.0 stops at step 1 in preprocessing, 0.35 at step 6 (0.4) in the focus pass, and 0.68
        // at step 11 (0.73) in the composite.
        double after;
        std::vector<std::string> contexts;
    } kCases[] = {
        {0.0, {"0x8823", "0x8824", "0x8825"}},
        {0.35, {"0x8823", "0x8824", "0x8825"}},
        {0.68, {"0x8823", "0x8823", "0x8824", "0x8825"}},
    };
    const api::ErrorLog log = engine.ErrorLog();
    for (const auto& c : kCases) {
        // A new object for each case, so that no finished result of the previous one can answer
        // the request without a run to cancel.
        const api::ExtendedFocus focus = NewFocus();
        focus.SetSourceImages(Variant(stack));
        IHxImage* result = nullptr;
        log.Clear();
        {
            // Returning true asks for the cancel. The recorder lives only in this block; if it
            // outlasted it, the second request further down would be cancelled too.
            const ProgressRecorder cancelling([&](const ProgressRecorder::Report& report) {
                return report.event == hxpeStepped && report.fraction > c.after;
            });
            EXPECT_EQ(focus.Get()->CreateBestFocusImage(hxicfTemporary, &result),
                      HRESULT(0x8410FF80))
                << c.after;
        }
        EXPECT_FALSE(result);
        const auto report = TakeThreadError();
        ASSERT_TRUE(report) << c.after;
        EXPECT_EQ(report->helpContext, 0x8825u) << c.after;
        EXPECT_EQ(report->helpFile, u"Vesl.chm");
        std::vector<std::string> contexts;
        for (LONG i = 0; i < log.Count(); ++i) {
            const std::string text = ToUtf8(log.Text(i));
            // A log text ends in a dot and the help context, so what follows the last dot
            // identifies the report.
            contexts.push_back(text.substr(text.rfind('.') + 1));
            EXPECT_EQ(log.Code(i), HRESULT(0x8410FF80)) << text;
        }
        EXPECT_EQ(contexts, c.contexts) << c.after;
        // The composite that the cancelled run began is not handed out.
        EXPECT_FALSE(SameImage(focus.CreateBestFocusImage(hxicfTemporary),
                               stack.FrameCopy(kFrames - 1, hxicfTemporary)))
            << c.after;
    }
}

TEST_F(ExtendedFocus, ReportsAFailedRunWhereItFailedAndThenAsTheCaller)
{
    // An unknown focus type fails the run itself; the best frame's index fails inside the
    // frame's request.
    const api::ExtendedFocus focus = NewFocus();
    focus.SetSourceImages(Variant(Stack()));
    // The setter accepts the unknown type, so the failure arises in the run and is reported there
    // first.
    focus.SetFocusType(hxExtendedFocusType(7));
    const api::ErrorLog log = engine.ErrorLog();
    log.Clear();
    IHxImage* image = nullptr;
    EXPECT_EQ(focus.Get()->CreateTopoImage(0, &image), E_INVALIDARG);
    // Both entries end in 0x8824 because the run and CreateTopoImage report under the same
    // context, unlike CreateBestFocusImage, whose own report ends in 0x8825.
    ASSERT_EQ(log.Count(), 2);
    EXPECT_TRUE(ToUtf8(log.Text(0)).ends_with(".0x8824"));
    EXPECT_TRUE(ToUtf8(log.Text(1)).ends_with(".0x8824"));
    // A valid type is restored so that the zero threshold alone makes the next request fail.
    focus.SetFocusType(hxeftLocalContrast);
    focus.SetVarianceThreshold(0.0);
    log.Clear();
    IHxFrame* frame = nullptr;
    EXPECT_EQ(focus.Get()->GetBestFocusHxFrame(&frame), E_INVALIDARG);
    ASSERT_EQ(log.Count(), 2);
    EXPECT_TRUE(ToUtf8(log.Text(0)).ends_with(".0x882f"));
    EXPECT_TRUE(ToUtf8(log.Text(1)).ends_with(".0x8830"));
    // The thread's error is the outermost report, that of the frame's request, and not the one of
    // the index inside it.
    EXPECT_EQ(TakeThreadError()->helpContext, 0x8830u);
}

TEST_F(ExtendedFocus, MakesAPhotographedStackSharperThanEachOfItsFrames)
{
    SKIP_WITHOUT_SAMPLES();
    // The middle of seven colour photographs of a circuit board, focused at different depths.
    std::vector<api::Image> frames;
    std::vector<Variant> source;
    for (int k = 1; k <= 7; ++k) {
        const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
        stream.Open(PathText(Sample("focus-stack/pcb") / fmt::format("pcb_00{}.jpg", k)),
                    hxSTREAM_READ);
        const api::Image photo = stream.Read();
        // Each photograph is cut to the same rectangle, so the frames match in size and position.
        frames.push_back(photo.Duplicate(HXU::MakeArray(std::vector<LONG>{768, 512, 1279, 1023}),
                                         u"", hxicfTemporary, Variant::Missing(), 0));
        source.emplace_back(frames.back());
    }
    const auto edges = Create<api::Edges>(u"HxEdges");
    const auto morpho = Create<api::Morpho>(u"HxMorpho");
    const auto histogram = Create<api::Histogram>(u"HxHistogram");
    // The focus measure of the defaults, over the whole picture.
    const auto sharpness = [&](const api::Image& image) {
        // The variance and the dilation below work in place, so they are given a copy and the
        // measured image stays intact. Floating point also keeps variances above 255 from being
        // cut off.
        const api::Image grey = image.ConvertedCopy(hxptGrayFloat, hxicfTemporary);
        edges.LocalVariance(3, 3, Variant(grey));
        morpho.Dilate(1, 4, Variant(grey));
        return histogram.Mean(0, Variant(grey));
    };
    const api::ExtendedFocus focus = NewFocus();
    focus.SetSourceImages(HXU::MakeArray(source));
    const api::Image composite = focus.CreateBestFocusImage(hxicfTemporary);
    EXPECT_EQ(composite.TypeCode(), hxptRGB8);
    const double ours = sharpness(composite);
    // The composite must beat every frame by more than 5 percent: against a frame measuring 100 it
    // needs over 105. Merely returning the sharpest frame would not pass.
    for (const api::Image& frame : frames)
        EXPECT_GT(ours, 1.05 * sharpness(frame));
}

} // namespace
} // namespace hx::test
