/*
 * Checks single images through the host's api: type and layout, frame memory, listing,
 * notifications, and the values and attributes of frames. An image can be described without memory
 * for its pixels; views from CreateDataAccess() then give access to that memory, or to a converted
 * buffer that is written back later. Frame and attribute objects are handles, and what they are
 * told stays with the image. Several tests depend on when a view, image or handle is released, so
 * their scopes and the order of their statements matter.
 */
#include "common/values/arrays.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/images.h"
#include "platform/automation/enum_variant.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cstring>

namespace hx::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using ImageTest = HostTest;

TEST_F(ImageTest, TypeCodesAndLayoutsCorrespond)
{
    // A row with hxptNone is a layout that has no type code but can still be made. The last column
    // counts stored bits: 12 bits sit in 16 and 24 in 32, so three channels of 12 take 48.
    const struct {
        hxPixelTypeCode code;
        hxSampleClass sampleClass;
        hxColorClass colorClass;
        int bits;
        int channels;
        int bitsPerPixel;
    } kCases[] = {
        {hxptGray8, hxpsUnsigned, hxpcGray, 8, 1, 8},
        {hxptPalette, hxpsUnsigned, hxpcPalette, 8, 1, 8},
        {hxptGray12, hxpsUnsigned, hxpcGray, 12, 1, 16},
        {hxptGray32, hxpsUnsigned, hxpcGray, 32, 1, 32},
        {hxptGrayFloat, hxpsFloat, hxpcGray, 32, 1, 32},
        {hxptRGB12, hxpsUnsigned, hxpcRGB, 12, 3, 48},
        {hxptRGBFloat, hxpsFloat, hxpcRGB, 32, 3, 96},
        {hxptNone, hxpsFloat, hxpcGray, 64, 1, 64},
        {hxptNone, hxpsUnsigned, hxpcGray, 24, 1, 32},
        {hxptNone, hxpsUnsigned, hxpcRGB, 8, 4, 32},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(&c - kCases);
        const api::PixelType type = MakePixelType(c.sampleClass, c.colorClass, c.bits, c.channels);
        const api::Image image = NewImage(type, 3, 2);
        EXPECT_EQ(image.TypeCode(), c.code);
        EXPECT_EQ(type.BitsPerPixel(), c.bitsPerPixel);
        // Checks size and blackness at once against a buffer of zeros: 3 by 2 pixels at 48 bits
        // are 6 * 48 / 8 = 36 bytes.
        EXPECT_EQ(PixelBytes(image), Bytes(6 * c.bitsPerPixel / 8));
        // A layout without a code cannot be named by one, so the image itself is passed to say
        // which type is meant.
        EXPECT_TRUE(type.Equals(type.Resolve(c.code == hxptNone ? Variant(image) : c.code)));
    }
}

TEST_F(ImageTest, HandsOutACopyOfItsType)
{
    const api::Image image = NewImage(hxptRGB8, 1, 1);
    image.PixelType().SetColorClass(hxpcHSL);
    EXPECT_EQ(image.ColorClass(), hxpcRGB);
}

TEST_F(ImageTest, RefusesWhatCannotBeMade)
{
    constexpr LONG kHuge = std::numeric_limits<LONG>::max();
    EXPECT_ERROR(E_INVALIDARG, NewImage(hxptGray8, 0, 1));
    EXPECT_ERROR(E_INVALIDARG, NewImage(hxptGray8, 1, 1, -1));
    EXPECT_ERROR(E_INVALIDARG, NewImage(7, 1, 1));
    EXPECT_ERROR(E_INVALIDARG, NewImage(MakePixelType(hxpsFloat, hxpcGray, 16, 1), 1, 1));
    // One frame plus 2147483647 more would not fit in a LONG count.
    EXPECT_REPORTED(E_OUTOFMEMORY, NewImage(hxptGray8, 1, 1).AppendFrames(kHuge));
    EXPECT_EQ(engine.Images().Count(), 0);

    // Such an image can be described, but not used.
    for (const api::Image& image :
         {NewImage(hxptRGB32, kHuge, kHuge, kHuge), NewImage(hxptGray8, 1 << 20, 1 << 20, 16)}) {
        // One frame of the first image is about 2^62 pixels of 12 bytes, more than 64 bits can
        // count, and one of the second is 2^40 bytes. A size that overflows and one that is merely
        // too large must end in the same error.
        EXPECT_REPORTED(E_OUTOFMEMORY, image.CreateDataAccess().RowPointer(0, hxdaRead));
        EXPECT_REPORTED(E_OUTOFMEMORY, image.FrameCopy(0, hxicfTemporary));
    }
    const api::Image described = NewImage(hxptRGB32, kHuge, kHuge, kHuge);
    EXPECT_EQ(std::tuple(described.Width(), described.Height(), described.FrameCount()),
              std::tuple(kHuge, kHuge, kHuge));
}

TEST_F(ImageTest, IsListedUntilItIsClosedOrReleased)
{
    const api::Images images = engine.Images();
    api::Image first = images.Add(u"first", 1, 1, 1, hxptGray8);
    const api::Image unlisted = images.Add(u"unlisted", 1, 1, 1, hxptGray8, hxicfTemporary);
    const api::Image second = images.Add(u"second", 1, 1, 1, hxptGray8);

    EXPECT_EQ(Enumerate(images.Raw()).size(), 2);
    // Lookup by name ignores case.
    EXPECT_EQ(images.Item(u"Second"), second);
    EXPECT_FALSE(unlisted.Visible());
    EXPECT_EQ(engine.ItemOf(unlisted).Parent(), engine.ItemOf(images));

    // Neither this item nor the list keeps the image alive: dropping the last reference ends it,
    // and the images after it move up by one.
    const api::ObjMgrItem item = engine.ItemOf(first);
    first = nullptr;
    EXPECT_FALSE(item.IsAlive());
    EXPECT_EQ(images.Item(0), second);

    const api::ImageData view = second.CreateDataAccess();
    auto* pixel = static_cast<BYTE*>(view.RowPointer(0, hxdaWrite));
    // The view is still held, so its memory has to outlive Close(); otherwise the write through
    // pixel would land in freed memory.
    second.Close();
    *pixel = 1;
    EXPECT_EQ(images.Count(), 0);
    EXPECT_REPORTED(hxheNoFrames, second.CreateDataAccess());
}

TEST_F(ImageTest, ItsItemShowsItsNameUntilTheItemIsGivenOneOfItsOwn)
{
    const api::Image image = engine.Images().Add(u"first", 1, 1, 1, hxptGray8);
    const api::ObjMgrItem item = engine.ItemOf(image);
    EXPECT_EQ(item.DisplayName(), u"first");
    image.SetName(u"second");
    EXPECT_EQ(item.DisplayName(), u"second");
    item.SetDisplayName(u"shown");
    EXPECT_EQ(image.Name(), u"second");
}

TEST_F(ImageTest, AClosedImageThatIsGivenAnItemAgainTakesThatAlongToo)
{
    api::Image image = NewImage(hxptGray8, 1, 1);
    image.Close();
    // Close() has already run, so this asks for an item anew, and the release of the image is what
    // has to end it.
    const api::ObjMgrItem item = engine.ItemOf(image);
    image = nullptr;
    EXPECT_FALSE(item.IsAlive());
}

TEST_F(ImageTest, AppendedFramesAreBlackAndLeaveTheOthersInPlace)
{
    const api::Image image = MakeImage(hxptGray16, 1, 1, {7, 8});
    const api::ImageData view = image.CreateDataAccess(Variant(), hxiiAllChannels, 1);
    void* const address = view.RowPointer(0, hxdaRead);

    // Makes 100002 frames, the last with index 100001. Growing the image must not move pixels,
    // since a holder of a row pointer, as address is here, would be left pointing at old memory.
    image.AppendFrames(100'000);
    image.CreateDataAccess(Variant(), hxiiAllChannels, 100'001).WriteAll(9);

    EXPECT_EQ(image.CreateDataAccess(Variant(), 0, 1).RowPointer(0, hxdaRead), address);
    EXPECT_THAT(PixelAt(image, 0, 0, 1), ElementsAre(8));
    EXPECT_THAT(PixelAt(image, 0, 0, 2), ElementsAre(0));
    EXPECT_THAT(PixelAt(image, 0, 0, 100'001), ElementsAre(9));
    EXPECT_REPORTED(hxheIndexOutOfRange, image.SetCurrentFrame(100'002));
}

TEST_F(ImageTest, LargeFramesAreBlackAndWritableToTheLastByte)
{
    // 2049 * 1025 bytes are just over 2 MiB, one column and one row past a round 2048 by 1024.
    const api::Image image = NewImage(hxptGray8, 2049, 1025, 2);
    // Starts at the last column and row, so WriteAll() fills a single pixel, the last byte of the
    // last frame.
    image.CreateDataAccess(Variant(), 0, 1, 2048, 1024).WriteAll(5);
    const Bytes bytes = PixelBytes(image);
    EXPECT_EQ(std::ranges::count(bytes, Bytes::value_type{}), std::ssize(bytes) - 1);
    EXPECT_EQ(int(bytes.back()), 5);
}

TEST_F(ImageTest, NewFramesAreBlackWhereFramesOfTheirSizeWereWrittenBefore)
{
    // Of a size whose memory is reused: whole huge pages and a part of one.
    for (int repeat = 0; repeat < 2; ++repeat) {
        {
            // 1536 * 1536 bytes are 2.25 MiB. The block ends the view as well as the image,
            // because a view that is still held would keep the memory from being reused.
            const api::Image written = NewImage(hxptGray8, 1536, 1536, 1);
            const api::ImageData view = written.CreateDataAccess(Variant(), hxiiAllChannels, 0);
            for (int y = 0; y < 1536; ++y)
                std::memset(view.RowPointer(y, hxdaWrite), 7, 1536);
            written.Close();
        }
        const Bytes bytes = PixelBytes(NewImage(hxptGray8, 1536, 1536, 1));
        EXPECT_EQ(std::ranges::count(bytes, Bytes::value_type{}), std::ssize(bytes));
    }
}

TEST_F(ImageTest, FramesThatTheirMakerWillWriteWholeAreTakenAsTheyWere)
{
    constexpr int kSide = 1536;
    // The view goes at the end of each call, so it no longer holds the frame's memory when the
    // image is closed.
    const auto fill = [](const api::Image& image, int frame, int value) {
        const api::ImageData view = image.CreateDataAccess(Variant(), hxiiAllChannels, frame);
        for (int y = 0; y < kSide; ++y)
            std::memset(view.RowPointer(y, hxdaWrite), value, kSide);
    };
    const api::Image written = NewImage(hxptGray8, kSide, kSide, 1);
    fill(written, 0, 7);
    written.Close();

    // Memory of this size is reused, and here not cleared: it still holds what was written.
    const api::Image image = NewImage(hxptGray8, kSide, kSide, 1);
    // Said before any pixel of the image is touched. The test counts on getting back the block
    // that written has just freed, so no other image of this size may be made in between.
    image.As<api::ImageEx>().WillWriteWholeFrames();
    EXPECT_EQ(std::ranges::count(PixelBytes(image, 0), Bytes::value_type{7}), kSide * kSide);
    // Frames appended after the promise start black.
    image.AppendFrames(1);
    const Bytes appended = PixelBytes(image, 1);
    EXPECT_EQ(std::ranges::count(appended, Bytes::value_type{}), std::ssize(appended));
    fill(image, 0, 9);
    image.Close();
    // So does every image that makes no such promise.
    const Bytes fresh = PixelBytes(NewImage(hxptGray8, kSide, kSide, 1));
    EXPECT_EQ(std::ranges::count(fresh, Bytes::value_type{}), std::ssize(fresh));
}

TEST_F(ImageTest, AnnouncesWhatCachedResultsDependOn)
{
    const api::Image image = NewImage(hxptGray8, 2, 2, 3);
    NotificationRecorder recorder(image.Raw());

    image.SetCurrentFrame(2);
    image.SetCurrentFrame(2);
    image.SetRangeMinimum(1);
    image.SetRangeMaximum(99);
    image.SetSpatialCalibration(Create<api::SpatialCalib>(u"HxSpatialCalib"));
    image.SetIntensityCalibration(Create<api::IntensityCalib>(u"HxIntensityCalib"));
    image.AppendFrames();
    Samples(image);
    // Eight calls give six ids, in the order of the calls: the repeated frame and the reading of
    // samples add none.
    EXPECT_THAT(recorder.TakeChanges(), ElementsAre(5130, 5170, 5171, 5190, 5191, 5131));
    EXPECT_EQ(engine.SpatialCalibrations().Count(), 1);
    // Display settings, calibrations and new frames do not count as a modification; asking for a
    // pointer to write does.
    EXPECT_FALSE(image.Modified());

    // Nothing is stored through the pointer: asking for write access is enough. Frame 1 is not the
    // current frame, which is 2, and the second notification comes all the same.
    image.CreateDataAccess(Variant(), hxiiAllChannels, 1).RowPointer(0, hxdaWrite);
    const auto sent = recorder.Take();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].code, hxoeFrameChanged);
    EXPECT_EQ(api::Frame::Query(sent[0].data).Index(), 1);
    EXPECT_EQ(sent[1].data.As<LONG>(), 5130);
    EXPECT_TRUE(image.Modified());
}

TEST_F(ImageTest, AnnouncesWrittenPixelsOnceWhenAViewCommitsOrGoes)
{
    const api::Image image = NewImage(hxptGray16, 2, 1, 3);
    NotificationRecorder recorder(image.Raw());
    // Empties the recorder, so each call reports what came since the one before. Whatever is not a
    // frame change must be a change of the current frame property.
    const auto framesAnnounced = [&] {
        std::vector<LONG> frames;
        for (const auto& [code, data] : recorder.Take()) {
            if (code == hxoeFrameChanged)
                frames.push_back(api::Frame::Query(data).Index());
            else
                EXPECT_EQ(data.As<LONG>(), IHxImage::kIdCurrentFrame);
        }
        return frames;
    };

    image.CreateDataAccess(hxptGray8, hxiiAllChannels, 0).ReadAll();
    image.CreateDataAccess(Variant(), hxiiAllChannels, 0).RowPointer(0, hxdaRead);
    EXPECT_THAT(framesAnnounced(), testing::IsEmpty());

    {
        // A view of another type writes into its own buffer, which reaches the image when the view
        // goes at the end of this block.
        const api::ImageData converted = image.CreateDataAccess(hxptGray8, hxiiAllChannels, 2);
        converted.WriteRow(0, HXU::MakeArray<BYTE>({1, 1}));
        EXPECT_THAT(framesAnnounced(), testing::IsEmpty()) << "nothing reached the image yet";
    }
    EXPECT_THAT(framesAnnounced(), ElementsAre(2));

    const api::ImageData view = image.CreateDataAccess(Variant(), hxiiAllChannels, 1);
    view.WriteAll(HXU::MakeArray<SHORT>({7, 7}));
    view.Commit();
    view.Commit();
    EXPECT_THAT(framesAnnounced(), ElementsAre(1));
    // The 1 written as Gray8 becomes 1 * 65535 / 255 = 257 in Gray16.
    EXPECT_THAT(Samples(image), ElementsAre(0, 0, 7, 7, 257, 257));

    // As a library does whose storage has new pixels.
    image.AnnounceChange(hxiiWholeImage);
    EXPECT_THAT(framesAnnounced(), ElementsAre(0, 1, 2));
    image.AnnounceChange(HXU::MakeArray({2, 0}));
    EXPECT_THAT(framesAnnounced(), ElementsAre(2, 0));
}

TEST_F(ImageTest, KeepsTheFlagsOfLibrariesForTheImageAndEachFrame)
{
    const auto image = NewImage(hxptGray8, 2, 1, 3).As<api::ImageEx>();
    // Arguments are index, mask and value, and bits outside the mask are left alone. Below, 0x1234
    // under 0xFF leaves 0x34 in frames 0 and 2, and clearing 0x0F turns frame 2 into 0x30.
    image.SetFlags(hxiiWholeImage, 0x8000000, -1);
    image.SetFlags(HXU::MakeArray({0, 2}), 0xFF, 0x1234);
    image.SetFlags(2, 0x0F, 0);

    EXPECT_EQ(image.Flags(hxiiWholeImage, -1), 0x8000000);
    EXPECT_EQ(image.Flags(0, -1), 0x34);
    EXPECT_EQ(image.Flags(1, -1), 0);
    EXPECT_EQ(image.Flags(2, 0xF0), 0x30);
    EXPECT_REPORTED(hxheIndexOutOfRange, image.Flags(3, -1));
}

TEST_F(ImageTest, CreationFlagsDecideListingAndVisibilityAndAreKept)
{
    // No flag has this bit, and it is kept all the same.
    constexpr LONG kUnknownFlag = 0x1000;
    const struct {
        LONG flags;
        bool listed;
        bool visible;
    } kCases[] = {
        {hxicfNone, true, true},
        {hxicfNotListed, false, true},
        {hxicfHidden, true, false},
        {hxicfTemporary | hxicfFromFile | kUnknownFlag, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.flags);
        const api::Image image = engine.Images().Add(u"flagged", 1, 1, 1, hxptGray8, c.flags);
        EXPECT_EQ(engine.Images().Count(), c.listed ? 1 : 0);
        EXPECT_EQ(image.Visible(), c.visible);
        EXPECT_EQ(image.As<api::ImageEx>().CreationFlags(), c.flags);
        image.Close();
    }
}

TEST_F(ImageTest, FramesKeepWhatTheyAreToldAfterTheirObjectsGo)
{
    const api::Image image = NewImage(hxptGray8, 1, 1, 4);
    // Zero is a value like any other: HasZ() has to tell it from a Z that was never set.
    image.Frame(2).SetZ(0);
    image.Frame(2).Attributes().SetValue(u"Site", u"", u"B7");
    image.SetDate(2, 45000.5);
    image.SetDate(hxiiWholeImage, 44000);

    // Item() counts within the chosen frames: position 1 of {3, 2} is frame 2 of the image.
    const api::Frame frame = image.Frames(HXU::MakeArray<LONG>({3, 2})).Item(1);
    EXPECT_EQ(frame.Index(), 2);
    EXPECT_TRUE(frame.HasZ());
    EXPECT_FALSE(frame.HasXY());
    EXPECT_EQ(frame.Time(), 45000.5);
    EXPECT_EQ(frame.Attributes().Value(u"Site").As<std::u16string>(), u"B7");
    EXPECT_EQ(image.Frame(0).Time(), 0);
    EXPECT_EQ(image.Attributes().Count(), 0);
    EXPECT_EQ(image.Frames().Count(), 4);
}

TEST_F(ImageTest, FramesToldInAnyOrderKeepTheirOwnValues)
{
    // Frames 43, 45 to 64 and 66 to 68 are never told, so gaps remain between told frames.
    constexpr LONG kFrames = 70;
    const api::Image image = NewImage(hxptGray8, 1, 1, kFrames);
    std::vector<LONG> order;
    for (LONG frame = 0; frame < 40; ++frame)
        order.push_back(frame);
    // Past the frames told so far, then the gap filled from both sides.
    for (const LONG frame : {65, 42, 41, 40, 69, 44})
        order.push_back(frame);
    // Adding 0.5 makes each value unique and keeps frame 0 apart from the 0 that an untold frame
    // reports.
    for (const LONG frame : order)
        image.Frame(frame).SetZ(frame + 0.5);

    for (LONG frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        const bool told = std::ranges::find(order, frame) != order.end();
        EXPECT_EQ(image.Frame(frame).HasZ(), told);
        EXPECT_EQ(image.Frame(frame).Z(), told ? frame + 0.5 : 0);
    }
}

TEST_F(ImageTest, AttributesKeepTheirTypeOrderAndGroup)
{
    // A frame keeps its first value apart from the others, so the order is tried from each side.
    const api::Image image = NewImage(hxptGray8, 1, 1, 2);
    for (const api::Attributes& attributes : {image.Attributes(), image.Frame(1).Attributes()}) {
        // Five calls leave three entries. Setting a key again replaces the value but keeps its
        // place, and the group can be given apart or as a prefix: Camera::Gain is the Gain of
        // group Camera.
        attributes.SetValue(u"OBJECT  ", u"FITS", u"M31");
        attributes.SetValue(u"Gain", u"", 2);
        attributes.SetValue(u"Gain", u"Camera", 3.5);
        attributes.SetValue(u"OBJECT  ", u"FITS", u"M33");
        attributes.SetValue(u"Camera::Gain", u"", 4.5);

        std::vector<std::u16string> keys;
        for (const Variant& key : Enumerate(attributes.Raw()))
            keys.push_back(key.As<std::u16string>());
        EXPECT_THAT(keys, ElementsAre(u"FITS::OBJECT  ", u"Gain", u"Camera::Gain"));
        EXPECT_EQ(attributes.Key(2), u"Camera::Gain");
        EXPECT_EQ(attributes.Value(keys[0], u"FITS").As<std::u16string>(), u"M33");
        EXPECT_EQ(attributes.Value(u"OBJECT  ", u"FITS").As<std::u16string>(), u"M33");
        EXPECT_TRUE(SameValue(attributes.Value(u"Gain"), Variant(2)));
        EXPECT_TRUE(SameValue(attributes.Value(u"Gain", u"Camera"), Variant(4.5)));
        // Trailing blanks belong to the key.
        EXPECT_FALSE(attributes.HasValue(u"OBJECT", u"FITS"));
        // A key that is absent gives an empty value; a position past the end is an error.
        EXPECT_TRUE(attributes.Value(u"Offset").IsEmpty());
        EXPECT_REPORTED(hxheIndexOutOfRange, attributes.Key(3));
    }
    EXPECT_EQ(image.Frame(0).Attributes().Count(), 0);
    EXPECT_REPORTED(hxheIndexOutOfRange, image.Frame(0).Attributes().Key(0));
}

TEST_F(ImageTest, FramesGivenTheSameKeyKeepValuesOfTheirOwn)
{
    const api::Image image = NewImage(hxptGray8, 1, 1, 3);
    // All three share a key, then frame 1 alone turns to text and frame 2 alone gains a second
    // key; the others must see neither.
    for (LONG frame = 0; frame < 3; ++frame)
        image.Frame(frame).Attributes().SetValue(u"TimePoint", u"", 0.5 * frame);
    image.Frame(1).Attributes().SetValue(u"TimePoint", u"", u"late");
    image.Frame(2).Attributes().SetValue(u"Site", u"", u"B7");

    EXPECT_TRUE(SameValue(image.Frame(0).Attributes().Value(u"TimePoint"), Variant(0.0)));
    EXPECT_EQ(image.Frame(1).Attributes().Value(u"TimePoint").As<std::u16string>(), u"late");
    EXPECT_TRUE(SameValue(image.Frame(2).Attributes().Value(u"TimePoint"), Variant(1.0)));
    EXPECT_EQ(image.Frame(1).Attributes().Count(), 1);
    EXPECT_FALSE(image.Frame(1).Attributes().HasValue(u"Site"));

    // A copy of a frame is a frame of its own.
    const api::Image copy = image.Duplicate(Variant(), u"copy", hxicfNotListed,
                                            HXU::MakeArray<LONG>({2}), hximAttributes);
    copy.Frame(0).Attributes().SetValue(u"Site", u"", u"C1");
    EXPECT_EQ(image.Frame(2).Attributes().Value(u"Site").As<std::u16string>(), u"B7");
    EXPECT_TRUE(SameValue(copy.Frame(0).Attributes().Value(u"TimePoint"), Variant(1.0)));
    EXPECT_EQ(copy.Frame(0).Attributes().Key(1), u"Site");
}

TEST_F(ImageTest, TheObjectsOfFramesThatAreLetGoOfServeTheFramesAskedForNext)
{
    api::Image image = NewImage(hxptGray8, 1, 1, 3);
    image.Frame(1).SetZ(1.5);
    image.Frame(2).Attributes().SetValue(u"Site", u"", u"B7");
    // Each object is released before the next frame is asked for, so it may be handed out again. Z
    // was told to frame 1 and Site to frame 2: either one showing at another frame would mean that
    // the object kept its former frame's state.
    for (const LONG frame : {0, 2, 1, 2}) {
        EXPECT_EQ(image.Frame(frame).Index(), frame);
        EXPECT_EQ(image.Frame(frame).HasZ(), frame == 1) << frame;
        EXPECT_EQ(image.Frame(frame).Attributes().HasValue(u"Site"), frame == 2) << frame;
    }
    // Objects that are held stay their frames', and keep the image.
    const api::Frame held = image.Frame(2);
    const api::Attributes values = image.Frame(1).Attributes();
    EXPECT_EQ(image.Frame(0).Index(), 0);
    image = api::Image();
    EXPECT_EQ(held.Index(), 2);
    EXPECT_EQ(held.Attributes().Value(u"Site").As<std::u16string>(), u"B7");
    EXPECT_FALSE(values.HasValue(u"Site"));
    EXPECT_EQ(held.Image().Frame(1).Z(), 1.5);
}

TEST_F(ImageTest, AFrameKeepsAValueOfEachTypeAsItWasGiven)
{
    // A frame keeps a number in place and anything else apart; each comes back as it went.
    const api::Image image = NewImage(hxptGray8, 1, 1, 2);
    const Variant values[] = {Variant(true),
                              Variant::Date(45000.25),
                              Variant(LONGLONG{-5'000'000'000'000}),
                              Variant(std::uint8_t{7}),
                              Variant(-2.5f),
                              Variant::Null(),
                              Variant(u"text"),
                              HXU::MakeArray<LONG>({1, 2})};
    for (const Variant& value : values) {
        // One key for all the values, so each replaces one of another type, and the count at the
        // end is still 1.
        image.Frame(1).Attributes().SetValue(u"Value", u"", value);
        const Variant kept = image.Frame(1).Attributes().Value(u"Value");
        EXPECT_EQ(kept.vt, value.vt);
        EXPECT_TRUE(SameValue(kept, value)) << value.vt;
    }
    EXPECT_EQ(image.Frame(1).Attributes().Count(), 1);
}

TEST_F(ImageTest, ALongListOfAttributesFindsEachValueAsAShortOneDoes)
{
    const api::Image image = NewImage(hxptGray8, 1, 1);
    const api::Attributes attributes = image.Attributes();
    const std::u16string_view groups[] = {u"", u"Camera", u"FITS"};
    // Entry i gets key number i / 3 and group i % 3: 13 is Key4 of Camera, 22 is Key7 of Camera,
    // 27 is Key9 without a group and 29 is Key9 of FITS.
    for (int i = 0; i < 30; ++i)
        attributes.SetValue(u"Key" + std::u16string(1, char16_t(u'0' + i / 3)), groups[i % 3], i);
    attributes.SetValue(u"Camera::Key4", u"Camera", -13);
    attributes.SetValue(u"Key9", u"", -27);

    const api::Image copy = image.ConvertedCopy(hxptGray16, hxicfTemporary);
    copy.Attributes().SetValue(u"Key0", u"FITS", -2);
    for (const api::Attributes& kept : {attributes, copy.Attributes()}) {
        EXPECT_EQ(kept.Count(), 30);
        EXPECT_EQ(kept.Value(u"Key4", u"Camera").As<int>(), -13);
        EXPECT_EQ(kept.Value(u"Key9").As<int>(), -27);
        EXPECT_EQ(kept.Value(u"Key9", u"FITS").As<int>(), 29);
        EXPECT_EQ(kept.Value(u"Camera::Key7").As<int>(), 22);
        // Must not be taken for Key1, whose name it begins with.
        EXPECT_TRUE(kept.Value(u"Key10").IsEmpty());
    }
    EXPECT_EQ(attributes.Value(u"Key0", u"FITS").As<int>(), 2);
    EXPECT_EQ(copy.Attributes().Value(u"Key0", u"FITS").As<int>(), -2);
}

TEST_F(ImageTest, TheValueRangeOfFloatsFollowsThePixelsUntilItIsSet)
{
    // Four samples for 2 by 1 pixels make two frames. Neither NaN nor infinity may become a limit.
    const api::Image image = MakeImage(hxptGrayFloat, 2, 1, {-3, NAN, INFINITY, 8});
    EXPECT_EQ(image.RangeMinimum(), -3);
    image.SetRangeMinimum(-10);
    image.CreateDataAccess().WriteAll(HXU::MakeArray({-50.f, 20.f}));
    // Once set, the minimum stays at -10 although a pixel is now -50, while the maximum, never
    // set, follows the pixels to 20.
    EXPECT_EQ(image.RangeMinimum(), -10);
    EXPECT_EQ(image.RangeMaximum(), 20);
    EXPECT_EQ(NewImage(hxptGray12, 1, 1).RangeMaximum(), 4095);
}

TEST_F(ImageTest, ConvertedCopiesScaleOnlyWhatTheyMust)
{
    const api::Image image = MakeImage(hxptGray12, 3, 1, {0, 1000, 4095});
    const Variant range = HXU::MakeArray({1000.0, 2020.0});

    // Any 12-bit value fits in 16 bits, so none is scaled. Going to 8 bits they are: 1000 * 255 /
    // 4095 = 62.3 gives 62.
    EXPECT_THAT(Samples(image.ConvertedCopy(hxptGray16, 0)), ElementsAre(0, 1000, 4095));
    EXPECT_THAT(Samples(image.ConvertedCopy(hxptGray8, 0)), ElementsAre(0, 62, 255));
    // With a range, 1000 maps to 0 and 2020 to 255, and samples outside are clipped.
    EXPECT_THAT(Samples(image.ConvertedCopy(hxptGray8, 0, range)), ElementsAre(0, 0, 255));

    // The factor is 510 / 1020 = 0.5, counted from 1000: 0 gives -500 and 4095 gives 1547.5.
    // Floats are not clipped, and the copy's range is the target range, not the extremes of its
    // pixels.
    const api::Image shifted =
        image.ConvertedCopy(hxptGrayFloat, 0, range, HXU::MakeArray({0.0, 510.0}));
    EXPECT_THAT(Samples(shifted), ElementsAre(-500, 0, 1547.5));
    EXPECT_EQ(shifted.RangeMaximum(), 510);
}

TEST_F(ImageTest, GreyCopiedIntoFloatsKeepsEverySampleAsNearAsAFloatHoldsIt)
{
    // A float holds 24 significant bits, so 2^24 + 1 falls back to 2^24 and 2^32 - 1 goes up to
    // 2^32. The smaller samples must come through exactly.
    const struct {
        hxPixelTypeCode type;
        std::vector<double> samples;
        std::vector<double> floats;
    } cases[] = {
        {hxptGray8, {0, 1, 255}, {0, 1, 255}},
        {hxptGray16, {0, 1000, 65535}, {0, 1000, 65535}},
        {hxptGray32, {16777217, 4294967295, 7}, {16777216, 4294967296, 7}},
    };
    for (const auto& test : cases) {
        const api::Image image = MakeImage(test.type, 3, 1, test.samples);
        EXPECT_THAT(Samples(image.ConvertedCopy(hxptGrayFloat, 0)),
                    testing::ElementsAreArray(test.floats))
            << test.type;
    }
}

TEST_F(ImageTest, CopiesTakeTheSelectedFramesAndTheMetadataThatStillHold)
{
    const api::Image image = MakeImage(hxptGray16, 1, 1, {10, 11, 12});
    image.SetArtist(u"Ada");
    image.Frame(2).SetZ(1.5);
    image.Attributes().SetValue(u"Gain", u"", 2);
    image.SetIntensityCalibration(Create<api::IntensityCalib>(u"HxIntensityCalib"));
    // Chooses frames and their order: frame 0 of the copy is frame 2 of the image, with its Z.
    image.SetFrameSelection(HXU::MakeArray<LONG>({2, 0}));

    const api::Image copy = image.ConvertedCopy(hxptGrayFloat, hxicfTemporary);
    copy.Attributes().SetValue(u"Gain", u"", 3);
    EXPECT_THAT(Samples(copy), ElementsAre(12, 10));
    EXPECT_EQ(copy.Artist(), u"Ada");
    EXPECT_EQ(copy.Frame(0).Z(), 1.5);
    EXPECT_EQ(image.Attributes().Value(u"Gain").As<int>(), 2);
    // A calibration depends on the sample values. Float keeps them, so it stays; Gray8 scales
    // them, so it is dropped.
    EXPECT_EQ(copy.IntensityCalibration(), image.IntensityCalibration());
    EXPECT_FALSE(image.ConvertedCopy(hxptGray8, 0).IntensityCalibration());

    image.SetCurrentFrame(1);
    // With the selection off, the current frame alone is copied: 11 in each of the three channels.
    image.SetUseFrameSelection(false);
    EXPECT_THAT(Samples(image.ConvertedCopy(hxptRGB16, 0)), Each(11));
    EXPECT_THAT(Samples(image.FrameCopy(2, 0)), ElementsAre(12));
    EXPECT_REPORTED(hxheIndexOutOfRange, image.SetFrameSelection(3));
}

TEST_F(ImageTest, AMemberThatNoLibraryAddsIsNull)
{
    const api::Image image = NewImage(hxptGray8, 1, 1);
    EXPECT_FALSE(image.FindMember(u"Unheard"));
    EXPECT_TRUE(image.FindMember(u"Histogram"));
}

} // namespace
} // namespace hx::test
