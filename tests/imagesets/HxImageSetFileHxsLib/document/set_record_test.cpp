/*
 * Checks how a SetRecord turns the largest index of each of its seven dimensions into frame
 * counts, strides, frame numbers and a kind of layout. The tests fill in the record's fields
 * directly and then call ComputeFrameLayout, or BuildFrameIndex for looking up sources, before
 * they ask for results. Two ways of counting frames meet here: numbers with gaps that leave room
 * for growth, and dense positions within a channel. Layouts whose counts or tile sizes cannot be
 * represented must end in kCorruptSetHeader.
 */
#include "imagesets/HxImageSetFileHxsLib/document/set_record.h"
#include "imagesets/common/messages.h"
#include "tests/support/errors.h"

#include <gmock/gmock.h>

#include <cmath>

namespace hx::imagesets {
namespace {

// An error from ComputeFrameLayout passes through to the caller, which the test of refused layouts
// relies on.
SetRecord RecordWithLargest(const SetIndices& largest)
{
    SetRecord record;
    record.largest = largest;
    record.ComputeFrameLayout();
    return record;
}

FrameSourceEntry EntryAt(const SetIndices& location, const char* file, std::int32_t frame = 0)
{
    return {.location = location, .filePath = file, .fileFrame = frame};
}

TEST(SetFileRecordTest, NumbersFramesWithZFastestAndRoomForMore)
{
    // Channels 1, Z 4, time points 12 at most.
    const SetRecord record = RecordWithLargest({1, 4, 0, 0, 12, 0, 0});
    // A length is the largest index plus one, as indices start at 0.
    EXPECT_EQ(record.Length(kChannelKind), 2);
    EXPECT_EQ(record.Length(kTimeKind), 13);
    // 2 channels x 5 Z x 13 time points are 130 frames, 65 of them in each channel.
    EXPECT_EQ(record.TotalFrames(), 130);
    EXPECT_EQ(record.FramesPerChannel(), 65);
    // The 5 Z positions reserve 10 numbers and the 13 time points reserve 20 steps of 10, so the
    // next channel starts at 200.
    const std::uint64_t strides[] = {200, 1, 10, 10, 10, 200, 200};
    for (int kind = 0; kind < kDimensionKinds; ++kind)
        EXPECT_EQ(record.Stride(kind), strides[kind]) << kind;
    // 1 x 200 + 3 x 1 + 7 x 10 = 273. The dense position below has no gaps: 38 = 7 x 5 + 3.
    EXPECT_EQ(record.ComputeFrameNumber({1, 3, 0, 0, 7, 0, 0}), 273U);
    // Frame 38 of channel 1 is Z 3 of time point 7.
    EXPECT_EQ(record.LocationOfFrame(1, 38), (SetIndices{1, 3, 0, 0, 7, 0, 0}));
    EXPECT_EQ(record.LayoutKind(), kStackLayout);
}

TEST(SetFileRecordTest, FindsTheLastEntryOfALocationAndNoneWhereTheFileNamesNone)
{
    SetRecord record;
    record.largest = {1, 2, 0, 0, 0, 0, 0};
    // Two entries share channel 1, Z 2, and the last entry has a location but no file.
    record.frameSources = {EntryAt({0, 0}, "/a.tif"),
                           EntryAt({1, 2}, "/b.tif"),
                           EntryAt({1, 2}, "/c.tif", 4),
                           {.location = {0, 1}}};
    record.BuildFrameIndex();
    ASSERT_NE(record.FindFrame(1, 2), nullptr);
    EXPECT_EQ(record.FindFrame(1, 2)->filePath, "/c.tif");
    EXPECT_EQ(record.FindFrame(0, 0)->filePath, "/a.tif");
    // A frame that only an image gave has no source.
    EXPECT_EQ(record.FindFrame(0, 1), nullptr);
    // Z 2 of channel 0 is within the set but has no entry; the next two lookups lie past the last
    // channel and past the last of 3 frames.
    EXPECT_EQ(record.FindFrame(0, 2), nullptr);
    EXPECT_EQ(record.FindFrame(2, 0), nullptr);
    EXPECT_EQ(record.FindFrame(0, 3), nullptr);
}

TEST(SetFileRecordTest, TellsLayoutsOfOneFrameAndOfResolutionFields)
{
    EXPECT_EQ(RecordWithLargest({}).LayoutKind(), kSingleFrameLayout);

    SetRecord probed;
    probed.largest = {0, 0, 3, 0, 0, 1, 0};
    probed.resolutionElements = 2;
    probed.ComputeFrameLayout();
    EXPECT_EQ(probed.LayoutKind(), kResolutionLayout);
    // A second time point turns the layout into the next kind once it is computed again.
    probed.largest[kTimeKind] = 1;
    probed.ComputeFrameLayout();
    EXPECT_EQ(probed.LayoutKind(), kResolutionLayout + 1);
}

TEST(SetFileRecordTest, SortsTheLevelsOfAResolutionDescriptionByScale)
{
    SetRecord record;
    record.largest = {0, 0, 3, 0, 0, 1, 0};
    // The full scale comes first here and the half scale second, so sorting has to swap them.
    record.resolutions = {{.xResolution = 1.0,
                           .yResolution = 1.0,
                           .xNumber = 2,
                           .yNumber = 2,
                           .xExtent = 256.7,
                           .yExtent = 128},
                          {.xResolution = 0.5,
                           .yResolution = 0.5,
                           .xNumber = 1,
                           .yNumber = 1,
                           .xExtent = 256,
                           .yExtent = 128}};
    record.ComputeFrameLayout();
    EXPECT_EQ(record.LayoutKind(), kResolutionLayout);
    ASSERT_EQ(record.Levels().size(), 2U);
    const ResolutionLevelEntry& half = record.Levels()[0];
    // The index keeps the level's place in the description, not its place after sorting.
    EXPECT_EQ(half.index, 1);
    // A level of a single tile counts as having none.
    EXPECT_EQ(half.tileCount, 0);
    EXPECT_EQ(half.width, 256);
    const ResolutionLevelEntry& full = record.Levels()[1];
    EXPECT_EQ(full.index, 0);
    // The extent 256.7 is cut to 256 before it is multiplied by 2 tiles; rounding it up would give
    // 514.
    EXPECT_EQ(full.width, 512);
    EXPECT_EQ(full.height, 256);
    EXPECT_EQ(full.tileCount, 4);
    EXPECT_EQ(full.tileWidth, 256);
}

TEST(SetFileRecordTest, RefusesLayoutsThatCannotBeCountedOrNumbered)
{
    const SetIndices kLayouts[] = {
        {0, -2, 0, 0, 0, 0, 0},
        {0, 2147483647, 0, 0, 0, 0, 0},
        {0, 99999, 0, 0, 99999, 0, 0},
        {0, 1, 1, 1, 1, 1, 1},
    };
    // The last layout is left out, as its 2^6 = 64 frames are valid. The others fail by a negative
    // index, by a length past 32 bits and by 100000 x 100000 frames.
    for (std::size_t i = 0; i + 1 < std::size(kLayouts); ++i)
        EXPECT_ERROR(kCorruptSetHeader, RecordWithLargest(kLayouts[i])) << i;
    EXPECT_EQ(RecordWithLargest(kLayouts[3]).TotalFrames(), 64);

    // Tiles of sizes or counts that no level has.
    const ResolutionDescription kLevels[] = {
        {.xNumber = 2, .yNumber = 1, .xExtent = std::nan(""), .yExtent = 8},
        {.xNumber = 2, .yNumber = 1, .xExtent = 1e300, .yExtent = 8},
        {.xNumber = 2, .yNumber = 1, .xExtent = -8, .yExtent = 8},
        {.xNumber = -2, .yNumber = -1, .xExtent = 8, .yExtent = 8},
        {.xNumber = 65536, .yNumber = 1, .xExtent = 65536, .yExtent = 8},
    };
    // The counts -2 and -1 multiply to a plausible 2 tiles, so each sign matters; 65536 tiles of
    // 65536 pixels make a width of 2^32.
    for (const ResolutionDescription& level : kLevels) {
        SetRecord record;
        record.largest = {0, 0, 1, 0, 0, 0, 0};
        record.resolutions = {level};
        EXPECT_ERROR(kCorruptSetHeader, record.ComputeFrameLayout()) << level.xExtent;
    }
}

} // namespace
} // namespace hx::imagesets
