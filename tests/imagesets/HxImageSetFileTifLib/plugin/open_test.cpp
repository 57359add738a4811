/*
 * Writes small TIFF files, opens them through the plug-in and checks the image set that results:
 * channels, Z positions, time points, frame sources, images and pixels. The tests share one path:
 * WritePlaneFile puts pages into the fixture's folder, Open returns the sets, and LoadImageSet has
 * to run before a frame source is asked for its image. Expected page numbers rest on one order,
 * with Z fastest, then time, then channel. With five Z positions and two time points, a plane is
 * therefore page c x 10 + t x 5 + z. Other tests break the header, the page count or the
 * resolutions and check what the set falls back to.
 */
#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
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

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <limits>

namespace hx::test {
namespace {

using namespace imagesets;

// The parameter is the mode string that the tests hand to WritePlaneFile. WithParamInterface is
// mixed in rather than TestWithParam because the fixture already brings in testing::Test, which
// must be a base only once.
class OpenTest : public TifSetTest, public testing::WithParamInterface<const char*> {};

// Walks the channels by index, so the names come in set order and equal names stay separate
// entries. Tests can thus check order and duplicates with one ElementsAre.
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
    // Nothing else was opened in this test, so index 0 below is surely this file's set.
    ASSERT_EQ(sets.Count(), 1);
    const api::ImageSet set = sets.Item(Variant(LONG{0}));

    // Only the last extension is dropped from the name; the earlier dot in "cells.day2" stays.
    EXPECT_EQ(set.Name(), u"cells.day2");
    EXPECT_EQ(set.FileName(), PathText(folder / "cells.day2.tif"));
    EXPECT_EQ(set.Length(hxsdChannel, {}), 3);
    EXPECT_EQ(set.Length(hxsdZ, {}), 5);
    EXPECT_EQ(set.Length(hxsdTime, {}), 2);
    // Opening describes the planes but makes no image; that is left to LoadImageSet.
    EXPECT_EQ(set.ImageCount(), 0);
    EXPECT_THAT(ChannelNames(set), testing::ElementsAre(u"DAPI", u"FITC", u"TRITC"));
    EXPECT_EQ(set.Channels().Item(0).Tint(), hxTintNone);
    EXPECT_EQ(set.Channels().Item(1).Tint(), 0x00FF00);

    const api::ZPositions z = set.ZPositions();
    EXPECT_EQ(z.Name(), u"cells.day2 Z positions");
    EXPECT_EQ(z.Description(), u"Z focus positions for cells.day2");
    EXPECT_EQ(z.PlaneCount(), 5);
    EXPECT_EQ(z.ZType(), hxztZStack);
    // The range holds the first and last position: five planes at a step of 2 span 4 x 2 = 8.
    EXPECT_EQ(HXU::ToVector<double>(z.Range()), (std::vector<double>{0, 8}));
    const api::TimePoints times = set.TimePoints();
    ASSERT_EQ(times.Count(), 2);
    // Times are fractions of a day, so the second time point, 30 seconds in, is 30 / 86400.
    EXPECT_DOUBLE_EQ(times.Item(1).Time(), 30.0 / 86400);
    // The set starts on the middle plane, index 2 of 0 to 4.
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 2);

    // Each plane is declared to come from its page.
    const api::FrameSource page = set.FrameSource(SetLocation({{hxsdChannel, 2}, {hxsdZ, 4}}));
    EXPECT_EQ(page.FilePath(), PathText(folder / "cells.day2.tif"));
    // Channel 2, Z 4 and the unnamed time 0 give 2 x 10 + 0 x 5 + 4 = 24.
    EXPECT_EQ(page.FileFrame(), 24);

    // The set carries the object that opened it as an extended property. Comparing through
    // api::Unknown asks whether it is the very same object as the plug-in.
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
    // A location that names only the channel means the first plane on the other axes. One image
    // serves all ten planes of its channel, so that plane's source is enough to reach it.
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
    // An image's frame index is t x 5 + z within its channel. Frame 4 of channel 2 is therefore
    // page 24, and frame 9 of channel 0 below is page 9.
    EXPECT_EQ(PixelBytes(tritc, 4), StoredSamples(file.page, 24));
    EXPECT_EQ(PixelBytes(dapi, 9), StoredSamples(file.page, 9));
}

TEST_P(OpenTest, CountsOnlyThePagesOfTheFirstPagesSize)
{
    const ThreeChannelSet file;
    const std::vector<PlaneFile> pages = file.PagesWithAThumbnailAndAnOddPage();
    WritePlaneFile(folder / "set.tif", pages, GetParam());
    const api::ImageSet set = Open(folder / "set.tif").Item(Variant(LONG{0}));
    // The frame count stays 3 x 5 x 2 = 30, although the file has two directories more.
    EXPECT_EQ(set.SizeFrames(), 30);
    // Each plane names the directory that holds it, past the two that are no frames.
    EXPECT_EQ(set.FrameSource(SetLocation({{hxsdZ, 4}, {hxsdTime, 1}})).FileFrame(), 9);
    EXPECT_EQ(set.FrameSource(SetLocation({{hxsdChannel, 1}})).FileFrame(), 12);
    EXPECT_EQ(set.FrameSource(SetLocation({{hxsdChannel, 2}, {hxsdZ, 4}})).FileFrame(), 26);
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);

    const api::Image tritc = set.FrameSource(SetLocation({{hxsdChannel, 2}})).Image();
    // Expected samples go by directory, not by plane: frame 4 of this channel is plane 24, which
    // sits in directory 26. A reader that used the plane number as directory would fail here,
    // while channel 0 below lies before the extra pages and would still pass.
    EXPECT_EQ(PixelBytes(tritc, 4), StoredSamples(file.page, 26));
    const api::Image dapi = set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
    EXPECT_EQ(PixelBytes(dapi, 9), StoredSamples(file.page, 9));
    EXPECT_EQ(PixelBytes(dapi, 0), StoredSamples(file.page, 0));
}

TEST_P(OpenTest, AnAcquisitionCutShortKeepsEachChannelAtItsPagesAndLacksTheRest)
{
    const ThreeChannelSet file;
    std::vector<PlaneFile> pages = file.Pages();
    // Pages 0 to 24 remain: two full channels of ten, and for the third only the five Z positions
    // of its first time point.
    pages.resize(25);
    WritePlaneFile(folder / "short.tif", pages, GetParam());
    const api::ImageSet set = Open(folder / "short.tif").Item(Variant(LONG{0}));
    EXPECT_EQ(set.Length(hxsdTime, {}), 2);
    EXPECT_EQ(set.TimePoints().Count(), 2);
    // Channel c starts at page c x 5 x 2, and pages 25 to 29 were never written.
    EXPECT_EQ(set.FrameSource(SetLocation({{hxsdChannel, 2}, {hxsdZ, 4}})).FileFrame(), 24);
    // Channel 2 at time 1 and Z 0 would be page 25, so the location has no frame source, though
    // the time point itself still counts.
    EXPECT_FALSE(set.FrameSource(SetLocation({{hxsdChannel, 2}, {hxsdTime, 1}})));

    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
    const api::Image fitc = set.FrameSource(SetLocation({{hxsdChannel, 1}})).Image();
    EXPECT_EQ(PixelBytes(fitc, 0), StoredSamples(file.page, 10));
    EXPECT_EQ(PixelBytes(fitc, 9), StoredSamples(file.page, 19));
    const api::Image tritc = set.FrameSource(SetLocation({{hxsdChannel, 2}})).Image();
    EXPECT_EQ(PixelBytes(tritc, 4), StoredSamples(file.page, 24));
    // The third channel's image still has a frame 5, which stands for the absent page 25. Asking
    // for its pixels reports an error instead of giving another page's samples.
    EXPECT_REPORTED(kCorruptSetHeader, PixelBytes(tritc, 5));
}

TEST_P(OpenTest, KeepsTheDimensionsThatThePagesCanFill)
{
    // Claimed time points past the pages are cut to those that the pages reach, and channels
    // that no page is left for are none.
    ThreeChannelSet file;
    // The fixture's own header is replaced before Pages() builds the pages, so the written file
    // carries these sizes.
    file.header = DimensionHeaderTag({{"X", 16, 0.5, "um"},
                                      {"Y", 12, 0.25, "um"},
                                      {"Z", 5, 2.0, "um"},
                                      {"T", 2'000'000'000, 1, "s"}});
    WritePlaneFile(folder / "claims.tif", file.Pages(), GetParam());
    const api::ImageSet claims = Open(folder / "claims.tif").Item(Variant(LONG{0}));
    EXPECT_EQ(claims.Length(hxsdZ, {}), 5);
    // Z is kept at 5, and 30 pages / 5 positions leave 6 time points.
    EXPECT_EQ(claims.Length(hxsdTime, {}), 6);
    EXPECT_EQ(claims.TimePoints().Count(), 6);
    // Those 5 x 6 planes use up the 30 pages for one channel, so the other two described channels
    // are dropped.
    EXPECT_EQ(claims.Channels().Count(), 1);

    // A channel for every range of a long description would leave most without a page.
    std::string many = "[Version Info]\r\n[Intensity Mapping]\r\n";
    // The text describes 1000 channels, but only two pages are written and the header fixes just X
    // and Y. Two channels of one page each are what can be filled.
    for (int c = 0; c < 1000; ++c)
        many += fmt::format("Map Ch{}: Range={:5} to {:5}\r\n", c, 0, 4095);
    const PrivateTag flat = DimensionHeaderTag({{"X", 16, 0.5, "um"}, {"Y", 12, 0.25, "um"}});
    WritePlaneFile(folder / "many.tif", DescribedPages(file.page, 2, many, flat), GetParam());
    const api::ImageSets more = Open(folder / "many.tif");
    // This test has opened a file before, so the set is taken from the end of the collection, not
    // from index 0.
    EXPECT_EQ(more.Item(Variant(more.Count() - 1)).Channels().Count(), 2);
}

TEST_P(OpenTest, AResolutionOfNoNumberIsNoPixelSizeOrStep)
{
    // The set then steps by one, a second apart, and its images have no calibration.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct ResolutionCase {
        const char* name;
        std::vector<SetAxis> axes;
        bool calibrated;
    };
    // X and Y decide the calibration, Z and T the steps, and one bad value must not spoil the
    // other group. The 1e308 values are finite as written but overflow a double once km is scaled
    // to um or hours to seconds, so the check has to hold after conversion too.
    const ResolutionCase cases[] = {
        {"NaN",
         {{"X", 16, kNaN, "um"}, {"Y", 12, 0.25, "um"}, {"Z", 5, kNaN, "um"}, {"T", 2, kNaN, "s"}},
         false},
        {"infinite",
         {{"X", 16, 0.5, "um"},
          {"Y", 12, kInfinity, "um"},
          {"Z", 5, -kInfinity, "um"},
          {"T", 2, kInfinity, "s"}},
         false},
        {"beyond the unit",
         {{"X", 16, 0.5, "um"}, {"Y", 12, 0.25, "um"}, {"Z", 5, 1e308, "km"}, {"T", 2, 1e308, "h"}},
         true},
        {"no size",
         {{"X", 16, 0, "um"}, {"Y", 12, 0.25, "um"}, {"Z", 5, 2.0, "um"}, {"T", 2, 30, "s"}},
         false},
    };
    for (const ResolutionCase& test : cases) {
        SCOPED_TRACE(test.name);
        ThreeChannelSet file;
        file.header = DimensionHeaderTag(test.axes);
        const std::filesystem::path path = folder / fmt::format("{}.tif", test.name);
        WritePlaneFile(path, file.Pages(), GetParam());
        const api::ImageSets sets = Open(path);
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        // Only the "no size" case has a usable Z step, giving 4 x 2 = 8; the others fall back to a
        // step of one, giving 4.
        const double zRange = std::string_view(test.name) == "no size" ? 8 : 4;
        EXPECT_EQ(HXU::ToVector<double>(set.ZPositions().Range()),
                  (std::vector<double>{0, zRange}));
        const double timeStep = std::string_view(test.name) == "no size" ? 30 : 1;
        ASSERT_EQ(set.TimePoints().Count(), 2);
        EXPECT_DOUBLE_EQ(set.TimePoints().Item(1).Time(), timeStep / 86400);
        plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
        const api::SpatialCalib calibration =
            set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image().SpatialCalibration();
        // One bad value among X and Y is enough to leave the image without a calibration object; a
        // size of zero counts as bad.
        EXPECT_EQ(bool(calibration), test.calibrated);
    }
}

TEST_P(OpenTest, WithoutAHeaderThatFixesZAndTimeEachChannelsPagesAreItsZPositions)
{
    // The pages are shared among the channels, and every page is a plane of the set.
    const ThreeChannelSet file;
    struct HeaderCase {
        const char* name;
        std::optional<PrivateTag> header;
    };
    // All three cases must end alike: 30 pages / 3 channels = 10 Z positions at a single time
    // point. A negative count is treated as a header that fixes nothing.
    const HeaderCase cases[] = {
        {"absent", std::nullopt},
        {"cut short", DimensionHeaderTag({{"X", 16, 0.5, "um"}, {"Y", 12, 0.25, "um"}}, 1000)},
        {"negative Z",
         DimensionHeaderTag({{"X", 16, 0.5, "um"}, {"Y", 12, 0.25, "um"}, {"Z", -4, 2.0, "um"}})},
    };
    for (const HeaderCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<PlaneFile> pages = file.Pages();
        // Only the tags of the first page are replaced. The three channels are still found
        // afterwards, so they don't depend on this header.
        pages[0].tags.clear();
        if (test.header)
            pages[0].tags.push_back(*test.header);
        const std::filesystem::path path = folder / fmt::format("{}.tif", test.name);
        WritePlaneFile(path, pages, GetParam());
        const api::ImageSets sets = Open(path);
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        EXPECT_EQ(set.Length(hxsdChannel, {}), 3);
        EXPECT_EQ(set.Length(hxsdZ, {}), 10);
        EXPECT_EQ(set.Length(hxsdTime, {}), 1);
        EXPECT_EQ(set.ZPositions().PlaneCount(), 10);
        EXPECT_EQ(set.FrameSources().Count(), 30);
        EXPECT_EQ(set.FrameSource(SetLocation({{hxsdChannel, 1}, {hxsdZ, 0}})).FileFrame(), 10);
        // With ten Z positions and one time point, the last plane is 2 x 10 + 9 = 29, the file's
        // last page.
        EXPECT_EQ(set.FrameSource(SetLocation({{hxsdChannel, 2}, {hxsdZ, 9}})).FileFrame(), 29);
        plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
        const api::Image tritc = set.FrameSource(SetLocation({{hxsdChannel, 2}})).Image();
        EXPECT_EQ(tritc.FrameCount(), 10);
        EXPECT_EQ(PixelBytes(tritc, 9), StoredSamples(file.page, 29));
    }

    // Without the description the file is one channel, whose pages are all its Z positions.
    WritePlaneFile(folder / "plain.tif", std::vector<PlaneFile>(5, file.page), GetParam());
    const api::ImageSets sets = Open(folder / "plain.tif");
    const api::ImageSet plain = sets.Item(Variant(sets.Count() - 1));
    EXPECT_EQ(std::tuple(plain.Length(hxsdChannel, {}), plain.Length(hxsdZ, {})), std::tuple(1, 5));
    EXPECT_EQ(plain.FrameSource(SetLocation({{hxsdZ, 4}})).FileFrame(), 4);
}

TEST_P(OpenTest, ChannelsOfOneDyeStayChannelsOfTheirOwn)
{
    ThreeChannelSet file;
    // Two channels share a dye name and differ only in colour, so any lookup by name would merge
    // them or mix them up.
    file.text = AcquisitionText({{.dye = "GFP", .lutEnd = std::array{0, 255, 0}},
                                 {.dye = "GFP", .lutEnd = std::array{255, 0, 0}},
                                 {.dye = "DAPI"}});
    WritePlaneFile(folder / "dyes.tif", file.Pages(), GetParam());
    const api::ImageSet set = Open(folder / "dyes.tif").Item(Variant(LONG{0}));
    EXPECT_THAT(ChannelNames(set), testing::ElementsAre(u"GFP", u"GFP", u"DAPI"));
    EXPECT_EQ(set.Channels().Item(0).Tint(), 0x00FF00);
    // The tint keeps red in its lowest byte: an end colour of 255, 0, 0 reads as 0x0000FF. Green,
    // in the middle byte, looks the same in either order, so this is the line that pins the order
    // down.
    EXPECT_EQ(set.Channels().Item(1).Tint(), 0x0000FF);
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
    const api::Image second = set.FrameSource(SetLocation({{hxsdChannel, 1}})).Image();
    EXPECT_EQ(second.Name(), u"GFP");
    // Page 10 is the first page of the second channel; samples of page 0 would mean that the first
    // GFP channel had answered.
    EXPECT_EQ(PixelBytes(second, 0), StoredSamples(file.page, 10));
}

TEST_P(OpenTest, ASetLoadedAgainKeepsItsImages)
{
    const ThreeChannelSet file;
    WritePlaneFile(folder / "set.tif", file.Pages(), GetParam());
    const api::ImageSet set = Open(folder / "set.tif").Item(Variant(LONG{0}));
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
    const api::Image first = set.FrameSource(SetLocation({{hxsdChannel, 1}})).Image();
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
    EXPECT_EQ(set.ImageCount(), 3);
    // An unchanged count could also come from replacing the images, so the object itself is
    // compared: a caller's reference must still be the set's image after the second load.
    EXPECT_TRUE(set.FrameSource(SetLocation({{hxsdChannel, 1}})).Image() == first);
}

// In libtiff's mode strings "w" writes a classic TIFF and "w8" a BigTIFF with 64-bit offsets, so
// each test runs once on either layout.
INSTANTIATE_TEST_SUITE_P(Files, OpenTest, testing::Values("w", "w8"));

} // namespace
} // namespace hx::test
