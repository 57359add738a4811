#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/host_members.types.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

class OpenTest : public TifSetTest, public testing::WithParamInterface<const char*> {};

std::vector<std::u16string> ChannelNames(const api::ImageSet& set)
{
    std::vector<std::u16string> names;
    const api::ImageChannels channels = set.Channels();
    for (LONG c = 0; c < channels.Count(); ++c)
        names.push_back(channels.Item(c).As<api::Channel>().Name());
    return names;
}

TEST_P(OpenTest, DescribesTheSetOfTheFileWithoutItsPixels)
{
    const ThreeChannelSet file;
    WritePlaneFile(folder / "cells.day2.tif", file.Pages(), GetParam());
    const api::ImageSets sets = Open(folder / "cells.day2.tif");
    ASSERT_TRUE(sets);
    ASSERT_EQ(sets.Count(), 1);
    const api::ImageSet set = sets.Item(Variant(LONG{0}));

    EXPECT_EQ(set.Name(), u"cells.day2");
    EXPECT_EQ(set.FileName(), PathText(folder / "cells.day2.tif"));
    EXPECT_EQ(set.Length(hxsdChannel, {}), 3);
    EXPECT_EQ(set.Length(hxsdZ, {}), 5);
    EXPECT_EQ(set.Length(hxsdTime, {}), 2);
    EXPECT_EQ(set.ImageCount(), 0);
    EXPECT_THAT(ChannelNames(set), testing::ElementsAre(u"DAPI", u"FITC", u"TRITC"));
    EXPECT_EQ(set.Channels().Item(0).Tint(), hxTintNone);
    EXPECT_EQ(set.Channels().Item(1).Tint(), 0x00FF00);

    const api::ZPositions z = set.ZPositions();
    EXPECT_EQ(z.Name(), u"cells.day2 Z positions");
    EXPECT_EQ(z.Description(), u"Z focus positions for cells.day2");
    EXPECT_EQ(z.PlaneCount(), 5);
    EXPECT_EQ(z.ZType(), hxztZStack);
    EXPECT_EQ(HXU::ToVector<double>(z.Range()), (std::vector<double>{0, 8}));
    const api::TimePoints times = set.TimePoints();
    ASSERT_EQ(times.Count(), 2);
    EXPECT_EQ(times.Item(1).Time(), 30.0);
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 2);

    // Each plane is declared to come from its page.
    const api::FrameSource page = set.FrameSource(SetLocation({{hxsdChannel, 2}, {hxsdZ, 4}}));
    EXPECT_EQ(page.FilePath(), PathText(folder / "cells.day2.tif"));
    EXPECT_EQ(page.FileFrame(), 24);

    const api::ObjMgrItem opener = HXU::GetExtendedPropertyItem(set.Get(), hxhmImageSetFile);
    ASSERT_TRUE(opener);
    EXPECT_TRUE(api::Unknown(ObjectOf(opener.Value())) == plugin);
}

TEST_P(OpenTest, LoadsOneImageOverItsFramesForEachChannel)
{
    const ThreeChannelSet file;
    WritePlaneFile(folder / "set.tif", file.Pages(), GetParam());
    const api::ImageSet set = Open(folder / "set.tif").Item(Variant(LONG{0}));
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);

    ASSERT_EQ(set.ImageCount(), 3);
    const api::Image tritc = set.FrameSource(SetLocation({{hxsdChannel, 2}})).Image();
    EXPECT_EQ(tritc.Name(), u"TRITC");
    EXPECT_EQ(tritc.Description(), u"Image for channel 'TRITC' for set 'set'");
    EXPECT_EQ(tritc.FrameCount(), 10);
    EXPECT_TRUE(tritc.Visible());
    EXPECT_EQ(tritc.SpatialCalibration().ScaleX(), 0.5);
    EXPECT_EQ(tritc.SpatialCalibration().ScaleY(), 0.25);
    const api::Image dapi = set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
    EXPECT_EQ(dapi.RangeMinimum(), 100);
    EXPECT_EQ(dapi.RangeMaximum(), 4000);

    // Frames are read when they are asked for, also once the host holds no plug-in.
    plugin = nullptr;
    EXPECT_EQ(PixelBytes(tritc, 4), StoredSamples(file.page, 24));
    EXPECT_EQ(PixelBytes(dapi, 9), StoredSamples(file.page, 9));
}

TEST_P(OpenTest, CountsOnlyThePagesOfTheFirstPagesSize)
{
    const ThreeChannelSet file;
    std::vector<PlaneFile> pages = file.Pages();
    PlaneFile reduced = file.page;
    reduced.width = 8;
    reduced.height = 6;
    reduced.subfileType = FILETYPE_REDUCEDIMAGE;
    PlaneFile odd = file.page;
    odd.width = 20;
    pages.insert(pages.begin() + 10, {reduced, odd});
    WritePlaneFile(folder / "set.tif", pages, GetParam());
    const api::ImageSet set = Open(folder / "set.tif").Item(Variant(LONG{0}));
    EXPECT_EQ(set.SizeFrames(), 30);
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);

    const api::Image tritc = set.FrameSource(SetLocation({{hxsdChannel, 2}})).Image();
    EXPECT_EQ(PixelBytes(tritc, 4), StoredSamples(file.page, 26));
    const api::Image dapi = set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
    EXPECT_EQ(PixelBytes(dapi, 9), StoredSamples(file.page, 9));
    EXPECT_EQ(PixelBytes(dapi, 0), StoredSamples(file.page, 0));
}

TEST_P(OpenTest, KeepsTheDimensionsThatThePagesCanFill)
{
    ThreeChannelSet file;
    file.header = DimensionHeaderTag({{"X", 16, 0.5, "um"},
                                      {"Y", 12, 0.25, "um"},
                                      {"Z", 5, 2.0, "um"},
                                      {"T", 2'000'000'000, 1, "s"}});
    WritePlaneFile(folder / "claims.tif", file.Pages(), GetParam());
    const api::ImageSet claims = Open(folder / "claims.tif").Item(Variant(LONG{0}));
    EXPECT_EQ(claims.Length(hxsdZ, {}), 5);
    EXPECT_EQ(claims.Length(hxsdTime, {}), 2);
    EXPECT_EQ(claims.TimePoints().Count(), 2);

    file.header =
        DimensionHeaderTag({{"X", 16, 0.5, "um"}, {"Y", 12, 0.25, "um"}, {"Z", -4, 2.0, "um"}});
    WritePlaneFile(folder / "negative.tif", file.Pages(), GetParam());
    const api::ImageSets sets = Open(folder / "negative.tif");
    const api::ImageSet negative = sets.Item(Variant(sets.Count() - 1));
    EXPECT_EQ(negative.Length(hxsdZ, {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, OpenTest, testing::Values("w", "w8"));

} // namespace
} // namespace hx::test
