/*
 * Checks the stream that reads raw pixels as a text descriptor lays them out. A descriptor holds
 * descriptions whose fields are expressions, which may also look at bytes of the file, and the
 * first description that fits the file is used. Most tests pass the descriptor as text through
 * OpenText, with RowOf building one grey row and Counting filling the file so that a sample's
 * value tells its offset. The later tests take the descriptor from a file beside the library or
 * from the registry, and the last ones damage images and descriptors.
 */
#include "interfaces/HxStreamLib/flf.h"
#include "platform/base/byte_writer.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"
#include "platform/registry/registrar.h"
#include "platform/registry/registry.h"
#include "platform/text/encoding.h"
#include "tests/support/mutations.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

#include <numeric>

namespace hx::test {
namespace {

using namespace std::literals;
using testing::ElementsAre;

/// 0, 1, 2 and so on.
Bytes Counting(std::size_t size)
{
    // The values wrap round after 255, so the byte at offset 256 is 0 again.
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

struct FlatTest : StreamTest {
    FlatTest() : StreamTest(u"HxStreamLib.HxStreamflf") {}

    api::Stream OpenAs(std::u16string_view descriptor, const Bytes& bytes) const
    {
        // The descriptor has to be in place before Open, which matches the descriptions against
        // the bytes of the file.
        const auto stream = NewStream().As<api::FlatFileStream>();
        stream.SetDescriptor(descriptor);
        stream.Open(PathText(MakeFile("a.flf", bytes)), hxSTREAM_READ);
        return stream;
    }

    api::Stream OpenText(const std::string& text, const Bytes& bytes = Counting(1000)) const
    {
        // A leading @ marks the descriptor's own text; without it the string is the name of a
        // descriptor file.
        return OpenAs(u"@" + FromUtf8(text), bytes);
    }
};

std::string RowOf(const std::string& width, const std::string& more = "")
{
    // The width comes last so that its expression can use the fields set before it. A `width`
    // argument may also bring in further fields, a second width among them, and the last one
    // counts.
    return "IFFCL_GRAY { height: 1 bits: 8 " + more + " width: " + width + " }\n";
}

/// Of type 1, whose pixels are blue first, or of type 3, red first.
Bytes SunRaster(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                std::uint32_t type = 1)
{
    // The header is eight big-endian words, 32 bytes. Rows are filled up to whole 16-bit units:
    // one pixel of 24 bits gives (24 + 15) / 16 * 2 = 4 bytes, of which the last is padding.
    ByteWriter out(ByteOrder::Big);
    out.U32(0x59A66A95).U32(width).U32(height).U32(depth).U32(0).U32(type).U32(0).U32(0);
    return out.Append(Counting((width * depth + 15) / 16 * 2 * height)).Release();
}

TEST_F(FlatTest, EvaluatesExpressions)
{
    // The grammar is not quite that of C. In "(1 ^ 1 | 1) + 1" the right pair goes first, 1 ^ (1 |
    // 1) = 0, where C would arrive at 2, and "010" is decimal. Types that begin with i are
    // little-endian and those with s big-endian: bytes 1 and 2 are 0x0201 or 0x0102. In the nested
    // case, byte 2 plus 1 is offset 3, whose four bytes 0x06050403 divided by 0x1000000 give 6.
    // Setting sample_offset sets sample_offset1 too, but not the other way round, hence 7 and then
    // 7 * 5 = 35.
    const std::pair<std::string, LONG> kCases[] = {
        {"1 + 2 * 3", 7},
        {"10-2 -3", 5},
        {"8 / 2 / 2", 2},
        {"(1 ^ 1 | 1) + 1", 1},
        {"1 | 6 & 3 + 1", 5},
        {"-7 / 2 * -1", 3},
        {"010", 10},
        {"'A'", 65},
        {"0x1f & 0xFFFFFFFF", 31},
        {"bits + height", 9},
        {"@1 = ishort", 0x0201},
        {"@1 = sshort + 1", 0x0103},
        {"@ @2 = byte + 1 = ilong / 0x1000000", 6},
        {"@0 = slong & 0xFFFF", 0x0203},
        {"1 sample_offset1: 5 sample_offset: 7 width: sample_offset1", 7},
        {"1 sample_offset: 7 sample_offset1: 5 width: sample_offset * sample_offset1", 35},
    };
    // The result is observed as the width of a one-byte-deep row, so it has to lie between 1 and
    // the 1,000 bytes of the file.
    for (const auto& [expression, width] : kCases)
        EXPECT_EQ(OpenText(RowOf(expression)).Width(), width) << expression;
}

TEST_F(FlatTest, TakesTheFirstDescriptionThatFits)
{
    // Byte 3 of the file is 3, so the signature 4 fails, and the division by byte 0, a zero, is no
    // error in a description passed over. Two pixels from offset 999 would need 1,001 bytes. The
    // signature 0x103 matches because it is compared as a byte. The last line has a semicolon, a
    // syntax error if parsing went on after the match.
    const std::string text = "#" + std::string(600, '-') + "\r\n" +           //
                             RowOf("1 / @0 = byte", "byte: @3 = 4") +         // another signature
                             RowOf("@999 = ishort") +                         // past the end
                             RowOf("2", "start_offset: 999") +                // too large
                             "# comment\n" + RowOf("3", "byte: @3 = 0x103") + //
                             "never read;";
    EXPECT_EQ(OpenText(text).Width(), 3);
}

TEST_F(FlatTest, RefusesFaultyDescriptors)
{
    // A fault refuses the whole descriptor even when a good description follows, as after the
    // empty braces or the constant 1 / 0. 65536 * 65536 + 1 would wrap to a plausible width of 1
    // in 32 bits, so overflow must be noticed. The 100,000 brackets must end in an error and not
    // exhaust the stack. A width of 1001 is one more than the file has bytes.
    const std::string kTexts[] = {
        "",
        "IFFCL_GRAY { }" + RowOf("1"),
        RowOf("1;"),
        RowOf("1 # not at the start of its line\n"),
        RowOf("-(1)"),
        RowOf("0X1"),
        RowOf("bit_offset"),
        RowOf("1", "pad_bits: 1"),
        RowOf("1 / 0") + RowOf("1"),
        RowOf("65536 * 65536 + 1"),
        RowOf("99999999999999999999"),
        RowOf(std::string(100000, '(')),
        RowOf("0"),
        RowOf("1001"),
        RowOf("1", "line_offset: 0"),
        RowOf("1", "bits: 10"),
        RowOf("1", "bits: 16 bit_offset: 40"),
        "IFFCL_PALETTE { width: 1 height: 1 bits: 16 }",
        "IFFCL_RGB { width: 1 height: 1 bits: 8 next_sample: 4 }",
    };
    // The message shows just the start of the text, since one of them is 100,000 brackets long.
    for (const std::string& text : kTexts)
        EXPECT_REPORTED(E_INVALIDARG, OpenText(text)) << text.substr(0, 80);
    const std::pair<std::string, std::string> kMessages[] = {
        {"IFFCL_GRAY {\n width: 1 +", "The descriptor ends in line 2 within a description."},
        {"IFFCL_GRAY {\n width: 1 +;", "Line 2 of the descriptor has a syntax error at \";\"."},
    };
    for (const auto& [text, message] : kMessages) {
        EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(E_INVALIDARG), [&] { OpenText(text); }),
                    testing::EndsWith(message));
    }

    // A missing descriptor and a missing image give the same code, unlike a faulty descriptor.
    EXPECT_REPORTED(STG_E_FILENOTFOUND, OpenAs(u"missing.des", {0}));
    EXPECT_REPORTED(STG_E_FILENOTFOUND, Open(folder / "missing.flf"));
    for (const hxfmFileMode mode : {hxSTREAM_WRITE, hxSTREAM_READ_WRITE})
        EXPECT_REPORTED(stream::kNotSupported, Open(folder / "a.flf", mode));
}

TEST_F(FlatTest, ReadsEveryDepthAndLayout)
{
    // 0x1B is 00 01 10 11 in pairs of bits, which makes the shallow depths easy to follow: two
    // bits are spread over the grey range as 0, 85, 170, 255, and four bits are multiplied by 17.
    const Bytes data = {0x1B, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    const std::vector<double> rgb = {0x1B, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    // Offsets count bytes: next_sample 2 goes from the high half of 0x1B to that of 0x56. For 12
    // bits in 16, lsb_msb_high reads 0x341B and keeps the upper part, 0x341. A bit_offset of -4
    // shifts 0x1B34 up to 0xB340. Without a datatype, 16 bits are read big-endian but 32 bits
    // little-endian. The last palette would need 256 * 3 = 768 bytes, which the file does not
    // have, and the pixel comes out as grey.
    const struct {
        std::string text;
        hxPixelTypeCode type;
        std::vector<double> samples;
    } kCases[] = {
        {"BILEVEL { bits: 1 width: 5", hxptGray8, {0, 0, 0, 255, 255}},
        {"GRAY { bits: 2 width: 4", hxptGray8, {0, 85, 170, 255}},
        {"GRAY { bits: 4 width: 3", hxptGray8, {17, 187, 51}},
        {"GRAY { bits: 4 width: 2 next_sample: 2", hxptGray8, {17, 85}},
        {"GRAY { bits: 8 width: 2 start_offset: 3 next_sample: -2", hxptGray8, {0x78, 0x34}},
        {"GRAY { bits: 12 width: 3", hxptGray12, {0x1B3, 0x456, 0x789}},
        {"GRAY { bits: 12 width: 2 datatype: lsb_msb_high", hxptGray12, {0x341, 0x785}},
        {"GRAY { bits: 16 width: 2", hxptGray16, {0x1B34, 0x5678}},
        {"GRAY { bits: 16 width: 2 datatype: lsb_msb next_sample: 4", hxptGray16, {0x341B, 0xBC9A}},
        {"GRAY { bits: 16 width: 1 datatype: msb_lsb_high", hxptGray16, {0x1B3}},
        {"GRAY { bits: 16 width: 1 datatype: msb_lsb_low", hxptGray16, {0x1B34}},
        {"GRAY { bits: 16 width: 1 bit_offset: -4", hxptGray16, {0xB340}},
        {"GRAY { bits: 32 width: 1", hxptGray32, {0x7856341B}},
        {"GRAY { bits: 32 width: 1 datatype: lsb_msb_low", hxptGray32, {0x1B345678}},
        {"RGB { bits: 8 width: 2 next_sample: 3 sample_offset: 1", hxptRGB8, rgb},
        {"RGB { bits: 8 width: 2 sample_offset: 2", hxptRGB8, {0x1B, 0x56, 0x9A, 0x34, 0x78, 0xBC}},
        {"PALETTE { bits: 1 width: 4 palette: 0", hxptPalette, {0, 0, 0, 255}},
        {"PALETTE { bits: 8 width: 1 palette: 0", hxptGray8, {0x1B}},
    };
    // The texts leave their brace open, and the height, the line offset and the closing brace
    // shared by all cases are added here.
    for (const auto& [text, type, samples] : kCases) {
        const api::Image image =
            OpenText("IFFCL_" + text + " height: 1 line_offset: 6 }", data).Read();
        EXPECT_EQ(image.TypeCode(), type) << text;
        EXPECT_EQ(Samples(image), samples) << text;
    }

    // The pixels start at 0xBC, whose first bits are 1 and 0, so the second palette entry, 78 9A
    // BC, comes before the first, 1B 34 56.
    const auto indexed = "IFFCL_PALETTE { bits: 1 width: 2 height: 1 palette: 0 start_offset: 5 }";
    EXPECT_EQ(ColorSha256(OpenText(indexed, data).Read()),
              Sha256(Bytes{0x78, 0x9A, 0xBC, 0x1B, 0x34, 0x56}));

    // A palette that runs evenly through greys is read as a grey image: the index 1 becomes 255,
    // whatever the entry's own value of 1. 0xA5 is 10100101.
    const auto ramp = "IFFCL_PALETTE { bits: 1 width: 8 height: 1 palette: 0 start_offset: 6 }";
    const api::Image grey = OpenText(ramp, {0, 0, 0, 1, 1, 1, 0xA5}).Read();
    EXPECT_EQ(grey.TypeCode(), hxptGray8);
    EXPECT_THAT(Samples(grey), ElementsAre(255, 0, 255, 0, 0, 255, 0, 255));
}

TEST_F(FlatTest, HasAsManyFramesAsFit)
{
    // Without a line_offset, rows of 3 bytes are filled up to 4, so a frame takes 8 bytes and 20
    // bytes hold two whole frames. The second row of frame 1 then starts at 8 + 4 = 12.
    const auto text = u"@IFFCL_GRAY { width: 3 height: 2 bits: 8 }"sv;
    const auto described = NewStream().As<api::FlatFileStream>();
    described.SetDescriptor(text);
    described.Open(PathText(MakeFile("a.flf", Counting(20))), hxSTREAM_READ_PROPERTIES);
    EXPECT_EQ(std::tuple(described.Width(), described.Height(), described.TotalFrames()),
              std::tuple(3, 2, 2));

    const api::Stream stream = OpenAs(text, Counting(20));
    stream.SetStartFrame(1);
    stream.SetOriginY(1);
    EXPECT_THAT(Samples(stream.Read()), ElementsAre(12, 13, 14));

    // With a sample_offset as wide as the row, the colours lie in planes, 0 1 then 2 3 then 4 5,
    // and are woven into pixels.
    const auto planes = "IFFCL_RGB { width: 2 height: 1 bits: 8 line_offset: 2 sample_offset: 2 }";
    EXPECT_THAT(Samples(OpenText(planes, Counting(6)).Read()), ElementsAre(0, 2, 4, 1, 3, 5));

    // The second row takes the bytes 9 and 10, but the file ends with byte 9. This comes out as a
    // failed read and not as a faulty descriptor.
    const auto sparse = "IFFCL_GRAY { width: 2 height: 2 bits: 8 line_offset: 9 }";
    EXPECT_REPORTED(stream::kReadFailed, OpenText(sparse, Counting(10)).Read());
}

TEST_F(FlatTest, UsesTheDescriptorBesideTheLibrary)
{
    const auto stream = NewStream().As<api::FlatFileStream>();
    EXPECT_EQ(stream.Descriptor(), u"iffflat.des");
    // One of the same name where the process runs is not taken for it.
    MakeFile("iffflat.des", AsBytes(RowOf("1")));
    // The working directory belongs to the whole process, so the guard puts it back even if a read
    // throws; otherwise later tests would run in this folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const ScopeExit back([&] { std::filesystem::current_path(previous); });
    // The rows are 0 1 2 and 4 5 6, each followed by a byte of padding that must be skipped, and
    // blue comes first, so each pixel is turned round.
    EXPECT_THAT(Samples(Read(MakeFile("a.flf", SunRaster(1, 2, 24)))),
                ElementsAre(2, 1, 0, 6, 5, 4));
    // Rows that need no padding end where the last pixel's red does.
    EXPECT_THAT(Samples(Read(MakeFile("a.flf", SunRaster(2, 1, 24)))),
                ElementsAre(2, 1, 0, 5, 4, 3));
    EXPECT_THAT(Samples(Read(MakeFile("a.flf", SunRaster(1, 2, 24, 3)))),
                ElementsAre(0, 1, 2, 4, 5, 6));
    ExpectPartialReadsAgree(MakeFile("a.flf", SunRaster(13, 11, 8)));
}

TEST_F(FlatTest, GetsItsDescriptorFromTheRegistryThroughTheDispatcher)
{
    // No descriptor is set here: the dispatcher has to find the reader by the file's extension,
    // and the descriptor with it.
    const auto readThroughDispatcher = [](const std::filesystem::path& file) {
        const api::Stream stream = api::Stream::Create(u"HxStreamLib.HxStream");
        stream.Open(PathText(file), hxSTREAM_READ);
        return Samples(stream.Read());
    };
    EXPECT_THAT(readThroughDispatcher(MakeFile("a.flf", SunRaster(1, 2, 8))), ElementsAre(0, 2));

    // The key's name ends in the extension, ProgID names the reader to use, and Descriptor names
    // the file that describes the pixels.
    constexpr std::string_view kScript = R"(HKCR { ForceRemove HxStreamLib.HxStreamtestcam {
        val ProgID = s 'HxStreamLib.HxStreamflf'
        val Descriptor = s '%DESCRIPTOR%' } })";
    // Two pixels from offset 1, which in the camera file below are 8 and 9.
    const ScriptReplacements names = {
        {"DESCRIPTOR", PathText(MakeFile("cam.des", AsBytes(RowOf("2", "start_offset: 1"))))}};
    const auto camera = MakeFile("a.testcam", Bytes{7, 8, 9});
    // What the dispatcher found for the key before, or while, it was registered does not last.
    EXPECT_ANY_THROW(readThroughDispatcher(camera));
    {
        Registry::System().Update([&](RegistryKey& root) { RegisterScript(root, kScript, names); });
        // The registry outlives the process, so the key is removed on every way out of this block,
        // before the final check that the extension is unknown again.
        const ScopeExit unregister([&] {
            Registry::System().Update(
                [&](RegistryKey& root) { UnregisterScript(root, kScript, names); });
        });
        EXPECT_THAT(readThroughDispatcher(camera), ElementsAre(8, 9));
    }
    EXPECT_ANY_THROW(readThroughDispatcher(camera));
}

TEST_F(FlatTest, SurvivesDamagedFiles)
{
    ReadDamagedCopies(
        {MakeFile("a.flf", SunRaster(13, 11, 8)), MakeFile("a.flf", SunRaster(3, 2, 24))});
}

TEST_F(FlatTest, SurvivesDamagedDescriptors)
{
    // Undamaged, these between them cover all four kinds of description, a signature that does not
    // match, and nested expressions. The second width of the first text is (2 + 1) * 2 / 1 | 0x10
    // = 22, and the bilevel width is 1 + 9 = 10.
    const std::vector<Bytes> descriptors = {
        BytesOf("# Two\n" + RowOf("9", "byte: @3 = 4") + RowOf("(@2 = byte + 1) * 2 / 1 | 0x10")),
        BytesOf("IFFCL_GRAY { bits: 12 width: 3 height: 2 datatype: lsb_msb_high next_sample: 2 "
                "start_offset: 20 line_offset: 8 bit_offset: 1 }"),
        BytesOf("IFFCL_RGB { bits: 8 width: 2 height: 2 next_sample: 3 sample_offset: 1 "
                "line_offset: 6 start_offset: 90 }"),
        BytesOf("IFFCL_PALETTE { bits: 4 width: 5 height: 2 palette: 10 start_offset: 80 }"),
        BytesOf("IFFCL_BILEVEL { bits: 1 width: @0 = sshort + 9 height: 3 start_offset: 70 }"),
    };
    // Here the image bytes stay whole and the descriptor is damaged. 120 bytes reach past the
    // highest start_offset, 90, with its two rows of 6 bytes.
    ExpectSurvivesDamage(descriptors, [&](const Bytes& descriptor) {
        OpenAs(PathText(MakeFile("a.des", descriptor)), Counting(120)).Read();
    });
}

} // namespace
} // namespace hx::test
