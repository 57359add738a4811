// Stacks whose first page describes their shape, as the writers of numpy arrays, ImageJ and OME
// files describe it, copied by the command line. Readers of such stacks take uncompressed frames
// as one run from the first frame's samples, so the copy must hold them so.

#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace hx::test {
namespace {

namespace fs = std::filesystem;

enum class Shape { Numpy, ImageJ, Ome };

/// The description of a stack of `frames` pages like `page`, as its writer gives the first page.
std::string DescriptionOf(Shape shape, const PlaneFile& page, int frames)
{
    switch (shape) {
    case Shape::Numpy:
        return fmt::format("{{\"shape\": [{}, {}, {}]}}", frames, page.height, page.width);
    case Shape::ImageJ:
        return fmt::format("ImageJ=1.11a\nimages={0}\nslices={0}\nhyperstack=true\n"
                           "mode=grayscale\n",
                           frames);
    case Shape::Ome:
        break;
    }
    const std::string type =
        fmt::format("{}int{}", page.format == SAMPLEFORMAT_INT ? "" : "u", page.bits);
    return fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\">"
        "<Image ID=\"Image:0\" Name=\"Image0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYZCT\" "
        "Type=\"{}\" SizeX=\"{}\" SizeY=\"{}\" SizeC=\"1\" SizeZ=\"{}\" SizeT=\"1\">"
        "<Channel ID=\"Channel:0:0\" SamplesPerPixel=\"1\"/>"
        "<TiffData IFD=\"0\" PlaneCount=\"{}\"/></Pixels></Image></OME>",
        type, page.width, page.height, frames, frames);
}

using Samples = std::vector<std::uint8_t>;

/// What such a reader takes for the stored samples of the stack: as many bytes as the first
/// frame's for each page, from the first frame's.
Samples SamplesAsOneRun(const fs::path& file)
{
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
    EXPECT_TRUE(tiff);
    if (!tiff)
        return {};
    std::uint64_t frameBytes = 0;
    for (std::uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff.get()); ++strip)
        frameBytes += TIFFGetStrileByteCount(tiff.get(), strip);
    Samples samples(frameBytes * TIFFNumberOfDirectories(tiff.get()));
    const std::size_t read =
        File(file, File::Mode::Read).ReadSomeAt(TIFFGetStrileOffset(tiff.get(), 0), samples);
    samples.resize(read);
    return samples;
}

std::string Dumped(const fs::path& file, std::vector<std::string> options = {})
{
    std::vector<std::string> arguments{"dump", file, "-"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProgramResult dump = Hx(arguments);
    EXPECT_EQ(dump.exitCode, 0) << dump.errors;
    return dump.output;
}

std::string FirstDescription(const fs::path& file)
{
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
    const char* text = nullptr;
    if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEDESCRIPTION, &text))
        return {};
    return text;
}

/// How many directories carry an ImageDescription.
int DescribedPages(const fs::path& file)
{
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
    int described = 0;
    do {
        const char* text = nullptr;
        described += tiff && TIFFGetField(tiff.get(), TIFFTAG_IMAGEDESCRIPTION, &text);
    } while (tiff && TIFFReadDirectory(tiff.get()));
    return described;
}

struct StackCase {
    Shape shape;
    PlaneFile page;
    int frames;
};

TEST(StackCopiesTest, ACopiedStackHoldsItsFramesAsOneRunUnderTheDescriptionOfItsSource)
{
    // The first directory of a copy carries our marker, and that of signed samples their
    // calibration: of a small stack, more bytes than all of its frames.
    const PlaneFile small{.width = 6, .height = 4, .rowsPerStrip = 4};
    const PlaneFile tiny{.width = 3, .height = 2, .bits = 16, .rowsPerStrip = 2};
    const PlaneFile signedPage{
        .width = 16, .height = 16, .bits = 16, .format = SAMPLEFORMAT_INT, .rowsPerStrip = 16};
    const PlaneFile large{.width = 50, .height = 40, .rowsPerStrip = 40};
    // Its copy has strips of some 8 KB, three to a frame.
    const PlaneFile ofStrips{.width = 120, .height = 100, .bits = 16, .rowsPerStrip = 100};
    const StackCase cases[] = {
        {Shape::Numpy, small, 5}, {Shape::Numpy, signedPage, 3},  {Shape::Numpy, ofStrips, 4},
        {Shape::ImageJ, tiny, 2}, {Shape::ImageJ, signedPage, 3}, {Shape::ImageJ, large, 7},
        {Shape::Ome, tiny, 2},    {Shape::Ome, signedPage, 3},    {Shape::Ome, large, 7},
    };
    // Our private tags are unknown to libtiff.
    TIFFSetWarningHandler(nullptr);
    const ScratchFolder folder;
    for (const auto& [shape, page, frames] : cases) {
        const std::string description = DescriptionOf(shape, page, frames);
        SCOPED_TRACE(description);
        std::vector<PlaneFile> pages(frames, page);
        pages[0].description = description;
        // An OME file is known by its name too.
        const std::string extension = shape == Shape::Ome ? ".ome.tif" : ".tif";
        const fs::path source = folder / ("source" + extension);
        WritePlaneFile(source, pages);
        Samples planes;
        for (int directory = 0; directory < frames; ++directory) {
            const Samples stored = StoredSamples(page, directory);
            planes.insert(planes.end(), stored.begin(), stored.end());
        }

        const fs::path copy = folder / ("copy" + extension);
        const ProgramResult convert = Hx({"convert", source, copy, "--force"});
        ASSERT_EQ(convert.exitCode, 0) << convert.errors;
        EXPECT_EQ(SamplesAsOneRun(copy), planes);
        EXPECT_EQ(FirstDescription(copy), description);
        // Readers look for it there alone; on every page it would grow the copy with the square
        // of its frames.
        EXPECT_EQ(DescribedPages(copy), 1);
        EXPECT_EQ(Dumped(copy), Dumped(source));
        if (shape == Shape::Ome) {
            EXPECT_EQ(Dumped(copy, {"--set", "0"}), Dumped(source, {"--set", "0"}));
        }
    }
}

TEST(StackCopiesTest, ACopyOfAnOmeStackIsTheFileThatItsBlocksOfPlanesName)
{
    // The blocks name the source by its file name alone, as some microscopes write them.
    const PlaneFile page{.width = 5, .height = 3};
    const auto description = [](std::string_view name) {
        return fmt::format(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\">"
            "<Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYZCT\" "
            "Type=\"uint8\" SizeX=\"5\" SizeY=\"3\" SizeC=\"1\" SizeZ=\"3\" SizeT=\"1\">"
            "<Channel ID=\"Channel:0:0\" SamplesPerPixel=\"1\"/><TiffData IFD=\"0\" "
            "PlaneCount=\"3\"><UUID FileName=\"{}\">urn:uuid:2</UUID></TiffData></Pixels>"
            "</Image></OME>",
            name);
    };
    TIFFSetWarningHandler(nullptr);
    const ScratchFolder folder;
    std::vector<PlaneFile> pages(3, page);
    pages[0].description = description("cells.ome.tif");
    const fs::path source = folder / "cells.ome.tif";
    WritePlaneFile(source, pages);
    const std::string planes = Dumped(source, {"--set", "0"});
    fs::create_directory(folder / "copies");
    for (const fs::path& copy : {folder / "copies" / "copy.ome.tif", folder / "beside.ome.tif"}) {
        SCOPED_TRACE(copy);
        const ProgramResult convert = Hx({"convert", source, copy});
        ASSERT_EQ(convert.exitCode, 0) << convert.errors;
        EXPECT_EQ(FirstDescription(copy), description(copy.filename().string()));
        EXPECT_EQ(Dumped(copy, {"--set", "0"}), planes);
    }
    // The copy beside it reads its own planes, not those of the source.
    for (PlaneFile& changed : pages)
        changed.patternOffset = 7;
    WritePlaneFile(source, pages);
    EXPECT_EQ(Dumped(folder / "beside.ome.tif", {"--set", "0"}), planes);
}

TEST(StackCopiesTest, ACopyOfOneOmePlaneKeepsItsDescriptionAndSoItsPixelSize)
{
    // The interleaved samples of a plane count among its channels; the stream reads no more than
    // three of them.
    const PlaneFile grey{.width = 5, .height = 3};
    const PlaneFile rgb{.width = 5, .height = 3, .samples = 3, .photometric = PHOTOMETRIC_RGB};
    const PlaneFile rgba{.width = 5, .height = 3, .samples = 4, .photometric = PHOTOMETRIC_RGB};
    const struct {
        const char* name;
        PlaneFile page;
        int channels;
        int samplesPerPixel;
        int planes;
        bool kept;
    } cases[] = {
        {"a grey plane", grey, 1, 1, 1, true},
        {"an RGB plane", rgb, 3, 3, 1, true},
        {"more planes than the one frame", grey, 1, 1, 3, false},
        {"three channels of one grey plane each", grey, 3, 1, 1, false},
        {"samples that the copy does not keep", rgba, 4, 4, 1, false},
    };
    const auto description = [](std::string_view name, int channels, int samplesPerPixel,
                                int planes) {
        return fmt::format(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\">"
            "<Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYZCT\" "
            "Type=\"uint8\" SizeX=\"5\" SizeY=\"3\" SizeC=\"{}\" SizeZ=\"{}\" SizeT=\"1\" "
            "PhysicalSizeX=\"0.25\" PhysicalSizeY=\"0.5\"><Channel ID=\"Channel:0:0\" "
            "SamplesPerPixel=\"{}\"/><TiffData IFD=\"0\" PlaneCount=\"{}\"><UUID "
            "FileName=\"{}\">urn:uuid:2</UUID></TiffData></Pixels></Image></OME>",
            channels, planes, samplesPerPixel, planes * (channels / samplesPerPixel), name);
    };
    TIFFSetWarningHandler(nullptr);
    const ScratchFolder folder;
    for (const auto& [name, page, channels, samplesPerPixel, planes, kept] : cases) {
        SCOPED_TRACE(name);
        std::vector<PlaneFile> pages(1, page);
        pages[0].description = description("one.ome.tif", channels, samplesPerPixel, planes);
        WritePlaneFile(folder / "one.ome.tif", pages);
        const ProgramResult convert =
            Hx({"convert", folder / "one.ome.tif", folder / "copy.tif", "--force"});
        ASSERT_EQ(convert.exitCode, 0) << convert.errors;
        if (!kept) {
            EXPECT_EQ(FirstDescription(folder / "copy.tif"), "");
            continue;
        }
        EXPECT_EQ(FirstDescription(folder / "copy.tif"),
                  description("copy.tif", channels, samplesPerPixel, planes));
        const ProgramResult info = Hx({"info", folder / "copy.tif", "--json"});
        EXPECT_EQ(nlohmann::json::parse(info.output)["sets"][0]["pixelSize"],
                  nlohmann::json({0.25, 0.5}));
    }
}

TEST(StackCopiesTest, AFolderOfAnOmeSetOfAPlaneToAFileIsCopiedAsTheSameSet)
{
    // Each file describes the whole set, its own plane by its name and the others by theirs.
    constexpr int kPlanes = 3;
    std::string blocks;
    for (int z = 0; z < kPlanes; ++z)
        blocks += fmt::format("<TiffData FirstZ=\"{0}\" IFD=\"0\" PlaneCount=\"1\"><UUID "
                              "FileName=\"plane{0}.ome.tif\">urn:uuid:{0}</UUID></TiffData>",
                              z);
    const auto description = [&](int z) {
        return fmt::format(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\" UUID=\"urn:uuid:{}\">"
            "<Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYZCT\" "
            "Type=\"uint8\" SizeX=\"5\" SizeY=\"3\" SizeC=\"1\" SizeZ=\"{}\" SizeT=\"1\" "
            "PhysicalSizeX=\"0.25\" PhysicalSizeY=\"0.25\"><Channel ID=\"Channel:0:0\" "
            "SamplesPerPixel=\"1\"/>{}</Pixels></Image></OME>",
            z, kPlanes, blocks);
    };
    TIFFSetWarningHandler(nullptr);
    const ScratchFolder folder;
    fs::create_directory(folder / "set");
    for (int z = 0; z < kPlanes; ++z) {
        WritePlaneFile(
            folder / "set" / fmt::format("plane{}.ome.tif", z),
            {{.width = 5, .height = 3, .patternOffset = z, .description = description(z)}});
    }
    const ProgramResult convert = Hx({"convert", folder / "set", folder / "copy/"});
    ASSERT_EQ(convert.exitCode, 0) << convert.errors;
    for (int z = 0; z < kPlanes; ++z)
        EXPECT_EQ(FirstDescription(folder / "copy" / fmt::format("plane{}.ome.tif", z)),
                  description(z));
    const std::string planes = Dumped(folder / "set" / "plane1.ome.tif", {"--set", "0"});
    EXPECT_EQ(planes.size(), std::size_t{kPlanes * 5 * 3});
    EXPECT_EQ(Dumped(folder / "copy" / "plane1.ome.tif", {"--set", "0"}), planes);
}

TEST(StackCopiesTest, AnImageOfAnotherSizeLeavesTheOmeDescriptionOfItsSourceOut)
{
    // A mosaic is written with the description of its first tile, whose document tells of a tile:
    // a reader that believes it would take the mosaic for an image of the tile's size.
    TIFFSetWarningHandler(nullptr);
    const ScratchFolder folder;
    const fs::path tiles = folder / "tiles";
    fs::create_directories(tiles);
    const PlaneFile page{.width = 40, .height = 30};
    for (int tile = 0; tile < 4; ++tile) {
        std::vector<PlaneFile> pages(1, page);
        pages[0].patternOffset = tile;
        pages[0].description = DescriptionOf(Shape::Ome, page, 1);
        WritePlaneFile(tiles / fmt::format("{}.ome.tif", tile + 1), pages);
    }
    const fs::path mosaic = folder / "mosaic.tif";
    const ProgramResult tile = Hx({"tile", tiles, mosaic, "--columns", "2", "--overlap", "20"});
    ASSERT_EQ(tile.exitCode, 0) << tile.errors;
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> written(TIFFOpen(mosaic.c_str(), "r"),
                                                              TIFFClose);
    ASSERT_TRUE(written);
    std::uint32_t width = 0;
    TIFFGetField(written.get(), TIFFTAG_IMAGEWIDTH, &width);
    EXPECT_GT(width, std::uint32_t(page.width));
    EXPECT_EQ(FirstDescription(mosaic), "");
}

TEST(StackCopiesTest, ACopyOfOneImageKeepsTheHeaderOfItsWriter)
{
    // ImageJ gives the unit of the resolution tags in its header, and writes no count of images
    // for one image; tifffile keeps its caller's metadata beside the shape.
    const struct {
        const char* name;
        std::string header;
        bool kept;
    } cases[] = {
        {"one image as ImageJ writes it", "ImageJ=1.54f\nunit=micron\nmin=0.0\nmax=255.0\n", true},
        {"one image counted", "ImageJ=1.11a\r\nimages=1\r\nunit=um\r\n", true},
        {"more images than the one frame", "ImageJ=1.11a\nimages=3\nslices=3\nunit=um\n", false},
        {"the shape of one page", R"({"shape": [3, 5], "spacing": 0.2})", true},
        {"the shape of three pages", R"({"shape": [3, 3, 5]})", false},
    };
    TIFFSetWarningHandler(nullptr);
    const ScratchFolder folder;
    for (const auto& [name, header, kept] : cases) {
        SCOPED_TRACE(name);
        std::vector<PlaneFile> pages(1, {.width = 5, .height = 3, .description = header});
        WritePlaneFile(folder / "one.tif", pages);
        const ProgramResult convert =
            Hx({"convert", folder / "one.tif", folder / "copy.tif", "--force"});
        ASSERT_EQ(convert.exitCode, 0) << convert.errors;
        EXPECT_EQ(FirstDescription(folder / "copy.tif"), kept ? header : "");
    }
}

TEST(StackCopiesTest, ACopyKeepsADescriptionOfItsShapeOnlyWhereItsPagesHaveIt)
{
    // Our pages interleave their samples, so a shape of planes of samples, as a source of
    // separate planes is described, would reshape them wrongly; and they hold three samples of
    // four, so that readers of OME files would take planes of four from them.
    const PlaneFile grey{.width = 6, .height = 4, .rowsPerStrip = 4};
    const PlaneFile interleaved{
        .width = 6, .height = 4, .samples = 3, .photometric = PHOTOMETRIC_RGB, .rowsPerStrip = 4};
    PlaneFile separate = interleaved;
    separate.planar = true;
    PlaneFile withAlpha = interleaved;
    withAlpha.samples = 4;
    const auto ome = [](int samplesPerPixel) {
        return fmt::format(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\">"
            "<Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYCZT\" "
            "Type=\"uint8\" SizeX=\"6\" SizeY=\"4\" SizeC=\"{0}\" SizeZ=\"6\" SizeT=\"1\">"
            "<Channel ID=\"Channel:0:0\" SamplesPerPixel=\"{0}\"/>"
            "<TiffData IFD=\"0\" PlaneCount=\"6\"/></Pixels></Image></OME>",
            samplesPerPixel);
    };
    const struct {
        const char* name;
        PlaneFile page;
        std::string description;
        bool kept;
    } cases[] = {
        {"grey", grey, R"({"shape": [2, 3, 4, 6]})", true},
        {"grey with an axis of one sample", grey, R"({"shape": [6, 4, 6, 1]})", true},
        {"interleaved", interleaved, R"({"shape": [6, 4, 6, 3]})", true},
        {"separate planes", separate, R"({"shape": [6, 3, 4, 6]})", false},
        {"another width", grey, R"({"shape": [6, 6, 4]})", false},
        {"a shape that is no list of numbers", grey, R"({"shape": [6, "4", 6]})", false},
        {"a shape of fewer planes, as of the first of two arrays", grey, R"({"shape": [2, 4, 6]})",
         false},
        {"an ImageJ header of fewer images", grey, "ImageJ=1.11a\nimages=2\nslices=2\n", false},
        {"OME planes of three samples", interleaved, ome(3), true},
        {"OME planes of four samples", withAlpha, ome(4), false},
    };
    TIFFSetWarningHandler(nullptr);
    const ScratchFolder folder;
    for (const auto& [name, page, description, kept] : cases) {
        SCOPED_TRACE(name);
        std::vector<PlaneFile> pages(6, page);
        pages[0].description = description;
        const fs::path source = folder / "source.tif";
        WritePlaneFile(source, pages);
        const fs::path copy = folder / "copy.tif";
        const ProgramResult convert = Hx({"convert", source, copy, "--force"});
        ASSERT_EQ(convert.exitCode, 0) << convert.errors;
        EXPECT_EQ(FirstDescription(copy), kept ? description : "");
        EXPECT_EQ(Dumped(copy), Dumped(source));
    }
}

} // namespace
} // namespace hx::test
