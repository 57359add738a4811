/*
 * Runs the hx client as a process of its own, on samples and on files written into scratch
 * folders, and checks its exit code, its output and its error text. Where a command has to
 * succeed, Output records a failed exit code but still returns what was printed, so the test goes
 * on; where failure is expected, Hx gives the whole result. Expected pixels come from two places:
 * the formula SampleAt for pyramids written here, and slices of a larger dump for samples. The
 * region tests at the end share RandomRegions to choose places and LevelRegion::Dumps to compare
 * them.
 */
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <tiffio.h>

#include <fstream>
#include <random>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

TEST(ImageSetCommandsTest, DescribeASetAndItsChannels)
{
    SKIP_WITHOUT_SAMPLES();
    // The 34 frames are the set's planes counted through: 17 Z planes x 2 channels x 1 time point.
    const auto info = nlohmann::json::parse(Output({"info", Sample("dv/cells.dv"), "--json"}));
    // A stream reads its header too, so the file is described both ways.
    EXPECT_EQ(info["frames"], 34);
    // This has to be an ASSERT: info is const, and indexing a const JSON array past its end is
    // undefined, so the test must stop before it takes sets[0]. The check of the channels' size
    // below guards channels[1] in the same way.
    ASSERT_EQ(info["sets"].size(), 1u);
    const auto& set = info["sets"][0];
    EXPECT_EQ(set["name"], "cells");
    EXPECT_EQ(std::tuple(set["width"], set["height"], set["z"], set["time"]),
              std::tuple(128, 128, 17, 1));
    EXPECT_EQ(std::tuple(set["sampleType"], set["samples"]), std::tuple("uint16", 1));
    ASSERT_EQ(set["channels"].size(), 2u);
    EXPECT_EQ(set["channels"][1]["name"], "632 nm");
    EXPECT_EQ(set["channels"][1]["emission"], 632.0);
    EXPECT_NEAR(set["pixelSize"][0].get<double>(), 0.13262, 1e-5);
    EXPECT_EQ(set["unit"], "µm");
    // The header's Z step, 0.3 µm in single precision.
    EXPECT_NEAR(set["zSpacing"].get<double>(), 0.3, 1e-7);
    // Comparing the whole array also proves that there is no second level. The order of the keys
    // does not matter, since nlohmann::json compares objects by key.
    EXPECT_EQ(set["levels"],
              nlohmann::json::parse(R"([{"width": 128, "height": 128, "downsample": 1.0}])"));

    // Scan positions, and time points 5,000 ms apart.
    const auto stack = nlohmann::json::parse(Output(
        {"info", Sample("ome-tiff/181003_multi_pos_time_course_1_MMStack.ome.tif"), "--json"}));
    // The last of the 10 time points has index 9, so it lies 9 x 5 s = 45 s after the first.
    EXPECT_EQ(std::tuple(stack["sets"][0]["positions"], stack["sets"][0]["time"]),
              std::tuple(2, 10));
    EXPECT_EQ(stack["sets"][0]["timePoints"][9], 45.0);

    // Only an image-set library reads a DM file.
    const auto dm = nlohmann::json::parse(Output({"info", Sample("dm/sequence.dm4"), "--json"}));
    EXPECT_FALSE(dm.contains("width"));
    EXPECT_EQ(dm["sets"][0]["z"], 3);
    EXPECT_THAT(Output({"info", Sample("dm/sequence.dm4")}), HasSubstr("sets:\n  0:\n    name: "));
}

TEST(ImageSetCommandsTest, APlaneWhoseFileIsMissingFailsNamingTheSource)
{
    SKIP_WITHOUT_SAMPLES();
    // The first file of a set of five, which names the others.
    const ScratchFolder folder;
    // The other four files stay behind, so the scratch folder holds a set with one file present.
    const fs::path first = folder / "multifile-Z1.ome.tiff";
    fs::copy_file(Sample("ome-multifile/master/multifile-Z1.ome.tiff"), first);
    // A missing neighbour does no harm until one of its planes is read: plane 0 lies in the first
    // file and gives its 18 x 24 = 432 bytes, while plane 1 below needs the second file.
    EXPECT_EQ(Output({"dump", first, "-", "--set", "0", "--z", "0"}).size(), 18u * 24u);
    const ProgramResult missing = Hx({"dump", first, "-", "--set", "0", "--z", "1"});
    EXPECT_EQ(missing.exitCode, 1);
    // The message begins with the file given on the command line, although another one could not
    // be opened; the check after this one looks for that other path.
    EXPECT_THAT(missing.errors, testing::StartsWith("hx: " + first.string() + ": "));
    // The library's message, and the file that did not open.
    EXPECT_THAT(missing.errors,
                HasSubstr("Cannot open the destination file specified. Cannot open \"" +
                          (folder / "multifile-Z2.ome.tiff").string() +
                          "\": No such file or directory. (0x8440CB2E)"));
}

TEST(ImageSetCommandsTest, DescribeTheOneChannelOfAFolderOfNumberedImages)
{
    SKIP_WITHOUT_SAMPLES();
    // The library names no channel and gives no date of creation.
    const auto info =
        nlohmann::json::parse(Output({"info", Sample("stitching/row-of-10"), "--json"}));
    const auto& set = info["sets"][0];
    EXPECT_EQ(std::tuple(set["z"], set["channels"].size()), std::tuple(10, 1u));
    // A channel without a name is still listed, with an empty string, whereas a missing date
    // leaves its key out altogether.
    EXPECT_EQ(set["channels"][0]["name"], "");
    EXPECT_FALSE(set["attributes"].contains("Created"));
}

TEST(ImageSetCommandsTest, DescribeASeriesOfSidecarTilesBesideANoteAsItsZPlanes)
{
    // A scanning microscope's tiles, each with its side-car, and a note that is none; their names
    // in UTF-8, or in Latin-1 as another system may have left them.
    for (const std::string_view stem : {"S_1_", "S\xe9_1_"}) {
        // In the second stem the hex escape ends at the underscore, which is no hex digit. A digit
        // or a letter from a to f in its place would be taken into the escape.
        SCOPED_TRACE(stem);
        const ScratchFolder folder;
        // Gives the numbers 100, 120 and 140, hence the three Z planes expected below; the gaps of
        // 20 add no planes, nor does the note.
        for (int z = 100; z <= 140; z += 20) {
            WritePlaneFile(folder / fmt::format("{}{}.tif", stem, z), {{.width = 8, .height = 6}});
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before hx runs. DataSize agrees with the 8 x 6 pixels of the tile.
            std::ofstream(folder / fmt::format("{}{}.txt", stem, z))
                << "[SemImageFile]\r\nInstructName=S-4800\r\nPixelSize=12.5\r\nDataSize=8x6\r\n";
        }
        std::ofstream(folder / "readme.txt") << "Taken on Monday.\r\n";
        const fs::path first = folder / fmt::format("{}100.tif", stem);
        // The parser throws on invalid UTF-8, so whatever hx prints of the Latin-1 name has to be
        // valid UTF-8 by then.
        const auto info = nlohmann::json::parse(Output({"info", first.string(), "--json"}));
        ASSERT_EQ(info["sets"].size(), 1u);
        EXPECT_EQ(info["sets"][0]["z"], 3);
    }
}

TEST(ImageSetCommandsTest, NameASetAfterItsFileWhenThePathHasNoFolder)
{
    SKIP_WITHOUT_SAMPLES();
    const ScratchFolder folder;
    fs::copy_file(Sample("dv/cells.dv"), folder / "cells.dv");
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. It is put back right after the run and
    // before the ASSERT, which may leave the test early and would otherwise leave later tests in
    // the scratch folder.
    fs::current_path(folder.Path());
    const ProgramResult result = Hx({"info", "cells.dv", "--json"});
    fs::current_path(before);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(nlohmann::json::parse(result.output)["sets"][0]["name"], "cells");
}

TEST(ImageSetCommandsTest, DumpTheChosenPlanesChannelSlowest)
{
    SKIP_WITHOUT_SAMPLES();
    // The whole dump is the manifest's; a plane is its slice.
    const std::string whole = Output({"dump", Sample("dv/cells.dv"), "-"});
    // A uint16 sample takes two bytes, so a plane is 32,768 bytes.
    constexpr std::size_t kPlaneBytes = 128 * 128 * 2;
    ASSERT_EQ(whole.size(), 34 * kPlaneBytes);
    // Planes are ordered by channel first, then by Z: channel 1, Z 3 is plane 1 x 17 + 3 = 20 of
    // the whole dump.
    EXPECT_EQ(Output({"dump", Sample("dv/cells.dv"), "-", "--channel", "1", "--z", "3"}),
              whole.substr((17 + 3) * kPlaneBytes, kPlaneBytes));
    // Without --channel the plane is dumped from both channels, one after the other: planes 16 and
    // 17 + 16 = 33, which do not adjoin in the whole dump.
    EXPECT_EQ(Output({"dump", Sample("dv/cells.dv"), "-", "--z", "16"}),
              whole.substr(16 * kPlaneBytes, kPlaneBytes) +
                  whole.substr(33 * kPlaneBytes, kPlaneBytes));

    // Each number is one past the last valid one, as sets, planes, channels and levels count from
    // 0.
    const struct {
        std::vector<std::string> options;
        std::string_view message;
    } kRefused[] = {
        {{"--set", "1"}, "It has 1 image set, from 0."},
        {{"--z", "17"}, "The set has 17 Z planes, from 0."},
        {{"--channel", "2"}, "The set has 2 channels, from 0."},
        {{"--level", "1"}, "The image has 1 resolution level: 0."},
    };
    for (const auto& [options, message] : kRefused) {
        std::vector<std::string> arguments = {"dump", Sample("dv/cells.dv"), "-"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProgramResult result = Hx(arguments);
        EXPECT_EQ(result.exitCode, 1) << message;
        EXPECT_THAT(result.errors, HasSubstr(message));
    }
}

TEST(ImageSetCommandsTest, ConvertEachChannelIntoAStackOrTheWholeIntoASetFile)
{
    SKIP_WITHOUT_SAMPLES();
    const ScratchFolder folder;
    const std::string planes = Output({"dump", Sample("dv/cells.dv"), "-"});
    // Called for its check of the exit code; what it prints is not needed.
    Output({"convert", Sample("dv/cells.dv"), folder / "stacks"});
    // The stacks hold one channel each, and channels are slowest in the dump, so a stack equals
    // one unbroken slice: channel 0 from byte 0, channel 1 from byte 557,056.
    constexpr std::size_t kChannelBytes = 17 * 128 * 128 * 2;
    const std::pair<const char*, std::size_t> kStacks[] = {{"cells_525 nm.tif", 0},
                                                           {"cells_632 nm.tif", 1}};
    for (const auto& [name, channel] : kStacks) {
        const fs::path stack = folder / "stacks" / name;
        EXPECT_EQ(Output({"dump", stack, "-"}),
                  planes.substr(channel * kChannelBytes, kChannelBytes))
            << name;
        // The pixel size has to survive the conversion, not just the pixels.
        const auto info = nlohmann::json::parse(Output({"info", stack, "--json"}));
        EXPECT_NEAR(info["pixelSize"][0].get<double>(), 0.13262, 1e-5) << name;
    }
    // A stack that fails does not stop the others, and a last line counts them.
    fs::remove(folder / "stacks" / "cells_632 nm.tif");
    // One stack is still there and is refused; the one just removed is written again. That gives
    // one converted and one failed, and a single failure is enough for exit code 1.
    const ProgramResult again = Hx({"convert", Sample("dv/cells.dv"), folder / "stacks"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_THAT(again.errors,
                HasSubstr("cells_525 nm.tif: The file exists; --force overwrites it."));
    EXPECT_THAT(again.errors, testing::EndsWith("hx: 1 converted, 1 failed\n"));
    EXPECT_TRUE(fs::exists(folder / "stacks" / "cells_632 nm.tif"));

    // A set file names a TIFF page for every plane, and reads back as the set it was made of.
    const fs::path setFile = folder / "sequence.xml";
    // The command differs from the one for stacks in its destination, which is an .xml file
    // instead of a folder.
    Output({"convert", Sample("dm/sequence.dm4"), setFile});
    EXPECT_EQ(Output({"dump", setFile, "-"}), Output({"dump", Sample("dm/sequence.dm4"), "-"}));
    const auto info = nlohmann::json::parse(Output({"info", setFile, "--json"}));
    EXPECT_EQ(std::tuple(info["sets"][0]["name"], info["sets"][0]["z"]), std::tuple("sequence", 3));
}

std::string DumpOfRegion(const fs::path& file, std::size_t level)
{
    // The region is x, y, width, height, so it covers columns 10 to 39 and rows 20 to 59. RegionOf
    // repeats these bounds and has to change with them.
    return Output({"dump", file, "-", "--level", std::to_string(level), "--region", "10,20,30,40"});
}

/// The samples of a level that DumpOfRegion asks for.
std::string RegionOf(const vli::test::PyramidSpec& spec, std::size_t level)
{
    // The loops follow the order of the dump: row by row, pixel by pixel, with the three samples
    // of a pixel together. The coordinates are the level's own pixels, not those of the full size,
    // so the bounds are the same for every level.
    std::string samples;
    for (std::uint32_t y = 20; y < 60; ++y)
        for (std::uint32_t x = 10; x < 40; ++x)
            for (std::uint16_t s = 0; s < 3; ++s)
                samples.push_back(char(vli::test::SampleAt(spec, level, x, y, s)));
    return samples;
}

TEST(ImageSetCommandsTest, DumpAPartOfALevelOfAPyramid)
{
    const ScratchFolder folder;
    // The smallest level of this spec, 150 x 100, still holds the whole region of DumpOfRegion,
    // which ends at column 39 and row 59.
    const vli::test::PyramidSpec spec{.compression = COMPRESSION_LZW};
    const fs::path file = folder / "pyramid.tif";
    vli::test::WritePyramid(file, spec);

    const auto info = nlohmann::json::parse(Output({"info", file, "--json"}));
    EXPECT_EQ(info["levels"], nlohmann::json::parse(R"([
        {"width": 600, "height": 400, "downsample": 1.0},
        {"width": 300, "height": 200, "downsample": 2.0},
        {"width": 150, "height": 100, "downsample": 4.0}])"));

    for (const std::size_t level : {0u, 1u, 2u})
        EXPECT_EQ(DumpOfRegion(file, level), RegionOf(spec, level)) << "level " << level;
    // Cut at the level's edge: 150 x 100.
    const std::string cut = Output({"dump", file, "-", "--level", "2", "--region", "140,90,20,20"});
    // From 140,90 there are 10 columns and 10 rows left of the 20 asked for, so the last byte is
    // the third sample of pixel 149,99.
    ASSERT_EQ(cut.size(), 10u * 10u * 3u);
    // The cast matters where char is signed: a sample above 127 would compare as a negative
    // number.
    EXPECT_EQ(std::uint8_t(cut.back()), vli::test::SampleAt(spec, 2, 149, 99, 2));
    // Also past 32 bits.
    EXPECT_EQ(Output({"dump", file, "-", "--level", "2", "--region", "0,0,5000000000,1"}).size(),
              150u * 3u);
    // Cutting needs at least one pixel inside. Column 150 is the first past the edge, and a region
    // that starts there is an error, not an empty dump.
    for (const char* region : {"150,0,1,1", "5000000000,0,1,1"}) {
        const ProgramResult outside = Hx({"dump", file, "-", "--level", "2", "--region", region});
        EXPECT_EQ(outside.exitCode, 1) << region;
        EXPECT_THAT(outside.errors, HasSubstr("The region lies outside the image.")) << region;
    }
}

TEST(ImageSetCommandsTest, APyramidIsDescribedAsItsLevelsAreRead)
{
    const ScratchFolder folder;
    // The pixel size and magnification of a slide are in its description, which only the
    // pyramid's library reads.
    const fs::path slide = folder / "slide.svs";
    vli::test::WritePyramid(
        slide, {.description = "Aperio Image Library v10.0.51\r\n600x400 (64x64) RGB|AppMag = "
                               "40|MPP = 0.2500|Filename = slide"});
    const auto info = nlohmann::json::parse(Output({"info", slide, "--json"}));
    // The one MPP value stands for both directions, and AppMag becomes the magnification checked
    // below.
    EXPECT_EQ(info["pixelSize"], nlohmann::json({0.25, 0.25}));
    EXPECT_EQ(info["unit"], "µm");
    EXPECT_EQ(info["attributes"]["Magnification"], 40.0);
    EXPECT_EQ(info["levels"].size(), 3u);

    // Samples of 14 bits, which the stream does not read.
    const fs::path grey = folder / "grey.tif";
    vli::test::WritePyramid(grey, {.samples = 1, .bits = 14});
    // Hx and an ASSERT, not Output, which would go on after a failure and hand the parser text
    // that may be no JSON.
    const ProgramResult described = Hx({"info", grey, "--json"});
    ASSERT_EQ(described.exitCode, 0) << described.errors;
    const auto levels = nlohmann::json::parse(described.output);
    EXPECT_EQ(std::tuple(levels["width"], levels["height"], levels["levels"].size()),
              std::tuple(600, 400, 3u));
}

TEST(ImageSetCommandsTest, DumpALevelWhoseSidesWereRoundedApart)
{
    // Reduced by 2.003 across and 2.015 down, as scanners round odd sides: the level is read as
    // stored, not made from the full size.
    const ScratchFolder folder;
    const vli::test::PyramidSpec spec{
        .widths = {601, 300}, .heights = {401, 199}, .compression = COMPRESSION_LZW};
    const fs::path file = folder / "rounded.tif";
    vli::test::WritePyramid(file, spec);
    EXPECT_EQ(DumpOfRegion(file, 1), RegionOf(spec, 1));
}

/// A region of W x H pixels of a level, with both of its sides within the level.
struct LevelRegion {
    // The order is that of --region and of the braces in RandomRegions, which fill the fields by
    // position.
    std::uint32_t x, y, width, height;

    /// `hx dump` of it, compared with what it should give.
    testing::AssertionResult Dumps(const fs::path& file, std::size_t level,
                                   const std::string& expected) const
    {
        // Gives a result instead of comparing inside the test, so that a failure reports the
        // region and the two sizes and does not print the binary samples.
        const std::string text = fmt::format("{},{},{},{}", x, y, width, height);
        const std::string dumped =
            Output({"dump", file, "-", "--level", std::to_string(level), "--region", text});
        if (dumped == expected)
            return testing::AssertionSuccess();
        // The word "others" marks a dump of the right size with wrong bytes.
        return testing::AssertionFailure()
               << "level " << level << " region " << text << ": " << dumped.size() << " bytes for "
               << expected.size() << (dumped.size() == expected.size() ? ", others" : "");
    }
};

/// Regions of a level, from random places, and the corner of its last pixel.
std::vector<LevelRegion> RandomRegions(std::uint32_t width, std::uint32_t height, int count)
{
    // The seed is fixed and the standard defines the generator's sequence, so a failing region
    // comes back on the next run.
    std::mt19937 random(47);
    // This corner comes on top of count, so 10 gives 11 regions. For a level of 2000 x 1500 it
    // starts at 1993,1495.
    std::vector<LevelRegion> regions = {{width - 7, height - 5, 7, 5}};
    for (int i = 0; i < count; ++i) {
        // Sides run from 1 to 40. Both sides of the level must be greater than 40, or the
        // remainders below could divide by zero or the unsigned differences wrap around.
        const std::uint32_t w = 1 + random() % 40, h = 1 + random() % 40;
        // The start is at most width - w - 1, so a random region stops at least one pixel short of
        // the right and bottom edges; the corner above covers those.
        regions.push_back(
            {std::uint32_t(random() % (width - w)), std::uint32_t(random() % (height - h)), w, h});
    }
    return regions;
}

TEST(ImageSetCommandsTest, DumpARegionOfAnyLevelAsExactlyThePixelsAsked)
{
    // Levels whose scales are no whole numbers, as scanners make them, and one that is.
    const vli::test::PyramidSpec kPyramids[] = {
        {.widths = {4001, 2000}, .heights = {3001, 1500}, .tile = 256},
        {.widths = {1298, 431}, .heights = {1039, 345}, .tile = 0},
        {.widths = {2048, 512}, .heights = {1536, 384}, .compression = COMPRESSION_LZW},
    };
    const ScratchFolder folder;
    for (const vli::test::PyramidSpec& spec : kPyramids) {
        const fs::path file = folder / "pyramid.tif";
        // Each round writes over the same file, so the regions have to be read before the next
        // pyramid is made.
        vli::test::WritePyramid(file, spec);
        for (const LevelRegion& region : RandomRegions(spec.widths[1], spec.heights[1], 10)) {
            std::string expected;
            for (std::uint32_t y = region.y; y < region.y + region.height; ++y)
                for (std::uint32_t x = region.x; x < region.x + region.width; ++x)
                    for (std::uint16_t s = 0; s < 3; ++s)
                        expected.push_back(char(vli::test::SampleAt(spec, 1, x, y, s)));
            // The message names the full width, which tells the three pyramids apart; Dumps adds
            // the region.
            ASSERT_TRUE(region.Dumps(file, 1, expected)) << spec.widths[0] << " wide";
        }
    }
}

TEST(ImageSetCommandsTest, DumpARegionOfAReducedLevelOfASlideAsThatPartOfTheWholeLevel)
{
    SKIP_WITHOUT_SAMPLES();
    // The SHA-256 of each level as OpenSlide reads it whole: a level, or the thumbnail.
    const struct {
        // The sizes are those of the level, not of the slide: they bound the random regions, and
        // the width is also the row length used to cut the whole dump.
        const char* name;
        std::size_t level;
        std::uint32_t width, height;
        const char* sha256;
    } kLevels[] = {
        {"slide/aperio-j2k-33005.svs", 1, 2221, 1783,
         "6fc49747ba963b018ed1350bf0fff388130b318f7fd1bc5b86164cec0a2468ca"},
        {"slide/aperio-j2k-33005.svs", 2, 956, 768,
         "21e277d5dc5de4ab67721da9dce590d6229b6a3b365f40a325ca62eab599c39d"},
        {"slide/small-region.svs", 1, 574, 768,
         "9d6d14fa38bc56c9c755e39e3e6e19c699edefb9a4c1f56694a74952f219e74e"},
    };
    for (const auto& [name, level, width, height, sha256] : kLevels) {
        const std::string whole =
            Output({"dump", Sample(name), "-", "--level", std::to_string(level)});
        // The whole level must be proven first, as the expected regions are cut from it. A wrong
        // one would make every comparison below meaningless.
        ASSERT_EQ(Sha256(BytesOf(whole)), sha256) << name << " " << level;
        for (const LevelRegion& region : RandomRegions(width, height, 10)) {
            std::string expected;
            // Rows of the region are not adjacent in the level, so they are taken one at a time at
            // three bytes a pixel. In a level 574 wide, pixel 5,2 starts at byte 3 x (2 x 574 + 5)
            // = 3,459.
            for (std::uint32_t y = region.y; y < region.y + region.height; ++y)
                expected += whole.substr(3 * (std::size_t{y} * width + region.x), 3 * region.width);
            ASSERT_TRUE(region.Dumps(Sample(name), level, expected)) << name;
        }
    }
}

} // namespace
} // namespace hx::test
