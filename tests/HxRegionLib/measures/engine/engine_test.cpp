// What the engine keeps between measurements must never show in their values.

#include "HxRegionLib/frame/messages.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/host/errors.h"
#include "tests/HxRegionLib/measures/engine/engine_fixture.h"

namespace hx::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::NanSensitiveDoubleEq;
using testing::Pointwise;

// The loops step through every number from the first id to the last, so the ids between them must
// be without gaps.
constexpr LONG kFirstId = ID_mRgnArea;
constexpr LONG kLastId = ID_maRgnFourierDescriptor;

class RegionEngine : public EngineTest {
protected:
    api::Regions NewScene(hxOptionFlags options = hxofNoFlags) const
    {
        // Five regions of different kinds: Blob with its holes, a single pixel, a pair that
        // touches that pixel only at a corner, a disc and a square. The line from column 60
        // overlaps the disc, which ends at column 62, and so becomes a tail on it. The square runs
        // from (75, 35) to (84, 44) and lies partly outside the image of 80 x 40.
        return RegionsOn(color,
                         AnyOf({Blob(), Block(30, 0, 1, 1), Block(31, 1, 2, 1), Disc(50, 20, 12),
                                Block(60, 20, 9, 1), Block(75, 35, 10, 10)}),
                         options);
    }

    /// Every measurement against that of a copy, of which nothing else is asked.
    static void ExpectSameAsNewCopies(const api::Regions& regions)
    {
        for (LONG id = kFirstId; id <= kLastId; ++id) {
            // A new copy for each id, so that no result of an earlier measurement can reach the
            // value it is compared with.
            const auto copy = api::Regions::Query(regions.Duplicate());
            EXPECT_THAT(ValuesOf(regions, id),
                        Pointwise(NanSensitiveDoubleEq(), ValuesOf(copy, id)))
                << id;
        }
    }

    const api::Image color = NoiseImage(hxptRGB8, 80, 40, 2);
};

TEST_F(RegionEngine, GivesTheSameValuesWhateverWasAskedOrChangedBefore)
{
    const api::Regions regions = NewScene();
    // The changes add up: each acts on the state that those before it left. The first does
    // nothing, which checks the scene as it was made. The spatial calibration is first replaced
    // and then edited in place, two changes that could be noticed in different ways.
    const std::function<void()> kChanges[] = {
        [] {},
        [&] { regions.Move(1, 2); },
        [&] { color.SetSpatialCalibration(Calibration(0.5, -2, 10)); },
        [&] { color.SpatialCalibration().SetScaleX(3); },
        [&] {
            // This calibration falls from 5 to -5, so intensities change their order and some lie
            // below zero.
            CalibrateIntensity(color, {0, 5, 255, -5});
        },
        [&] { color.SetCurrentFrame(1); },
        [&] { color.CreateDataAccess().WriteRow(22, HXU::NewArray<BYTE>(80 * 3)); },
        [&] { MemberOf<api::Regions>(color.Get(), u"Aoi").SetBox(0, 0, 0, 69, 29); },
        [&] { regions.SetOptionFlags(hxofOutlinePixelTiles); },
        [&] { regions.FillHoles(); },
        [&] {
            // With notifications turned off, the engine has to notice the missing region without
            // being told.
            regions.As<api::HasObject>().SetNotifyEnabled(false);
            regions.RemoveFeature(1);
        },
    };
    for (const auto& change : kChanges) {
        SCOPED_TRACE(&change - kChanges);
        change();
        ExpectSameAsNewCopies(regions);
    }
}

TEST_F(RegionEngine, GivesTheSameValuesInUnionForm)
{
    // The same pixels kept in two ways must give equal numbers to the last bit. Plain equality
    // fails for NaN, so this also needs every value of the scene to be a number.
    const api::Regions records = NewScene();
    const api::Regions joined = NewScene(hxofKeepRegionsAsUnion);
    for (LONG id = kFirstId; id <= kLastId; ++id)
        EXPECT_EQ(ValuesOf(joined, id), ValuesOf(records, id)) << id;
}

TEST_F(RegionEngine, NoticesChangesThatNoMeasurementWasWaitingFor)
{
    // One pixel with two samples: 10 in the first frame and 30 in the second.
    const api::Image frames = MakeImage(hxptGray8, 1, 1, {10, 30});
    const api::Regions regions = RegionsOn(frames, Block(0, 0, 1, 1));
    ExpectValues(regions, {{ID_mRgnDensityUncalib, 10}});
    // Halves the raw values, so 10 becomes 5 and, after the change of frame, 30 becomes 15.
    CalibrateIntensity(frames, {0, 0, 100, 50});
    ExpectValues(regions, {{ID_mRgnDensity, 5}});

    // With both measurements removed, none is there when the frame changes. The one made
    // afterwards must still read the new sample and not the 10 from before.
    for (const LONG id : {ID_mRgnDensityUncalib, ID_mRgnDensity})
        engine.ItemOf(MeasureOf(regions, id)).Remove();
    frames.SetCurrentFrame(1);
    ExpectValues(regions, {{ID_mRgnDensity, 15}});
}

TEST_F(RegionEngine, ReadsTheImageAgainWhenAClientSaysThatItIsStale)
{
    const api::Image pixel = MakeImage(hxptGray8, 1, 1, {10});
    const api::Regions regions = RegionsOn(pixel, Block(0, 0, 1, 1));
    const api::ImageData view = pixel.CreateDataAccess();
    // The pointer is fetched before the first measurement. The later store through it is a bare
    // write to memory, with no call by which the host could learn of it, so the value has to be
    // declared stale by hand.
    auto* sample = static_cast<BYTE*>(view.RowPointer(0, hxdaWrite));
    ExpectValues(regions, {{ID_mRgnDensity, 10}});

    *sample = 30;
    MeasureOf(regions, ID_mRgnDensity).SetValueStale(hxmdfOther, false);
    ExpectValues(regions, {{ID_mRgnDensity, 30}});
}

TEST_F(RegionEngine, AListAddsItsPrerequisiteAndASettingAddsNothing)
{
    const api::Regions regions = RegionsOf(Blob());
    const auto measures = MemberOf<api::Measures>(regions.Get(), u"Measures");
    // Asking for the list puts it into the collection, and its setting must not bring in more.
    // Only computing the list adds mRgnMinCaliper, which then has a current value of its own.
    MeasureOf(regions, ID_maRgnCalipers).As<api::MeasureAngles>().SetNumAngles(8);
    EXPECT_EQ(measures.Count(), 1);

    ValuesOf(regions, ID_maRgnCalipers);
    EXPECT_EQ(measures.Count(), 2);
    EXPECT_FALSE(measures.Item(u"mRgnMinCaliper").IsValueStale());
}

TEST_F(RegionEngine, MeasuresNoRegionsAndEmptyOnes)
{
    const auto none = Create<api::Regions>(u"HxRegions", color.Get());
    const auto withGap = Create<api::Regions>(u"HxRegions", color.Get());
    // Filling index 1 leaves an empty region at index 0, so each measurement still has a place for
    // it. The corners are inclusive: 0 to 4 is 5 pixels wide, with an area of 25.
    withGap.SetBox(1, 0, 0, 4, 4);
    for (LONG id = kFirstId; id <= kLastId; ++id) {
        EXPECT_THAT(ValuesOf(none, id), testing::IsEmpty()) << id;
        EXPECT_THAT(ValuesOf(withGap, id), testing::Each(testing::Not(testing::IsNan()))) << id;
    }
    EXPECT_THAT(ValuesOf(withGap, ID_mRgnArea), ElementsAre(0, 25));
    EXPECT_THAT(ValuesOf(withGap, ID_mRgnBoundingBoxWidth), ElementsAre(0, 5));
}

TEST_F(RegionEngine, SharesOfTheAreaOfInterestCountItsPixels)
{
    const auto aoi = MemberOf<api::Regions>(image.Get(), u"Aoi");
    // Two boxes of 20 x 10 pixels with a gap between them. The region's 20 pixels are a share of
    // these 400, not of the 800 in the rectangle around both.
    aoi.SetBox(0, 0, 0, 19, 9);
    aoi.SetBox(1, 0, 30, 19, 39);
    ExpectValues(RegionsOf(Block(0, 0, 5, 4)),
                 {{ID_mRgnPerArea, 20.0 / 400}, {ID_mRgnSizeCount, 15 * 36 / 800.0}});
}

TEST_F(RegionEngine, CancellingLeavesNothingHalfDone)
{
    const api::Regions regions = NewScene();
    for (const LONG id : {ID_mRgnMeanDiameter, ID_mRgnClumpiness}) {
        int steps = 0;
        const ProgressRecorder cancelling([&](const ProgressRecorder::Report& report) {
            // Returning true cancels. With five regions that happens at the seventh step, when
            // part of the work is already done. Other events do not count, because the comparison
            // of the event comes first.
            return report.event == hxpeStepped && ++steps == regions.Count() + 2;
        });
        EXPECT_REPORTED(hxheCancelled, MeasureOf(regions, id).Compute());
    }
    // The cancelled measurements are asked again here along with the others, so leftovers of the
    // broken runs would show as a difference from the copies.
    ExpectSameAsNewCopies(regions);
}

TEST_F(RegionEngine, SurvivesAnEditWhileItMeasures)
{
    const api::Regions regions = NewScene();
    // Gives the engine a finished result to hold before the edits begin.
    ValuesOf(regions, ID_mRgnArea);
    const ProgressRecorder editing([&](const ProgressRecorder::Report& report) {
        if (report.event == hxpeStepped)
            regions.Move(1, 0);
        // The callback never cancels, so the error must come from the regions having moved during
        // the computation.
        return false;
    });
    EXPECT_ERROR(E_FAIL, MeasureOf(regions, ID_mRgnMaxRadius).Compute());
}

TEST_F(RegionEngine, TheNumberOfAnglesIsSharedAndShapesTheLists)
{
    const api::Regions regions = RegionsOf(Block(0, 0, 20, 10));
    const auto angles = MeasureOf(regions, ID_mRgnMinDiameter).As<api::MeasureAngles>();
    const api::Measure circularity = MeasureOf(regions, ID_mRgnCircularity);
    // Circularity gets a value before the recorder starts listening. The number of angles is then
    // set through another measurement, and the change must be reported here too.
    circularity.Compute();
    NotificationRecorder recorder(circularity.Get());

    angles.SetNumAngles(2);
    EXPECT_THAT(recorder.TakeChanges(), Contains(IHxMeasureAngles::kIdNumAngles));
    // Between the centres of its outer pixels the block of 20 x 10 measures 19 x 9, which gives
    // the 171 and the 19.
    ExpectValues(regions,
                 {{ID_mRgnCircularity, 4 * 171 / (3.1415927 * 19 * 19)}, {ID_mRgnMaxDiameter, 0}});

    angles.SetNumAngles(256);
    // Both 2 and 256 are accepted; 33 is odd and 258 is above the largest.
    for (const LONG refused : {0, 33, 258})
        EXPECT_ERROR(E_INVALIDARG, angles.SetNumAngles(refused));
    for (const LONG id : {ID_maRgnRadii, ID_maRgnDiameters, ID_maRgnCalipers})
        EXPECT_EQ(MeasureOf(regions, id).Get(u"value").Shape(), (Shape{1, 256})) << id;
}

TEST_F(RegionEngine, OtherSettingsAreCheckedAndTakeEffect)
{
    const api::Regions regions = RegionsOf(AnyOf({Blob(), Block(5, 10, 4, 30)}));

    const auto fractal = MeasureOf(regions, ID_mRgnFractalDimension).As<api::FractalDimension>();
    // Read before any setting changes, for the comparison after the new lower limit.
    const Numbers before = ValuesOf(regions, ID_mRgnFractalDimension);
    EXPECT_REPORTED(region::kInvalidStrideMin, fractal.SetStrideLengthMin(51));
    EXPECT_REPORTED(region::kInvalidStrideMax, fractal.SetStrideLengthMax(9));
    fractal.SetStrideLengthMin(6);
    // The upper limit is tried again after the lower one has moved, because 11 must be refused
    // while the lower limit is 6.
    EXPECT_REPORTED(region::kInvalidStrideMax, fractal.SetStrideLengthMax(11));
    EXPECT_NE(ValuesOf(regions, ID_mRgnFractalDimension), before);

    const auto texture = MeasureOf(regions, ID_mRgnHeterogeneity).As<api::Heterogeneity>();
    // 0.4 would round to 0 and 99.5 to 100, both out of range. NaN is tried as well because every
    // ordered comparison with it is false, so a check for too small or too large alone would let
    // it pass.
    for (const double refused : {0.4, 99.5, double(NAN)})
        EXPECT_ERROR(E_INVALIDARG, texture.SetIntensityRange(refused));
    texture.SetIntensityRange(10.6);
    EXPECT_EQ(texture.IntensityRange(), 11);

    const auto fourier = MeasureOf(regions, ID_maRgnFourierDescriptor).As<api::FourierDescriptor>();
    // 48 is not a power of two; 256 is one, but too large. 1 and 8 are accepted below.
    for (const LONG refused : {-4, 0, 48, 256})
        EXPECT_ERROR(E_INVALIDARG, fourier.SetNumElements(refused));
    fourier.SetNumElements(1);
    EXPECT_THAT(ValuesOf(regions, ID_maRgnFourierDescriptor), ElementsAre(0));
    fourier.SetNumElements(8);
    fourier.SetOutputType(hxfdPolar);
    // One region, eight elements, and two numbers for each element.
    EXPECT_EQ(fourier.Get(u"value").Shape(), (Shape{1, 8, 2}));
}

} // namespace
} // namespace hx::test
