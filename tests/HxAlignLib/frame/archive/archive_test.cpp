/*
 * Pins the byte layout of counts and texts in an archive, where numbers are little-endian and an
 * escape value announces a wider field. The writer's bytes are compared with literals and then
 * read back in the order they were written, since no type marks separate the values. Hand-made
 * bytes and cut streams cover the rest of the reader.
 */
#include "HxAlignLib/frame/archive/archive.h"

#include "platform/base/hresult.h"

#include <gmock/gmock.h>

namespace hx::align {
namespace {

constexpr HRESULT kTruncated = E_FAIL;

TEST(Archive, WritesCountsAndTextsInTheirShortestForm)
{
    const std::string longText(300, 'x');
    ArchiveWriter writer;
    writer.Count(3).Count(65534).Count(65535).Count(70000).Text("CAlign").Text(longText);
    const Bytes bytes = writer.Release();
    // 65534 still fits two bytes, FE FF. 65535 is itself the escape, so it takes FF FF and then
    // four bytes, FF FF 00 00; 70000 (0x11170) does the same and ends at byte 16, where the texts
    // begin.
    EXPECT_THAT(std::vector(bytes.begin(), bytes.begin() + 14),
                testing::ElementsAre(3, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF,
                                     0x70, 0x11));
    EXPECT_THAT(std::vector(bytes.begin() + 16, bytes.begin() + 23),
                testing::ElementsAre(6, 'C', 'A', 'l', 'i', 'g', 'n'));
    EXPECT_THAT(std::vector(bytes.begin() + 23, bytes.begin() + 26),
                testing::ElementsAre(0xFF, 0x2C, 0x01));

    ArchiveReader reader(bytes, kTruncated);
    EXPECT_EQ(reader.Count(), 3u);
    EXPECT_EQ(reader.Count(), 65534u);
    EXPECT_EQ(reader.Count(), 65535u);
    EXPECT_EQ(reader.Count(), 70000u);
    EXPECT_EQ(reader.Text(), "CAlign");
    EXPECT_EQ(reader.Text(), longText);
    EXPECT_TRUE(reader.Bytes().AtEnd());
}

TEST(Archive, ReadsTextsOfWideCharactersAndOfLongLengths)
{
    const std::uint8_t kWide[] = {0xFF, 0xFE, 0xFF, 3, 'A', 0, 0xE9, 0, 'b', 0};
    // The literal is split because \xE9b would be read as one longer hex escape.
    EXPECT_EQ(ArchiveReader(kWide).Text(), "A\xE9"
                                           "b");
    const std::uint8_t kWideLong[] = {0xFF, 0xFE, 0xFF, 0xFF, 2, 0, 'o', 0, 'k', 0};
    EXPECT_EQ(ArchiveReader(kWideLong).Text(), "ok");
    // FF leads to a two-byte length and FF FF there to a four-byte one; the reader takes that form
    // even for a length of 2.
    const std::uint8_t kThreeWords[] = {0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'h', 'i'};
    EXPECT_EQ(ArchiveReader(kThreeWords).Text(), "hi");
}

TEST(Archive, CutsAtAnyByteThrowTheTruncationCode)
{
    ArchiveWriter writer;
    writer.Count(70000).Text("frames");
    const Bytes bytes = writer.Release();
    // The count takes 6 bytes and the text 7, so cuts at 0 to 5 fail in Count and those at 6 to 12
    // in Text. The whole 13 would succeed and are left out.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        ArchiveReader reader(ByteSpan(bytes).first(size), kTruncated);
        const HRESULT hr = ToHResult([&] {
            reader.Count();
            reader.Text();
        });
        EXPECT_EQ(hr, kTruncated) << size;
    }
}

} // namespace
} // namespace hx::align
