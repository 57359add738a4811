// Multi-page TIFF sets through the command line: the plane that each location gives,
// and the set file saved from them, which must give the same planes again.

#include "tests/imagesets/HxImageSetFileTifLib/support/set_files.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

std::string Text(const std::vector<std::uint8_t>& samples)
{
    return {samples.begin(), samples.end()};
}

nlohmann::json SetInfo(const fs::path& file)
{
    const ProgramResult info = Hx({"info", file, "--json"});
    EXPECT_EQ(info.exitCode, 0) << info.errors;
    return nlohmann::json::parse(info.output)["sets"][0];
}

std::string DumpedSet(const fs::path& file, std::vector<std::string> selection = {})
{
    std::vector<std::string> arguments{"dump", file, "-", "--set", "0"};
    arguments.insert(arguments.end(), selection.begin(), selection.end());
    const ProgramResult dump = Hx(arguments);
    EXPECT_EQ(dump.exitCode, 0) << dump.errors;
    return dump.output;
}

/// Saves the source's first set as a set file beside it, and expects the saved set to give the
/// planes that the source gave.
void ExpectSavedAsItReads(const fs::path& source, const std::string& planes)
{
    EXPECT_EQ(DumpedSet(source), planes);
    const fs::path setFile = source.parent_path() / (source.stem().string() + ".xml");
    const ProgramResult convert = Hx({"convert", source, setFile});
    ASSERT_EQ(convert.exitCode, 0) << convert.errors;
    EXPECT_EQ(DumpedSet(setFile), planes);
}

/// 3 channels of 5 Z positions at 2 time points, channel after channel, of which the first 25
/// pages were written.
TEST(TiffSetsTest, AnAcquisitionCutShortGivesEachChannelItsPagesAndFailsThoseNeverWritten)
{
    const ScratchFolder folder;
    const ThreeChannelSet file;
    std::vector<PlaneFile> pages = file.Pages();
    pages.resize(25);
    WritePlaneFile(folder / "short.tif", pages);

    const nlohmann::json set = SetInfo(folder / "short.tif");
    EXPECT_EQ(std::tuple(set["z"], set["time"], set["channels"].size()), std::tuple(5, 2, 3u));
    EXPECT_EQ(DumpedSet(folder / "short.tif", {"--channel", "1", "--z", "0", "--time", "0"}),
              Text(StoredSamples(file.page, 10)));
    EXPECT_EQ(DumpedSet(folder / "short.tif", {"--channel", "2", "--z", "4", "--time", "0"}),
              Text(StoredSamples(file.page, 24)));
    const ProgramResult missing =
        Hx({"dump", folder / "short.tif", "-", "--set", "0", "--channel", "2", "--time", "1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.errors, HasSubstr("The file has no such directory. (0x8440CB28)"));
}

TEST(TiffSetsTest, ChannelsOfOneDyeAreTwoChannelsAndAreSavedAsTwo)
{
    const ScratchFolder folder;
    ThreeChannelSet file;
    file.text = AcquisitionText({{.dye = "GFP", .lutEnd = std::array{0, 255, 0}},
                                 {.dye = "GFP", .lutEnd = std::array{255, 0, 0}},
                                 {.dye = "DAPI"}});
    WritePlaneFile(folder / "dyes.tif", file.Pages());
    const auto channels = nlohmann::json::parse(R"([
        {"name": "GFP", "tint": "#00FF00", "excitation": null, "emission": null},
        {"name": "GFP", "tint": "#FF0000", "excitation": null, "emission": null},
        {"name": "DAPI", "tint": null, "excitation": null, "emission": null}])");
    EXPECT_EQ(SetInfo(folder / "dyes.tif")["channels"], channels);

    std::string planes;
    for (int page = 0; page < 30; ++page)
        planes += Text(StoredSamples(file.page, page));
    ExpectSavedAsItReads(folder / "dyes.tif", planes);
    EXPECT_EQ(SetInfo(folder / "dyes.xml")["channels"], channels);
}

TEST(TiffSetsTest, ALongDescriptionGivesNoMoreChannelsThanThePagesHold)
{
    const ScratchFolder folder;
    std::string text = "[Intensity Mapping]\r\n";
    for (int n = 0; n < 100'000; ++n)
        text += fmt::format("Map {}: Range={:5} to {:5}\r\n", n, 0, 4095);
    const PlaneFile page{.width = 16, .height = 12, .bits = 16};
    WritePlaneFile(folder / "long.tif", DescribedPages(page, 2, text, DimensionHeaderTag({})));
    EXPECT_EQ(SetInfo(folder / "long.tif")["channels"].size(), 2u);
    EXPECT_EQ(DumpedSet(folder / "long.tif", {"--channel", "1"}), Text(StoredSamples(page, 1)));
}

TEST(TiffSetsTest, ASetWithAThumbnailAndAPageOfAnotherSizeIsSavedAsItReads)
{
    const ScratchFolder folder;
    const ThreeChannelSet file;
    std::vector<PlaneFile> pages = file.Pages();
    PlaneFile thumbnail = file.page;
    thumbnail.width = 8;
    thumbnail.height = 6;
    thumbnail.subfileType = FILETYPE_REDUCEDIMAGE;
    PlaneFile odd = file.page;
    odd.width = 20;
    pages.insert(pages.begin() + 10, {thumbnail, odd});
    WritePlaneFile(folder / "pages.tif", pages);

    std::string planes;
    for (int directory = 0; directory < 32; ++directory) {
        if (directory != 10 && directory != 11)
            planes += Text(StoredSamples(file.page, directory));
    }
    ExpectSavedAsItReads(folder / "pages.tif", planes);
}

} // namespace
} // namespace hx::test
