#include "imagesets/common/set_routines.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using SetRoutinesTest = HostTest;

TEST_F(SetRoutinesTest, GiveEachDimensionItsValue)
{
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
    EXPECT_EQ(calibration.Name(), u"cells.01");
    EXPECT_EQ(imagesets::CreateIntensityCalibration(engine, engine.Raw(), "plain").Name(),
              u"plain");
    EXPECT_ERROR(E_POINTER, imagesets::CreateSpatialCalibration(engine, nullptr));
}

} // namespace
} // namespace hx::test
