/*
 * Checks the binary form of a saved tiling against records assembled by hand. The helpers build
 * the bytes without the writer, so writer and reader are each held to the format and not merely to
 * each other. Reading is told how many tiles to expect and reports trouble by throwing, which a
 * helper turns into a result code. Shortened, altered and damaged records then probe the reader.
 */
#include "HxAlignLib/tiling/record/tiling_record.h"

#include "platform/base/error.h"
#include "platform/base/hresult.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace hx::tiling {
namespace {

using align::ArchiveReader;
using align::ArchiveWriter;
using testing::ElementsAre;

// Spelled as numbers, so the tests pin the exact codes a caller receives.
constexpr HRESULT kInvalidRecord = 0x8007000D;
constexpr HRESULT kEndOfRecord = 0x80070026;

// The negative values check the sign, and the minima are not zero, which shows that the record
// keeps offsets as they are and does not move them to the origin.
const std::vector<Point> kOffsets{{0, 0}, {500, 2}, {1000, -3}, {1, 470}, {501, 468}, {999, 471}};

/// A record of 3 x 2 tiles of 512 x 480, with `identity` as its text, byte by byte.
Bytes HandMadeRecord(const std::vector<std::uint8_t>& identity)
{
    Bytes bytes{0x01, 0, 0, 0};
    bytes.insert(bytes.end(), identity.begin(), identity.end());
    // Little-endian 32-bit fields for the tile count 6, width 512 (0x0200), height 480 (0x01E0), 3
    // columns and 2 rows, then the offset count 6 in 16 bits.
    const std::uint8_t kFields[] = {6, 0, 0, 0, 0x00, 0x02, 0, 0, 0xE0, 0x01, 0,
                                    0, 3, 0, 0, 0,    2,    0, 0, 0,    6,    0};
    bytes.insert(bytes.end(), std::begin(kFields), std::end(kFields));
    // Each coordinate goes out lowest byte first. The unsigned conversion gives negative values
    // their two's complement bytes: -3 becomes FD FF FF FF.
    for (const Point& p : kOffsets)
        for (const std::int32_t v : {p.x, p.y})
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<std::uint8_t>(std::uint32_t(v) >> shift));
    return bytes;
}

// The prefix carries the length in whichever form a test wants; it is not checked against the
// text.
std::vector<std::uint8_t> Narrow(std::string_view text, std::vector<std::uint8_t> prefix)
{
    prefix.insert(prefix.end(), text.begin(), text.end());
    return prefix;
}

std::vector<std::uint8_t> Wide(std::string_view text)
{
    // Three marker bytes announce wide text. The length after them counts characters, not bytes,
    // and has to fit the single byte.
    std::vector<std::uint8_t> bytes{0xFF, 0xFE, 0xFF, std::uint8_t(text.size())};
    for (const char c : text)
        bytes.insert(bytes.end(), {std::uint8_t(c), 0});
    return bytes;
}

// Returns S_OK when the read succeeds and leaves the detail untouched then. Exceptions of other
// types pass through and fail the test.
HRESULT ReadFailure(const Bytes& bytes, std::int32_t tiles, std::string* detail = nullptr)
{
    try {
        ArchiveReader in(bytes);
        ReadTilingRecord(in, tiles);
    } catch (const Error& error) {
        if (detail)
            *detail = error.Detail();
        return error.Code();
    }
    return S_OK;
}

TEST(TilingRecord, IsWrittenByteForByte)
{
    ArchiveWriter out;
    WriteTilingRecord(out, {512, 480, 3, 2, kOffsets});
    EXPECT_EQ(out.Release(), HandMadeRecord(Narrow("TILING SAVE FILE", {0x10})));
}

TEST(TilingRecord, ReadsItsTextInEveryLengthForm)
{
    const std::string_view kIdentity = "TILING SAVE FILE";
    const struct {
        const char* name;
        // A length byte of 0xFF defers to a 16-bit length, and 0xFFFF there defers to a 32-bit
        // one. All four forms spell the same 16 characters.
        std::vector<std::uint8_t> identity;
    } kForms[] = {
        {"one byte", Narrow(kIdentity, {0x10})},
        {"a word", Narrow(kIdentity, {0xFF, 0x10, 0x00})},
        {"a long word", Narrow(kIdentity, {0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0})},
        {"wide", Wide(kIdentity)},
    };
    for (const auto& form : kForms) {
        Bytes bytes = HandMadeRecord(form.identity);
        bytes[0] = 0x7F; // any version reads
        ArchiveReader in(bytes);
        const TilingRecord record = ReadTilingRecord(in, 6);
        EXPECT_EQ(record.tileWidth, 512) << form.name;
        EXPECT_EQ(record.tileHeight, 480) << form.name;
        EXPECT_EQ(record.columns, 3) << form.name;
        EXPECT_EQ(record.rows, 2) << form.name;
        EXPECT_EQ(record.offsets, kOffsets) << form.name;
        // Nothing may be left over, so each form must consume exactly its own prefix and text.
        EXPECT_TRUE(in.Bytes().AtEnd()) << form.name;
    }
}

TEST(TilingRecord, RefusesAnotherIdentityOrTileCount)
{
    std::string detail;
    // The text has the right length and differs only in case, which is enough to be refused.
    EXPECT_EQ(ReadFailure(HandMadeRecord(Narrow("Tiling Save File", {0x10})), 6, &detail),
              kInvalidRecord);
    EXPECT_EQ(detail, "Error - mismatched ID string");
    EXPECT_EQ(ReadFailure(HandMadeRecord(Narrow("TILING SAVE FILE", {0x10})), 5, &detail),
              kInvalidRecord);
    EXPECT_EQ(detail, "Error - Tile count does not match");

    // A never-calculated engine writes no offsets, and so a tile count of 0.
    ArchiveWriter out;
    WriteTilingRecord(out, {});
    EXPECT_EQ(ReadFailure(out.Release(), 6), kInvalidRecord);
}

TEST(TilingRecord, FailsWhereverItEndsAndForCountsBeyondItsBytes)
{
    const Bytes whole = HandMadeRecord(Narrow("TILING SAVE FILE", {0x10}));
    // The whole record is 4 + 17 + 22 + 48 = 91 bytes, and every shorter length from 0 to 90 must
    // report the end of the data.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        EXPECT_EQ(ReadFailure(cut, 6), kEndOfRecord) << size;
    }

    // The offset count is the archive count after the rows: 6 becomes 0xFFFF, 0xFFFFFFFF.
    const std::size_t countAt = whole.size() - kOffsets.size() * 8 - 2;
    Bytes huge(whole.begin(), whole.begin() + std::ptrdiff_t(countAt));
    // The 16-bit count at byte 41 becomes six bytes: 0xFFFF defers to the 32-bit count behind it.
    // The tile count field still says 6, so only the offset count is out of line.
    huge.insert(huge.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    huge.insert(huge.end(), whole.begin() + std::ptrdiff_t(countAt + 2), whole.end());
    EXPECT_EQ(ReadFailure(huge, 6), kInvalidRecord);
    // Changes the top byte of the 32-bit count, giving 0x7FFFFFFF. That is no longer refused as
    // invalid but runs out of bytes.
    huge[countAt + 5] = 0x7F;
    EXPECT_EQ(ReadFailure(huge, 6), kEndOfRecord);
    Bytes oneMore = whole;
    // Seven offsets need 56 bytes and only 48 follow.
    oneMore[countAt] = 7;
    EXPECT_EQ(ReadFailure(oneMore, 6), kEndOfRecord);
}

TEST(TilingRecord, SurvivesDamage)
{
    // Both text forms serve as starting points, since they take different paths through the length
    // prefix. What a damaged record reads as is not compared.
    test::ExpectSurvivesDamage({HandMadeRecord(Narrow("TILING SAVE FILE", {0x10})),
                                HandMadeRecord(Wide("TILING SAVE FILE"))},
                               [](const Bytes& bytes) {
                                   ArchiveReader in(bytes);
                                   ReadTilingRecord(in, 6);
                               });
}

} // namespace
} // namespace hx::tiling
