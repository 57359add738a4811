/*
 * Exercises the host's `HxImageSet` object, which places images and planes of files at locations
 * along several dimensions and finds them again. A block is added with extents, which say how its
 * frames are counted, and a location, which says where it starts; tests then look planes up singly
 * or walk them in order. The helpers turn a walk into a plain list of frame numbers to compare.
 * Extents implemented here stand in for a library's own, and the closing tests follow the link
 * from an image back to its set.
 */
#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/host_members.h"
#include "platform/automation/enum_variant.h"
#include "platform/automation/late_binding.h"
#include "platform/com/object.h"
#include "platform/text/encoding.h"
#include "platform/typelib/dispatch_impl.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <functional>
#include <limits>

namespace hx::test {
namespace {

using testing::ElementsAre;
using ImageSetTest = HostTest;

// A member's name and the value that is written to it and expected back.
struct Kept {
    std::u16string_view member;
    Variant value;
};

// Goes through late binding by name, as a script would, rather than through the typed wrapper.
void ExpectKeepsThroughDispatch(const api::ImageSet& set, std::initializer_list<Kept> members)
{
    for (const auto& [member, value] : members) {
        PutProperty(set.Get(), member, value);
        const Variant read = GetProperty(set.Get(), member);
        // The texts below would agree for a number 2 and a string "2", so the type is compared as
        // well.
        EXPECT_EQ(read.Type(), value.Type()) << ToUtf8(member);
        EXPECT_EQ(read.As<std::u16string>(), value.As<std::u16string>()) << ToUtf8(member);
    }
}

// Gives the frame numbers in the order of the walk. They count within each plane's own image, so
// numbers repeat when the set holds several images.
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
    // 3 Z positions times 2 times use all 6 frames of an image.
    const api::ImageSetExtents extents = SetExtents({{hxsdZ, 3}, {hxsdTime, 2}});
    // The image of channel 1 goes in first, so the walk below shows that order comes from the
    // location and not from the adding.
    set.AddImage(second, extents, SetLocation({{hxsdChannel, 1}}));
    // Without a location the block starts at index 0 of each dimension.
    set.AddImage(first, extents);

    EXPECT_EQ(set.Width(), 5);
    EXPECT_EQ(set.FrameCount(), 12);
    EXPECT_EQ(set.Length(hxsdChannel), 2);
    // A dimension that no block names still has length 1.
    EXPECT_EQ(set.Length(hxsdSite), 1);

    const auto plane = set.FrameSource(SetLocation({{hxsdChannel, 1}, {hxsdZ, 1}, {hxsdTime, 1}}));
    EXPECT_EQ(plane.Image().Raw(), second.Raw());
    // Z runs fastest within an image: Z 1 + 3 * time 1 = frame 4.
    EXPECT_EQ(plane.Frame(), 4);
    EXPECT_EQ(plane.Location().Index(hxsdTime), 1);
    // A place without a plane gives an empty handle, not an error.
    EXPECT_FALSE(set.FrameSource(SetLocation({{hxsdSite, 1}})));

    // The first six are channel 0 and the next six channel 1, so the channel changes last.
    EXPECT_THAT(FramesOf(set.FrameSources()), ElementsAre(0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5));
    EXPECT_EQ(set.FrameSources().Item(0).Image().Raw(), first.Raw());
    EXPECT_EQ(set.FrameSources().Item(0).FilePath(), u"");
    // Seven Z positions ask for more than the image's six frames.
    EXPECT_REPORTED(hxheTooFewFrames, set.AddImage(first, SetExtents({{hxsdZ, 7}})));
}

TEST_F(ImageSetTest, TheActiveRegionNarrowsTheWalk)
{
    const auto set = MakeImageSet({NewImage(hxptGray8, 2, 2, 4), NewImage(hxptGray8, 2, 2, 4)});
    // The sections stay tied to the set: changes made through this handle show in later calls of
    // `ActiveRegion`.
    const api::RegionSections sections = set.ActiveRegion().Sections();
    sections.Item(hxsdZ).SetLocation(2);
    // Moving the start of Z to 2 leaves frames 2 and 3 in each of the two channels.
    EXPECT_THAT(FramesOf(set.FrameSources(set.ActiveRegion())), ElementsAre(2, 3, 2, 3));

    sections.Item(hxsdChannel).SetExtent(1);
    sections.Item(hxsdZ).SetValues(HXU::MakeArray({3, 0}));
    // One channel is left, and the values given as 3, 0 are walked in rising order.
    EXPECT_THAT(FramesOf(set.FrameSources(set.ActiveRegion())), ElementsAre(0, 3));

    // As a set file's reader gives them.
    sections.Clear();
    // Without sections the region is the whole set again: 2 channels of 4 frames.
    EXPECT_EQ(set.FrameSources(set.ActiveRegion()).Count(), 8);
    sections.Set(hxsdZ, 1, 2);
    sections.Set(hxsdChannel, 1, 1);
    // Frames 1 and 2 appear once, since only one of the two channels is left.
    EXPECT_THAT(FramesOf(set.FrameSources(set.ActiveRegion())), ElementsAre(1, 2));
    // The list of values given before `Clear` does not come back with the new section.
    EXPECT_TRUE(sections.Item(hxsdZ).Values().IsMissing());
    EXPECT_REPORTED(hxheIndexOutOfRange, sections.Set(hxsdZ, -1, -10000));
}

TEST_F(ImageSetTest, KeepsAndAnnouncesItsCurrentLocation)
{
    const auto set = MakeImageSet({NewImage(hxptGray8, 2, 2, 4)});
    NotificationRecorder recorder(set.Get());
    const api::ImageSetLocations location = SetLocation({{hxsdZ, 3}});
    set.SetCurrentLocation(location);
    // Alters the object that the set was just given. If the set held on to it instead of its
    // values, the current Z would read 4 below.
    location.SetIndex(hxsdZ, 4);

    // Z has 4 positions, so index 4 is one past the last.
    EXPECT_REPORTED(hxheIndexOutOfRange, set.SetCurrentLocation(location));
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 3);
    // One entry only: the refused location was not announced.
    EXPECT_THAT(recorder.TakeChanges(), ElementsAre(IHxImageSet::kIdCurrentLocation));
}

// Where a plane comes from: a file and the number of the plane within it.
struct DeclaredPlane {
    std::u16string path;
    LONG fileFrame;
};

// A missing plane yields frame -2, which differs from the -1 of a plane that is there but has no
// file.
DeclaredPlane DeclaredAt(const api::ImageSet& set, const SetCoordinates& location)
{
    const api::FrameSource source = set.FrameSource(SetLocation(location));
    return source ? DeclaredPlane{source.FilePath(), source.FileFrame()}
                  : DeclaredPlane{u"none", -2};
}

/// The extents of a block as a library may implement them itself, naming any dimension.
class LibraryExtent final : public Implements<DispatchImpl<IHxImageSetExtent>> {
public:
    // Takes the dimension as it is, even a value that the enumeration does not name; one test
    // depends on that.
    LibraryExtent(hxSetDimension dimension, LONG length) : dimension_(dimension), length_(length) {}

    HRESULT get_Dimension(hxSetDimension* value) override
    {
        *value = dimension_;
        return S_OK;
    }
    HRESULT get_Length(LONG* value) override
    {
        *value = length_;
        return S_OK;
    }

private:
    hxSetDimension dimension_;
    LONG length_;
};

// Extents that keep the order they were given in and refuse to be changed. The order can be learnt
// from the enumeration alone: `get_Length` answers for one dimension at a time and `get_Item`
// refuses.
class LibraryExtents final : public Implements<DispatchImpl<IHxImageSetExtents>> {
public:
    explicit LibraryExtents(std::vector<std::pair<hxSetDimension, LONG>> given)
        : given_(std::move(given))
    {
    }

    HRESULT get_Length(hxSetDimension dimension, LONG* value) override
    {
        *value = 1;
        // Goes through the whole list, so the last entry for a dimension counts, and a dimension
        // that is not listed keeps the 1 set above.
        for (const auto& [given, length] : given_)
            *value = given == dimension ? length : *value;
        return S_OK;
    }
    // Refuses changes, as does `Clear`, so a set that wrote to the extents it is given would be
    // told no.
    HRESULT put_Length(hxSetDimension, LONG) override { return E_ACCESSDENIED; }
    HRESULT Clear() override { return E_ACCESSDENIED; }
    HRESULT get_Count(LONG* value) override
    {
        *value = LONG(given_.size());
        return S_OK;
    }
    HRESULT get_Item(VARIANT, IHxImageSetExtent**) override { return E_INVALIDARG; }
    HRESULT get__NewEnum(IUnknown** value) override
    {
        std::vector<Variant> items;
        // Each enumeration gets new extent objects, built from the stored pairs.
        for (const auto& [dimension, length] : given_)
            items.emplace_back(ComPtr<IHxImageSetExtent>(Make<LibraryExtent>(dimension, length)));
        MakeEnumerator(std::move(items)).CopyTo(value);
        return S_OK;
    }

private:
    std::vector<std::pair<hxSetDimension, LONG>> given_;
};

TEST_F(ImageSetTest, ALibrarysOwnExtentsAreCountedInTheirOrderAndNameOnlyTheSetsDimensions)
{
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    const api::ImageSetExtents timeThenZ(
        Make<LibraryExtents>(std::vector{std::pair{hxsdTime, LONG{2}}, std::pair{hxsdZ, LONG{3}}}));
    set.DeclareSource(u"/data/cells.tif", timeThenZ, SetLocation({}));
    EXPECT_EQ(set.FrameCount(), 6);
    // Time comes first and so runs fastest: time 0 + 2 * Z 1 = file frame 2. Counted Z first it
    // would be 1.
    EXPECT_EQ(set.FrameSource(SetLocation({{hxsdZ, 1}})).FileFrame(), 2);

    // The second dimension has a value that the set has no place for, and the whole block is
    // refused with it.
    const api::ImageSetExtents beyond(Make<LibraryExtents>(
        std::vector{std::pair{hxsdTime, LONG{2}}, std::pair{hxSetDimension(9), LONG{3}}}));
    EXPECT_REPORTED(hxheIndexOutOfRange,
                    set.DeclareSource(u"/data/more.tif", beyond, SetLocation({{hxsdChannel, 1}})));
}

TEST_F(ImageSetTest, DeclaredSourcesCountTheirExtentsInTheOrderGiven)
{
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    // A file that stores its planes time first, then Z, for two channels.
    set.DeclareSource(u"/data/cells.tif", SetExtents({{hxsdTime, 2}, {hxsdZ, 3}}),
                      SetLocation({{hxsdChannel, 1}}));
    EXPECT_EQ(set.FrameCount(), 6);
    // Its planes are known but have no images yet, so the set is neither complete nor empty.
    EXPECT_FALSE(set.IsComplete());
    EXPECT_FALSE(set.IsEmpty());
    // The length reaches up to the highest index in use, although channel 0 holds no plane.
    EXPECT_EQ(set.Length(hxsdChannel), 2);

    // The file frame is time + 2 * Z: Z 2 at time 1 gives 1 + 4 = 5, the last of the six.
    const struct {
        SetCoordinates location;
        LONG fileFrame;
    } kPlanes[] = {
        {{{hxsdChannel, 1}}, 0},
        {{{hxsdChannel, 1}, {hxsdTime, 1}}, 1},
        {{{hxsdChannel, 1}, {hxsdZ, 1}}, 2},
        {{{hxsdChannel, 1}, {hxsdZ, 2}, {hxsdTime, 1}}, 5},
    };
    for (const auto& [location, fileFrame] : kPlanes) {
        const DeclaredPlane plane = DeclaredAt(set, location);
        EXPECT_EQ(plane.path, u"/data/cells.tif");
        EXPECT_EQ(plane.fileFrame, fileFrame);
    }
    // Channel 0 has no plane, so the helper's own -2 comes back.
    EXPECT_EQ(DeclaredAt(set, {}).fileFrame, -2);

    // A file whose channels run fastest.
    set.DeclareSource(u"/data/more.tif", SetExtents({{hxsdChannel, 2}, {hxsdTime, 2}, {hxsdZ, 3}}),
                      SetLocation({{hxsdSite, 1}}));
    // Channel 1 + 2 * (time 0 + 2 * Z 2) = 9.
    EXPECT_EQ(DeclaredAt(set, {{hxsdSite, 1}, {hxsdZ, 2}, {hxsdChannel, 1}}).fileFrame, 9);
}

TEST_F(ImageSetTest, FramesDeclaredAsSourcesLieAtScanPositionsFromTheLocation)
{
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    const api::Image first = NewImage(hxptGray8, 4, 4, 2);
    const api::Image second = NewImage(hxptGray8, 4, 4, 1);
    // The empty entry in the middle is a gap that still takes up a scan position.
    const api::Frame frames[] = {first.Frame(1), nullptr, second.Frame(0)};
    SafeArray array(VT_DISPATCH, std::size(frames));
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        if (frames[i])
            array.Elements<IDispatch*>()[i] = api::Frame(frames[i]).Detach();
    }
    // With no extents the entries count along the scan position from the location on: entry 0 lies
    // at 1, entry 1 at 2, entry 2 at 3.
    set.DeclareSource(Variant(std::move(array)), nullptr,
                      SetLocation({{hxsdZ, 1}, {hxsdScanPosition, 1}}));

    const api::FrameSource one = set.FrameSource(SetLocation({{hxsdZ, 1}, {hxsdScanPosition, 1}}));
    EXPECT_EQ(one.Image(), first);
    EXPECT_EQ(one.Frame(), 1);
    // The gap's position has no plane.
    EXPECT_FALSE(set.FrameSource(SetLocation({{hxsdZ, 1}, {hxsdScanPosition, 2}})));
    const api::FrameSource three =
        set.FrameSource(SetLocation({{hxsdZ, 1}, {hxsdScanPosition, 3}}));
    EXPECT_EQ(three.Image(), second);
    EXPECT_EQ(three.Frame(), 0);
    // Starting at 1, three entries end at position 3, so the length is 4, with the gap counted in.
    EXPECT_EQ(set.Length(hxsdScanPosition), 4);
}

TEST_F(ImageSetTest, AnImageOverDeclaredPlanesKeepsTheirFileAndFrame)
{
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    set.DeclareSource(u"/data/z.tif", SetExtents({{hxsdZ, 4}}), nullptr);
    // Lies at channel 1, Z 0, and its file frame of 7 has nothing to do with its place in the set.
    set.AddFrameSource(u"/data/extra.tif", 7, SetLocation({{hxsdChannel, 1}}));
    EXPECT_EQ(set.FrameCount(), 5);

    const api::FrameSource declared = set.FrameSource(SetLocation({{hxsdZ, 3}}));
    EXPECT_FALSE(declared.Image());
    // A declared plane without an image has frame -1, while its file frame is known.
    EXPECT_EQ(declared.Frame(), -1);

    const api::Image image = NewImage(hxptGray8, 3, 3, 4);
    // Covers the four declared planes exactly, so they gain an image and no plane is added.
    set.AddImage(image, SetExtents({{hxsdZ, 4}}));
    const api::FrameSource placed = set.FrameSource(SetLocation({{hxsdZ, 3}}));
    EXPECT_EQ(placed.Image(), image);
    EXPECT_EQ(placed.Frame(), 3);
    // The file stays with the plane next to the image, so both can be asked for.
    EXPECT_EQ(placed.FilePath(), u"/data/z.tif");
    EXPECT_EQ(placed.FileFrame(), 3);
    EXPECT_EQ(DeclaredAt(set, {{hxsdChannel, 1}}).fileFrame, 7);
    EXPECT_EQ(set.FrameCount(), 5);
    // The plane from the extra file is still without an image.
    EXPECT_FALSE(set.IsComplete());

    // Fills that plane at Z 0 and adds three more at Z 1 to 3 that no file was named for.
    set.AddImage(NewImage(hxptGray8, 3, 3, 4), SetExtents({{hxsdZ, 4}}),
                 SetLocation({{hxsdChannel, 1}}));
    EXPECT_TRUE(set.IsComplete());
    EXPECT_EQ(set.FrameSources().Item(0).FilePath(), u"/data/z.tif");
    EXPECT_EQ(set.FrameSources().Item(4).FilePath(), u"/data/extra.tif");
    // Items 0 to 3 are channel 0 and item 4 is the extra file's plane, so item 5 is the first
    // plane without a file.
    EXPECT_EQ(set.FrameSources().Item(5).FilePath(), u"");
    EXPECT_EQ(set.FrameSources().Item(5).FileFrame(), -1);
}

TEST_F(ImageSetTest, EveryPlaneOfALargeBlockLiesWhereTheOrderOfItsFramesPutsIt)
{
    // Enough planes that the set fills its table in the order of the table, not of the frames.
    constexpr LONG kTimes = 40, kZs = 50, kChannels = 3, kSites = 30;
    // 40 * 50 * 3 * 30 = 180,000 planes.
    constexpr LONG kPlanes = kTimes * kZs * kChannels * kSites;
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    set.DeclareSource(
        u"/data/large.tif",
        SetExtents(
            {{hxsdTime, kTimes}, {hxsdZ, kZs}, {hxsdChannel, kChannels}, {hxsdSite, kSites}}),
        SetLocation({{hxsdSite, 2}}));
    const api::Image image =
        NewImage(hxptGray8, 2, 2, kPlanes, hxicfTemporary | hxicfFramesOnDemand);
    // The same planes again, with the extents in another order than the file's.
    set.AddImage(
        image,
        SetExtents(
            {{hxsdChannel, kChannels}, {hxsdZ, kZs}, {hxsdTime, kTimes}, {hxsdSite, kSites}}),
        SetLocation({{hxsdSite, 2}}));
    EXPECT_EQ(set.FrameCount(), kPlanes);
    // 30 sites starting at 2 end at 31, so the length is 32.
    EXPECT_EQ(set.Length(hxsdSite), kSites + 2);

    // The step shares no factor with any of the four lengths, so the samples vary all the indices.
    for (LONG fileFrame = 0; fileFrame < kPlanes; fileFrame += 997) {
        // Takes the file frame apart from the fastest dimension to the slowest. File frame 997 is
        // time 37, Z 24, channel 0, site 0, and the image's frame for it is 24 + 50 * (0 + 30 *
        // 37) = 55,524.
        const LONG t = fileFrame % kTimes;
        const LONG z = fileFrame / kTimes % kZs;
        const LONG c = fileFrame / (kTimes * kZs) % kChannels;
        const LONG s = fileFrame / (kTimes * kZs * kChannels);
        const api::FrameSource plane = set.FrameSource(
            SetLocation({{hxsdTime, t}, {hxsdZ, z}, {hxsdChannel, c}, {hxsdSite, s + 2}}));
        ASSERT_TRUE(plane) << fileFrame;
        EXPECT_EQ(plane.FileFrame(), fileFrame);
        // An image is laid out Z fastest, then site, time and channel, whatever the extents' order.
        EXPECT_EQ(plane.Frame(), z + kZs * (s + kSites * (t + kTimes * c)));
    }
}

// Like `FramesOf`, but with the number of each plane in its file, which is there even when the
// plane has no image.
std::vector<LONG> FileFramesOf(const api::FrameSources& planes)
{
    std::vector<LONG> frames;
    for (LONG i = 0; i < planes.Count(); ++i)
        frames.push_back(planes.Item(i).FileFrame());
    return frames;
}

TEST_F(ImageSetTest, PlanesFarApartAreWalkedAsThoseCloseTogether)
{
    // Planes added out of order, each named by its file frame, at (channel, z).
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    // The position in this list becomes the file frame, so a walk can be read back as places: 0
    // stands for channel 1, Z 2.
    const std::pair<LONG, LONG> locations[] = {{1, 2}, {0, 0}, {0, 5}, {1, 0}, {0, 1}};
    for (LONG frame = 0; frame < LONG(std::size(locations)); ++frame) {
        const auto [c, z] = locations[frame];
        set.AddFrameSource(u"/data/f.tif", frame, SetLocation({{hxsdChannel, c}, {hxsdZ, z}}));
    }
    const api::RegionSections sections = set.ActiveRegion().Sections();
    // Channel 0 holds Z 0, 1 and 5, which are file frames 1, 4 and 2; channel 1 holds Z 0 and 2,
    // which are 3 and 0.
    EXPECT_THAT(FileFramesOf(set.FrameSources()), ElementsAre(1, 4, 2, 3, 0));
    sections.Item(hxsdZ).SetValues(HXU::MakeArray({5, 0, 5}));
    // The 5 given twice is walked once. Channel 1 has no plane at Z 5, which is passed over
    // without an error.
    EXPECT_THAT(FileFramesOf(set.FrameSources(set.ActiveRegion())), ElementsAre(1, 2, 3));

    // One plane so far from the others that they no longer fill most of a box.
    set.AddFrameSource(u"/data/f.tif", 5, SetLocation({{hxsdZ, 1000000}}));
    EXPECT_EQ(set.FrameCount(), 6);
    EXPECT_EQ(set.FrameSource(SetLocation({{hxsdChannel, 1}, {hxsdZ, 2}})).FileFrame(), 0);
    // The same region has to give the same planes as before the distant one was added.
    EXPECT_THAT(FileFramesOf(set.FrameSources(set.ActiveRegion())), ElementsAre(1, 2, 3));
    sections.Item(hxsdZ).SetValues(HXU::MakeArray({1000000, 1}));
    // Z 1 and Z 1,000,000 exist in channel 0 only, and the lower one comes first although it was
    // named last.
    EXPECT_THAT(FileFramesOf(set.FrameSources(set.ActiveRegion())), ElementsAre(4, 5));
    sections.Clear();
    // The distant plane takes its turn at the end of channel 0, before channel 1 starts.
    EXPECT_THAT(FileFramesOf(set.FrameSources()), ElementsAre(1, 4, 2, 5, 3, 0));
}

// A path of its own for each Z, so a plane that took another's file would be noticed.
std::u16string FileOf(LONG z)
{
    return u"/data/" + FromUtf8(std::to_string(z)) + u".tif";
}

TEST_F(ImageSetTest, ManyImagesAndFilesEachKeepTheirPlanes)
{
    // Enough that the set looks them up otherwise than the first few, in an index that grows
    // more than once.
    constexpr LONG kCount = 100;
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    std::vector<api::Image> images;
    for (LONG z = 0; z < kCount; ++z) {
        images.push_back(NewImage(hxptGray8, 2, 2));
        // Without extents the image's single frame goes to the location itself.
        set.AddImage(images.back(), nullptr, SetLocation({{hxsdZ, z}}));
        // The same place as the image, so this gives that plane its file instead of adding a
        // plane.
        set.AddFrameSource(FileOf(z), z, SetLocation({{hxsdZ, z}}));
    }
    // Each again, a channel further on.
    for (LONG z = 0; z < kCount; ++z) {
        // Images and paths the set already knows have to be found again, not entered a second
        // time.
        set.AddImage(images[z], nullptr, SetLocation({{hxsdChannel, 1}, {hxsdZ, z}}));
        set.AddFrameSource(FileOf(z), z, SetLocation({{hxsdChannel, 1}, {hxsdZ, z}}));
    }
    // 100 and not 200, though each image now lies in two channels.
    EXPECT_EQ(set.ImageCount(), kCount);
    for (LONG c = 0; c < 2; ++c) {
        for (LONG z = 0; z < kCount; ++z) {
            const api::FrameSource plane =
                set.FrameSource(SetLocation({{hxsdChannel, c}, {hxsdZ, z}}));
            EXPECT_EQ(plane.Image().Raw(), images[z].Raw()) << z;
            EXPECT_EQ(plane.FilePath(), FileOf(z)) << z;
        }
    }
}

TEST_F(ImageSetTest, ImagesThatAnotherSetOfManyPlacedAreCountedOnce)
{
    // Each set holds more than the few that it looks over in turn; the second set places the
    // first set's images among new ones of its own, and then all of them again.
    constexpr LONG kCount = 20;
    const auto first = Create<api::ImageSet>(u"HxImageSet");
    const auto second = Create<api::ImageSet>(u"HxImageSet");
    std::vector<api::Image> images;
    for (LONG z = 0; z < kCount; ++z) {
        images.push_back(NewImage(hxptGray8, 2, 2));
        first.AddImage(images.back(), nullptr, SetLocation({{hxsdZ, z}}));
    }
    for (LONG z = 0; z < kCount; ++z) {
        const api::Image own = NewImage(hxptGray8, 2, 2);
        // The first set's images take the even Z positions and the second set's own the odd ones,
        // so known and new images alternate.
        second.AddImage(images[z], nullptr, SetLocation({{hxsdZ, 2 * z}}));
        second.AddImage(own, nullptr, SetLocation({{hxsdZ, 2 * z + 1}}));
        // Appended after the first 20, so own image number z is found at 20 + z.
        images.push_back(own);
    }
    for (LONG z = 0; z < 2 * kCount; ++z) {
        // Turns a Z position back into an image: Z 4 is shared image 2, Z 5 is own image 20 + 2 =
        // 22.
        const api::Image& image = images[z % 2 == 0 ? z / 2 : kCount + z / 2];
        second.AddImage(image, nullptr, SetLocation({{hxsdChannel, 1}, {hxsdZ, z}}));
    }
    EXPECT_EQ(first.ImageCount(), kCount);
    // 20 shared and 20 own images, each counted once though it is placed in two channels.
    EXPECT_EQ(second.ImageCount(), 2 * kCount);
    for (LONG z = 0; z < 2 * kCount; ++z) {
        const api::Image& image = images[z % 2 == 0 ? z / 2 : kCount + z / 2];
        EXPECT_EQ(second.FrameSource(SetLocation({{hxsdZ, z}})).Image().Raw(), image.Raw()) << z;
        EXPECT_EQ(second.FrameSource(SetLocation({{hxsdChannel, 1}, {hxsdZ, z}})).Image().Raw(),
                  image.Raw())
            << z;
    }
}

TEST_F(ImageSetTest, RefusesBlocksThatCannotBeLaidOut)
{
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    // The product is 10,000,000,000 planes, more than a `LONG` can count, although each length
    // fits.
    EXPECT_ERROR(E_INVALIDARG,
                 set.DeclareSource(u"/huge.tif",
                                   SetExtents({{hxsdZ, 100'000}, {hxsdTime, 100'000}}), nullptr));
    // A negative number does not name a plane in a file.
    EXPECT_REPORTED(hxheIndexOutOfRange,
                    set.AddFrameSource(u"/a.tif", -1, SetLocation({{hxsdZ, 1}})));
    // A plane at the last index would end past every length.
    EXPECT_REPORTED(hxheIndexOutOfRange,
                    set.AddImage(NewImage(hxptGray8, 1, 1), nullptr,
                                 SetLocation({{hxsdTime, std::numeric_limits<LONG>::max()}})));
    // The refusals above left nothing behind, not even part of a block.
    EXPECT_TRUE(set.IsEmpty());
}

TEST_F(ImageSetTest, HoldsAtMost65536Channels)
{
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    // Exactly the limit is still accepted.
    set.DeclareSource(u"/sweep.tif", SetExtents({{hxsdChannel, 65'536}}), nullptr);
    EXPECT_EQ(set.Length(hxsdChannel), 65'536);
    const api::Image image = NewImage(hxptGray8, 1, 1);
    // Four ways to pass the limit: by length, by start plus length, and by the index of a single
    // frame or image.
    const struct {
        const char* what;
        std::function<void()> action;
    } kRefused[] = {
        {"a block of one channel more",
         [&] {
             set.DeclareSource(u"/more.tif", SetExtents({{hxsdChannel, 65'537}}), nullptr);
         }},
        {"a block that reaches past the last",
         [&] {
             // The start is still in range, but 65,535 + 2 reaches 65,537.
             set.DeclareSource(u"/more.tif", SetExtents({{hxsdChannel, 2}}),
                               SetLocation({{hxsdChannel, 65'535}}));
         }},
        {"a frame past the last",
         [&] {
             set.AddFrameSource(u"/more.tif", 0, SetLocation({{hxsdChannel, 65'536}}));
         }},
        {"an image past the last",
         [&] {
             set.AddImage(image, nullptr, SetLocation({{hxsdChannel, 65'536}}));
         }},
    };
    // The text is compared as well, since `E_INVALIDARG` alone could come from another check.
    for (const auto& [what, action] : kRefused)
        EXPECT_EQ(DetailOfFailure(E_INVALIDARG, action), "A set holds at most 65,536 channels.")
            << what;
    // No refused block has stretched the dimension.
    EXPECT_EQ(set.Length(hxsdChannel), 65'536);
    // Index 65,535 is the last channel and still takes an image after the refusals.
    set.AddImage(image, nullptr, SetLocation({{hxsdChannel, 65'535}}));
    EXPECT_EQ(set.FrameSource(SetLocation({{hxsdChannel, 65'535}})).Image().Raw(), image.Raw());
}

TEST_F(ImageSetTest, ExtentsListTheDimensionsGivenInTheirOrder)
{
    // Time is named twice: it keeps its first place and takes the later length, so two dimensions
    // are left.
    const api::ImageSetExtents extents = SetExtents({{hxsdTime, 5}, {hxsdZ, 3}, {hxsdTime, 6}});
    EXPECT_EQ(extents.Count(), 2);
    std::vector<std::pair<hxSetDimension, LONG>> given;
    for (const Variant& item : Enumerate(extents.Get())) {
        const auto extent = api::ImageSetExtent::Query(item);
        given.emplace_back(extent.Dimension(), extent.Length());
    }
    EXPECT_THAT(given, ElementsAre(std::pair(hxsdTime, 6), std::pair(hxsdZ, 3)));
    // `Item` looks up by dimension here, not by position, and one that was not given answers with
    // length 1.
    EXPECT_EQ(extents.Item(LONG{hxsdSite}).Length(), 1);
    EXPECT_EQ(extents.Item(LONG{hxsdZ}).Dimension(), hxsdZ);
    extents.Clear();
    EXPECT_EQ(extents.Count(), 0);
}

TEST_F(ImageSetTest, LocationsListTheDimensionsGivenInTheOrderOfTheDimensions)
{
    // Given as time, then channel, but listed below with the channel first; extents would have
    // kept the order given.
    const api::ImageSetLocations location = SetLocation({{hxsdTime, 7}, {hxsdChannel, 2}});
    location.SetIndex(hxsdTime, 8);
    std::vector<std::pair<hxSetDimension, LONG>> given;
    // Here `Item` goes by position, so it can run out: with two entries, 2 is refused below.
    for (LONG i = 0; i < location.Count(); ++i)
        given.emplace_back(location.Item(i).Dimension(), location.Item(i).Value());
    EXPECT_THAT(given, ElementsAre(std::pair(hxsdChannel, 2), std::pair(hxsdTime, 8)));
    // A dimension that was not given reads as index 0, and asking for it does not add it to the
    // list.
    EXPECT_EQ(location.Index(hxsdZ), 0);
    EXPECT_REPORTED(hxheIndexOutOfRange, location.Item(2));
    EXPECT_REPORTED(hxheIndexOutOfRange, location.SetIndex(hxsdZ, -1));
    location.Clear();
    EXPECT_EQ(location.Count(), 0);
    EXPECT_EQ(location.Index(hxsdTime), 0);
}

TEST_F(ImageSetTest, KeepsWhatItsOwnerTellsOfIt)
{
    const auto set = Create<api::ImageSet>(u"HxImageSet");
    // Dates that have not been told read as -1.
    EXPECT_EQ(set.CreationDate(), -1.0);
    EXPECT_EQ(set.StartDate(), -1.0);
    set.SetDates(45000.5, 45001.0, -1.0);
    // 5 << 32 needs more than 32 bits; cut to 32 it would read as 0.
    set.SetSize(12, LONGLONG{5} << 32);
    set.SetLoadedSize(3, 1000);
    EXPECT_EQ(set.ModifiedDate(), 45001.0);
    // The set has no planes yet, so this is the number it was told and not one it counted.
    EXPECT_EQ(set.SizeFrames(), 12);
    EXPECT_EQ(set.SizeBytes(), LONGLONG{5} << 32);
    EXPECT_EQ(set.LoadedFrames(), 3);
    EXPECT_EQ(set.LoadedBytes(), 1000);

    set.AddImage(NewImage(hxptGray8, 2, 2, 6), SetExtents({{hxsdZ, 3}, {hxsdTime, 2}}));
    // Only Z and time have more than one position.
    EXPECT_EQ(set.DimensionCount(), 2);
    // Until a range is given it is the whole length: 0 to 2 for three positions.
    const LONGRANGE whole = HXU::ToRecord<LONGRANGE>(set.NavigationRange(hxsdZ));
    EXPECT_EQ(whole.low, 0);
    EXPECT_EQ(whole.high, 2);
    // An array of two numbers is one accepted form of a range.
    set.SetNavigationRange(hxsdZ, HXU::MakeArray({1, 1}));
    EXPECT_EQ(HXU::ToRecord<LONGRANGE>(set.NavigationRange(hxsdZ)).low, 1);
    // Readers of set files give a range record.
    set.SetNavigationRange(hxsdTime, HXU::MakeRecord(LONGRANGE{1, 1}));
    EXPECT_EQ(HXU::ToRecord<LONGRANGE>(set.NavigationRange(hxsdTime)).low, 1);

    // Strings, whole numbers, flags and a fraction, so each has to come back in its own type.
    ExpectKeepsThroughDispatch(set, {{u"Description", u"two days"},
                                     {u"Experimenter", u"A. N. Other"},
                                     {u"FileName", u"/data/cells.set"},
                                     {u"ActiveDimension", LONG{2}},
                                     {u"IsCompact", true},
                                     {u"FrameRate", 12.5},
                                     {u"WrapType", LONG{2}},
                                     {u"HasThumbnail", true}});
    // 3 is out of range, while the 2 written above was accepted.
    EXPECT_REPORTED(E_INVALIDARG, set.SetWrapType(3));
    EXPECT_FALSE(set.SpatialCalibration());
}

TEST_F(ImageSetTest, AnImageKnowsItsSetButDoesNotKeepItAlive)
{
    const api::Image image = NewImage(hxptGray8, 2, 2);
    api::ImageSet set = MakeImageSet({image});
    const api::ObjMgrItem link = HXU::GetExtendedPropertyItem(image.Get(), hxhmImageSet);
    EXPECT_EQ(link.Target().As<api::ImageSet>().Raw(), set.Raw());

    // Drops the last reference to the set that the test holds. If the link kept one too, the set
    // would live on and the target would still be there.
    set = nullptr;
    EXPECT_FALSE(link.Target());
}

TEST_F(ImageSetTest, AnImagesLinkToItsSetIsListedInTurnAndFollowsTheSetLastGiven)
{
    const api::Image image = NewImage(hxptGray8, 2, 2);
    const api::ImageSet first = MakeImageSet({image});
    // The image now lies in two sets, and its one link moves on to the later.
    const api::ImageSet second = MakeImageSet({image});
    // The result is not needed: asking for the object is enough to make its item appear in the
    // list below.
    HXU::GetExtendedPropertyObject(image.Get(), hxhmMorphology);

    std::vector<std::u16string> members;
    for (const Variant& child : Enumerate(HXU::HostItemFromUnknown(image.Get()).Raw()))
        members.push_back(api::ObjMgrItem::Query(child).Name());
    // One `ImageSet` entry despite two sets, since the link is moved rather than added to.
    EXPECT_THAT(members, ElementsAre(u"ImageSet", u"Morphology"));
    const api::ObjMgrItem link = HXU::GetExtendedPropertyItem(image.Get(), hxhmImageSet);
    EXPECT_EQ(link.Target().As<api::ImageSet>().Raw(), second.Raw());
    // The link leads to the second set's own item as well as to the set itself.
    EXPECT_EQ(link.LinkedItem().Raw(), HXU::HostItemFromUnknown(second.Get()).Raw());
}

} // namespace
} // namespace hx::test
