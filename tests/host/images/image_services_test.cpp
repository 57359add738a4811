/*
 * Checks how metadata, frames and pixels pass from one image to another, and how an unlisted image
 * enters the engine's list. The fixture works as a pair: Described() gives a two-frame image a
 * recognisable value in each metadata group, and GroupsOf() reads an image back into a mask of the
 * same bits. The copying tests compare that mask with the one they passed in. A group added to one
 * of the two has to be added to the other, with the same values.
 */
#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pseudo_color.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Id of the value item that Described() attaches to an image's item. GroupsOf() finds the item
// again by this id, so both must use the same one.
constexpr LONG kFrameRate = 11690;

/// A type code as VT_INT, as scripts pass it.
Variant IntCode(hxPixelTypeCode code)
{
    // LONG makes a VT_I4. VT_INT is a 32-bit signed integer in the same union, so changing the tag
    // alone keeps the number.
    Variant value = LONG(code);
    value.vt = VT_INT;
    return value;
}

class ImageServices : public HostTest {
protected:
    /// Whatever each group of metadata holds, set to something that no new image has.
    api::Image Described()
    {
        // Frame 1 gets the frame values and frame 0 stays bare, so a test that reorders or moves
        // frames can tell whose metadata arrived where.
        const api::Image image = NewImage(hxptGray8, 4, 3, 2);
        image.SetTitle(u"Title");
        image.SetDate(hxiiWholeImage, 40000);
        image.SetDate(1, 40001);
        image.SetDotsPerInchX(300);
        image.SetRangeMaximum(200);
        image.Frame(1).SetX(2.5);
        image.SetIntensityCalibration(Create<api::IntensityCalib>(u"HxIntensityCalib"));
        image.SetSpatialCalibration(Create<api::SpatialCalib>(u"HxSpatialCalib"));
        image.Frame(1).Attributes().SetValue(u"Gain", u"", 2);
        image.SetPseudoColor(Create<api::PseudoColor>(u"HxPseudoColor"));
        application.CreateValueItem(hxvtDouble, 25.0, engine.ItemOf(image), u"", kFrameRate);
        return image;
    }

    /// Which of the groups that Described() sets an image has.
    LONG GroupsOf(const api::Image& image) const
    {
        // The result is null for an image without the value, which is why rate is tested before
        // Value() is called on it.
        const api::ObjMgrItem rate = HXU::GetExtendedProperty(
            engine.ItemOf(image), {.id = kFrameRate}, HXU::Lookup::Existing);
        const bool hasRate = rate && SameValue(rate.Value(), Variant(25.0));
        // All the probes run whatever was copied, so the image needs a frame 1. A group counts as
        // present when each of its probed values matches: with the image's date copied but not
        // frame 1's, hximDates stays clear.
        const std::pair<LONG, bool> kGroups[] = {
            {hximTexts, image.Title() == u"Title"},
            {hximDates, image.Date(hxiiWholeImage) == 40000 && image.Date(1) == 40001},
            {hximDotsPerInch, image.DotsPerInchX() == 300},
            {hximRangeAndDisplay, image.RangeMaximum() == 200},
            {hximFramePositions, image.Frame(1).HasXY() && image.Frame(1).X() == 2.5},
            {hximIntensityCalibration, bool(image.IntensityCalibration())},
            {hximSpatialCalibration, bool(image.SpatialCalibration())},
            {hximAttributes, image.Frame(1).Attributes().HasValue(u"Gain")},
            {hximColors, bool(image.PseudoColor())},
            {hximValueMembers, hasRate},
        };
        LONG groups = 0;
        for (const auto& [group, present] : kGroups)
            groups |= present ? group : 0;
        return groups;
    }
};

TEST_F(ImageServices, CopyMetadataGroupByGroup)
{
    const api::Image source = Described();
    ASSERT_EQ(GroupsOf(source), hximAll);
    const LONG kMasks[] = {hximTexts,
                           hximDates,
                           hximDotsPerInch,
                           hximRangeAndDisplay,
                           hximFramePositions,
                           hximIntensityCalibration,
                           hximSpatialCalibration,
                           hximAttributes,
                           hximColors,
                           hximValueMembers,
                           0x0C87F000,
                           0x0C857000,
                           0x0C07F000,
                           0x0C06F000,
                           0x00780FFF};
    for (const LONG mask : kMasks) {
        // A new target for each mask, or groups from earlier rounds would still be set and hide
        // one that was not copied.
        const api::Image target = NewImage(hxptGray8, 4, 3, 2);
        target.CopyMetadataFrom(source, mask);
        EXPECT_EQ(GroupsOf(target), mask & hximAll) << std::hex << mask;
    }
    const api::Image target = NewImage(hxptGray8, 4, 3, 2);
    target.CopyMetadataFrom(source, hximIntensityCalibration);
    EXPECT_EQ(target.IntensityCalibration(), source.IntensityCalibration());

    // The groups of an image that was told nothing take what was told back to nothing.
    const LONG kFrameGroups =
        hximDates | hximRangeAndDisplay | hximFramePositions | hximAttributes | hximColors;
    const api::Image told = Described();
    told.CopyMetadataFrom(NewImage(hxptGray8, 4, 3, 2), kFrameGroups);
    EXPECT_EQ(GroupsOf(told), hximAll & ~kFrameGroups);
    // So do the whole image's texts, date and resolution, which few images are given.
    const LONG kImageGroups = hximTexts | hximDates | hximDotsPerInch;
    const api::Image retold = Described();
    // GroupsOf() judges the texts by the title, so the artist is set and checked by itself.
    retold.SetArtist(u"Ada");
    retold.CopyMetadataFrom(NewImage(hxptGray8, 4, 3, 2), kImageGroups);
    EXPECT_EQ(GroupsOf(retold), hximAll & ~kImageGroups);
    EXPECT_EQ(retold.Artist(), u"");
    EXPECT_EQ(retold.Date(hxiiWholeImage), 0);
}

TEST_F(ImageServices, DuplicateCutsTheChosenFramesWithTheChosenMetadata)
{
    const api::Image source = Described();
    // New images are black, and any area of one looks like any other. Noise makes a wrong offset
    // or frame show up in the samples.
    const api::Image noise = NoiseImage(hxptGray8, 4, 3, 2);
    source.CreateDataAccess(Variant(), hxiiAllChannels, 0)
        .WriteAll(noise.CreateDataAccess(Variant(), hxiiAllChannels, 0).ReadAll());
    source.CreateDataAccess(Variant(), hxiiAllChannels, 1)
        .WriteAll(noise.CreateDataAccess(Variant(), hxiiAllChannels, 1).ReadAll());

    // The bounds are left, top, right and bottom, the last two inclusive, and are clipped to the
    // image: columns 1 to 2 stay, and rows -5 to 1 become rows 0 to 1, so the cut is 2 by 2. The
    // frame list {1, 0} also turns the order round.
    const api::Image cut =
        source.Duplicate(HXU::MakeArray<LONG>({1, -5, 2, 1}), u"cut", hxicfNotListed,
                         HXU::MakeArray<LONG>({1, 0}), hximDates | hximAttributes);
    EXPECT_EQ(cut.Name(), u"cut");
    ASSERT_EQ(cut.Width(), 2);
    ASSERT_EQ(cut.Height(), 2);
    EXPECT_EQ(cut.TypeCode(), hxptGray8);
    EXPECT_THAT(Samples(cut, 0), ElementsAreArray(Samples(noise.CreateDataAccess(
                                     Variant(), hxiiAllChannels, 1, 1, 0, 2, 1))));
    EXPECT_THAT(Samples(cut, 1), ElementsAreArray(Samples(noise.CreateDataAccess(
                                     Variant(), hxiiAllChannels, 0, 1, 0, 2, 1))));
    // Frame 0 of the copy is frame 1 of the source.
    EXPECT_EQ(cut.Date(0), 40001);
    EXPECT_TRUE(cut.Frame(0).Attributes().HasValue(u"Gain"));
    EXPECT_FALSE(cut.IntensityCalibration());
    // The source and the noise; the cut was made with hxicfNotListed.
    EXPECT_EQ(engine.Images().Count(), 2);

    // Late bound with the optional arguments left out: all of it, with its name.
    const api::Image whole =
        api::Dispatch(source.Raw())
            .Call(u"Duplicate", {Variant::Missing(), u"", 0, Variant::Missing(), 0x0C87F000})
            .As<ComPtr<IHxImage>>();
    EXPECT_TRUE(SameImage(whole, source));
    EXPECT_EQ(whole.Name(), source.Name());
    EXPECT_EQ(GroupsOf(whole), hximAll);
}

TEST_F(ImageServices, MoveFramesToTheEndOfAnotherImageWithoutCopyingThem)
{
    const api::Image source = Described();
    const api::Image noise = NoiseImage(hxptGray8, 4, 3, 2);
    source.CreateDataAccess(Variant(), hxiiAllChannels, 1)
        .WriteAll(noise.CreateDataAccess(Variant(), hxiiAllChannels, 1).ReadAll());
    // Kept to compare after the move: the same address in the target shows that the frame's memory
    // changed hands and was not copied.
    const void* pixels =
        source.CreateDataAccess(Variant(), hxiiAllChannels, 1).RowPointer(0, hxdaRead);
    const api::Image target = NewImage(hxptGray8, 4, 3, 1);
    const auto tint = Create<api::PseudoColor>(u"HxPseudoColor");
    // Described() gave a pseudo color to the image as a whole. This one belongs to frame 1, and it
    // alone is expected to travel with the frames.
    source.Frame(1).SetPseudoColor(tint);

    EXPECT_REPORTED(hxheSizesDiffer, source.MoveFramesTo(NewImage(hxptGray8, 3, 4)));
    EXPECT_REPORTED(hxhePixelTypesDiffer, source.MoveFramesTo(NewImage(hxptGray16, 4, 3)));
    EXPECT_EQ(source.FrameCount(), 2);

    NotificationRecorder recorder(target.Raw());
    source.MoveFramesTo(target);
    EXPECT_EQ(source.FrameCount(), 0);
    // The target's own frame stays at 0, so source frames 0 and 1 become 1 and 2.
    ASSERT_EQ(target.FrameCount(), 3);
    EXPECT_THAT(recorder.TakeChanges(), testing::Contains(IHxImage::kIdFrameCount));
    EXPECT_EQ(target.CreateDataAccess(Variant(), hxiiAllChannels, 2).RowPointer(0, hxdaRead),
              pixels);
    EXPECT_THAT(Samples(target, 2), ElementsAreArray(Samples(noise, 1)));
    EXPECT_EQ(target.Date(2), 40001);
    EXPECT_EQ(target.Frame(2).X(), 2.5);
    EXPECT_TRUE(target.Frame(2).Attributes().HasValue(u"Gain"));
    EXPECT_FALSE(target.Frame(1).Attributes().HasValue(u"Gain"));
    EXPECT_EQ(target.Frame(2).PseudoColor(), tint);
    EXPECT_FALSE(target.Frame(1).PseudoColor());
}

TEST_F(ImageServices, AViewCopiesItsAreaIntoANewImage)
{
    const api::Image rgb = MakeImage(hxptRGB8, 3, 1, {10, 20, 30, 200, 100, 50, 1, 2, 3});
    rgb.SetTitle(u"Title");
    // Frame 0, from column 1, row 0 to column 2, row 0: the last two pixels, (200, 100, 50) and
    // (1, 2, 3).
    const api::ImageData view = rgb.CreateDataAccess(Variant(), hxiiAllChannels, 0, 1, 0, 2, 0);
    // The weights give 124.2 for (200, 100, 50) and 1.815 for (1, 2, 3). Gray8 rounds to nearest
    // and holds 124 and 2.
    const struct {
        Variant type;
        hxPixelTypeCode code;
        std::vector<double> samples;
    } kCopies[] = {
        {Variant::Missing(), hxptRGB8, {200, 100, 50, 1, 2, 3}},
        // (299 R + 587 G + 114 B) / 1000.
        {hxptGray8, hxptGray8, {124, 2}},
        {IntCode(hxptGrayFloat), hxptGrayFloat, {124.2, 1.815}},
    };
    for (const auto& [type, code, samples] : kCopies) {
        const api::Image copy = view.CopyToImage(type, hxicfTemporary);
        EXPECT_EQ(copy.TypeCode(), code);
        EXPECT_EQ(copy.FrameCount(), 1);
        EXPECT_THAT(Samples(copy), testing::Pointwise(testing::FloatEq(), samples)) << code;
        EXPECT_EQ(copy.Title(), u"");
    }
    // A view of one channel copies that channel, not the luminance.
    const api::ImageData green = rgb.CreateDataAccess(Variant(), 1, 0, 1, 0, 2, 0);
    EXPECT_THAT(Samples(green.CopyToImage(hxptGrayFloat, hxicfTemporary)), ElementsAre(100, 2));
    // Without a type the copy has one sample per pixel, like the view, and not the three of the
    // image.
    EXPECT_THAT(Samples(green.CopyToImage(Variant::Missing(), hxicfTemporary)),
                ElementsAre(100, 2));
}

TEST_F(ImageServices, AnImageMadeUnlistedJoinsTheListThatMadeIt)
{
    const api::Image image = NewImage(hxptGray8, 1, 1, 1, hxicfNotListed);
    const api::Images images = engine.Images();
    EXPECT_EQ(image.Images(), images);
    EXPECT_EQ(images.Count(), 0);
    api::Dispatch(image.Raw()).PutRef(u"Images", images);
    // Joining a second time must not list the image twice, so the count stays at 1.
    image.SetImages(images);
    EXPECT_EQ(images.Count(), 1);
    // Null is refused; it is not a way to take an image off the list.
    EXPECT_REPORTED(E_INVALIDARG, image.SetImages(nullptr));
}

} // namespace
} // namespace hx::test
