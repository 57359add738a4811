// Slides and pyramids with damaged blocks, read as a user reads them: a region over the damage
// fails with the reason that its library gave, and a region elsewhere still reads.

#include "platform/base/byte_order.h"
#include "platform/files/file.h"
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <tiffio.h>

#include <algorithm>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// These tests write small pyramid and slide files into a scratch folder, spoil one tile in place,
// and run the hx program on them. DumpRegion asks for "x,y,width,height" and has the samples sent
// to standard output, so that exit code, error text and raw bytes can be checked together.
// TilePlace finds a tile's stored bytes for the tests that overwrite them. Options such as "--set"
// and "--level" choose the way a file is read, and the same damage can fail one way and pass
// another. The last test damages nothing: it checks which way is the default.
ProgramResult DumpRegion(const fs::path& file, std::string_view region,
                         std::vector<std::string> options = {})
{
    std::vector<std::string> arguments = {"dump", file, "-", "--region", std::string(region)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return Hx(std::move(arguments));
}

/// The stored bytes of a tile of the first directory.
std::pair<std::uint64_t, std::uint64_t> TilePlace(const fs::path& file, std::uint32_t tile)
{
    // The handle closes as the function returns, so the file is no longer open here when a test
    // goes on to write to it.
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
    return {TIFFGetStrileOffset(tiff.get(), tile), TIFFGetStrileByteCount(tiff.get(), tile)};
}

TEST(SlideFailuresTest, ADamagedJpegTileFailsItsRegionWithTheDecodersWords)
{
    const ScratchFolder folder;
    const fs::path file = folder / "pyramid.tif";
    vli::test::WritePyramid(file, {.compression = COMPRESSION_JPEG});
    // With tiles 64 wide, tile 1 covers columns 64 to 127, exactly the region "64,0,64,64" that
    // must fail.
    vli::test::CutJpegScanShort(file, 1);

    const ProgramResult damaged = DumpRegion(file, "64,0,64,64");
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_THAT(damaged.errors, HasSubstr("There was an error Reading the Image. "));
    // libjpeg gives this only as a warning and would go on to fill the rest of the tile, so the
    // check also holds that such a warning fails the read.
    EXPECT_THAT(damaged.errors, HasSubstr("Corrupt JPEG data: premature end of data segment"));
    const ProgramResult elsewhere = DumpRegion(file, "0,0,64,64");
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.errors;
    // The whole of tile 0 comes back: 64 * 64 pixels of three samples are 12288 bytes.
    EXPECT_EQ(elsewhere.output.size(), 64u * 64u * 3u);
}

TEST(SlideFailuresTest, AJpeg2000TileOfAnotherSizeFailsWithItsMessage)
{
    const ScratchFolder folder;
    const fs::path file = folder / "pyramid.tif";
    vli::test::WritePyramid(file, {.jpeg2000Scheme = 33005});
    // The image of the first tile's code stream becomes 32 columns wide, where its tile has 64.
    const auto [offset, size] = TilePlace(file, 0);
    Bytes stream = File(file).ReadAt(offset, size);
    // The start of a JPEG 2000 code stream: its opening marker, then the marker of the size
    // segment.
    constexpr std::uint8_t kImageSize[] = {0xFF, 0x4F, 0xFF, 0x51};
    const auto siz = std::ranges::search(stream, kImageSize).begin();
    // A search without a match returns the end, which must not be dereferenced below.
    ASSERT_NE(siz, stream.end());
    // After the two markers (4 bytes) come the segment's length and capabilities (2 each), so the
    // big-endian width starts at byte 8.
    Store(&*siz + 8, std::uint32_t{32}, ByteOrder::Big);
    // The stream keeps its length, so the offset and byte count in the directory still hold and
    // only the decoded size disagrees.
    File(file, File::Mode::Update).WriteAt(offset, stream);

    const ProgramResult damaged = DumpRegion(file, "0,0,10,10");
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_THAT(damaged.errors, HasSubstr("There was an error Reading the Image. "));
    EXPECT_THAT(damaged.errors, HasSubstr("A JPEG 2000 tile differs from its directory."));
    EXPECT_EQ(DumpRegion(file, "64,0,10,10").exitCode, 0);
}

TEST(SlideFailuresTest, ASlideTileThatOpenSlideCannotReadFailsWithOpenSlidesWords)
{
    const ScratchFolder folder;
    const fs::path file = folder / "slide.tif";
    vli::test::WritePyramid(file, {.widths = {768, 384},
                                   .heights = {512, 256},
                                   .compression = COMPRESSION_JPEG,
                                   .tile = 256,
                                   .description = "Background Color=FFFFFF;White Balance=1",
                                   .software = "MedScan"});
    // The first tile is no JPEG stream any more.
    const auto [offset, size] = TilePlace(file, 0);
    // As many zeros as the tile had bytes: the directory stays true, and it is the JPEG decoder
    // that must refuse the data.
    File(file, File::Mode::Update).WriteAt(offset, Bytes(size, 0));

    const ProgramResult damaged = DumpRegion(file, "0,0,10,10", {"--set", "0"});
    EXPECT_EQ(damaged.exitCode, 1);
    // The cause must come through, not a general text in its place.
    EXPECT_THAT(damaged.errors, Not(HasSubstr("Unspecified error")));
    EXPECT_THAT(damaged.errors, HasSubstr("Not a JPEG file"));
}

TEST(SlideFailuresTest, ASlideOfATileThatClaimsMoreThanItsFileIsRefusedWithTheReason)
{
    const ScratchFolder folder;
    const fs::path file = folder / "slide.tif";
    vli::test::WritePyramid(file, {.widths = {768, 384},
                                   .heights = {512, 256},
                                   .compression = COMPRESSION_LZW,
                                   .tile = 128,
                                   .description = "Objective Power=20",
                                   .software = "MedScan"});
    vli::test::ClaimTileBytes(file, 1, 2, 0xFFFFFFFF);

    // The region lies within the first tile of level 1, which is sound; read through the set, the
    // slide is refused all the same.
    const ProgramResult refused = DumpRegion(file, "0,0,10,10", {"--set", "0", "--level", "1"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.errors,
                HasSubstr("A tile of the slide claims more bytes than its file holds."));
    // Through the pyramid stream, the other tiles still read.
    EXPECT_EQ(DumpRegion(file, "0,0,10,10", {"--level", "1"}).exitCode, 0);
}

/// The description of a Philips slide of two levels, of 0.25 and 0.5 µm per pixel, as its scanner
/// writes it.
std::string PhilipsDescription()
{
    // The spacing is in millimetres, so 0.00025 is 0.25 µm. It is written twice, once for each
    // direction, and the quotes stay escaped because they are text within the XML.
    const auto level = [](int number, double spacing) {
        return fmt::format(
            R"(<DataObject ObjectType="PixelDataRepresentation">)"
            R"(<Attribute Name="DICOM_PIXEL_SPACING" Group="0x0028" Element="0x0030" )"
            R"(PMSVR="IDoubleArray">&quot;{0}&quot; &quot;{0}&quot;</Attribute>)"
            R"(<Attribute Name="PIIM_PIXEL_DATA_REPRESENTATION_NUMBER" Group="0x1001" )"
            R"(Element="0x8B02" PMSVR="IUInt16">{1}</Attribute></DataObject>)",
            spacing, number);
    };
    return R"(<?xml version="1.0" encoding="UTF-8" ?><DataObject ObjectType="DPUfsImport">)"
           R"(<Attribute Name="PIM_DP_SCANNED_IMAGES" Group="0x1D01" Element="0x1003" )"
           R"(PMSVR="IDataObjectArray"><Array><DataObject ObjectType="DPScannedImage">)"
           R"(<Attribute Name="PIM_DP_IMAGE_TYPE" Group="0x301D" Element="0x1004" )"
           R"(PMSVR="IString">WSI</Attribute>)"
           R"(<Attribute Name="PIIM_PIXEL_DATA_REPRESENTATION_SEQUENCE" Group="0x1001" )"
           R"(Element="0x8B01" PMSVR="IDataObjectArray"><Array>)" +
           level(0, 0.00025) + level(1, 0.0005) + "</Array></Attribute></DataObject></Array>" +
           "</Attribute></DataObject>";
}

TEST(SlideFailuresTest, ASlideThatTheSlidePlugInServesIsReadThroughItByDefault)
{
    const ScratchFolder folder;
    const fs::path file = folder / "slide.tiff";
    // The second tile has no bytes: OpenSlide leaves it transparent, which is the background.
    const vli::test::PyramidSpec spec{.widths = {768, 384},
                                      .heights = {512, 256},
                                      .tile = 256,
                                      .description = PhilipsDescription(),
                                      .software = "Philips",
                                      .reducedSubfiles = true,
                                      .sparseTiles = {1}};
    vli::test::WritePyramid(file, spec);

    std::string expected;
    // The ten columns straddle the tile border at 256: 250 to 255 give 18 bytes of the written
    // pattern, 256 to 259 give 12 bytes of 0xFF.
    for (std::uint32_t x = 250; x < 260; ++x) {
        for (std::uint16_t s = 0; s < 3; ++s)
            expected.push_back(x < 256 ? char(vli::test::SampleAt(spec, 0, x, 0, s)) : '\xFF');
    }
    // Without options and with the set named, the bytes must be the same.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--set", "0"}}) {
        const ProgramResult dumped = DumpRegion(file, "250,0,10,1", options);
        EXPECT_EQ(dumped.exitCode, 0) << dumped.errors;
        // The count tells the runs apart in a failure: 0 for the default, 2 for "--set 0".
        EXPECT_EQ(dumped.output, expected) << options.size();
    }
    // Its levels are those of its set, the slide plug-in's.
    const ProgramResult described = Hx({"info", file, "--json"});
    // Output of a failed run need not be JSON, so the test stops before parsing it.
    ASSERT_EQ(described.exitCode, 0) << described.errors;
    const auto info = nlohmann::json::parse(described.output);
    EXPECT_FALSE(info.contains("levels"));
    EXPECT_EQ(info["sets"][0]["levels"].size(), 2u);
}

} // namespace
} // namespace hx::test
