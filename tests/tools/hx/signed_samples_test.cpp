/*
 * Checks that signed samples come out of dump as unsigned ones raised by half their range, and
 * that info reports the intensity points that lead back to the signed values. Most tests build a
 * ramp, store it with a small writer for TIFF or DICOM, run the program on the file, and compare
 * its output with the same ramp raised here. The DeltaVision and pyramid tests take their files
 * from shared builders and work out the expected values themselves. Conversion is checked from
 * both ends: libtiff reads the samples stored in the copy, and dump reads the copy again.
 */
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/imagesets/HxImageSetFileDvLib/dv_builder.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <tiffio.h>

#include <cmath>
#include <cstring>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;

// Ramp, both writers and StoredSamples share this size of 64 pixels. The writers put it in the
// header without looking at the length of the vector they are given, so the values must number
// kColumns * kRows.
constexpr int kColumns = 16;
constexpr int kRows = 4;

/// Values from `lowest` to `highest`, both included, evenly over the pixels.
std::vector<std::int64_t> Ramp(std::int64_t lowest, std::int64_t highest)
{
    // The difference is taken in 64 bits because the full 32-bit range, 4294967295, would overflow
    // an int. Dividing by 63, not 64, makes the last pixel land on `highest`: from -80 to 70 the
    // first values are -80 and -78 and the last is 70.
    std::vector<std::int64_t> values;
    constexpr int kLast = kColumns * kRows - 1;
    for (int i = 0; i <= kLast; ++i)
        values.push_back(lowest + std::llround(double(highest - lowest) * i / kLast));
    return values;
}

/// Little-endian samples of `bits` bits.
Bytes SamplesOf(const std::vector<std::int64_t>& values, int bits)
{
    // The casts wrap modulo the sample size, so a negative value becomes its two's complement
    // pattern: -2000 in 16 bits is 0xF830. One function therefore serves signed and raised values
    // alike. Any size but 8 and 16 is written as 32 bits, so 12 stored bits must be asked for as
    // 16.
    ByteWriter out(ByteOrder::Little);
    for (const std::int64_t value : values) {
        if (bits == 8)
            out.U8(std::uint8_t(value));
        else if (bits == 16)
            out.U16(std::uint16_t(value));
        else
            out.U32(std::uint32_t(value));
    }
    return out.Release();
}

/// The values raised by half the range of `bits` bits, as unsigned samples of that size.
Bytes Raised(const std::vector<std::int64_t>& values, int bits)
{
    // In 8 bits the offset is 128, which takes -80 to 48 and 70 to 198. The offset follows the
    // sample size, not the lowest value present.
    std::vector<std::int64_t> raised;
    for (const std::int64_t value : values)
        raised.push_back(value + (std::int64_t{1} << (bits - 1)));
    return SamplesOf(raised, bits);
}

// Two pairs of stored sample and true value: 0 stands for the lowest signed value and the largest
// unsigned sample for the highest. For 16 bits that is 0, -32768, 65535, 32767. `bits` counts the
// bits that carry the value, so a slice of 12 stored bits gives 0, -2048, 4095, 2047.
nlohmann::json SignedPoints(int bits)
{
    const double half = std::ldexp(1, bits - 1);
    return {0, -half, 2 * half - 1, half - 1};
}

/// One page of grey signed samples in one strip, little-endian, as tifffile writes them; an OME
/// document, where given, is its description.
void WriteSignedTiff(const fs::path& file, const std::vector<std::int64_t>& values, int bits,
                     const std::string& description = {})
{
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    // A failed assertion leaves only this function; the calling test goes on without the file.
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kColumns);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kRows);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // All rows go in one strip, so the single write of strip 0 below holds the whole image.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kRows);
    if (!description.empty())
        TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
    Bytes samples = SamplesOf(values, bits);
    TIFFWriteEncodedStrip(tiff, 0, samples.data(), tmsize_t(samples.size()));
    TIFFClose(tiff);
}

/// The first page's sample format and samples, as libtiff reads them.
std::pair<int, Bytes> StoredSamples(const fs::path& file)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded and
    // an empty result returned.
    EXPECT_NE(tiff, nullptr);
    if (tiff == nullptr)
        return {};
    std::uint16_t format = SAMPLEFORMAT_UINT;
    // A file without the tag yields the TIFF default, unsigned, so a copy that lost its sign shows
    // up as a different format.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    Bytes samples(std::size_t(TIFFScanlineSize64(tiff)) * kRows);
    for (int y = 0; y < kRows; ++y)
        TIFFReadScanline(tiff, samples.data() + y * TIFFScanlineSize64(tiff), y, 0);
    TIFFClose(tiff);
    return {format, samples};
}

/// A slice of signed samples of `storedBits` bits in words, their sign extended, explicit VR
/// little-endian, as pydicom writes one.
Bytes SignedDicomSlice(const std::vector<std::int64_t>& values, std::uint16_t storedBits = 16)
{
    ByteWriter out(ByteOrder::Little);
    // Explicit VR has two header forms. OB and OW take two reserved bytes and a 32-bit length, 12
    // bytes in all; the other types used here take a 16-bit length, 8 bytes in all.
    const auto element = [&](std::uint32_t tag, std::string_view type, ByteSpan value) {
        out.U16(std::uint16_t(tag >> 16)).U16(std::uint16_t(tag)).Text(type);
        if (type == "OB" || type == "OW")
            out.U16(0).U32(std::uint32_t(value.size()));
        else
            out.U16(std::uint16_t(value.size()));
        out.Append(value);
    };
    const auto text = [&](std::uint32_t tag, std::string_view type, std::string_view value) {
        element(tag, type, AsBytes(value));
    };
    const auto number = [&](std::uint32_t tag, std::uint16_t value) {
        element(tag, "US", AsBytes(std::array{value}));
    };
    // DICOM values have even length. The literal's suffix keeps the written null in the view,
    // which pads these identifiers from odd to even; MONOCHROME2 is padded with a space instead.
    constexpr auto kSyntax = "1.2.840.10008.1.2.1\0"sv;
    constexpr auto kClass = "1.2.840.10008.5.1.4.1.1.2\0"sv;
    constexpr auto kInstance = "1.2.3.4\0"sv;
    constexpr auto kImplementation = "1.2.826.0.1.3680043.8.498.1\0"sv;
    out.Zeros(128).Text("DICM");
    // Counts the bytes of group 0002 that follow this length element: 14 for the OB element with
    // its two bytes, then 8 of header plus the value for each of the four identifiers, 128 in
    // total. An element added to or taken from the group must change this sum.
    const auto metaLength = std::uint32_t(14 + 8 + kClass.size() + 8 + kInstance.size() + 8 +
                                          kSyntax.size() + 8 + kImplementation.size());
    element(0x0002'0000, "UL", AsBytes(std::array{metaLength}));
    element(0x0002'0001, "OB", Bytes{0, 1});
    text(0x0002'0002, "UI", kClass);
    text(0x0002'0003, "UI", kInstance);
    text(0x0002'0010, "UI", kSyntax);
    text(0x0002'0012, "UI", kImplementation);
    text(0x0008'0016, "UI", kClass);
    text(0x0008'0018, "UI", kInstance);
    number(0x0028'0002, 1);
    text(0x0028'0004, "CS", "MONOCHROME2 ");
    number(0x0028'0010, kRows);
    number(0x0028'0011, kColumns);
    number(0x0028'0100, 16);
    // Each sample still occupies a 16-bit word; these elements give the bits used, the highest of
    // them, counted from 0, and a 1 for signed samples.
    number(0x0028'0101, storedBits);
    number(0x0028'0102, storedBits - 1);
    number(0x0028'0103, 1);
    element(0x7FE0'0010, "OW", SamplesOf(values, 16));
    return out.Release();
}

std::string OmeDocument(std::string_view type)
{
    return fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME "
        "xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\"><Image ID=\"Image:0\"><Pixels "
        "DimensionOrder=\"XYZCT\" ID=\"Pixels:0\" Type=\"{}\" SizeX=\"{}\" SizeY=\"{}\" "
        "SizeZ=\"1\" SizeC=\"1\" SizeT=\"1\"><Channel ID=\"Channel:0:0\" "
        "SamplesPerPixel=\"1\"/><TiffData IFD=\"0\" PlaneCount=\"1\"/></Pixels></Image></OME>",
        type, kColumns, kRows);
}

class SignedSamplesTest : public testing::Test {
protected:
    static nlohmann::json Info(const fs::path& file)
    {
        return nlohmann::json::parse(Output({"info", file, "--json"}));
    }

    ScratchFolder folder;
};

TEST_F(SignedSamplesTest, AreRaisedByHalfTheirRangeWithTheCalibrationThatGivesThemBack)
{
    // The ramps stop short of the limits of their types and are not symmetric about zero. Raising
    // by the lowest value found, or calibrating to the range present, would therefore give other
    // results than those expected.
    const struct {
        const char* name;
        int bits;
        std::vector<std::int64_t> values;
    } kCases[] = {
        {"signed8.tif", 8, Ramp(-80, 70)},
        {"signed16.tif", 16, Ramp(-8000, 7000)},
        {"signed32.tif", 32, Ramp(-800'000'000, 700'000'000)},
    };
    for (const auto& [name, bits, values] : kCases) {
        SCOPED_TRACE(name);
        WriteSignedTiff(folder / name, values, bits);
        EXPECT_EQ(Output({"dump", folder / name, "-"}), AsText(Raised(values, bits)));
        const nlohmann::json info = Info(folder / name);
        EXPECT_EQ(info["sampleType"], fmt::format("uint{}", bits));
        EXPECT_EQ(info["intensityPoints"], SignedPoints(bits));
    }
}

TEST_F(SignedSamplesTest, OfAnOmeTiffPlaneAreRaisedByTheStreamAndByTheSetAlike)
{
    const std::vector<std::int64_t> values = Ramp(-8000, 7000);
    const fs::path file = folder / "plane.ome.tif";
    WriteSignedTiff(file, values, 16, OmeDocument("int16"));
    const std::string raised(AsText(Raised(values, 16)));
    EXPECT_EQ(Output({"dump", file, "-"}), raised);
    // With --set the plane is read through the image set, without it through the stream; both must
    // give the same bytes, and info carries the calibration in both places.
    EXPECT_EQ(Output({"dump", file, "-", "--set", "0"}), raised);
    const nlohmann::json info = Info(file);
    EXPECT_EQ(info["intensityPoints"], SignedPoints(16));
    EXPECT_EQ(info["sets"][0]["intensityPoints"], SignedPoints(16));
}

TEST_F(SignedSamplesTest, OfADicomSliceAreRaisedByHalfTheirRange)
{
    const std::vector<std::int64_t> values = Ramp(-8000, 7000);
    const fs::path file = folder / "slice.dcm";
    File(file, File::Mode::Create).Write(SignedDicomSlice(values));
    EXPECT_EQ(Output({"dump", file, "-"}), AsText(Raised(values, 16)));
    EXPECT_EQ(Info(file)["intensityPoints"], SignedPoints(16));
}

TEST_F(SignedSamplesTest, OfTwelveStoredBitsAreWrittenToTiffAsSignedWords)
{
    const std::vector<std::int64_t> values = Ramp(-2000, 2000);
    const fs::path file = folder / "slice.dcm";
    File(file, File::Mode::Create).Write(SignedDicomSlice(values, 12));
    // Raised does not fit here: with 16 bits it would add 32768, and with 12 it would write 32-bit
    // samples. The offset is half of the 12-bit range, so -2000 becomes 48, kept in a 16-bit word.
    std::vector<std::int64_t> raised;
    for (const std::int64_t value : values)
        raised.push_back(value + 2048);
    EXPECT_EQ(Output({"dump", file, "-"}), AsText(SamplesOf(raised, 16)));
    EXPECT_EQ(Info(file)["intensityPoints"], SignedPoints(12));

    // The copy holds the values themselves, and is read as any signed TIFF file is.
    Output({"convert", file, folder / "copy.tif"});
    EXPECT_EQ(StoredSamples(folder / "copy.tif"),
              std::pair(int{SAMPLEFORMAT_INT}, SamplesOf(values, 16)));
    // The copy is a plain 16-bit signed file, so the offset is now 32768 and -2000 reads as 30768,
    // where the slice gave 48. The calibration changes with it, and both lead back to -2000.
    EXPECT_EQ(Output({"dump", folder / "copy.tif", "-"}), AsText(Raised(values, 16)));
    EXPECT_EQ(Info(folder / "copy.tif")["intensityPoints"], SignedPoints(16));
}

TEST_F(SignedSamplesTest, OfADeltaVisionFileAreRaisedByHalfTheirRange)
{
    // Five by three samples from -8 up, of one plane.
    const fs::path file = folder / "cells.dv";
    const DvShape shape{
        .mode = 1, .waves = 1, .zs = 1, .times = 1, .minimum = -8, .maximum = 6, .firstValue = -8};
    File(file, File::Mode::Create).Write(FileOf(shape));
    std::vector<std::int64_t> values;
    // Fifteen samples counted up from -8 end at 6, the minimum and maximum given in the shape.
    for (int i = 0; i < test::kWidth * test::kHeight; ++i)
        values.push_back(-8 + i);
    EXPECT_EQ(Output({"dump", file, "-"}), AsText(Raised(values, 16)));
    const nlohmann::json set = Info(file)["sets"][0];
    EXPECT_EQ(set["sampleType"], "uint16");
    EXPECT_EQ(set["intensityPoints"], SignedPoints(16));
}

TEST_F(SignedSamplesTest, OfAFolderOfImagesAreRaisedAndCalibrated)
{
    const fs::path tiles = folder / "tiles";
    fs::create_directory(tiles);
    std::string raised;
    for (int i = 1; i <= 3; ++i) {
        // Each file has its own ends, so the first raised samples are 24769, 24770 and 24771, and
        // planes dumped in the wrong order would not match.
        const std::vector<std::int64_t> values = Ramp(-8000 + i, 7000 - i);
        WriteSignedTiff(tiles / fmt::format("{}.tif", i), values, 16);
        raised += AsText(Raised(values, 16));
    }
    EXPECT_EQ(Output({"dump", tiles, "-"}), raised);
    EXPECT_EQ(Info(tiles)["sets"][0]["intensityPoints"], SignedPoints(16));
}

TEST_F(SignedSamplesTest, OfAPyramidAreRaisedAtEveryLevel)
{
    const vli::test::PyramidSpec spec{.samples = 1, .bits = 16, .sampleFormat = SAMPLEFORMAT_INT};
    const fs::path file = folder / "pyramid.tif";
    vli::test::WritePyramid(file, spec);
    EXPECT_EQ(Info(file)["intensityPoints"], SignedPoints(16));
    for (const std::size_t level : {0u, 1u, 2u}) {
        // The region is x, y, width and height, so the loops cover columns 10 to 39 and rows 20 to
        // 59 of the level, row by row. The cast to 16 signed bits gives a pattern from 32768 up
        // its negative value before Raised adds the offset.
        std::vector<std::int64_t> values;
        for (std::uint32_t y = 20; y < 60; ++y)
            for (std::uint32_t x = 10; x < 40; ++x)
                values.push_back(std::int16_t(vli::test::SampleAt(spec, level, x, y, 0)));
        EXPECT_EQ(Output({"dump", file, "-", "--level", std::to_string(level), "--region",
                          "10,20,30,40"}),
                  AsText(Raised(values, 16)))
            << "level " << level;
    }
}

TEST_F(SignedSamplesTest, AreWrittenSignedAgain)
{
    // Here the ramps reach both limits of each type, so the raised samples span 0 to the unsigned
    // maximum and a clipped or wrapped end would show.
    const std::pair<int, std::vector<std::int64_t>> kCases[] = {
        {8, Ramp(-128, 127)},
        {16, Ramp(-32768, 32767)},
        {32, Ramp(-2147483648LL, 2147483647LL)},
    };
    for (const auto& [bits, values] : kCases) {
        SCOPED_TRACE(bits);
        const fs::path source = folder / "signed.tif";
        WriteSignedTiff(source, values, bits);
        // The passes reuse the same file names, and convert refuses an existing target without
        // --force.
        Output({"convert", source, folder / "copy.tif", "--force"});
        // Reading through libtiff, not through the program, keeps an error made alike in writing
        // and reading from cancelling out.
        EXPECT_EQ(StoredSamples(folder / "copy.tif"),
                  std::pair(int{SAMPLEFORMAT_INT}, SamplesOf(values, bits)));
        EXPECT_EQ(Output({"dump", folder / "copy.tif", "-"}), AsText(Raised(values, bits)));

        // FITS keeps the values, signed bytes included, which it reads as 16 bits.
        Output({"convert", source, folder / "copy.fits", "--force"});
        // For signed bytes the offset becomes that of 16 bits, so -128 is dumped from the FITS
        // copy as 32640, while the TIFF copy gives 0.
        const int fitsBits = bits == 8 ? 16 : bits;
        EXPECT_EQ(Output({"dump", folder / "copy.fits", "-"}), AsText(Raised(values, fitsBits)));
        EXPECT_EQ(Info(folder / "copy.fits")["intensityPoints"], SignedPoints(fitsBits));
    }
}

} // namespace
} // namespace hx::test
