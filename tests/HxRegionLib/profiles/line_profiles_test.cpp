/*
 * Checks how pixel values are sampled along lines and round regions. Most tests lay short features
 * over a ramp, where the expected value follows from the middle of a sample. Values are read when
 * asked for and then kept until the pixels, the frame, a calibration, a feature or a setting
 * changes. The tests therefore check that new values arrive, and also that nothing is announced or
 * read again without need.
 */
#include "tests/HxRegionLib/profiles/profiles_fixture.h"

#include <random>

namespace hx::test {
namespace {

using namespace region;

/// 2x + 3y, and 1000 more in each further frame. Interpolating it is exact.
api::Image Ramp(int frames = 1)
{
    return PaintImage(hxptGrayFloat, 64, 64, frames,
                      [](const SamplePlace& at) { return 2 * at.x + 3 * at.y + 1000 * at.frame; });
}

class LineProfiles : public ProfilesTest {
protected:
    Doubles Values(LONG index = 0) const { return Numbers(profiles.ProfileValues(index)); }

    /// A change of pixels that nobody has been told of shows which profiles are read again.
    void DarkenInSecret() const
    {
        const auto hasObject = image.As<api::HasObject>();
        hasObject.SetNotifyEnabled(false);
        secretView = image.CreateDataAccess();
        // A single fill from the first row covers the frame, which relies on the 64 by 64 float
        // image of Ramp having no gaps between its rows.
        std::fill_n(static_cast<float*>(secretView.RowPointer(0, hxdaWrite)), 64 * 64, 0.0f);
        hasObject.SetNotifyEnabled(true);
    }

    // Held by the fixture so that the view is not let go when DarkenInSecret ends, with notices on
    // again.
    mutable api::ImageData secretView;
};

TEST_F(LineProfiles, SampleTheMiddleOfEachStepAlongALine)
{
    // The line is 50 long, so a sample of length 1 advances by (0.6, 0.8) and adds 1.2 + 2.4 =
    // 3.6. The first middle is (10.3, 10.4), which gives 20.6 + 31.2 = 51.8. A greater width adds
    // rows evenly on both sides, which cancel out on a ramp.
    Use(Ramp(), {{10, 10, 40, 50}});
    Doubles expected;
    for (int j = 0; j < 50; ++j)
        expected.push_back(51.8 + 3.6 * j);
    EXPECT_THAT(Values(), Near(expected, 1e-4));
    profiles.SetVirtualWidth(3);
    EXPECT_THAT(Values(), Near(expected, 1e-4));
}

// From scipy's map_coordinates of order 1 at the positions that the samples average: two steps
// along each, in five rows across, and one step in the short last sample.
TEST_F(LineProfiles, AgreeWithAnotherToolOnRandomPixels)
{
    // The default seed gives the same pixels on every run, as the expected values need.
    std::minstd_rand random;
    Doubles pixels(32 * 32);
    std::ranges::generate(pixels, [&] { return random() % 1000; });
    // The line is about 28.6466 long. Nineteen samples of 1.5 take 28.5 of it, and the twentieth
    // gets the remaining 0.1466, which is the length reported below.
    Use(MakeImage(hxptGrayFloat, 32, 32, pixels), {{3.25, 4.75, 27.5, 20}});
    profiles.SetLengthPerSampleDesired(1.5);
    profiles.SetVirtualWidth(2.5);
    // clang-format off
    EXPECT_THAT(Values(), Near({
        491.16752308030493, 364.3774541828098, 471.28054318229823, 502.79238243325415,
        465.0802759780996, 493.8479213770379, 742.8419329781522, 299.93816792924935,
        447.54784691361795, 531.03004053852, 507.9581797985422, 325.9467525032923,
        377.17926694859, 346.0272545774918, 551.4611489439653, 414.74072226903337,
        690.7321564934516, 552.9761864011222, 561.862143090241, 569.5205836863336}, 1e-3));
    // clang-format on
    EXPECT_NEAR(Numbers(profiles.LengthPerSample())[0], 0.1465530212624344, 1e-5);
}

TEST_F(LineProfiles, DivideAFeatureAsTheModeSays)
{
    Use(Ramp(), {{0, 0, 10.5, 0}, {0, 0, 0.7, 0}, {0, 0, 4, 0, 4, 2}, {5, 5}});
    profiles.SetLengthPerSampleDesired(2);
    // The first line gives five samples of 2 and one of 0.5, whose middle at 10.25 gives 20.5. The
    // length reported is that of the last sample; the single point has no samples and reports the
    // desired length.
    EXPECT_THAT(Numbers(profiles.NumberOfSamples()), ElementsAre(6, 1, 3, 0));
    EXPECT_THAT(Numbers(profiles.LengthPerSample()), Near({0.5, 0.7, 2, 2}));
    EXPECT_THAT(Values(0), Near({2, 6, 10, 14, 18, 20.5}));
    EXPECT_THAT(Values(2), Near({2, 6, 11}));
    EXPECT_THAT(Values(3), IsEmpty());

    const api::Lines marks = profiles.SamplesAsHxLines();
    EXPECT_THAT(VerticesOf(marks, 2), Near({0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 4, 1, 4, 2}));
    EXPECT_THAT(VerticesOf(marks, 3), Near({5, 5}));

    profiles.SetSampleMode(hxlpsmFixedNumberOfSamples);
    profiles.SetNumberOfSamplesDesired(2);
    EXPECT_THAT(Numbers(profiles.LengthPerSample()), Near({5.25, 0.35, 3, 0}));
    // The second sample runs from 3 to 6, round the corner, and averages three positions a pixel
    // apart: (3.5, 0), (4, 0.5) and (4, 1.5).
    EXPECT_THAT(Values(2), Near({3, (7 + 9.5 + 12.5) / 3}));
    EXPECT_THAT(Values(3), Near({25, 25}));
    EXPECT_EQ(profiles.SamplesAsHxLines(), marks);
    // The marks stand half a sample apart, 1.5 here, so they step over the corner at (4, 0).
    EXPECT_THAT(VerticesOf(marks, 2), Near({0, 0, 1.5, 0, 3, 0, 4, 0.5, 4, 2}));
}

TEST_F(LineProfiles, AverageFiveRowsForAWidthOfThreeAndDropThoseOffTheImage)
{
    Use(PaintImage(hxptGrayFloat, 8, 8, 1, [](const SamplePlace& at) { return at.y * at.y + 1; }),
        {{1, 4, 2, 4}, {1, 0.45, 2, 0.45}, {-3, 0, 1, 0}});
    // The middles are at x = -2.5, -1.5, -0.5 and 0.5. The first two are too far off the image and
    // give 0, while the one at -0.5 is moved onto it.
    EXPECT_THAT(Values(2), Near({0, 0, 1, 1}));
    profiles.SetVirtualWidth(3);
    // The rows lie at 2.5, 3.25, 4, 4.75 and 5.5.
    EXPECT_THAT(Values(0), Near({(7.5 + 11.75 + 17 + 23.75 + 31.5) / 5}));
    // That at -1.05 is dropped, and that at -0.3 is moved onto the image.
    EXPECT_THAT(Values(1), Near({(1 + 1.45 + 2.6 + 4.85) / 4}));
}

TEST_F(LineProfiles, GoRoundARegion)
{
    const api::Image ramp = Ramp();
    const auto regions = MemberOf<api::Regions>(ramp.Get(), u"RegionFeatures");
    // The side from (0, 1) back to (0, 0) is added to the four points. Its middle, (0, 0.5), gives
    // the last of the six values, 1.5.
    regions.SetFeaturePoints(0, MakeArray({0, 0, 2, 0, 2, 1, 0, 1}));
    profiles = MemberOf<api::LineProfiles>(regions.Get(), u"Profiles");
    EXPECT_THAT(Values(), Near({1, 3, 5.5, 6, 4, 1.5}));
    EXPECT_THAT(std::span<const double>(VerticesOf(profiles.SamplesAsHxLines(), 0)).last(4),
                Near({0, 0.5, 0, 0}));
}

TEST_F(LineProfiles, GiveValuesByProfileChannelAndInterpretation)
{
    Use(MakeImage(hxptRGB8, 3, 1, {0, 10, 100, 2, 10, 110, 4, 10, 120}),
        {{0, 0, 2, 0}, {2, 0, 1, 0}});
    const Variant first = profiles.ProfileValues(0);
    EXPECT_EQ(first.Shape(), Shape({3, 2}));
    EXPECT_THAT(Numbers(first), ElementsAre(1, 3, 10, 10, 105, 115));

    // The lists come in the order asked for, so the single sample of profile 1, halfway between
    // 110 and 120, is first.
    const Variant picked = profiles.ProfileValues(MakeArray({1, 0}), 2);
    ASSERT_EQ(picked.Elements<Variant>().size(), 2);
    EXPECT_THAT(Numbers(picked.Elements<Variant>()[0]), ElementsAre(115));
    EXPECT_EQ(profiles.Get(DISPID_VALUE).Shape(), Shape(2));
    EXPECT_EQ(profiles.NumberOfSamples(0).vt, VT_I4);
    EXPECT_ERROR(E_INVALIDARG, profiles.ProfileValues(0, 3));
    EXPECT_REPORTED(hxheIndexOutOfRange, profiles.ProfileValues(2));

    for (const hxColorClass refused : {hxpcPalette, hxpcMultiChannel, hxpcBGR, hxpcComplex})
        EXPECT_REPORTED(kIllegalInterpretation, profiles.SetInterpretation(refused));
    EXPECT_EQ(profiles.NumberOfChannels(), 3);
    profiles.SetInterpretation(hxpcGray);
    EXPECT_EQ(profiles.NumberOfChannels(), 1);
    EXPECT_THAT(Values(1), Near({0.299 * 3 + 0.587 * 10 + 0.114 * 115}));
    profiles.SetInterpretation(hxpcHSI);
    EXPECT_THAT(Numbers(profiles.ProfileValues(1, 2)), Near({(3 + 10 + 115) / 3.}, 0.5));
}

TEST_F(LineProfiles, FollowTheFrameThePixelsAndTheIntensityCalibration)
{
    Use(Ramp(2), {{0, 0, 1, 0}});
    EXPECT_THAT(Values(), Near({1}));
    image.SetCurrentFrame(1);
    EXPECT_TRUE(profiles.IsStale());
    EXPECT_THAT(Values(), Near({1001}));

    EXPECT_REPORTED(kFrameIndexTooBig, profiles.SetFrameIndex(2));
    // From here the frame is fixed, so a change of the image's current frame no longer makes the
    // profiles stale.
    profiles.SetFrameIndex(0);
    EXPECT_THAT(Values(), Near({1}));
    image.SetCurrentFrame(0);
    EXPECT_FALSE(profiles.IsStale());
    // The sample at x = 0.5 now averages 8 and 2. The calibrations below turn that 5 into 10 and
    // then 15; the second time only the calibration object is changed, without setting it on the
    // image again.
    image.CreateDataAccess().WriteArea(0, 0, 0, 0, MakeArray({8.0f}));
    EXPECT_THAT(Values(), Near({5}));

    const auto calibration = api::IntensityCalib::Create(CLSID_HxIntensityCalib);
    calibration.SetPoints(MakeArray({0, 0, 100, 200}));
    image.SetIntensityCalibration(calibration);
    EXPECT_THAT(Values(), Near({10}));
    calibration.SetPoints(MakeArray({0, 0, 100, 300}));
    EXPECT_THAT(Values(), Near({15}));
    profiles.SetCalibratedIntensity(false);
    EXPECT_THAT(Values(), Near({5}));
}

TEST_F(LineProfiles, KeepTheSizeOfASampleInPixelsWhenTheUnitChanges)
{
    Use(Ramp(), {{0, 0, 12, 0}, {0, 0, 0, 12}});
    const api::SpatialCalib calibration = Calibrate(2, -2);
    EXPECT_THAT(Numbers(profiles.LengthPerSample()), Near({1, 1}));
    profiles.SetCalibratedLength(true);
    EXPECT_THAT(Numbers(profiles.LengthPerSample()), Near({2, 2}));
    EXPECT_THAT(Numbers(profiles.NumberOfSamples()), ElementsAre(12, 12));

    // One pixel is now worth the mean of the scales, (2 + 4) / 2 = 3 units. The lines are 24 and
    // 48 units long, hence 8 and 16 samples. The last sample of the second covers 0.75 pixels,
    // with its middle at y = 11.625.
    calibration.SetScaleY(4);
    EXPECT_EQ(profiles.LengthPerSampleDesired(), 3);
    EXPECT_THAT(Numbers(profiles.NumberOfSamples()), ElementsAre(8, 16));
    EXPECT_NEAR(Values(1).back(), 3 * 11.625, 1e-4);

    const auto own = api::SpatialCalib::Create(CLSID_HxSpatialCalib);
    own.SetScaleX(4);
    own.SetScaleY(8);
    // The lines' own calibration takes precedence over the image's: (4 + 8) / 2 = 6.
    lines.SetSpatialCalibration(own);
    EXPECT_THAT(Numbers(profiles.LengthPerSample()), Near({6, 6}));
}

TEST_F(LineProfiles, ReadOnlyTheFeaturesThatChanged)
{
    Use(Ramp(), {{0, 0, 1, 0}, {0, 1, 1, 1}});
    EXPECT_THAT(Values(1), Near({4}));
    // Every pixel is now 0, so a profile that still shows its old value was not read again.
    DarkenInSecret();
    lines.SetFeaturePoints(1, MakeArray({0, 2, 2, 2}));
    EXPECT_THAT(Values(0), Near({1}));
    EXPECT_THAT(Values(1), Near({0, 0}));

    lines.As<api::HasObject>().SetNotifyEnabled(false);
    lines.SetFeaturePoints(2, MakeArray({0, 0, 3, 0}));
    EXPECT_THAT(Values(2), Near({0, 0, 0}));
}

TEST_F(LineProfiles, FailWhenSamplingIsCancelledOrAbsurd)
{
    Use(Ramp(), {{0, 0, 1, 0}, {0, 1, 1, 1}});
    {
        // Cancels at the first report past the start. The recorder's scope ends before the next
        // read, which must succeed in spite of the cancelled one.
        const ProgressRecorder cancel([](const auto& report) { return report.fraction > 0; });
        EXPECT_REPORTED(hxheCancelled, profiles.NumberOfSamples());
    }
    EXPECT_THAT(Values(1), Near({4}));

    // A line of length 1 would need a million million samples, which must end in an error and not
    // in an attempt to store them.
    profiles.SetLengthPerSampleDesired(1e-12);
    EXPECT_REPORTED(E_OUTOFMEMORY, Values());
    EXPECT_ERROR(E_POINTER, profiles.CountOfProfiles());
}

TEST_F(LineProfiles, CheckTheirSettingsAndAnnounceChanges)
{
    using I = IHxLineProfiles;
    Use(Ramp(2), {{0, 0, 9, 0}});
    const std::pair<DISPID, double> kRefused[] = {
        {I::kIdFrameIndex, -1},
        {I::kIdVirtualWidth, -1},
        {I::kIdVirtualWidth, NAN},
        {I::kIdSampleMode, 2},
        {I::kIdNumberOfSamplesDesired, 0},
        {I::kIdLengthPerSampleDesired, 0},
        {I::kIdLengthPerSampleDesired, INFINITY},
    };
    for (const auto& [id, value] : kRefused)
        EXPECT_ERROR(E_INVALIDARG, profiles.Put(id, value)) << id;

    // The values are read first because only profiles that are up to date can be announced as
    // stale.
    Values();
    NotificationRecorder notices(profiles.Get());
    profiles.SetVirtualWidth(1);
    profiles.SetNumberOfSamplesDesired(5);
    profiles.SetVirtualWidth(1000);
    profiles.SetFrameIndex(1);
    // The width of 1 is no change and is not announced. The number of samples has no effect in the
    // current mode, so it makes nothing stale. The frame does, but the width of 1000, cut to 90,
    // has already done so.
    EXPECT_THAT(notices.TakeChanges(), ElementsAre(I::kIdNumberOfSamplesDesired, I::kIdVirtualWidth,
                                                   I::kIdIsStale, I::kIdFrameIndex));
    EXPECT_EQ(profiles.VirtualWidth(), 90);

    const api::LineProfiles copy = profiles.Duplicate();
    EXPECT_EQ(Numbers(copy.ProfileValues(0)), Values());
    // Equal settings keep the values valid, so no kIdIsStale follows. The changed mode below does
    // bring it, and the copied number of samples, 5, comes into force.
    profiles.CopyFrom(copy);
    EXPECT_THAT(notices.TakeChanges(), ElementsAre(I::kIdCopyFrom));
    copy.SetSampleMode(hxlpsmFixedNumberOfSamples);
    profiles.CopyFrom(copy);
    EXPECT_THAT(notices.TakeChanges(), ElementsAre(I::kIdCopyFrom, I::kIdIsStale));
    EXPECT_EQ(Values().size(), 5);
}

TEST_F(LineProfiles, NeedLinesOrRegionsUnderAnImage)
{
    const api::Image ramp = Ramp();
    EXPECT_REPORTED(hxheConnectionRefused, engine.CreateObject(u"HxLineProfiles", ramp));
    const auto loose = api::LineProfiles::Create(CLSID_HxLineProfiles);
    EXPECT_REPORTED(kNoAncestorImage, loose.ProfileValues());
    EXPECT_ERROR(E_POINTER, loose.NumberOfChannels());

    const auto own = Create<api::Lines>(u"HxLines", ramp.Get());
    profiles = MemberOf<api::LineProfiles>(own.Get(), u"Profiles");
    EXPECT_EQ(profiles.ProfileValues().Shape(), Shape(0));
    ramp.Close();
    EXPECT_REPORTED(kNoAncestorImage, profiles.ProfileValues());
}

} // namespace
} // namespace hx::test
