/*
 * Checks against a running host the routines that size the dimensions of a set and that create,
 * name and share its calibrations. The longest test follows one keeper of raised signed
 * calibrations through several images. Its steps depend on their order: the calibrations it gets
 * first are shared objects, and they are edited at the end to see that the keeper notices.
 */
#include "imagesets/common/set_routines.h"

#include "common/pixels/signed_samples.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using SetRoutinesTest = HostTest;

TEST_F(SetRoutinesTest, GiveEachDimensionItsValue)
{
    // Sizes come in the order of the host's dimensions, with channel first and time fifth; a
    // dimension that the location does not name gets 0.
    EXPECT_THAT(
        imagesets::GetImageSetDimensionSizes(SetLocation({{hxsdChannel, 2}, {hxsdTime, 7}})),
        testing::ElementsAre(2, 0, 0, 0, 7, 0, 0));
    EXPECT_ERROR(E_POINTER, imagesets::GetImageSetDimensionSizes({}));
}

TEST_F(SetRoutinesTest, NameCalibrationsAfterTheirFile)
{
    const api::SpatialCalib calibration =
        imagesets::CreateSpatialCalibration(engine, engine.Raw(), "/any/where/cells.01.tif");
    ASSERT_TRUE(calibration);
    // Only the last extension goes, so the ".01" stays.
    EXPECT_EQ(calibration.Name(), u"cells.01");
    EXPECT_EQ(imagesets::CreateIntensityCalibration(engine, engine.Raw(), "plain").Name(),
              u"plain");
    EXPECT_ERROR(E_POINTER, imagesets::CreateSpatialCalibration(engine, nullptr));
}

TEST_F(SetRoutinesTest, ShareTheRaisedSignedCalibrationOfADepthAndFileUntilItChanges)
{
    // Each call uses a new image and returns what that image holds, so equal results mean that two
    // images share one calibration.
    const auto calibrated = [&](imagesets::RaisedSignedCalibrations& kept, int bits,
                                const std::filesystem::path& path = {}) {
        const api::Image image = NewImage(hxptGray16, 1, 1);
        kept.Calibrate(engine, engine.Raw(), image, bits, path);
        return image.IntensityCalibration();
    };
    imagesets::RaisedSignedCalibrations kept;
    const api::IntensityCalib first = calibrated(kept, 16);
    EXPECT_TRUE(HXU::HasRaisedSignedPoints(first, 16));
    EXPECT_EQ(calibrated(kept, 16), first);
    // Another keeper, or none, is given the host's equal one.
    imagesets::RaisedSignedCalibrations other;
    EXPECT_EQ(calibrated(other, 16), first);
    const api::Image alone = NewImage(hxptGray16, 1, 1);
    imagesets::CalibrateRaisedSigned(engine, engine.Raw(), alone, 16);
    EXPECT_EQ(alone.IntensityCalibration(), first);

    const api::IntensityCalib twelve = calibrated(kept, 12);
    EXPECT_TRUE(HXU::HasRaisedSignedPoints(twelve, 12));
    // The file is part of the key: the same 16 bits with a path give another calibration, named
    // after it.
    const api::IntensityCalib named = calibrated(kept, 16, "/any/where/cells.dv");
    EXPECT_EQ(named.Name(), u"cells");
    EXPECT_TRUE(HXU::HasRaisedSignedPoints(named, 16));
    EXPECT_NE(named, first);

    // A user's change through one image is no calibration of the next.
    first.SetName(u"edited");
    const api::IntensityCalib after = calibrated(kept, 16);
    EXPECT_NE(after, first);
    EXPECT_EQ(after.Name(), u"");
    EXPECT_TRUE(HXU::HasRaisedSignedPoints(after, 16));
    // Changing the points makes the kept calibration for 12 bits stale just as a new name does, so
    // the next image must get a correct one.
    HXU::SetRaisedSignedPoints(twelve, 8);
    EXPECT_TRUE(HXU::HasRaisedSignedPoints(calibrated(kept, 12), 12));
}

} // namespace
} // namespace hx::test
