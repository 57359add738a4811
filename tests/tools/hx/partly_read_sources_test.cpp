// Sources that the commands can read only in part: what they give, and how they say what they
// could not.

#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

/// An OME document of two 8-bit planes of 8 x 6, two channels or two Z positions, whose second
/// lies in a file of its own, "b.ome.tif".
std::string TwoFileDescription(int channels)
{
    const int zs = 3 - channels;
    std::string description =
        fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME UUID=\"urn:uuid:own\"><Image "
                    "ID=\"Image:0\">"
                    "<Pixels DimensionOrder=\"XYZCT\" ID=\"Pixels:0:0\" Type=\"uint8\" SizeX=\"8\" "
                    "SizeY=\"6\" SizeZ=\"{}\" SizeC=\"{}\" SizeT=\"1\">",
                    zs, channels);
    for (int c = 0; c < channels; ++c)
        description += fmt::format("<Channel ID=\"Channel:0:{}\" SamplesPerPixel=\"1\"/>", c);
    for (const auto& [file, id, plane] : {std::tuple{"a", "own", 0}, std::tuple{"b", "other", 1}})
        description += fmt::format(
            "<TiffData FirstC=\"{}\" FirstT=\"0\" FirstZ=\"{}\" IFD=\"0\" PlaneCount=\"1\">"
            "<UUID FileName=\"{}.ome.tif\">urn:uuid:{}</UUID></TiffData>",
            channels == 2 ? plane : 0, zs == 2 ? plane : 0, file, id);
    return description + "</Pixels></Image></OME>";
}

/// The file "a.ome.tif" of one page of 8 x 6, whose description lays the set's planes over it and
/// over "b.ome.tif" beside it, which is not written.
struct FirstOfTwoFiles {
    fs::path file;
    PlaneFile page;
};

FirstOfTwoFiles WriteFirstOfTwoFiles(const ScratchFolder& folder, int channels)
{
    FirstOfTwoFiles written{folder / "a.ome.tif", PlaneFile{.width = 8, .height = 6}};
    written.page.description = TwoFileDescription(channels);
    WritePlaneFile(written.file, {written.page});
    return written;
}

/// What the TIFF set library says of "b.ome.tif" beside `file`, which is missing.
std::string MissingPlaneFile(const fs::path& file)
{
    return "hx: " + file.string() + ": Cannot open the destination file specified. Cannot open \"" +
           (file.parent_path() / "b.ome.tif").string() +
           "\": No such file or directory. (0x8440CB2E)\n";
}

TEST(PartlyReadSourcesTest, ASetThatCannotBeLoadedIsNamedAndTheOthersAreGiven)
{
    const ScratchFolder folder;
    // A line scan over time has no rows.
    LifTestElement scan = LifStack("xt", "MemBlock_1", 4, 3, 1, 1);
    scan.dimensions[1].id = 4;
    const LifTestElement plane = LifStack("xy", "MemBlock_2", 5, 2, 1, 1);
    const fs::path file = folder / "mixed.lif";
    File(file, File::Mode::Create).Write(LifBytes({.elements = {scan, plane}}));
    const std::string leftOut = "hx: Image set \"mixed - xt\" of " + file.string() +
                                " was left out: The source file uses options of this file format "
                                "which are not supported by this application. The element has no "
                                "X dimension or none for its rows. (0x8440CB33)\n";

    // The file is described only in part.
    const ProgramResult info = Hx({"info", file, "--json"});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_EQ(info.errors, leftOut);
    const auto sets = nlohmann::json::parse(info.output)["sets"];
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(std::tuple(sets[0]["name"], sets[0]["width"]), std::tuple("mixed - xy", 5));

    // The set that was asked for is given whole.
    const ProgramResult dump = Hx({"dump", file, "-", "--set", "0"});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(dump.errors, leftOut);
    EXPECT_EQ(dump.output, std::string(plane.data.begin(), plane.data.end()));

    // The stacks of the sets that loaded are written, and the conversion fails.
    const ProgramResult convert = Hx({"convert", file, folder / "stacks"});
    EXPECT_EQ(std::tuple(convert.exitCode, convert.errors), std::tuple(1, leftOut));
    std::vector<fs::path> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "stacks"))
        written.push_back(entry.path().filename());
    EXPECT_EQ(written.size(), 1u);
}

TEST(PartlyReadSourcesTest, AnElementThatIsDamagedOrCutCostsOnlyItselfAndIsNamed)
{
    const ScratchFolder folder;
    const LifTestElement third = LifStack("c", "MemBlock_3", 4, 3, 1, 1);
    const auto fileOf = [&](const LifTestElement& second) {
        return LifBytes({.elements = {LifStack("a", "MemBlock_1", 5, 2, 1, 1), second, third}});
    };
    LifTestElement backwards = LifStack("b", "MemBlock_2", 4, 3, 1, 2);
    backwards.dimensions[2].bytesInc = -12;
    const Bytes whole = fileOf(LifStack("b", "MemBlock_2", 4, 3, 1, 2));
    // Cut after the first plane of the second element, so that the third has no block; the second
    // is refused only where its lost plane is read.
    const Bytes cut(whole.begin(), whole.end() - std::ptrdiff_t(third.data.size() + 42 + 12));
    const struct {
        Bytes bytes;
        std::vector<std::string> sets, leftOut;
    } cases[] = {{fileOf(backwards), {"cells - a", "cells - c"}, {"cells - b"}},
                 {cut, {"cells - a", "cells - b"}, {"cells - c"}}};
    for (const auto& [bytes, names, leftOut] : cases) {
        const fs::path file = folder / "cells.lif";
        File(file, File::Mode::Create).Write(bytes);
        const ProgramResult info = Hx({"info", file, "--json"});
        EXPECT_EQ(info.exitCode, 1);
        std::vector<std::string> described;
        const auto sets = nlohmann::json::parse(info.output)["sets"];
        for (const auto& set : sets)
            described.push_back(set["name"]);
        EXPECT_EQ(described, names);
        for (const std::string& set : leftOut)
            EXPECT_THAT(info.errors, HasSubstr("hx: Image set \"" + set + "\" of " + file.string() +
                                               " was left out: "));
        EXPECT_EQ(std::ranges::count(info.errors, '\n'), std::ptrdiff_t(leftOut.size()))
            << info.errors;
    }
}

TEST(PartlyReadSourcesTest, AFileThatTheSetLibraryRefusesIsStillDescribedByTheStream)
{
    const ScratchFolder folder;
    const fs::path file = WriteFirstOfTwoFiles(folder, 2).file;

    const ProgramResult info = Hx({"info", file, "--json"});
    EXPECT_EQ(info.exitCode, 1);
    const auto described = nlohmann::json::parse(info.output);
    EXPECT_EQ(std::tuple(described["width"], described["frames"]), std::tuple(8, 1));
    EXPECT_FALSE(described.contains("sets"));
    EXPECT_EQ(info.errors, MissingPlaneFile(file));

    // A file that only the stream reads is described as before.
    const fs::path plain = folder / "plain.tif";
    WritePlaneFile(plain, {PlaneFile{.width = 8, .height = 6}});
    const ProgramResult alone = Hx({"info", plain});
    EXPECT_EQ(std::tuple(alone.exitCode, alone.errors), std::tuple(0, ""));
}

// The library opens a plane's file when the plane is first read, so only that read fails.
TEST(PartlyReadSourcesTest, APlaneWhoseFileIsMissingIsNamedWithTheLibrarysMessage)
{
    const ScratchFolder folder;
    const auto [file, page] = WriteFirstOfTwoFiles(folder, 1);

    const ProgramResult present = Hx({"dump", file, "-", "--set", "0", "--z", "0"});
    const std::vector<std::uint8_t> samples = StoredSamples(page, 0);
    EXPECT_EQ(present.output, std::string(samples.begin(), samples.end())) << present.errors;
    const ProgramResult missing = Hx({"dump", file, "-", "--set", "0", "--z", "1"});
    EXPECT_EQ(std::tuple(missing.exitCode, missing.errors), std::tuple(1, MissingPlaneFile(file)));
}

} // namespace
} // namespace hx::test
