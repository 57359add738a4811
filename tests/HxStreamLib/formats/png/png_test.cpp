/*
 * Builds small PNG files chunk by chunk in memory and checks what the stream class under test
 * makes of them. Header and Pixels make chunks, PngOf frames them, and the bytes go through
 * MakeFile to Read or Open. ChunksOf runs the other way and takes apart what the stream wrote, so
 * that tests can compare the bytes themselves. A chosen compression level outlives its stream, so
 * the steps of the test on it depend on their order.
 */
#include "interfaces/HxStreamLib/png.h"
#include "interfaces/host/calibration.h"
#include "platform/automation/date.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "tests/support/mutations.h"
#include "tests/support/streams.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <zlib.h>

namespace hx::test {
namespace {

using namespace std::literals;
using stream::kInvalidSource;
using stream::kReadFailed;
using testing::ElementsAre;

struct PngTest : StreamTest {
    PngTest() : StreamTest(u"HxStreamLib.HxStreampng") {}
};

constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";

enum ColorType : std::uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kRgba = 6 };

// Length and checksum are not kept: PngOf works them out and ChunksOf drops them.
struct Chunk {
    std::string type;
    std::string data;
};

Chunk Header(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, ColorType colorType)
{
    ByteWriter out(ByteOrder::Big);
    // The zeros are the compression, filter and interlace methods and complete the 13 bytes of an
    // IHDR. SurvivesDamagedFiles relies on the interlace method being last.
    out.U32(width).U32(height).U8(bitDepth).U8(colorType).Zeros(3);
    return {"IHDR", std::string(AsText(out.Data()))};
}

/// Each row starts with its filter byte.
Chunk Pixels(std::string_view rows)
{
    // An upper bound at first; compress sets it to the length really used, and the cut to size
    // below drops the unused rest of the buffer.
    uLongf size = compressBound(rows.size());
    Bytes deflated(size);
    compress(deflated.data(), &size, AsBytes(rows).data(), rows.size());
    return {"IDAT", std::string(AsText(deflated).substr(0, size))};
}

Bytes PngOf(std::vector<Chunk> chunks)
{
    chunks.push_back({"IEND"});
    ByteWriter out(ByteOrder::Big);
    out.Text(kSignature);
    for (const auto& [type, data] : chunks) {
        // The checksum covers type and data, but the length counts the data alone: an IHDR has
        // length 13 and a checksum over 17 bytes.
        const std::string body = type + data;
        out.U32(data.size()).Text(body).U32(crc32(0, AsBytes(body).data(), body.size()));
    }
    return out.Release();
}

std::vector<Chunk> ChunksOf(const std::filesystem::path& file)
{
    const Bytes bytes = ReadWholeFile(file);
    ByteReader in(bytes, ByteOrder::Big);
    std::vector<Chunk> chunks;
    for (in.Skip(kSignature.size()); !in.AtEnd(); in.Skip(4)) {
        const std::uint32_t size = in.U32();
        // A braced list is evaluated from left to right, so the type is taken before the data.
        // Function arguments in parentheses would not promise that order.
        chunks.push_back({std::string(AsText(in.Take(4))), std::string(AsText(in.Take(size)))});
    }
    return chunks;
}

TEST_F(PngTest, ReadsEveryVariantAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    // Where samples are scaled, expanded or dropped, the hash is that of ImageMagick's raw output.
    const SampleVariant kSamples[] = {
        {"png/grey8.png", hxptGray8},
        {"png/grey16.png", hxptGray16},
        {"png/rgb16.png", hxptRGB16},
        {"png/rgb8-interlaced.png", hxptRGB8},
        {"micrographs/stained-tissue.png", hxptRGB8},
        {"png/grey1.png", hxptGray8,
         "e61c0d2907693264ab8d875e0451880096322f07dc733a0dceaf28e810bdd2d5"},
        {"png/grey4-interlaced.png", hxptGray8,
         "c263f47ced16e00f8529c99b6e69904aef8eec72754b05ee89ec87d79bffd854"},
        {"png/grey-alpha8.png", hxptGray8,
         "73656aadcfcd1f3aff14429a07aee8c776d88e1feb6328e11d0dfeaa4d6c9148"},
        {"png/palette2-odd-size.png", hxptRGB8,
         "cb193232ab8559c5fb05f6182df25944777757be5311dc4396f3ec5436dae7e7"},
        {"png/palette8-transparent.png", hxptRGB8,
         "8ece07634f2cbf09efe12d516e223c7ea3ba09314839cf90b917c6169f48218d"},
        {"png/rgba16.png", hxptRGB16,
         "20c9aa1026e0f79683502ff26aba8f26778615d8322f7b386e5da10044307a3f"},
    };
    ExpectReadsSamples(kSamples);
}

TEST_F(PngTest, ShowsAnIndexBeyondThePaletteAsBlack)
{
    // The palette has one entry, 10, 20, 30. The row is a filter byte, then index 0, which takes
    // that entry, and index 9, which has none.
    const Bytes file =
        PngOf({Header(2, 1, 8, kPalette), {"PLTE", "\x0A\x14\x1E"}, Pixels("\0\0\x09"sv)});
    EXPECT_THAT(Samples(Read(MakeFile("a.png", file))), ElementsAre(10, 20, 30, 0, 0, 0));
}

TEST_F(PngTest, DescribesTheFileWhenOpenedForItsProperties)
{
    const auto file =
        MakeFile("a.png", PngOf({Header(1, 2, 16, kGrey), Pixels("\0\x12\x34\0\0\1"sv)}));
    const api::Stream stream = Open(file, hxSTREAM_READ_PROPERTIES);
    EXPECT_EQ(stream.Height(), 2);
    EXPECT_EQ(stream.BitDepth(), 16);
    EXPECT_EQ(stream.ColorSpace(), u"GrayScale");
    EXPECT_EQ(stream.Compression(), hxscZIP);
    EXPECT_EQ(stream.Read().Height(), 2);

    // The pixels are not read, so a header that claims more than the file holds is described.
    const auto huge =
        MakeFile("huge.png", PngOf({Header(100'000, 80'000, 8, kGrey), Pixels("\0\1"sv)}));
    const api::Image described = Open(huge, hxSTREAM_READ_PROPERTIES).Read();
    EXPECT_EQ(std::tuple(described.Width(), described.Height()), std::tuple(100'000, 80'000));
    EXPECT_REPORTED(kReadFailed, Read(huge));
}

TEST_F(PngTest, DatesAnUndatedImageByTheLastChangeOfItsFile)
{
    const Bytes png = PngOf({Header(1, 1, 8, kGrey), Pixels("\0\0"sv)});
    const auto file = MakeFile("a.png", png);
    // 2021-02-03 04:05:06 UTC
    const timespec changed[2] = {{1'612'325'106, 0}, {1'612'325'106, 0}};
    // Has to follow MakeFile, because writing the file sets its times anew.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), changed, 0), 0);

    const api::Stream stream = Open(file, hxSTREAM_READ);
    EXPECT_EQ(stream.StorageSize(), static_cast<LONG>(png.size()));
    EXPECT_EQ(stream.Read().Date(hxiiWholeImage), DateFromCalendar({2021, 2, 3, 4, 5, 6}));
}

TEST_F(PngTest, GivesItsTextsToTheImage)
{
    const std::string xmp = "<x:xmpmeta><rdf:RDF><rdf:Description><dc:title><rdf:Alt><rdf:li>"
                            "Z\u00FCrich</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>"
                            "</x:xmpmeta>";
    // Two of the literals are split behind \0 because an octal digit there would join the escape:
    // \05 is one character, not a zero and a 5. The s suffix keeps the text behind the zeros. The
    // five zeros in the iTXt chunk end the keyword, give compression flag and method as 0, and end
    // an empty language tag and an empty translated keyword.
    const api::Image image =
        Read(MakeFile("a.png", PngOf({
                                   Header(1, 1, 8, kGrey),
                                   {"tEXt", "Description\0"
                                            "5 \xB5m"s},
                                   {"tEXt", "comment\0second"s},
                                   {"tEXt", "Copyright\0ours"s},
                                   {"tEXt", "MicronsPerPixel\0"
                                            "0.25"s},
                                   {"iTXt", "XML:com.adobe.xmp\0\0\0\0\0"s + xmp},
                                   Pixels("\0\0"sv),
                               })));
    // Description and comment are joined in file order with CRLF between them, and the lower-case
    // keyword counts too. The byte B5 is Latin-1, the encoding of tEXt.
    EXPECT_EQ(image.Description(), u"5 \u00B5m\r\nsecond");
    EXPECT_EQ(image.Get(u"Copyright").As<std::u16string>(), u"ours");
    EXPECT_EQ(image.Title(), u"Z\u00FCrich");
    EXPECT_EQ(image.SpatialCalibration().Unit(), hxluMicrometer);
    EXPECT_EQ(image.SpatialCalibration().ScaleX(), 0.25);
    EXPECT_EQ(image.SpatialCalibration().ScaleY(), 0.25);
}

TEST_F(PngTest, RefusesBrokenFiles)
{
    const Chunk row = Pixels("\0\0"sv);
    EXPECT_REPORTED(kInvalidSource, Open(folder / "missing.png"));
    EXPECT_REPORTED(kInvalidSource, Open(MakeFile("a.mng", AsBytes("\x8AMNG\r\n\x1A\n"sv))));
    EXPECT_REPORTED(kReadFailed, Read(MakeFile("short.png", PngOf({Header(1, 2, 8, kGrey), row}))));
    // At 3 bytes a pixel this header claims 2.43 terabytes, far more than 32 bits can count.
    EXPECT_REPORTED(kReadFailed,
                    Read(MakeFile("huge.png", PngOf({Header(900000, 900000, 8, kRgb), row}))));
    // The file short.png was made above, so it is the mode that is refused here and not a missing
    // file.
    EXPECT_REPORTED(kInvalidSource, Open(folder / "short.png", hxSTREAM_READ_WRITE));

    SKIP_WITHOUT_SAMPLES();
    for (const auto* name : {"colour-type", "depth", "no-data", "signature"})
        EXPECT_REPORTED(kInvalidSource, Open(Sample("broken/png-"s + name + ".png"))) << name;
    // Opening does not check the pixel data, so a wrong checksum there is expected as a failed
    // read, not as an invalid source.
    EXPECT_REPORTED(kReadFailed, Read(Sample("broken/png-data-checksum.png")));
}

TEST_F(PngTest, WritesThreeChunksWithUnfilteredBigEndianRows)
{
    const std::vector<Chunk> chunks =
        ChunksOf(Write("a.png", MakeImage(hxptGray16, 1, 2, {0x1234, 1})));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].data, Header(1, 2, 16, kGrey).data);
    EXPECT_EQ(chunks[2].type, "IEND");

    Bytes rows(6);
    uLongf size = rows.size();
    // The buffer holds exactly two rows of a filter byte and a 16-bit sample. Longer data would
    // give Z_BUF_ERROR, so Z_OK also shows that nothing more was written.
    ASSERT_EQ(uncompress(rows.data(), &size, AsBytes(chunks[1].data).data(), chunks[1].data.size()),
              Z_OK);
    EXPECT_THAT(rows, ElementsAre(0, 0x12, 0x34, 0, 0, 1));
}

TEST_F(PngTest, ReadsBackWhatItWrites)
{
    for (const hxPixelTypeCode type : {hxptGray8, hxptGray16, hxptRGB8, hxptRGB16}) {
        const api::Image image = NoiseImage(type, 131, 97);
        EXPECT_TRUE(NewStream().SupportsImageType(image));
        EXPECT_TRUE(SameImage(Read(Write("a.png", image)), image));
    }

    // Four channels are written as RGBA, but reading gives three: the 4 is dropped.
    const api::PixelType fourChannels = MakePixelType(hxpsUnsigned, hxpcMultiChannel, 8, 4);
    const auto file = Write("rgba.png", MakeImage(fourChannels, 1, 1, {1, 2, 3, 4}));
    EXPECT_EQ(ChunksOf(file)[0].data, Header(1, 1, 8, kRgba).data);
    EXPECT_THAT(Samples(Read(file)), ElementsAre(1, 2, 3));
}

TEST_F(PngTest, RefusesOtherImagesAndLeavesNoFile)
{
    for (const hxPixelTypeCode type : {hxptGray12, hxptGray32, hxptGrayFloat}) {
        EXPECT_FALSE(NewStream().SupportsImageType(type));
        EXPECT_REPORTED(kWriteRefused, Write("a.png", NewImage(type, 2, 2)));
        EXPECT_FALSE(exists(folder / "a.png"));
    }
}

TEST_F(PngTest, AppliesAndRemembersTheCompressionLevel)
{
    const auto png = NewStream().As<api::PngStream>();
    EXPECT_EQ(png.CompressionLevel(), 1);
    EXPECT_ERROR(E_INVALIDARG, png.SetCompressionLevel(0));
    EXPECT_ERROR(E_INVALIDARG, png.SetCompressionLevel(10));

    // The second byte of a zlib stream tells how hard its writer tried.
    const api::Image image = NoiseImage(hxptGray8, 200, 200);
    const auto effort = [](const auto& file) {
        // Chunk 1 is the pixel data. The top two bits of the byte give the effort: 0x01 yields 0
        // for level 1, and 0xDA yields 3 for level 9.
        return std::uint8_t(ChunksOf(file)[1].data[1]) >> 6;
    };
    // Has to be made before level 9 is chosen, so that it still holds level 1 when it is closed at
    // the end.
    const api::Stream earlier = NewStream();
    EXPECT_EQ(effort(Write("a.png", image)), 0);
    EXPECT_EQ(effort(Write("b.png", image, [](auto& s) { s.Put(u"CompressionLevel", 9); })), 3);
    EXPECT_EQ(NewStream().As<api::PngStream>().CompressionLevel(), 9);

    // A stream that took the old level but never had one chosen does not bring it back.
    earlier.Open(PathText(folder / "a.png"), hxSTREAM_READ);
    earlier.Read().Close();
    earlier.Close();
    EXPECT_EQ(NewStream().As<api::PngStream>().CompressionLevel(), 9);
}

TEST_F(PngTest, IsInTheFormatDirectory)
{
    const auto root = Registry::System().Root();
    // The key continues a common prefix: png.1\Attributes is looked up as
    // HxStreamLib.HxStreampng.1\Attributes.
    const auto value = [&](std::u16string_view key, std::u16string_view name) {
        return root->ValueAt(u"HxStreamLib.HxStream"s.append(key), name);
    };
    EXPECT_EQ(value(uR"(.1\FILEFORMATS\WRITE\PNG)", u"Token1"), u"PNG");
    EXPECT_EQ(value(uR"(png.1\Attributes)", u"Compression Zip"), u"1");
    EXPECT_EQ(value(uR"(png.1\Attributes)", u"PixelTypes 12Bit"), u"0");
    EXPECT_EQ(value(uR"(png.1\Save Options\1)", u"DISPID"), u"11260");
}

/// Gives each chunk the checksum of what it now holds, or libpng would look no further.
Bytes WithChecksums(Bytes file)
{
    // Length, type and checksum, four bytes each.
    constexpr std::size_t kFraming = 12;
    for (std::size_t at = kSignature.size(); at + kFraming <= file.size();) {
        const std::size_t size = Load<std::uint32_t>(&file[at], ByteOrder::Big);
        // The length itself may be damaged. Once a chunk claims more than the file has left, no
        // later chunk can be found, and the rest stays as it is.
        if (at + kFraming + size > file.size())
            break;
        // The IHDR starts at 8 with size 13: the checksum of bytes 12 to 28 goes to 29, and the
        // next chunk starts at 33.
        Store<std::uint32_t>(&file[at + 8 + size], crc32(0, &file[at + 4], 4 + size),
                             ByteOrder::Big);
        at += kFraming + size;
    }
    return file;
}

TEST_F(PngTest, FillsNoMemoryForATextThatIsNotThere)
{
    Bytes file = PngOf({Header(1, 1, 8, kGrey), {"tEXt", "Comment\0a"s}, Pixels("\0\0"sv)});
    // This is the top byte of the chunk's length and turns 9 into 0x7F000009, about 2.1 billion
    // bytes but still within the 31 bits PNG allows.
    file[AsText(file).find("tEXt") - 4] = 0x7F;
    ExpectSurvives([&] { EXPECT_REPORTED(kInvalidSource, Open(MakeFile("a.png", file))); });
}

TEST_F(PngTest, SurvivesDamagedFiles)
{
    // More than any image below needs: the largest has two rows of 1 + 3 * 8 bytes, 50 in all.
    // Each filter byte is then 0 as well, which is valid.
    const std::string zeros(200, '\0');
    Chunk interlaced = Header(5, 5, 4, kGrey);
    // The last header byte is the interlace method, and 1 is Adam7.
    interlaced.data.back() = 1;
    const std::string xmp = "<x:xmpmeta><rdf:RDF><rdf:Description xmp:CreateDate="
                            "'2004-03-05T14:30:00+01:00'/></rdf:RDF></x:xmpmeta>";
    // The zTXt chunk borrows Pixels for its zlib stream. The space before 0.25 keeps the 0 from
    // joining the escape in front of it.
    const std::vector<Bytes> files = {
        PngOf({Header(3, 2, 16, kRgba), Pixels(zeros)}),
        PngOf({interlaced, Pixels(zeros)}),
        PngOf({Header(9, 2, 2, kPalette), {"PLTE", "abcdef"}, {"tRNS", "a"}, Pixels(zeros)}),
        PngOf({Header(2, 2, 8, kRgb),
               {"pHYs", "\0\0\1\0\0\0\1\0\1"s},
               {"tEXt", "MicronsPerPixel\0 0.25"s},
               {"zTXt", "Comment\0\0"s + Pixels("packed").data},
               {"iTXt", "XML:com.adobe.xmp\0\0\0\0\0"s + xmp},
               Pixels(zeros)}),
    };
    ExpectSurvivesDamage(
        files, [&](const Bytes& file) { ReadInEveryWay(MakeFile("a.png", WithChecksums(file))); });
}

} // namespace
} // namespace hx::test
