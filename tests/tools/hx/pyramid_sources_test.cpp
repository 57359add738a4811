// Pyramids read whole by the commands other than dump: their first level as their library reads
// it, with the pixel size that a slide's description gives, and tiles that a stream cannot decode.

#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace hx::test {
namespace {

namespace fs = std::filesystem;

/// The area of the one region of every pixel, with the unit of its column.
std::string AreaOfAll(const fs::path& file, std::string_view range)
{
    return Output({"measure", file, "--range", std::string(range), "--measures", "mRgnArea"});
}

TEST(PyramidSourcesTest, ASlideIsMeasuredAndConvertedWithThePixelSizeOfItsDescription)
{
    const ScratchFolder folder;
    const fs::path slide = folder / "slide.svs";
    vli::test::WritePyramid(
        slide, {.description = "Aperio Image Library v10.0.51\r\n600x400 (64x64) RGB|AppMag = "
                               "40|MPP = 0.2500|Filename = slide"});
    // 600 x 400 pixels of a quarter micrometre.
    EXPECT_EQ(AreaOfAll(slide, "0:255"), "region,mRgnArea [\u00B5m^2]\n0,15000\n");

    // The copy is asked for its own pixel size, so the conversion has to write the size into the
    // TIFF, not just read it from the slide.
    const fs::path copy = folder / "copy.tif";
    Output({"convert", slide, copy});
    const auto info = nlohmann::json::parse(Output({"info", copy, "--json"}));
    EXPECT_EQ(info["pixelSize"], nlohmann::json({0.25, 0.25}));
    EXPECT_EQ(info["unit"], "\u00B5m");
    EXPECT_EQ(Output({"dump", copy, "-"}), Output({"dump", slide, "-"}));
}

TEST(PyramidSourcesTest, APyramidThatAStreamCannotReadIsReadThroughItsLibrary)
{
    struct PyramidCase {
        const char* name;
        vli::test::PyramidSpec spec;
        const char* range;
    };
    const PyramidCase cases[] = {
        {"JPEG 2000 tiles", {.jpeg2000Scheme = 33005}, "0:255"},
        {"samples of 14 bits", {.samples = 1, .bits = 14}, "0:16383"},
    };
    const ScratchFolder folder;
    for (const PyramidCase& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path file = folder / "pyramid.tif";
        vli::test::WritePyramid(file, test.spec);
        // These specs give no description, so the area stays in pixels: 600 x 400 = 240000. The
        // range ends at 2^14 - 1 = 16383 for samples of 14 bits, since 0:255 would leave out the
        // pixels above 255.
        EXPECT_EQ(AreaOfAll(file, test.range), "region,mRgnArea [pixel^2]\n0,240000\n");
        const fs::path copy = folder / "copy.tif";
        // The cases share one folder and one name for the copy, so the second needs --force to
        // replace the copy of the first.
        Output({"convert", file, copy, "--force"});
        EXPECT_EQ(Output({"dump", copy, "-"}), Output({"dump", file, "-"}));
    }
}

TEST(PyramidSourcesTest, APyramidConvertsIntoAFolderAsItDoesAlone)
{
    struct PyramidCase {
        const char* name;
        vli::test::PyramidSpec spec;
        nlohmann::json pixelSize;
    };
    const PyramidCase cases[] = {
        {"JPEG 2000 tiles", {.jpeg2000Scheme = 33005}, nullptr},
        {"a slide's pixel size",
         {.description = "Aperio Image Library v10.0.51\r\n600x400 (64x64) RGB|MPP = 0.2500"},
         {0.25, 0.25}},
    };
    for (const PyramidCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case has a folder of its own, so the fixed names below are free and no conversion
        // needs --force.
        const ScratchFolder folder;
        const fs::path pyramid = folder / "pyramid.svs";
        vli::test::WritePyramid(pyramid, test.spec);
        const fs::path alone = folder / "alone.tif";
        Output({"convert", pyramid, alone});
        const std::string pixels = Output({"dump", alone, "-"});

        // Into a folder by itself, and beside a file that the folder batch converts.
        const fs::path other = folder / "other.tif";
        Output({"convert", alone, other});
        // The closing slash names the destination as a folder although it does not exist yet.
        // Joining paths adds no slash at the end, so it is appended to the string. The copy keeps
        // the source's stem and becomes pyramid.tif.
        Output({"convert", pyramid, (folder / "by itself").string() + "/"});
        Output({"convert", pyramid, other, (folder / "beside").string() + "/"});
        for (const fs::path& copy :
             {folder / "by itself" / "pyramid.tif", folder / "beside" / "pyramid.tif"}) {
            SCOPED_TRACE(copy.parent_path().filename().string());
            // The comparison is made inside EXPECT_TRUE because EXPECT_EQ would print the pixels
            // of both images on a mismatch.
            EXPECT_TRUE(Output({"dump", copy, "-"}) == pixels);
            EXPECT_EQ(nlohmann::json::parse(Output({"info", copy, "--json"}))["pixelSize"],
                      test.pixelSize);
        }
        EXPECT_TRUE(fs::exists(folder / "beside" / "other.tif"));
    }
}

} // namespace
} // namespace hx::test
