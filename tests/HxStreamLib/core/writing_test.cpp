/*
 * Checks how a stream writes images, using a test format that records the bytes and frames it is
 * handed. Each test opens the fixture's file, calls Write and compares the recorded output, the
 * stream's own description and whether the file is still there after Close. Writes may follow each
 * other on one open stream, so the records accumulate and later expectations include earlier
 * calls.
 */
#include "common/values/arrays.h"
#include "interfaces/host/display_range.h"
#include "tests/HxStreamLib/core/formula_stream.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace hx::stream;
using testing::ElementsAre;

struct Writing : FormulaTest {
    // Six values at two pixels per frame make three frames: 0 is {1, 2}, 1 is {3, 4} and 2 is {5,
    // 6}.
    const api::Image image = MakeImage(hxptGray8, 2, 1, {1, 2, 3, 4, 5, 6});
};

TEST_F(Writing, SavingAsTakesTheSelectedFramesAndSavingTakesAll)
{
    NotificationRecorder notifications(image.Raw());
    image.SetFrameSelection(HXU::MakeArray({2, 1}));
    Open(hxSTREAM_WRITE);
    stream.Write(image);
    // The order of the selection counts: frame 2 gives 5, 6 and then frame 1 gives 3, 4.
    EXPECT_THAT(format->bytesWritten, ElementsAre(5, 6, 3, 4));
    EXPECT_EQ(stream.TotalFrames(), 2);
    EXPECT_EQ(stream.StorageSize(), 4);
    EXPECT_EQ(
        std::ranges::count(notifications.Take(), 4160, &NotificationRecorder::Notification::code),
        2);

    image.SetUseFrameSelection(false);
    image.SetCurrentFrame(1);
    stream.Write(image);
    stream.SetFlags(hxsfNoFlags);
    stream.Write(image);
    format->WriteImageFrame(image, 2);
    // The record covers all writes so far: 2, 1 from the selection, 1 as the current frame, 0, 1,
    // 2 once the flags are cleared, and 2 from the direct call.
    EXPECT_THAT(format->framesWritten, ElementsAre(2, 1, 1, 0, 1, 2, 2));
    EXPECT_ERROR(E_INVALIDARG, format->WriteImageFrame(image, 3));
}

TEST_F(Writing, DescribesAndPacksEachImageAnew)
{
    // Samples narrower than a byte are packed from the high bit and the last byte is filled with
    // zeros, so three 12-bit samples take five bytes. BGR pixels come out in reverse order, and
    // wider samples low byte first: 258 is 0x102 and gives 2, 1, 0, 0.
    const struct {
        api::Image image;
        std::u16string_view dataType;
        std::u16string_view colorSpace;
        Bytes bytes;
    } kCases[] = {
        {MakeImage(hxptGray12, 3, 1, {0xABC, 0x123, 0xF00}),
         u"Unsigned Short",
         u"GrayScale",
         {0xAB, 0xC1, 0x23, 0xF0, 0x00}},
        {MakeImage(MakePixelType(hxpsUnsigned, hxpcGray, 1, 1), 3, 1, {1, 0, 1}),
         u"Unsigned Char",
         u"GrayScale",
         {0b10100000}},
        {MakeImage(MakePixelType(hxpsUnsigned, hxpcBGR, 8, 3), 1, 1, {1, 2, 3}),
         u"Unsigned Char",
         u"RGB",
         {3, 2, 1}},
        {MakeImage(hxptPalette, 1, 1, {7}), u"Unsigned Char", u"Palette", {7}},
        {MakeImage(hxptGray32, 1, 1, {258}), u"Unsigned Long", u"GrayScale", {2, 1, 0, 0}},
        {MakeImage(MakePixelType(hxpsFloat, hxpcGray, 64, 1), 1, 1, {2}),
         u"Double",
         u"GrayScale",
         {0, 0, 0, 0, 0, 0, 0, 0x40}},
    };
    // Opened once for all cases, so a description kept from the previous image would show.
    Open(hxSTREAM_WRITE);
    for (const auto& [source, dataType, colorSpace, bytes] : kCases) {
        format->bytesWritten.clear();
        stream.Write(source);
        EXPECT_EQ(stream.DataTypeString(), dataType);
        EXPECT_EQ(stream.ColorSpace(), colorSpace);
        EXPECT_EQ(format->bytesWritten, bytes);
    }
}

TEST_F(Writing, TakesTheDisplayRangeOfTheImage)
{
    image.DisplayRange().SetBlack(10);
    Open(hxSTREAM_WRITE);
    EXPECT_FALSE(stream.HasDynamicRange());
    stream.Write(image);
    EXPECT_TRUE(stream.HasDynamicRange());
    EXPECT_EQ(stream.RangeMin(), 10);
}

TEST_F(Writing, AFailedOrCancelledWriteLeavesNoFile)
{
    format->onWrite = [] { Throw(STG_E_WRITEFAULT); };
    Open(hxSTREAM_WRITE);
    EXPECT_REPORTED(kWriteRefused, stream.Write(image));
    stream.Close();
    EXPECT_FALSE(exists(file));

    // The failure is over: it must not cost a file that is opened later.
    WriteWholeFile(file, {});
    stream.Close();
    Open();
    stream.Close();
    EXPECT_TRUE(exists(file));

    // The predicate is true at the first step, which makes the write end with E_ABORT.
    const ProgressRecorder progress([](const auto& report) { return report.event == hxpeStepped; });
    Open(hxSTREAM_WRITE);
    EXPECT_ERROR(E_ABORT, stream.Write(image));
    stream.Close();
    EXPECT_FALSE(exists(file));
}

TEST_F(Writing, AFileThatWasOpenedForReadingIsNeverRemoved)
{
    format->onWrite = [] { Throw(STG_E_WRITEFAULT); };
    for (const hxfmFileMode mode : {hxSTREAM_READ, hxSTREAM_READ_WRITE}) {
        Open(mode);
        EXPECT_REPORTED(kWriteRefused, stream.Write(image));
        // The refused write has not replaced the description of the opened file by that of the
        // image, which is 2 wide.
        EXPECT_EQ(stream.Width(), 40);
        stream.Close();
        EXPECT_TRUE(exists(file));
    }
}

TEST_F(Writing, NeedsAnImage)
{
    Open(hxSTREAM_WRITE);
    EXPECT_REPORTED(kInvalidSource, stream.Write(5));
    EXPECT_REPORTED(kInvalidSource, stream.Write(engine));
    EXPECT_REPORTED(kReadFailed, stream.Read());
}

} // namespace
} // namespace hx::test
