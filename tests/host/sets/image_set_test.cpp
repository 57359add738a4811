#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/host_members.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;
using ImageSetTest = HostTest;

std::vector<LONG> FramesOf(const api::FrameSources& planes)
{
    std::vector<LONG> frames;
    for (LONG i = 0; i < planes.Count(); ++i)
        frames.push_back(planes.Item(i).Frame());
    return frames;
}

TEST_F(ImageSetTest, LaysFramesOutWithZFastest)
{
    const api::Image first = NewImage(hxptGray8, 5, 4, 6);
    const api::Image second = NewImage(hxptGray8, 5, 4, 6);
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    const api::ImageSetExtents extents = SetExtents({{hxsdZ, 3}, {hxsdTime, 2}});
    set.AddImage(second, extents, SetLocation({{hxsdChannel, 1}}));
    set.AddImage(first, extents);

    EXPECT_EQ(set.Width(), 5);
    EXPECT_EQ(set.FrameCount(), 12);
    EXPECT_EQ(set.Length(hxsdChannel), 2);
    EXPECT_EQ(set.Length(hxsdSite), 1);

    const auto plane = set.FrameSource(SetLocation({{hxsdChannel, 1}, {hxsdZ, 1}, {hxsdTime, 1}}));
    EXPECT_EQ(plane.Image().Raw(), second.Raw());
    EXPECT_EQ(plane.Frame(), 4);
    EXPECT_EQ(plane.Location().Index(hxsdTime), 1);
    EXPECT_FALSE(set.FrameSource(SetLocation({{hxsdSite, 1}})));

    EXPECT_THAT(FramesOf(set.FrameSources()), ElementsAre(0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5));
    EXPECT_EQ(set.FrameSources().Item(0).Image().Raw(), first.Raw());
    EXPECT_REPORTED(hxheTooFewFrames, set.AddImage(first, SetExtents({{hxsdZ, 7}})));
}

TEST_F(ImageSetTest, TheActiveRegionNarrowsTheWalk)
{
    const auto set = MakeImageSet({NewImage(hxptGray8, 2, 2, 4), NewImage(hxptGray8, 2, 2, 4)});
    const api::RegionSections sections = set.ActiveRegion().Sections();
    sections.Item(hxsdZ).SetLocation(2);
    EXPECT_THAT(FramesOf(set.FrameSources(set.ActiveRegion())), ElementsAre(2, 3, 2, 3));

    sections.Item(hxsdChannel).SetExtent(1);
    sections.Item(hxsdZ).SetValues(HXU::MakeArray({3, 0}));
    EXPECT_THAT(FramesOf(set.FrameSources(set.ActiveRegion())), ElementsAre(0, 3));
}

TEST_F(ImageSetTest, KeepsAndAnnouncesItsCurrentLocation)
{
    const auto set = MakeImageSet({NewImage(hxptGray8, 2, 2, 4)});
    NotificationRecorder recorder(set.Get());
    const api::ImageSetLocations location = SetLocation({{hxsdZ, 3}});
    set.SetCurrentLocation(location);
    location.SetIndex(hxsdZ, 4);

    EXPECT_REPORTED(hxheIndexOutOfRange, set.SetCurrentLocation(location));
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 3);
    EXPECT_THAT(recorder.TakeChanges(), ElementsAre(IHxImageSet::kIdCurrentLocation));
}

TEST_F(ImageSetTest, AnImageKnowsItsSetButDoesNotKeepItAlive)
{
    const api::Image image = NewImage(hxptGray8, 2, 2);
    api::ImageSet set = MakeImageSet({image});
    const api::ObjMgrItem link = HXU::GetExtendedPropertyItem(image.Get(), hxhmImageSet);
    EXPECT_EQ(link.Target().As<api::ImageSet>().Raw(), set.Raw());

    set = nullptr;
    EXPECT_FALSE(link.Target());
}

} // namespace
} // namespace hx::test
