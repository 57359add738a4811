// Sources that the commands can read only in part: what they give, and how they say what they
// could not.

#include "platform/base/library_folder.h"
#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/folders.h"
#include "tests/support/process.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

ProgramResult Hx(std::vector<std::string> arguments)
{
    return RunProgram(LibraryFolder().parent_path() / "bin" / "hx", std::move(arguments));
}

/// Two 8-bit channels of 8 x 6 in one OME document, whose second lies in a file of its own.
constexpr std::string_view kTwoFileDescription =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME UUID=\"urn:uuid:own\"><Image ID=\"Image:0\">"
    "<Pixels DimensionOrder=\"XYZCT\" Type=\"uint8\" SizeX=\"8\" SizeY=\"6\" SizeZ=\"1\" "
    "SizeC=\"2\" SizeT=\"1\"><Channel/><Channel/><TiffData IFD=\"0\" PlaneCount=\"1\">"
    "<UUID FileName=\"a.ome.tif\">urn:uuid:own</UUID></TiffData>"
    "<TiffData IFD=\"0\" FirstC=\"1\" PlaneCount=\"1\">"
    "<UUID FileName=\"b.ome.tif\">urn:uuid:other</UUID></TiffData></Pixels></Image></OME>";

TEST(PartlyReadSourcesTest, ASetThatCannotBeLoadedIsNamedAndTheOthersAreGiven)
{
    const ScratchFolder folder;
    LifTestElement scan = LifStack("xz", "MemBlock_1", 4, 3, 1, 1);
    scan.dimensions[1].id = 3;
    const LifTestElement plane = LifStack("xy", "MemBlock_2", 5, 2, 1, 1);
    const fs::path file = folder / "mixed.lif";
    File(file, File::Mode::Create).Write(LifBytes({.elements = {scan, plane}}));
    const std::string leftOut = "hx: Image set \"mixed - xz\" of " + file.string() +
                                " was left out: The source file uses options of this file format "
                                "which are not supported by this application. The element has no "
                                "X or no Y dimension. (0x8440CB33)\n";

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
}

TEST(PartlyReadSourcesTest, AFileThatTheSetLibraryRefusesIsStillDescribedByTheStream)
{
    const ScratchFolder folder;
    const fs::path file = folder / "a.ome.tif";
    PlaneFile page{.width = 8, .height = 6};
    page.description = kTwoFileDescription;
    WritePlaneFile(file, {page});

    const ProgramResult info = Hx({"info", file, "--json"});
    EXPECT_EQ(info.exitCode, 1);
    const auto described = nlohmann::json::parse(info.output);
    EXPECT_EQ(std::tuple(described["width"], described["frames"]), std::tuple(8, 1));
    EXPECT_FALSE(described.contains("sets"));
    EXPECT_EQ(info.errors, "hx: " + file.string() +
                               ": Cannot open the destination file specified. Cannot open \"" +
                               (folder / "b.ome.tif").string() +
                               "\": No such file or directory. (0x8440CB2E)\n");

    // A file that only the stream reads is described as before.
    const fs::path plain = folder / "plain.tif";
    WritePlaneFile(plain, {PlaneFile{.width = 8, .height = 6}});
    const ProgramResult alone = Hx({"info", plain});
    EXPECT_EQ(std::tuple(alone.exitCode, alone.errors), std::tuple(0, ""));
}

} // namespace
} // namespace hx::test
