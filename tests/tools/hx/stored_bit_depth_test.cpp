/*
 * Checks when the hx program reports and stores samples in 12 bits and when it keeps them at 16. A
 * test builds a DV file from a DvShape, whose header range claims a bit depth independently of the
 * samples, then runs info, convert or dump on it. ValuesOf recomputes the samples, and
 * LittleEndian and Packed12 turn them into the bytes expected of a dump or of 12-bit pages.
 * ReadPages inspects TIFF copies through libtiff, so that a mistake shared by the program's own
 * reader and writer still shows.
 */
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileDvLib/dv_builder.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <bit>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <tiffio.h>

namespace hx::test {
namespace {

namespace fs = std::filesystem;

// The range given for kBeyondTwelveBits needs this to be 15: its last sample is 3882 + 100 * 2 +
// 14 = 4096.
constexpr int kPlaneSamples = kWidth * kHeight;

/// The samples that FileOf gives a file of one wavelength and time: firstValue + 100 s + i for
/// sample i of section s.
std::vector<std::uint16_t> ValuesOf(const DvShape& shape)
{
    std::vector<std::uint16_t> values;
    for (int s = 0; s < shape.zs; ++s)
        for (int i = 0; i < kPlaneSamples; ++i)
            values.push_back(std::uint16_t(shape.firstValue + 100 * s + i));
    return values;
}

std::string LittleEndian(std::span<const std::uint16_t> values)
{
    ByteWriter out(ByteOrder::Little);
    for (const std::uint16_t value : values)
        out.U16(value);
    return std::string(AsText(out.Data()));
}

/// Fields of 12 bits, most significant first, each row ending on a whole byte.
Bytes Packed12(std::span<const std::uint16_t> values)
{
    Bytes bytes;
    // The values must make up whole rows, because the inner loop reads kWidth of them from each
    // start unchecked.
    for (std::size_t row = 0; row < values.size(); row += kWidth) {
        unsigned window = 0;
        int held = 0;
        for (int x = 0; x < kWidth; ++x) {
            // A value above 4095 would spill into the field before it. The samples 0xABC and 0xDEF
            // give 0xAB with 4 bits held, then 0xCD and 0xEF with none held. At most 16 bits are
            // pending, so what the shift drops off the top is already written.
            window = window << 12 | values[row + x];
            for (held += 12; held >= 8; held -= 8)
                bytes.push_back(std::uint8_t(window >> (held - 8)));
        }
        // An odd number of samples leaves 4 bits, which move to the top of a last byte padded with
        // zeros.
        if (held > 0)
            bytes.push_back(std::uint8_t(window << (8 - held)));
    }
    return bytes;
}

/// The bits per sample of each page and all their strips' bytes, as libtiff reads them.
struct StoredPages {
    std::vector<int> bits;
    Bytes bytes;
};

StoredPages ReadPages(const fs::path& file)
{
    StoredPages pages;
    // Of the tags that libtiff does not know.
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    EXPECT_NE(tiff, nullptr) << file;
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // the empty result ends the work here.
    if (tiff == nullptr)
        return pages;
    do {
        std::uint16_t bits = 0;
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        pages.bits.push_back(bits);
        for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
            Bytes stripBytes(std::size_t(TIFFStripSize64(tiff)));
            const tmsize_t read =
                TIFFReadEncodedStrip(tiff, strip, stripBytes.data(), tmsize_t(stripBytes.size()));
            // The last strip may be shorter than the full strip size, and a failed read returns
            // -1. Cutting to the count read keeps padding out of the comparison and lets a failed
            // strip add nothing.
            stripBytes.resize(std::size_t(std::max<tmsize_t>(read, 0)));
            pages.bytes.insert(pages.bytes.end(), stripBytes.begin(), stripBytes.end());
        }
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

class StoredBitDepthTest : public testing::Test {
protected:
    static int BitsOf(const fs::path& file)
    {
        return nlohmann::json::parse(Output({"info", file, "--json"}))["bitsPerChannel"];
    }

    fs::path WriteDv(const DvShape& shape, const std::string& name) const
    {
        const fs::path file = folder / name;
        File(file, File::Mode::Create).Write(FileOf(shape));
        return file;
    }

    ScratchFolder folder;
};

// Three planes of one wavelength, 3882 up to 4096, of which only the last sample goes beyond 12
// bits.
constexpr DvShape kBeyondTwelveBits{.waves = 1, .zs = 3, .times = 1, .firstValue = 3882};

// The samples are the same in each case and reach 4096, so only the header's range decides. 4095
// is the largest 12-bit value; a maximum of 4096 needs a 13th bit and gives 16.
TEST_F(StoredBitDepthTest, AHeaderWithoutARangeClaimsNoTwelveBits)
{
    const struct {
        const char* name;
        float minimum;
        float maximum;
        int bits;
    } kCases[] = {
        {"no range", 0, 0, 16},
        {"maximum below the minimum", 200, 100, 16},
        {"range of 12 bits", 1, 4095, 12},
        {"range beyond 12 bits", 1, 4096, 16},
    };
    for (const auto& [name, minimum, maximum, bits] : kCases) {
        SCOPED_TRACE(name);
        DvShape shape = kBeyondTwelveBits;
        shape.minimum = minimum;
        shape.maximum = maximum;
        EXPECT_EQ(BitsOf(WriteDv(shape, "cells.dv")), bits);
    }
}

TEST_F(StoredBitDepthTest, AWavelengthThatTheHeaderHasNoRangeForClaimsNoTwelveBits)
{
    // The header has ranges for five wavelengths, here all of 12 bits; samples go beyond them.
    constexpr std::size_t kLaterRanges[] = {136, 144, 152, 172};
    for (const auto& [waves, bits] : {std::pair{5, 12}, std::pair{6, 16}}) {
        SCOPED_TRACE(waves);
        const DvShape shape{.waves = std::int16_t(waves),
                            .zs = 1,
                            .times = 1,
                            .minimum = 1,
                            .maximum = 4095,
                            .firstValue = 3882};
        Bytes bytes = FileOf(shape);
        for (const std::size_t offset : kLaterRanges) {
            for (const auto& [at, value] :
                 {std::pair{offset, 1.0F}, std::pair{offset + 4, 4095.0F}}) {
                // The float is written as its IEEE bits, lowest byte first: 1.0F is 0x3F800000 and
                // becomes 00 00 80 3F. The maximum follows its minimum by 4 bytes.
                const auto word = std::bit_cast<std::uint32_t>(value);
                for (std::size_t i = 0; i < sizeof word; ++i)
                    bytes[at + i] = std::uint8_t(word >> (8 * i));
            }
        }
        const fs::path source = folder / "cells.dv";
        File(source, File::Mode::Create).Write(bytes);
        EXPECT_EQ(BitsOf(source), bits);
    }
}

TEST_F(StoredBitDepthTest, ACopyKeepsSamplesBeyondTheImagesBitsWhole)
{
    // The header claims 12 bits, which the last plane's samples exceed.
    DvShape shape = kBeyondTwelveBits;
    shape.minimum = 1;
    shape.maximum = 4000;
    const fs::path source = WriteDv(shape, "cells.dv");
    // The premise of the test: without a claim of 12 bits, a copy in 16 would prove nothing.
    ASSERT_EQ(BitsOf(source), 12);
    const std::vector<std::uint16_t> values = ValuesOf(shape);

    // Every page is stored whole, those whose samples would fit 12 bits too.
    Output({"convert", source, folder / "copy.tif"});
    const StoredPages pages = ReadPages(folder / "copy.tif");
    EXPECT_THAT(pages.bits, testing::ElementsAre(16, 16, 16));
    // libtiff returns 16-bit samples in the host's byte order, so this equality relies on a
    // little-endian host.
    EXPECT_EQ(AsText(pages.bytes), LittleEndian(values));
    EXPECT_EQ(Output({"dump", folder / "copy.tif", "-"}), LittleEndian(values));

    // A set file's planes, each a TIFF file of its own.
    Output({"convert", source, folder / "set.xml"});
    // The planes' files count from 1, so this is the plane that holds 4096.
    EXPECT_EQ(ReadPages(folder / "set_3.tif").bits, std::vector<int>{16});
    EXPECT_EQ(Output({"dump", folder / "set.xml", "-"}), LittleEndian(values));
}

TEST_F(StoredBitDepthTest, AJpeg2000CopyKeepsSamplesBeyondTheImagesBitsWhole)
{
    DvShape shape = kBeyondTwelveBits;
    shape.zs = 1;
    // The plane runs from 4090 to 4104, crossing 4095 within itself although the header claims no
    // more than 4000.
    shape.firstValue = 4090;
    shape.minimum = 1;
    shape.maximum = 4000;
    const fs::path source = WriteDv(shape, "cells.dv");
    Output({"convert", source, folder / "copy.jp2"});
    EXPECT_EQ(BitsOf(folder / "copy.jp2"), 16);
    EXPECT_EQ(Output({"dump", folder / "copy.jp2", "-"}), LittleEndian(ValuesOf(shape)));
}

TEST_F(StoredBitDepthTest, SamplesThatFitTwelveBitsAreStoredInFieldsOfTwelve)
{
    DvShape shape = kBeyondTwelveBits;
    // The highest sample is now 3800 + 200 + 14 = 4014, within 12 bits.
    shape.firstValue = 3800;
    shape.minimum = 1;
    shape.maximum = 4095;
    const fs::path source = WriteDv(shape, "cells.dv");
    const std::vector<std::uint16_t> values = ValuesOf(shape);

    Output({"convert", source, folder / "copy.tif"});
    const StoredPages pages = ReadPages(folder / "copy.tif");
    EXPECT_THAT(pages.bits, testing::ElementsAre(12, 12, 12));
    // libtiff leaves 12-bit samples packed. Padding each row by itself makes the expected bytes
    // independent of how rows are grouped into strips.
    EXPECT_EQ(pages.bytes, Packed12(values));
    EXPECT_EQ(BitsOf(folder / "copy.tif"), 12);
    EXPECT_EQ(Output({"dump", folder / "copy.tif", "-"}), LittleEndian(values));

    shape.zs = 1;
    Output({"convert", WriteDv(shape, "plane.dv"), folder / "copy.jp2"});
    EXPECT_EQ(BitsOf(folder / "copy.jp2"), 12);
    EXPECT_EQ(Output({"dump", folder / "copy.jp2", "-"}), LittleEndian(ValuesOf(shape)));
}

} // namespace
} // namespace hx::test
