#include "interfaces/host/morphology.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using MorphologyOperator = HostTest;

TEST_F(MorphologyOperator, MapsTheCheapestWayToTheBackground)
{
    const api::Image image = PaintImage(hxptGray8, 21, 21, 1, [](const SamplePlace& at) {
        return at.x == 10 && at.y == 10 ? 50 : 51;
    });
    const auto morphology = MemberOf<api::Morpho>(image.Get(), u"Morphology");
    const api::Image map = morphology.DistanceMap(50, 17, 24, 38, 70, hxicfTemporary);

    const struct {
        int dx;
        int dy;
        double distance;
    } kPlaces[] = {{0, 0, 0},  {1, 0, 17}, {0, 2, 34}, {1, 1, 24},  {2, 1, 38}, {1, 2, 38},
                   {3, 1, 55}, {2, 3, 62}, {5, 0, 70}, {10, 3, 17}, {9, 9, 34}};
    for (const auto& [dx, dy, distance] : kPlaces) {
        for (const auto& [signX, signY] : {std::pair(1, 1), {1, -1}, {-1, 1}, {-1, -1}})
            EXPECT_EQ(PixelAt(map, 10 + signX * dx, 10 + signY * dy)[0], distance) << dx << dy;
    }
    EXPECT_ERROR(E_INVALIDARG, morphology.DistanceMap(0, 17, 0, 38, -1, hxicfTemporary));
}

TEST_F(MorphologyOperator, ErodesInPlaceAndAnnouncesThat)
{
    const api::Image image = DrawImage({"######", "####7#", "######", ".#####", "######"});
    NotificationRecorder recorder(image.Get());
    Create<api::Morpho>(u"HxMorpho").Erode(image);

    EXPECT_TRUE(SameImage(image, DrawImage({"......", ".##77.", "..#77.", "..###.", "......"})));
    EXPECT_THAT(recorder.TakeChanges(), testing::Contains(IHxImage::kIdCurrentFrame));
}

} // namespace
} // namespace hx::test
