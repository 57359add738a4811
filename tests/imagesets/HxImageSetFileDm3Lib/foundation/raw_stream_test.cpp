/*
 * Runs RawStream over real files: values in both byte orders, exact and short reads, seeks,
 * strings and buffers with a stored length, and reads into a region. The fixture writes the given
 * bytes to a scratch file and opens it for update, so reads, writes and seeks act on one position.
 * That position belongs to the sink, and streams that share a sink go on from where the other
 * stopped. The last case needs no file and checks a base sink that provides nothing.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"
#include "platform/files/file.h"
#include "tests/support/folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace hx::dm {
namespace {

class FileStream : public testing::Test {
protected:
    // The temporary output stream is destroyed at the end of its statement, which flushes and
    // closes the file before it is opened again for the sink. Each call rewrites the same path, so
    // a test must be done with one stream before it opens the next.
    RawStream Open(const Bytes& bytes)
    {
        const auto path = folder_ / "stream.bin";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return RawStream(std::make_shared<FileSinkObj>(File(path, File::Mode::Update)));
    }

    hx::test::ScratchFolder folder_;
};

TEST_F(FileStream, ReadsValuesInEitherOrder)
{
    RawStream stream = Open({0, 0, 0, 1, 0xAB, 0x01, 0x02});
    std::uint32_t value = 0;
    // With swapping on, the bytes 0, 0, 0, 1 read as 1, the big-endian value; with it off, 01 02
    // further down reads as 0x0201.
    stream.SetSwapBytes(true);
    stream.ReadU32(value);
    EXPECT_EQ(value, 1u);
    std::uint8_t byte = 0;
    stream.ReadU8(byte);
    EXPECT_EQ(byte, 0xAB);
    std::uint16_t little = 0;
    stream.SetSwapBytes(false);
    stream.ReadU16(little);
    EXPECT_EQ(little, 0x0201);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

TEST_F(FileStream, AShortExactReadThrows)
{
    RawStream stream = Open({1, 2, 3});
    std::uint8_t target[8]{};
    // Asking for no bytes is met at once, even as an exact read.
    EXPECT_EQ(stream.Sink().Read(target, 0, true), 0u);
    EXPECT_EQ(stream.ReadBytes(target, 8, false), 3u);
    // The short read has used up all three bytes, so the exact read needs the start again to find
    // some but not enough.
    stream.Seek(0, 0);
    try {
        stream.ReadBytes(target, 8, true);
        FAIL();
    } catch (const StreamShortfall& error) {
        EXPECT_STREQ(error.what(), "Not all the data could be read.");
    }
}

TEST_F(FileStream, SeeksUpToTheEndAndNoFurther)
{
    RawStream stream = Open(Bytes(10));
    // The first argument chooses the base: 0 is the start, 1 the current position and 2 the end.
    // From 4, two further makes 6.
    stream.Seek(2, 0);
    EXPECT_EQ(stream.GetPosition(), 10u);
    stream.Seek(0, 4);
    stream.Seek(1, 2);
    EXPECT_EQ(stream.GetPosition(), 6u);
    try {
        stream.Seek(0, 11);
        FAIL();
    } catch (const FoundationError& error) {
        EXPECT_EQ(error.Code(), kSeekPastEnd);
        EXPECT_EQ(error.Parameter(), 0u);
    }
    // Shrinking the file leaves the position alone, so it may lie past the end: 6 in a file of 3
    // bytes.
    stream.Sink().SetSize(3);
    EXPECT_EQ(stream.GetPosition(), 6u);
    EXPECT_EQ(stream.GetSize(), 3u);
}

TEST_F(FileStream, WritesAndReadsBack)
{
    RawStream stream = Open({});
    stream.SetSwapBytes(true);
    stream.WriteU32(0x01020304).WriteU16(0x0506).WriteU8(7).WriteU64(8);
    const std::string text = "label";
    stream.WriteShortString(text.data(), text.data() + text.size());
    // Writing has moved the one position to the end, so the stream goes back before it reads.
    stream.Seek(0, 0);
    std::uint32_t a = 0;
    std::uint16_t b = 0;
    std::uint8_t c = 0;
    std::uint64_t d = 0;
    stream.ReadU32(a).ReadU16(b).ReadU8(c).ReadU64(d);
    EXPECT_EQ(a, 0x01020304u);
    EXPECT_EQ(b, 0x0506);
    EXPECT_EQ(c, 7);
    EXPECT_EQ(d, 8u);
    char buffer[64];
    stream.ReadShortString(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "label");
    // The length is stored in 16 bits, which cannot express 70000.
    const std::string huge(70000, 'x');
    EXPECT_THROW(stream.WriteShortString(huge.data(), huge.data() + huge.size()), FoundationError);
}

/// Values read from what the sink holds move its position, which a second stream over the same
/// sink, a write and a seek then start from; a write leaves no stale bytes to read.
TEST_F(FileStream, ReadsFromTheBufferMoveTheSinksPosition)
{
    const auto path = folder_ / "shared.bin";
    std::ofstream(path, std::ios::binary).write("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    const auto sink = std::make_shared<FileSinkObj>(File(path, File::Mode::Update));
    RawStream first(sink);
    RawStream second(sink);
    std::uint16_t pair = 0;
    std::uint8_t byte = 0;
    // Takes 01 02 and then 03, which leaves the shared position at 3, so the second stream reads
    // 04.
    first.ReadU16(pair).ReadU8(byte);
    EXPECT_EQ(pair, 0x0201);
    EXPECT_EQ(byte, 3);
    EXPECT_EQ(second.GetPosition(), 3u);
    second.ReadU8(byte);
    EXPECT_EQ(byte, 4);
    // Overwrites the 05 at position 4. Reading it back as 0xEE shows that the bytes held from
    // before the write are not used again.
    first.WriteU8(0xEE);
    EXPECT_EQ(second.GetPosition(), 5u);
    first.Seek(0, 4);
    first.ReadU8(byte).ReadU16(pair);
    EXPECT_EQ(byte, 0xEE);
    EXPECT_EQ(pair, 0x0706);
    EXPECT_EQ(second.GetPosition(), 7u);
}

TEST_F(FileStream, ShortStringsFitTheirCapacityOrAreSkipped)
{
    // Two strings with big-endian lengths of 63 and 64, then a marker byte of 1. With its
    // terminator the first just fills the 64-byte buffer. The second is one too long, so it reads
    // as empty, yet its bytes are passed over and the marker comes next.
    Bytes bytes = {0, 63};
    bytes.resize(2 + 63, 'a');
    bytes.push_back(0);
    bytes.push_back(64);
    bytes.resize(bytes.size() + 64, 'b');
    bytes.push_back(1);
    RawStream stream = Open(bytes);
    stream.SetSwapBytes(true);
    char buffer[64];
    stream.ReadShortString(buffer, 64);
    EXPECT_EQ(std::string(buffer), std::string(63, 'a'));
    stream.ReadShortString(buffer, 64);
    EXPECT_STREQ(buffer, "");
    std::uint8_t after = 0;
    stream.ReadU8(after);
    EXPECT_EQ(after, 1);

    // A negative length is damage, not a text to skip backwards over.
    RawStream negative = Open({0xFF, 0xFF, 'x'});
    negative.SetSwapBytes(true);
    EXPECT_THROW(negative.ReadShortString(buffer, 64), FoundationError);
}

TEST_F(FileStream, BuffersAreSizedOnlyForBytesThatExist)
{
    // A length of 3 with its three bytes, then a length of 0xFFFFFFFF with a single byte behind
    // it. The second must fail as a shortfall, not as an attempt to get that much memory.
    RawStream stream = Open({0, 0, 0, 3, 'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 1});
    stream.SetSwapBytes(true);
    auto buffer = CreateEmptyHandleBuffer();
    stream.ReadSizedBuffer(*buffer);
    ASSERT_EQ(buffer->GetSize(), 3u);
    // The temporary lock lasts until the end of the full expression, so the bytes stay locked
    // while they are compared.
    EXPECT_EQ(std::memcmp(BufferLock(*buffer).Data(), "abc", 3), 0);
    EXPECT_THROW(stream.ReadSizedBuffer(*buffer), StreamShortfall);
    EXPECT_THROW(stream.ReadNewBuffer(1ull << 40), StreamShortfall);
}

// Lends the memory of a string as a region of fixed capacity. The reader fills it between
// `Acquire` and `Commit`, and the commit trims the string to what was filled and notes how much
// found no room.
class StringRegion : public RegionProvider {
public:
    explicit StringRegion(std::size_t capacity) : text_(capacity, '\0') {}

    // The size asked for is ignored, so the capacity stays as constructed and a longer read has to
    // overflow it.
    std::uintptr_t Acquire(std::uint64_t, Region<char>& region) override
    {
        region.begin = text_.data();
        region.capacityEnd = text_.data() + text_.size();
        return 1;
    }
    void Commit(std::uintptr_t, Region<char>& region) override
    {
        text_.resize(static_cast<std::size_t>(region.filled - region.begin));
        notStored_ = region.notStored;
    }
    std::uint64_t Assign(Range range) override
    {
        text_.assign(range.begin(), range.end());
        return range.size();
    }
    Range View() const override { return {text_.data(), text_.size()}; }

    std::string text_;
    std::uint64_t notStored_ = 0;
};

TEST_F(FileStream, ReadsIntoARegionAndSkipsWhatDoesNotFit)
{
    RawStream stream = Open({'a', 'b', 'c', 'd', 'e', 9});
    StringRegion region(3);
    // Of five bytes three are stored and two are counted as not stored, but the stream moves past
    // all five.
    stream.ReadIntoRegion(region, 5);
    EXPECT_EQ(region.text_, "abc");
    EXPECT_EQ(region.notStored_, 2u);
    EXPECT_EQ(stream.GetPosition(), 5u);
}

TEST_F(FileStream, ReadsLargeRunsPastItsBuffer)
{
    Bytes bytes(300000);
    // The pattern repeats only after 256 bytes, so bytes lost, doubled or shifted by a smaller
    // distance show up in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    RawStream stream = Open(bytes);
    Bytes head(5);
    Bytes rest(bytes.size() - 5);
    // A small read goes first, so that the large one starts in the middle of the data and not at
    // the start of the file.
    stream.ReadBytes(head.data(), head.size(), true);
    stream.ReadBytes(rest.data(), rest.size(), true);
    head.insert(head.end(), rest.begin(), rest.end());
    EXPECT_EQ(head, bytes);

    // Reads of fields cross the buffer's growing refills.
    RawStream fields = Open(bytes);
    Bytes pieces(bytes.size());
    for (std::size_t at = 0; at < pieces.size(); at += 1000)
        fields.ReadBytes(pieces.data() + at, std::min<std::size_t>(1000, pieces.size() - at), true);
    EXPECT_EQ(pieces, bytes);
}

// The base sink can be created, but asking it for its size raises kNotProvided with parameter 1,
// and seeking raises too.
TEST(AbstractSinks, RaiseForWhatTheyDoNotProvide)
{
    AbstractSink sink;
    try {
        sink.GetSize();
        FAIL();
    } catch (const FoundationError& error) {
        EXPECT_EQ(error.Code(), kNotProvided);
        EXPECT_EQ(error.Parameter(), 1u);
    }
    EXPECT_THROW(sink.Seek(0, 0), FoundationError);
}

} // namespace
} // namespace hx::dm
