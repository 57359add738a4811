/*
 * Builds small image files in memory, with a fixed header, an extended header of per-section
 * records and no pixels, and checks what the parser makes of them. FileOf turns a Shape into
 * bytes; RecordsOf writes these to a scratch file, because the record reader works on an open file
 * and a parsed header. Two tests compare against real sample files and are skipped without them.
 * The last tests need no file: they check the arithmetic that maps a section number to wavelength,
 * Z position and time and back.
 */
#include "common/deltavision/dv_header.h"
#include "common/deltavision/dv_plane_order.h"
#include "common/deltavision/dv_sections.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace HXU {
namespace {

using hx::ByteOrder;
using hx::test::Sample;
using hx::test::ScratchFolder;

// This is (8 + 32) values of 4 bytes, which matches the default counts of integers and floats in
// Shape.
constexpr std::size_t kRecordBytes = 160;

// The header's claims and the records really written vary independently, so a test can make them
// disagree. By default the extended header claims 2048 bytes while 4 * 160 = 640 follow.
struct Shape {
    std::int32_t sections = 4;
    std::uint32_t extendedHeader = 2 * 1024;
    std::int16_t integers = 8;
    std::int16_t floats = 32;
    /// Records actually written after the fixed header.
    std::size_t records = 4;
    ByteOrder order = ByteOrder::Little;
};

/// A header of 8 x 4 samples of 16 bits, with `shape.records` records that each carry their
/// section number in every value that the reader keeps (elapsed time = section, stage X = 10 +
/// section and so on).
hx::Bytes FileOf(const Shape& shape)
{
    hx::ByteWriter out(shape.order);
    // The first four values take 16 bytes, and the zeros fill up the rest of the fixed header, so
    // the patches below land inside bytes that already exist.
    out.I32(8).I32(4).I32(shape.sections).I32(6).Zeros(DvHeader::kSize - 16);
    out.Patch(92, shape.extendedHeader).Patch<std::uint16_t>(96, 0xC0A0);
    out.Patch(128, shape.integers).Patch(130, shape.floats).Patch<std::int16_t>(182, 2);
    for (std::size_t i = 0; i < shape.records; ++i) {
        const std::size_t at = out.Size();
        // Kept as a float so that the sums below are floats too and each patch fills one 4-byte
        // value.
        const auto section = static_cast<float>(i);
        out.Zeros(kRecordBytes);
        // The 8 integers take the first 32 bytes of a record, so offset 36 is the second float, 40
        // the third, and 72 and 76 the eleventh and twelfth.
        out.Patch(at + 36, section).Patch(at + 40, 10 + section).Patch(at + 44, 20 + section);
        out.Patch(at + 48, 30 + section)
            .Patch(at + 72, 400 + section)
            .Patch(at + 76, 500 + section);
    }
    return out.Release();
}

struct DvFileTest : testing::Test {
    std::vector<DvSectionRecord> RecordsOf(const hx::Bytes& bytes)
    {
        const std::filesystem::path path = folder / "records.dv";
        // The temporary writer is gone at the end of this statement, before the same path is
        // opened for reading.
        hx::File(path, hx::File::Mode::Create).Write(bytes);
        const hx::File file(path);
        return ReadDvSectionRecords(file, ParseDvHeader(file.ReadAt(0, DvHeader::kSize)));
    }

    ScratchFolder folder;
};

TEST_F(DvFileTest, ReadsTheRecordsInEitherByteOrder)
{
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        const std::vector<DvSectionRecord> records = RecordsOf(FileOf({.order = order}));
        ASSERT_EQ(records.size(), 4U);
        const DvSectionRecord& last = records[3];
        EXPECT_EQ(last.elapsedSeconds, 3);
        EXPECT_EQ(last.stageX, 13);
        EXPECT_EQ(last.stageY, 23);
        EXPECT_EQ(last.stageZ, 33);
        EXPECT_EQ(last.excitation, 403);
        EXPECT_EQ(last.emission, 503);
    }
}

TEST_F(DvFileTest, ReadsOnlyTheRecordsThatLieInTheExtendedHeaderAndTheFile)
{
    // The count is the smallest of the sections, the whole records in the extended header and
    // those in the file: 1025 / 160 gives 6 of 9. An extended header of 1024 bytes yields none
    // although six would fit, and so do counts other than 8 integers and 32 floats. The last case
    // claims 1 << 30 of both, and the length of the file has to limit it to 4.
    const std::pair<Shape, std::size_t> cases[] = {
        {{.sections = 2}, 2},
        {{.sections = 9, .extendedHeader = 1025, .records = 9}, 6},
        {{.extendedHeader = 7 * 160, .records = 7}, 4},
        {{.sections = 9, .extendedHeader = 8 * 160, .records = 9}, 8},
        {{.records = 3}, 3},
        {{.extendedHeader = 1024}, 0},
        {{.integers = 7}, 0},
        {{.floats = 16}, 0},
        {{.sections = 1 << 30, .extendedHeader = 1 << 30}, 4},
    };
    for (const auto& [shape, count] : cases) {
        const std::vector<DvSectionRecord> records = RecordsOf(FileOf(shape));
        ASSERT_EQ(records.size(), count) << &shape - &cases[0].first;
        // An empty vector has no back(). Otherwise the last record must carry its own number,
        // which shows that none was skipped.
        if (count > 0) {
            EXPECT_EQ(records.back().elapsedSeconds, double(count - 1));
        }
    }
}

TEST_F(DvFileTest, SurvivesDamagedRecords)
{
    hx::test::ExpectSurvivesDamage({FileOf({}), FileOf({.order = ByteOrder::Big})},
                                   [&](const hx::Bytes& bytes) { RecordsOf(bytes); });
}

TEST(DvHeaderTest, ReadsTheFieldsOfTheExtendedHeaderAndTheTitles)
{
    hx::Bytes bytes = FileOf({.extendedHeader = 3 * 160, .order = ByteOrder::Big});
    const std::string titles[] = {"  Sample A  ", "", "Run 3", "caf\xE9"};
    // Each title has a field of 80 bytes, the first at byte 224. The expected text has lost the
    // outer blanks and the empty second title, and the single byte E9 has become é.
    for (std::size_t i = 0; i < std::size(titles); ++i)
        std::ranges::copy(titles[i], bytes.begin() + 224 + 80 * i);

    const DvHeader header = ParseDvHeader(bytes);
    EXPECT_EQ(header.width, 8);
    EXPECT_EQ(header.extendedHeaderSize, 480U);
    EXPECT_EQ(header.imageSequence, 2);
    // The planes follow both headers: 1024 + 480 = 1504. One plane takes 8 * 4 samples of 2 bytes,
    // which is 64.
    EXPECT_EQ(header.FirstPlaneOffset(), 1504U);
    EXPECT_EQ(header.PlaneBytes(), 64U);
    EXPECT_EQ(header.PlaneOffset(3), 1504U + 3 * 64);
    EXPECT_EQ(JoinDvTitles(header), u"Sample A\r\nRun 3\r\ncafé");
}

TEST(DvHeaderTest, ATitleOfBlanksKeepsItsLine)
{
    hx::Bytes bytes = FileOf({});
    std::ranges::copy(std::string("   "), bytes.begin() + 224);
    // Fills its field to the last byte with no zero to end it, so the reader has to stop at 80
    // characters. The titles after it are all zeros and add no line, unlike the blanks before it.
    std::ranges::copy(std::string(80, 'x'), bytes.begin() + 224 + 80);
    EXPECT_EQ(JoinDvTitles(ParseDvHeader(bytes)), u"\r\n" + std::u16string(80, u'x'));
}

TEST(DvHeaderTest, PlaneOffsetsAreSixtyFourBits)
{
    hx::Bytes bytes = FileOf({});
    // Replaces width and height, the first 8 bytes. A plane then takes 65536 * 32768 * 2 = 2^32
    // bytes, a product that would wrap to 0 in 32 bits.
    std::ranges::copy(hx::ByteWriter().I32(65536).I32(32768).Data(), bytes.begin());
    const DvHeader header = ParseDvHeader(bytes);
    EXPECT_EQ(header.PlaneOffset(3), 1024U + 2048 + 3ULL * 65536 * 32768 * 2);
}

TEST(DvHeaderTest, TheSampleTitlesAreTheBytesOfTheFile)
{
    SKIP_WITHOUT_SAMPLES();
    const DvHeader header = ParseDvHeader(hx::ReadWholeFile(Sample("dv/cells.dv")));
    EXPECT_EQ(header.extendedHeaderSize, 0U);
    EXPECT_EQ(header.imageSequence, 0);
    EXPECT_EQ(JoinDvTitles(header),
              u"IMGCORR:  Norm=on  Method=1\r\nBleach=on  Zline=on\r\n"
              u"DECON3D:  4    0.1010    5    0.3050    1.0000   11    0.0115");
}

TEST(DvHeaderTest, TheSampleRecordsAreThoseOfTheFile)
{
    SKIP_WITHOUT_SAMPLES();
    const hx::File file(Sample("dv/tiny-d3d.dv"));
    const DvHeader header = ParseDvHeader(file.ReadAt(0, DvHeader::kSize));
    const std::vector<DvSectionRecord> records = ReadDvSectionRecords(file, header);
    ASSERT_EQ(records.size(), 30U);
    EXPECT_FLOAT_EQ(records[29].stageX, -3048.6298828125F);
    EXPECT_FLOAT_EQ(records[29].stageY, -1571.6500244140625F);
    EXPECT_EQ(records[29].stageZ, -2);
    EXPECT_EQ(records[29].excitation, 490);
    EXPECT_EQ(records[29].emission, 528);
}

// What one order code must give for two wavelengths, three Z positions and two times. Sections
// count from 0, so `seventh` is section 7 of 0 to 11. A frame is time * 3 + z within one
// wavelength, so z = 1 at time 1 is frame 4.
struct OrderCase {
    std::int32_t code;
    DvPlaneIndex seventh;
    std::int32_t seventhFrame;
    std::int32_t firstOfWave1;
    std::int32_t firstOfTime1;
    std::int32_t wave1Frames2To4[3];
};

// Two wavelengths, three Z positions, two times.
constexpr OrderCase kOrders[] = {
    {0, {.wave = 1, .z = 1, .time = 0}, 1, 6, 3, {8, 9, 10}},
    {1, {.wave = 1, .z = 0, .time = 1}, 3, 1, 6, {5, 7, 9}},
    {2, {.wave = 0, .z = 1, .time = 1}, 4, 3, 6, {5, 9, 10}},
};

TEST(DvPlaneOrderTest, MapsSectionsBothWays)
{
    for (const OrderCase& test : kOrders) {
        // Section 7 under code 0 is 1 * 6 + 0 * 3 + 1, with z running fastest, then time, then
        // wavelength. Code 1 runs through wavelength, z, time and code 2 through z, wavelength,
        // time. Dereferencing the optional is valid because kOrders holds just the codes 0 to 2.
        const DvPlaneOrder order(*ToDvSectionOrder(test.code), 2, 3, 2);
        EXPECT_EQ(order.IndexOf(7), test.seventh) << test.code;
        EXPECT_EQ(order.FrameOf(order.IndexOf(7)), test.seventhFrame);
        EXPECT_EQ(order.FirstSectionOfWave(1), test.firstOfWave1);
        EXPECT_EQ(order.FirstSectionOfTime(1), test.firstOfTime1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(order.SectionOf(1, 2 + i), test.wave1Frames2To4[i]) << test.code;
        // Going there and back over all 2 * 3 * 2 sections shows that no two share an index.
        for (std::int32_t section = 0; section < 12; ++section)
            EXPECT_EQ(order.SectionOf(order.IndexOf(section)), section) << test.code;
    }
}

TEST(DvPlaneOrderTest, OneWavelengthHasOneOrder)
{
    // With a single wavelength its place in the order makes no difference, so section and frame
    // number agree for all 5 * 6 frames.
    for (const std::int32_t code : {0, 1, 2}) {
        const DvPlaneOrder order(*ToDvSectionOrder(code), 1, 5, 6);
        for (std::int32_t frame = 0; frame < 30; ++frame)
            EXPECT_EQ(order.SectionOf(0, frame), frame);
    }
}

TEST(DvPlaneOrderTest, OtherCodesHaveNoOrder)
{
    EXPECT_FALSE(ToDvSectionOrder(3));
    EXPECT_FALSE(ToDvSectionOrder(-1));
}

} // namespace
} // namespace HXU
