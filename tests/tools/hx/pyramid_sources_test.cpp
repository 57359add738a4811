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
        EXPECT_EQ(AreaOfAll(file, test.range), "region,mRgnArea [pixel^2]\n0,240000\n");
        const fs::path copy = folder / "copy.tif";
        Output({"convert", file, copy, "--force"});
        EXPECT_EQ(Output({"dump", copy, "-"}), Output({"dump", file, "-"}));
    }
}

} // namespace
} // namespace hx::test
