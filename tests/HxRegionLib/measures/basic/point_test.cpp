/*
 * Checks the measures of point features: calibrated locations, image density, and the line, circle
 * and arc fitted to a set of points. The tests draw points, may calibrate or replace the image,
 * and compare numbers or the features that a fit returns. The fits on one collection share a
 * fraction of outliers, so a setting made through one of them shows in the others. Several tests
 * read, change something and read again, which makes the order of their steps part of the check.
 */
#include "tests/HxRegionLib/measures/basic/measuring.h"

namespace hx::test {
namespace {

class PointMeasures : public MeasuringTest {
protected:
    api::MeasPtBestFit Fit(const api::Features& points, std::u16string_view name) const
    {
        return MemberOf<api::MeasPtBestFit>(points.Raw(), name);
    }

    /// The centre and the two axes.
    Numbers CircleOf(const api::Features& points) const
    {
        Numbers circle(5);
        ResultOf(points, u"mrPtBestFitCircleAsRegion")
            .As<api::Regions>()
            .GetEllipse(0, circle[0], circle[1], circle[2], circle[3], circle[4]);
        // GetEllipse fills in five numbers; the last one, the rotation, says nothing about a
        // circle and is dropped.
        circle.pop_back();
        return circle;
    }
};

TEST_F(PointMeasures, LocationsAreCalibratedAndFollowAMove)
{
    const api::Features points = Points({1, 2, 3.5, 4});
    Calibrate(image, 2, -10);
    EXPECT_THAT(NumbersOf(points, u"maPtLocationXY"), AreNear({2, -20, 7, -40}));
    EXPECT_THAT(NumbersOf(points, u"mPtLocationX"), AreNear({2, 7}));
    // The move is in pixels, not in calibrated units: an x of 1 becomes 2 and reads 4, and a y of
    // 2 becomes 3 and reads -30.
    points.Move(1, 1);
    EXPECT_THAT(NumbersOf(points, u"mPtLocationX"), AreNear({4, 9}));
    EXPECT_THAT(NumbersOf(points, u"mPtLocationY"), AreNear({-30, -50}));
}

TEST_F(PointMeasures, LocationsFollowChangesThatNobodyAnnounced)
{
    const api::Features points = Points({1, 2, 3, 4});
    const api::SpatialCalib calibration = Calibrate(image, 2, 1);
    EXPECT_THAT(NumbersOf(points, u"mPtLocationX"), AreNear({2, 6}));

    // Each of these is measured for the first time, from what the one before has left behind.
    points.As<api::HasObject>().SetNotifyEnabled(false);
    points.SetFeaturePoints(-1, HXU::MakeArray({5, 6, 7, 8, 9, 10}));
    EXPECT_THAT(NumbersOf(points, u"mPtLocationY"), AreNear({6, 8, 10}));
    calibration.As<api::HasObject>().SetNotifyEnabled(false);
    calibration.SetScaleX(10);
    EXPECT_THAT(NumbersOf(points, u"maPtLocationXY"), AreNear({50, 6, 70, 8, 90, 10}));
}

TEST_F(PointMeasures, TheDensityAtAPointDoesNotDependOnTheOthers)
{
    image = PaintImage(hxptGray8, 20, 10, 2,
                       [](const SamplePlace& at) { return at.x + 10 * at.y + 100 * at.frame; });
    const api::Features points = Points({4.25, 3.75, 19, 9, -3, 2, 1e30f, 5});
    // Between pixels the value is interpolated: 4.25 + 10 x 3.75 = 41.75. The last pixel, (19, 9),
    // still counts, while places outside the image give 0, even one far beyond the range of an
    // integer.
    EXPECT_THAT(NumbersOf(points, u"mPtDensity"), AreNear({41.75, 109, 0, 0}));
    EXPECT_THAT(NumbersOf(Points({4.25, 3.75}), u"mPtDensity"), AreNear({41.75}));
    EXPECT_THAT(NumbersOf(Points({50, 50}), u"mPtDensity"), AreNear({0}));

    const auto doubled = api::IntensityCalib::Create(u"HxCalLib.HxIntensityCalib");
    doubled.SetPoints(HXU::MakeArray({0.0, 0.0, 255.0, 510.0}));
    image.SetIntensityCalibration(doubled);
    image.SetCurrentFrame(1);
    // Frame 1 adds 100 to the raw values and the calibration doubles the sum, so 141.75 becomes
    // 283.5.
    EXPECT_THAT(NumbersOf(points, u"mPtDensity"), AreNear({283.5, 418, 0, 0}));
    EXPECT_THAT(NumbersOf(points, u"mPtDensityUncalib"), AreNear({141.75, 209, 0, 0}));

    const auto homeless = Create<api::Features>(u"HxPoints");
    homeless.SetFeaturePoints(0, HXU::MakeArray({1.0f, 1.0f}));
    EXPECT_THAT(NumbersOf(homeless, u"mPtDensity"), AreNear({0}));
}

TEST_F(PointMeasures, TheFitsShareTheFractionOfOutliers)
{
    Path path = ArcPath(100, 90, 40, 0, 324, 10);
    // One stray point goes in front and one behind, so leaving out points at one end of the list
    // would not remove both.
    path.insert(path.begin(), {170, 20});
    path.insert(path.end(), {90, 95});
    const api::Features points = Points(path);
    EXPECT_THAT(CircleOf(points), testing::Not(AreNear({100, 90, 80, 80}, 1)));

    // 12 x 0.87 rounds to 10.
    const api::MeasPtBestFit line = Fit(points, u"mlPtBestFitLineAsLine");
    NotificationRecorder notifications(line.Raw());
    line.SetOutliersFraction(0.13);
    line.SetOutliersFraction(0.13);
    // The second call sets the value that is already held and announces nothing.
    EXPECT_THAT(notifications.TakeChanges(), testing::ElementsAre(8376));
    EXPECT_THAT(CircleOf(points), AreNear({100, 90, 80, 80}));
    EXPECT_EQ(Fit(points, u"mlPtBestFitArcAsLine").OutliersFraction(), 0.13);
}

TEST_F(PointMeasures, PointsOnAShortArcGiveTheirCircle)
{
    const api::Features points = Points(ArcPath(100, 90, 40, 20, 60, 12));
    EXPECT_THAT(CircleOf(points), AreNear({100, 90, 80, 80}, 1e-3));
    EXPECT_THAT(NumbersOf(ResultOf(points, u"mlPtBestFitArcAsLine"), u"mLnBestFitArcAngle"),
                AreNear({40}, 1e-3));
}

TEST_F(PointMeasures, TheLineIsThePrincipalAxisOfThePointsThatAreKept)
{
    const api::Features points = Points({0, 1, 1, 0, 3, 7, 9, 10, 10, 9});
    const auto fitted = [&](double outliers) {
        Fit(points, u"mlPtBestFitLineAsLine").SetOutliersFraction(outliers);
        return PointsOf(ResultOf(points, u"mlPtBestFitLineAsLine"), 0);
    };
    // Of five points, 5 x 0.72 = 3.6 rounds to 4, which drops (3, 7). The other four lie evenly
    // about y = x, and the outermost ones project onto it at (0.5, 0.5) and (9.5, 9.5).
    EXPECT_THAT(fitted(0.28), AreNear({0.5, 0.5, 9.5, 9.5}));
    // A negative fraction acts like 0.
    EXPECT_EQ(fitted(-1), fitted(0));
    EXPECT_NE(fitted(0), fitted(0.28));
    // Points one above another give a line that is exactly upright, however long.
    const api::Features upright = Points({7, 0, 7, 4000, 7, 2500});
    const api::Features line = ResultOf(upright, u"mlPtBestFitLineAsLine");
    EXPECT_THAT(PointsOf(line, 0), AreNear({7, 0, 7, 4000}, 1e-3));
    // The line runs down the screen and angles count counter-clockwise, so it reads 270 and not
    // 90.
    EXPECT_THAT(NumbersOf(line, u"mLnAngle"), AreNear({270}, 1e-6));
}

TEST_F(PointMeasures, TheArcReportsItsFitUntilItIsEdited)
{
    // Unequal scales tell the fit that was handed on from a new one.
    const api::Features arc =
        ResultOf(Points(ArcPath(100, 90, 40, 90, -150, 3)), u"mlPtBestFitArcAsLine");
    Calibrate(image, 2, 3);
    EXPECT_THAT(NumbersOf(arc, u"maLnStartXY"), AreNear({200, 150}));
    EXPECT_THAT(NumbersOf(arc, u"mLnBestFitArcCenterY"), AreNear({270}));
    // The radius takes the x scale, 40 x 2 = 80, whereas the y of the centre takes the other one,
    // 90 x 3 = 270.
    EXPECT_THAT(NumbersOf(arc, u"mLnBestFitArcRadius"), AreNear({80}));
    EXPECT_THAT(NumbersOf(arc, u"mLnBestFitArcAngle"), AreNear({-240}));

    Calibrate(image, 1, 1);
    arc.Move(5, 0);
    // The move shifts the centre from 100 to 105. The tolerance is wider because the value no
    // longer comes from the fit that was handed on.
    EXPECT_THAT(NumbersOf(arc, u"mLnBestFitArcCenterX"), AreNear({105}, 0.1));
}

TEST_F(PointMeasures, AFitThatFailsLeavesNoEarlierResult)
{
    const api::Features points = Points({8, 9, 2, 9, 5, 0});
    // Each of the three points is exactly 5 away from (5, 5), so both axes are 10.
    EXPECT_THAT(CircleOf(points), AreNear({5, 5, 10, 10}));
    EXPECT_EQ(ResultOf(points, u"mlPtBestFitArcAsLine").Count(), 1);

    // The third point joins the others at y = 9. Points in a row have no circle, though a line
    // still fits them.
    points.SetFeaturePoints(2, HXU::MakeArray({4.0f, 9.0f}));
    EXPECT_EQ(ResultOf(points, u"mrPtBestFitCircleAsRegion").Count(), 0);
    EXPECT_EQ(ResultOf(points, u"mlPtBestFitArcAsLine").Count(), 0);
    EXPECT_EQ(ResultOf(points, u"mlPtBestFitLineAsLine").Count(), 1);
    points.Reset();
    EXPECT_EQ(ResultOf(points, u"mlPtBestFitLineAsLine").Count(), 0);
}

} // namespace
} // namespace hx::test
