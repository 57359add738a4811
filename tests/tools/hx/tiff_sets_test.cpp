// Multi-page TIFF, OME-TIFF and side-car sets through the command line: the plane that each
// location gives, and the set file saved from them, which must give the same planes again.

#include "platform/files/file.h"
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

// The info command's JSON for the first set of the file. A failed run is recorded with its error
// text, but the function goes on, and output that is not JSON then makes parse throw.
nlohmann::json SetInfo(const fs::path& file)
{
    const ProgramResult info = Hx({"info", file, "--json"});
    EXPECT_EQ(info.exitCode, 0) << info.errors;
    return nlohmann::json::parse(info.output)["sets"][0];
}

// The bytes that dump writes to standard output for the first set, or for the part of it that the
// selection's options pick. Naming the set makes the program read the file as an image set; a dump
// without --set, as some tests run it, reads the file as a stream of frames instead.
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
    // Checked before saving, so that a wrong reading of the source is told apart from a wrong
    // saved set.
    EXPECT_EQ(DumpedSet(source), planes);
    // Only the last extension is replaced: XYZCT.ome.tif is saved as XYZCT.ome.xml.
    const fs::path setFile = source.parent_path() / (source.stem().string() + ".xml");
    const ProgramResult convert = Hx({"convert", source, setFile});
    // This leaves the helper only; the calling test continues after a failed conversion.
    ASSERT_EQ(convert.exitCode, 0) << convert.errors;
    EXPECT_EQ(DumpedSet(setFile), planes);
}

/// 3 channels of 5 Z positions at 2 time points, channel after channel, of which the first 25
/// pages were written.
TEST(TiffSetsTest, APlainStackThatNoSetLibraryReadsIsSavedAsASetOfItsPagesInZ)
{
    const ScratchFolder folder;
    const std::vector<PlaneFile> pages(3, {.width = 5, .height = 4, .bits = 16});
    WritePlaneFile(folder / "plain.tif", pages);
    // The stream's own reading is the reference, so the saved set is held to what a plain dump
    // gives.
    const ProgramResult frames = Hx({"dump", folder / "plain.tif", "-"});
    ASSERT_EQ(frames.exitCode, 0) << frames.errors;
    const ProgramResult convert = Hx({"convert", folder / "plain.tif", folder / "plain.xml"});
    ASSERT_EQ(convert.exitCode, 0) << convert.errors;
    EXPECT_EQ(DumpedSet(folder / "plain.xml"), frames.output);
    const nlohmann::json set = SetInfo(folder / "plain.xml");
    // The set takes its name from the stem of the source, and its three pages become three Z
    // positions of one channel.
    EXPECT_EQ(std::tuple(set["name"], set["z"], set["channels"].size()),
              std::tuple("plain", 3, 1U));

    // What no stream reads either is refused, and nothing is written.
    File(folder / "notes.txt", File::Mode::Create).Write(Bytes{'a', 'b'});
    const ProgramResult refused = Hx({"convert", folder / "notes.txt", folder / "notes.xml"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.errors, HasSubstr("notes.txt: No image-set library reads it."));
    EXPECT_FALSE(fs::exists(folder / "notes.xml"));
}

TEST(TiffSetsTest, NoOutputTakesThePlaceOfAFileThatTheSetReads)
{
    const ScratchFolder folder;
    WritePlaneFile(folder / "plain.tif", std::vector<PlaneFile>(3, {.width = 5, .height = 4}));
    const fs::path setFile = folder / "plain.xml";
    const ProgramResult convert = Hx({"convert", folder / "plain.tif", setFile});
    ASSERT_EQ(convert.exitCode, 0) << convert.errors;
    // Saving the set wrote its frames as files numbered from 1 beside it, so this is the second of
    // the three frames that plain.xml refers to.
    const fs::path frame = folder / "plain_2.tif";
    const Bytes kept = ReadWholeFile(frame);
    const std::string planes = DumpedSet(setFile);
    for (const char* command : {"dump", "convert"}) {
        SCOPED_TRACE(command);
        // --force is given so that the refusal cannot come from the output merely existing. The
        // exit code is 2 here, where the output is named outright, and 1 further down, where the
        // clash comes from a stack's made-up name.
        const ProgramResult refused = Hx({command, setFile, frame, "--force"});
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_THAT(refused.errors, HasSubstr("must not be a file that the set reads"));
        // Compared after each command, so that a failure names the command that touched the frame.
        EXPECT_EQ(ReadWholeFile(frame), kept);
    }
    // The unchanged bytes of one frame do not show that the others and the set file survived;
    // reading the whole set again does.
    EXPECT_EQ(DumpedSet(setFile), planes);

    // Nor a file of a folder that is read as a set of its numbered files.
    const fs::path numbered = folder / "numbered";
    fs::create_directories(numbered);
    for (int k = 1; k <= 3; ++k)
        WritePlaneFile(numbered / fmt::format("{}.tif", k), {{.width = 5, .height = 4}});
    const Bytes second = ReadWholeFile(numbered / "2.tif");
    // The folder itself is the source here, and the output is one of the files it is read from.
    const ProgramResult overFolder = Hx({"dump", numbered, numbered / "2.tif", "--force"});
    EXPECT_EQ(overFolder.exitCode, 2);
    EXPECT_THAT(overFolder.errors, HasSubstr("must not be a file that the set reads"));
    EXPECT_EQ(ReadWholeFile(numbered / "2.tif"), second);

    // Nor does a stack named for the set and a channel whose name is the number of a frame.
    const Bytes document = ReadWholeFile(setFile);
    std::string text(document.begin(), document.end());
    const std::string unnamed = "<Channels/>";
    // Without this check a missing element would pass npos to replace, which throws instead of
    // failing with a clear message.
    ASSERT_NE(text.find(unnamed), std::string::npos);
    text.replace(text.find(unnamed), unnamed.size(),
                 R"(<Channels><ImageChannel name="2"/></Channels>)");
    File(setFile, File::Mode::Create).Write(AsBytes(text));
    // With a folder as output each channel becomes a stack named after the set and the channel.
    // The set plain with a channel named 2 gives plain_2.tif, which is the frame kept above.
    const ProgramResult stacks = Hx({"convert", setFile, folder.Path(), "--force"});
    EXPECT_EQ(stacks.exitCode, 1);
    EXPECT_THAT(stacks.errors, HasSubstr("plain_2.tif: It is a file that the set reads."));
    EXPECT_EQ(ReadWholeFile(frame), kept);
    EXPECT_EQ(DumpedSet(setFile), planes);
}

TEST(TiffSetsTest, FramesThatTakeTurnsBetweenFilesAreEachReadFromTheirOwn)
{
    // Twenty frames, the nth page of five files in turn: more files than are held open.
    const ScratchFolder folder;
    std::vector<PlaneFile> files;
    for (int k = 0; k < 5; ++k) {
        // The offset gives each file samples of its own, so a page taken from the wrong file
        // changes the dump.
        files.push_back({.width = 5, .height = 4, .patternOffset = 10 * k});
        WritePlaneFile(folder / fmt::format("f{}.tif", k), std::vector<PlaneFile>(4, files[k]));
    }
    // This stack only serves to have the program write a set file of twenty frames, whose
    // references are then pointed at the five files.
    WritePlaneFile(folder / "plain.tif", std::vector<PlaneFile>(20, {.width = 5, .height = 4}));
    const fs::path setFile = folder / "plain.xml";
    const ProgramResult convert = Hx({"convert", folder / "plain.tif", setFile});
    ASSERT_EQ(convert.exitCode, 0) << convert.errors;
    const Bytes document = ReadWholeFile(setFile);
    std::string text(document.begin(), document.end());
    std::string planes;
    for (int n = 0; n < 20; ++n) {
        const std::string saved = fmt::format(R"(filePath="plain_{}.tif" fileFrame="0")", n + 1);
        ASSERT_NE(text.find(saved), std::string::npos) << saved;
        // Frame n moves to page n / 5 of file n % 5. For n = 7, plain_8.tif frame 0 becomes f2.tif
        // frame 1, so consecutive frames always lie in different files.
        text.replace(text.find(saved), saved.size(),
                     fmt::format(R"(filePath="f{}.tif" fileFrame="{}")", n % 5, n / 5));
        planes += Text(StoredSamples(files[n % 5], n / 5));
    }
    File(setFile, File::Mode::Create).Write(AsBytes(text));
    EXPECT_EQ(DumpedSet(setFile), planes);
}

/// A page of rows of 1,000,000 pixels of 60,000 samples each, 60 GB a row, in a file of some
/// hundred bytes; with a description, if one is given, after its directory.
Bytes ClaimingTiff(std::string_view description = {})
{
    // A little-endian TIFF header with its directory at byte 8, followed by the number of entries,
    // which must match the calls of entry below: ten, and one more for a description.
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, std::uint8_t(description.empty() ? 10 : 11), 0};
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                           std::uint32_t value) {
        // An entry is 12 bytes: tag and type share the first word, then come count and value.
        // Image width, tag 256 of type 4, starts 00 01 04 00. A SHORT value lands in the low bytes
        // of its field, where a little-endian file keeps it.
        for (const std::uint32_t field :
             {std::uint32_t(tag) | std::uint32_t(type) << 16, count, value})
            for (int i = 0; i < 4; ++i)
                tiff.push_back(std::uint8_t(field >> (8 * i)));
    };
    // TIFF wants the entries in ascending order of their tags, so a new one has to go in its place
    // and not at the end.
    entry(TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, 1000000);
    entry(TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, 2);
    entry(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, 8);
    // Without compression the size of a row follows from the tags alone, so the shortfall can be
    // told from the length of the file.
    entry(TIFFTAG_COMPRESSION, TIFF_SHORT, 1, COMPRESSION_NONE);
    entry(TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, PHOTOMETRIC_MINISBLACK);
    // The text starts after the header of 8 bytes, the entry count of 2, eleven entries of 12 and
    // the link of 4, at byte 146. Its count includes the closing zero. A text of up to 4 bytes
    // with that zero would belong in the value field itself, so the description must be longer.
    if (!description.empty())
        entry(TIFFTAG_IMAGEDESCRIPTION, TIFF_ASCII, std::uint32_t(description.size() + 1),
              8 + 2 + 11 * 12 + 4);
    entry(TIFFTAG_STRIPOFFSETS, TIFF_LONG, 1, 8);
    entry(TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 60000);
    entry(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, 2);
    // The strip owns to 4 bytes, at an offset that does lie within the file, while its two rows
    // would need 120 GB.
    entry(TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, 1, 4);
    entry(TIFFTAG_PLANARCONFIG, TIFF_SHORT, 1, PLANARCONFIG_CONTIG);
    // A next-directory offset of zero ends the file's chain of pages.
    tiff.insert(tiff.end(), 4, 0);
    tiff.insert(tiff.end(), description.begin(), description.end());
    tiff.push_back(0);
    return tiff;
}

TEST(TiffSetsTest, AFileThatClaimsMoreBytesThanItHoldsIsRefusedBeforeItsRowsAreRead)
{
    const ScratchFolder folder;
    // The same page is reached by two routes: as a frame that a set file names, and as an OME-TIFF
    // that carries its own description. Both state the width, height and 8 bits that the page's
    // tags state.
    File(folder / "frame.tif", File::Mode::Create).Write(ClaimingTiff());
    File(folder / "claims.xml", File::Mode::Create)
        .Write(AsBytes(std::string_view(
            R"(<?xml version="1.0" encoding="UTF-8"?><ImageSets fileID="Tervane Image Sets" )"
            R"(fileVersion="1"><ImageSet name="claims"><Dimensions><Dimension )"
            R"(dimType="ZPositions" dimLength="1"/></Dimensions><ImageData><SourceData><Location )"
            R"(dimIndex="0" location="0"/><FrameSource filePath="frame.tif" fileFrame="0" )"
            R"(xSize="1000000" ySize="2" dataType="1" interpretation="1" bitDepth="8"/>)"
            R"(</SourceData></ImageData></ImageSet></ImageSets>)")));
    File(folder / "claims.ome.tif", File::Mode::Create)
        .Write(ClaimingTiff(
            R"(<?xml version="1.0" encoding="UTF-8"?><OME xmlns="http://www.openmicroscopy.org/)"
            R"(Schemas/OME/2016-06"><Image ID="Image:0"><Pixels ID="Pixels:0" )"
            R"(DimensionOrder="XYZCT" Type="uint8" SizeX="1000000" SizeY="2" SizeC="1" )"
            R"(SizeZ="1" SizeT="1"><Channel ID="Channel:0:0" SamplesPerPixel="1"/><TiffData )"
            R"(IFD="0" PlaneCount="1"/></Pixels></Image></OME>)"));
    for (const char* name : {"claims.xml", "claims.ome.tif"}) {
        SCOPED_TRACE(name);
        const ProgramResult dump = Hx({"dump", folder / name, "-", "--set", "0"});
        EXPECT_EQ(dump.exitCode, 1);
        // The wording matters as well as the exit code: a failed allocation or a failed read of
        // the rows would also end in an error, but not in this one.
        EXPECT_THAT(dump.errors, HasSubstr("too short for the rows that it claims"));
    }
}

/// The stream reads a colour-mapped page as its indices, and so must the set file saved from it.
TEST(TiffSetsTest, AStackOfColourMappedPagesIsSavedAsASetOfItsIndices)
{
    const ScratchFolder folder;
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const PlaneFile page{.width = 5,
                             .height = 4,
                             .bits = bits,
                             .photometric = PHOTOMETRIC_PALETTE,
                             .map = ColourMap::Colours};
        const fs::path source = folder / fmt::format("palette{}.tif", bits);
        WritePlaneFile(source, {page, page});
        // The expected bytes are the stored samples without a look at the colour map, so a reader
        // that applied the map would fail here.
        const std::string indices = Text(StoredSamples(page, 0)) + Text(StoredSamples(page, 1));
        const ProgramResult frames = Hx({"dump", source, "-"});
        ASSERT_EQ(frames.exitCode, 0) << frames.errors;
        // Establishes what the stream gives before the saved set is compared with the same bytes.
        EXPECT_EQ(frames.output, indices);
        const fs::path setFile = folder / fmt::format("palette{}.xml", bits);
        const ProgramResult convert = Hx({"convert", source, setFile});
        ASSERT_EQ(convert.exitCode, 0) << convert.errors;
        EXPECT_EQ(DumpedSet(setFile), indices);
    }
}

// The pages run channel after channel, 10 for each: page = 10 * channel + 5 * time + z. The 25
// pages that are kept end with channel 2 at its first time point.
TEST(TiffSetsTest, AnAcquisitionCutShortGivesEachChannelItsPagesAndFailsThoseNeverWritten)
{
    const ScratchFolder folder;
    const ThreeChannelSet file;
    std::vector<PlaneFile> pages = file.Pages();
    pages.resize(25);
    WritePlaneFile(folder / "short.tif", pages);

    const nlohmann::json set = SetInfo(folder / "short.tif");
    // The set keeps the dimensions that its header states, although the last five planes are
    // absent.
    EXPECT_EQ(std::tuple(set["z"], set["time"], set["channels"].size()), std::tuple(5, 2, 3u));
    EXPECT_EQ(DumpedSet(folder / "short.tif", {"--channel", "1", "--z", "0", "--time", "0"}),
              Text(StoredSamples(file.page, 10)));
    // 10 * 2 + 5 * 0 + 4 = 24, the last page in the file.
    EXPECT_EQ(DumpedSet(folder / "short.tif", {"--channel", "2", "--z", "4", "--time", "0"}),
              Text(StoredSamples(file.page, 24)));
    const ProgramResult missing =
        Hx({"dump", folder / "short.tif", "-", "--set", "0", "--channel", "2", "--time", "1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.errors, HasSubstr("The file has no such directory. (0x8440CB28)"));
}

/// 30 pages of 3 channels whose dimension header is missing or too short to read: each channel's
/// 10 pages are its Z positions, and the set gives and saves every page in order.
TEST(TiffSetsTest, WithoutAHeaderThatFixesZAndTimeEveryPageIsAPlaneAndIsSaved)
{
    const ScratchFolder folder;
    const ThreeChannelSet file;
    std::string planes;
    for (int page = 0; page < 30; ++page)
        planes += Text(StoredSamples(file.page, page));
    // Size 0 leaves the dimension header out altogether; 1000 writes one cut to that size.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1000}}) {
        SCOPED_TRACE(size);
        std::vector<PlaneFile> pages = file.Pages();
        // Pages gives the header to the first page, so clearing the tags there is enough to remove
        // it.
        pages[0].tags.clear();
        if (size > 0)
            pages[0].tags.push_back(DimensionHeaderTag({{"X", 16, 0.5, "um"}}, size));
        const fs::path path = folder / fmt::format("header{}.tif", size);
        WritePlaneFile(path, pages);
        const nlohmann::json set = SetInfo(path);
        // With 30 pages in 3 channels and nothing to split them between Z and time, each channel
        // has 10 Z positions at one time point, and no page is dropped.
        EXPECT_EQ(std::tuple(set["z"], set["time"], set["channels"].size()), std::tuple(10, 1, 3u));
        ExpectSavedAsItReads(path, planes);
    }
}

TEST(TiffSetsTest, TheTimeStepIsTakenInTheUnitOfTheTimeAxis)
{
    struct Case {
        double step;
        std::string unit;
        double seconds;
    };
    // A step without a unit counts as seconds. A step of 0 would put both time points at the same
    // moment; it gives 1, which is a second and not the axis's minute.
    const Case cases[] = {{30, "s", 30},       {250, "ms", 0.25}, {2, "min", 120}, {1.5, "h", 5400},
                          {40000, "us", 0.04}, {3, "", 3},        {0, "min", 1}};
    const ScratchFolder folder;
    for (const Case& each : cases) {
        ThreeChannelSet file;
        file.header = DimensionHeaderTag({{"X", 16, 0.5, "um"},
                                          {"Y", 12, 0.25, "um"},
                                          {"Z", 5, 2.0, "um"},
                                          {"Time", 2, each.step, each.unit}});
        WritePlaneFile(folder / "timed.tif", file.Pages());
        const nlohmann::json times = SetInfo(folder / "timed.tif")["timePoints"];
        // Stops before the elements are read, since the second one is used below.
        ASSERT_EQ(times.size(), 2u) << each.unit;
        EXPECT_EQ(times[0].get<double>(), 0.0);
        // The step's own decimal, without digits of the host's days that it is kept in.
        EXPECT_EQ(times[1].get<double>(), each.seconds) << each.step << " " << each.unit;
    }
}

TEST(TiffSetsTest, TheZStepIsTakenInMicrometresFromTheUnitOfTheZAxis)
{
    // As the other sets keep their Z, whatever unit the pixel size is in; a unit that is no
    // length leaves the step as written.
    struct Case {
        double step;
        std::string unit;
        double micrometres;
    };
    // 500 nm is 0.5 and 0.002 mm is 2. The step without a unit stays 3.
    const Case cases[] = {{2, "um", 2}, {500, "nm", 0.5}, {0.002, "mm", 2}, {3, "", 3}};
    const ScratchFolder folder;
    for (const Case& each : cases) {
        ThreeChannelSet file;
        file.header = DimensionHeaderTag({{"X", 16, 250, "nm"},
                                          {"Y", 12, 250, "nm"},
                                          {"Z", 5, each.step, each.unit},
                                          {"Time", 2, 1, "s"}});
        WritePlaneFile(folder / "stack.tif", file.Pages());
        const nlohmann::json set = SetInfo(folder / "stack.tif");
        // Compared with a small tolerance, unlike the time steps, because scaling a value such as
        // 0.002 can round its last digits.
        EXPECT_DOUBLE_EQ(set["zSpacing"].get<double>(), each.micrometres) << each.unit;
        // This is the unit of the pixel size. The Z spacing does not follow it: a step of 2 um is
        // reported as 2 beside a pixel size in nm, not as 2000.
        EXPECT_EQ(set["unit"], "nm");
    }
}

TEST(TiffSetsTest, ChannelsOfOneDyeAreTwoChannelsAndAreSavedAsTwo)
{
    const ScratchFolder folder;
    ThreeChannelSet file;
    // A blue table has a green of one digit in every entry.
    file.text = AcquisitionText({{.dye = "GFP", .lutEnd = std::array{0, 255, 0}},
                                 {.dye = "GFP", .lutEnd = std::array{255, 0, 0}},
                                 {.dye = "DAPI", .lutEnd = std::array{0, 0, 255}}});
    WritePlaneFile(folder / "dyes.tif", file.Pages());
    const auto channels = nlohmann::json::parse(R"([
        {"name": "GFP", "tint": "#00FF00", "excitation": null, "emission": null},
        {"name": "GFP", "tint": "#FF0000", "excitation": null, "emission": null},
        {"name": "DAPI", "tint": "#0000FF", "excitation": null, "emission": null}])");
    EXPECT_EQ(SetInfo(folder / "dyes.tif")["channels"], channels);

    std::string planes;
    for (int page = 0; page < 30; ++page)
        planes += Text(StoredSamples(file.page, page));
    ExpectSavedAsItReads(folder / "dyes.tif", planes);
    // Names and tints must come through the set file too, not the planes alone.
    EXPECT_EQ(SetInfo(folder / "dyes.xml")["channels"], channels);

    // Each channel is a stack of its own, those of one name too.
    const ProgramResult stacks = Hx({"convert", folder / "dyes.xml", folder / "stacks/"});
    ASSERT_EQ(stacks.exitCode, 0) << stacks.errors;
    // The second channel of a name gets a number after it; otherwise its stack would take the
    // place of the first.
    const char* kStacks[] = {"dyes_GFP.tif", "dyes_GFP_2.tif", "dyes_DAPI.tif"};
    for (int c = 0; c < 3; ++c) {
        std::string stack;
        // Channel c owns pages 10 * c to 10 * c + 9, so the stack of the second GFP must hold
        // pages 10 to 19.
        for (int page = 10 * c; page < 10 * (c + 1); ++page)
            stack += Text(StoredSamples(file.page, page));
        const ProgramResult dump = Hx({"dump", folder / "stacks" / kStacks[c], "-"});
        EXPECT_EQ(dump.exitCode, 0) << dump.errors;
        EXPECT_EQ(dump.output, stack) << kStacks[c];
    }
}

TEST(TiffSetsTest, ALongDescriptionGivesNoMoreChannelsThanThePagesHold)
{
    const ScratchFolder folder;
    std::string text = "[Intensity Mapping]\r\n";
    // Each line describes one channel, which makes 100,000 described against two pages written.
    // The channel count has to stop at the pages.
    for (int n = 0; n < 100'000; ++n)
        text += fmt::format("Map {}: Range={:5} to {:5}\r\n", n, 0, 4095);
    const PlaneFile page{.width = 16, .height = 12, .bits = 16};
    WritePlaneFile(folder / "long.tif", DescribedPages(page, 2, text, DimensionHeaderTag({})));
    EXPECT_EQ(SetInfo(folder / "long.tif")["channels"].size(), 2u);
    // With two channels in two pages, channel 1 is the second page.
    EXPECT_EQ(DumpedSet(folder / "long.tif", {"--channel", "1"}), Text(StoredSamples(page, 1)));
}

TEST(TiffSetsTest, ASetWithAThumbnailAndAPageOfAnotherSizeIsSavedAsItReads)
{
    const ScratchFolder folder;
    const ThreeChannelSet file;
    const std::vector<PlaneFile> pages = file.PagesWithAThumbnailAndAnOddPage();
    WritePlaneFile(folder / "pages.tif", pages);

    std::string planes;
    for (int directory = 0; directory < 32; ++directory) {
        // Directories 10 and 11 hold the thumbnail and the page of another size, which belong to
        // no channel. The 30 that remain are the planes: channel 0 in 0 to 9, channel 1 in 12 to
        // 21 and channel 2 in 22 to 31.
        if (directory != 10 && directory != 11)
            planes += Text(StoredSamples(file.page, directory));
    }
    ExpectSavedAsItReads(folder / "pages.tif", planes);
}

/// The samples that the readers take of a page: white turned round so that 0 is black, and of each
/// pixel its colours only.
std::string TakenSamples(const PlaneFile& page, int directory, int colours)
{
    const std::vector<std::uint8_t> stored = StoredSamples(page, directory);
    // Sizes are in whole bytes, so the page's bits must be a multiple of 8.
    const std::size_t bytes = std::size_t(page.bits / 8);
    const std::size_t pixel = bytes * std::size_t(page.samples);
    std::string taken;
    for (std::size_t at = 0; at < stored.size(); at += pixel) {
        // Only the leading samples of a pixel are copied. An RGBA pixel of 8 bits gives 3 of its 4
        // bytes, and a 16-bit grey pixel with alpha gives the first 2 of its 4.
        for (std::size_t i = 0; i < bytes * std::size_t(colours); ++i) {
            const std::uint8_t byte = stored[at + i];
            // Turning a sample round is 65535 - v for 16 bits, which is the complement of each
            // byte, so it can be done byte by byte in either byte order.
            taken += char(page.photometric == PHOTOMETRIC_MINISWHITE ? ~byte : byte);
        }
    }
    return taken;
}

// The planes stay in their pages, which a set file reads as the TIFF readers do.
TEST(TiffSetsTest, PagesWhoseSamplesAreTakenInPartOrTurnedAreSavedAsTheyRead)
{
    const ScratchFolder folder;
    struct PageCase {
        const char* name;
        PlaneFile page;
        int colours;
    };
    const PageCase kPages[] = {
        {"white8", {.width = 16, .height = 12, .photometric = PHOTOMETRIC_MINISWHITE}, 1},
        {"white16",
         {.width = 16, .height = 12, .bits = 16, .photometric = PHOTOMETRIC_MINISWHITE},
         1},
        {"rgba", {.width = 16, .height = 12, .samples = 4, .photometric = PHOTOMETRIC_RGB}, 3},
        {"grey-alpha", {.width = 16, .height = 12, .bits = 16, .samples = 2}, 1},
    };
    for (const PageCase& test : kPages) {
        SCOPED_TRACE(test.name);
        ThreeChannelSet file;
        // The page has to be set before Pages is called, which builds the stack from it.
        file.page = test.page;
        const fs::path path = folder / fmt::format("{}.tif", test.name);
        WritePlaneFile(path, file.Pages());
        std::string planes;
        for (int page = 0; page < 30; ++page)
            planes += TakenSamples(file.page, page, test.colours);
        ExpectSavedAsItReads(path, planes);
    }
}

TEST(TiffSetsTest, ASeriesOfSidecarPlanesIsSavedWithEachPlaneFromItsFile)
{
    const ScratchFolder folder;
    std::string planes;
    for (int i = 0; i < 3; ++i) {
        // The planes differ by this offset, so a plane taken from a neighbour's file is noticed.
        const PlaneFile page{.width = 8, .height = 6, .patternOffset = i};
        // The names are S_1_100, S_1_120 and S_1_140: the numbers have gaps, and the planes are
        // expected in their rising order.
        const std::string stem = fmt::format("S_1_{}", 100 + 20 * i);
        WritePlaneFile(folder / (stem + ".tif"), {page});
        const std::string text =
            "[SemImageFile]\r\nInstructName=S-4800\r\nPixelSize=12.5\r\nMagnification=1500\r\n"
            "StagePositionX=40\r\nStagePositionY=3\r\nDataSize=8x6\r\n";
        // The text file shares the stem of its image, which is how the two belong together.
        File(folder / (stem + ".txt"), File::Mode::Create).Write(AsBytes(text));
        planes += Text(StoredSamples(page, 0));
    }
    // Opening the first image alone gives the whole series of three.
    EXPECT_EQ(SetInfo(folder / "S_1_100.tif")["z"], 3);
    ExpectSavedAsItReads(folder / "S_1_100.tif", planes);
}

/// An OME description of 2 channels, 3 Z positions and 2 time points of 8-bit planes of 5 x 4,
/// whose planes lie in the file's directories in `order`, as tifffile writes it.
std::string OmeDescription(std::string_view order, std::string_view planes)
{
    // The planes argument is inserted as XML without escaping, and the dimensions are fixed here:
    // 2 * 3 * 2 = 12 planes.
    return fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\" "
        "UUID=\"urn:uuid:0001\"><Image ID=\"Image:0\" Name=\"Image0\">"
        "<Pixels ID=\"Pixels:0\" DimensionOrder=\"{}\" Type=\"uint8\" SizeX=\"5\" SizeY=\"4\" "
        "SizeC=\"2\" SizeZ=\"3\" SizeT=\"2\">"
        "<Channel ID=\"Channel:0:0\" SamplesPerPixel=\"1\"/>"
        "<Channel ID=\"Channel:0:1\" SamplesPerPixel=\"1\"/>{}</Pixels></Image></OME>",
        order, planes);
}

/// The directory of plane (c, z, t) in a file of the planes in dimension order.
int OrderedDirectory(std::string_view order, int c, int z, int t)
{
    int directory = 0;
    int stride = 1;
    // The letters after X and Y run from the fastest axis to the slowest, so the stride grows by
    // each axis's size in turn. For XYCTZ with c = 1, z = 2 and t = 0 that is 1 * 1 + 0 * 2 + 2 *
    // 4 = directory 9. The sizes must agree with OmeDescription.
    for (const char axis : order.substr(2)) {
        const auto [index, size] = axis == 'C'   ? std::pair{c, 2}
                                   : axis == 'Z' ? std::pair{z, 3}
                                                 : std::pair{t, 2};
        directory += index * stride;
        stride *= size;
    }
    return directory;
}

TEST(TiffSetsTest, OmePlanesAreSavedFromTheDirectoriesThatHoldThem)
{
    const ScratchFolder folder;
    const PlaneFile page{.width = 5, .height = 4, .bits = 8};
    // All six orders in which Z, C and T can follow X and Y.
    for (const std::string_view order : {"XYZCT", "XYZTC", "XYCTZ", "XYCZT", "XYTCZ", "XYTZC"}) {
        SCOPED_TRACE(order);
        std::vector<PlaneFile> pages(12, page);
        // One block places the twelve planes in consecutive directories from the first, so the
        // dimension order alone decides which plane a directory holds.
        pages[0].description = OmeDescription(order, "<TiffData IFD=\"0\" PlaneCount=\"12\"/>");
        const fs::path file = folder / fmt::format("{}.ome.tif", order);
        WritePlaneFile(file, pages);
        // Channel slowest, then the time point, and Z fastest.
        std::string planes;
        // A dump has this order whatever the file's own is, so the directories are looked up and
        // not counted through.
        for (int c = 0; c < 2; ++c) {
            for (int t = 0; t < 2; ++t) {
                for (int z = 0; z < 3; ++z)
                    planes += Text(StoredSamples(page, OrderedDirectory(order, c, z, t)));
            }
        }
        ExpectSavedAsItReads(file, planes);
    }
}

TEST(TiffSetsTest, OmePlanesPastTheLastPageFailAloneAndNameThePage)
{
    // The description places 12 planes in a file of 7 pages, as an acquisition cut short leaves
    // it: channel 0 of time point 1 has its first Z position only.
    const ScratchFolder folder;
    const PlaneFile page{.width = 5, .height = 4, .bits = 8};
    std::vector<PlaneFile> pages(7, page);
    pages[0].description = OmeDescription("XYZCT", "<TiffData IFD=\"0\" PlaneCount=\"12\"/>");
    const fs::path file = folder / "short.ome.tif";
    WritePlaneFile(file, pages);

    const nlohmann::json set = SetInfo(file);
    EXPECT_EQ(std::tuple(set["z"], set["time"], set["channels"].size()), std::tuple(3, 2, 2u));
    // In the order XYZCT the directory is z + 3 * c + 6 * t, here 6, the last of the seven.
    EXPECT_EQ(DumpedSet(file, {"--channel", "0", "--time", "1", "--z", "0"}),
              Text(StoredSamples(page, 6)));
    const ProgramResult dump =
        Hx({"dump", file, "-", "--set", "0", "--channel", "0", "--time", "1", "--z", "1"});
    EXPECT_EQ(dump.exitCode, 1);
    // z = 1 at time point 1 is directory 7, which the message counts from 1 as page 8.
    EXPECT_THAT(dump.errors, HasSubstr("The description places this plane in page 8 of "
                                       "\"short.ome.tif\", which has 7 pages. (0x8440CB28)"));
    // Focusing needs every Z position of its time point. Time point 0 has directories 0 to 2 and
    // succeeds; time point 1 has its first plane only and must fail, naming the page, instead of
    // working from what is there.
    EXPECT_EQ(Hx({"focus", file, folder / "t0.tif", "--channel", "0", "--time", "0"}).exitCode, 0);
    const ProgramResult focus =
        Hx({"focus", file, folder / "t1.tif", "--channel", "0", "--time", "1"});
    EXPECT_EQ(focus.exitCode, 1);
    EXPECT_THAT(focus.errors, HasSubstr("page 8 of \"short.ome.tif\""));
}

TEST(TiffSetsTest, OmeChannelsThatAreSamplesOfOnePlaneAreSavedAsTheyRead)
{
    const ScratchFolder folder;
    // The one Channel element stands for four channels, so two directories hold all 4 * 2 planes.
    PlaneFile page{.width = 5, .height = 4, .bits = 8, .samples = 4};
    page.description = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\"><Image ID=\"Image:0\">"
        "<Pixels ID=\"Pixels:0\" DimensionOrder=\"XYCZT\" Type=\"uint8\" SizeX=\"5\" "
        "SizeY=\"4\" SizeC=\"4\" SizeZ=\"2\" SizeT=\"1\">"
        "<Channel ID=\"Channel:0:0\" SamplesPerPixel=\"4\"/>"
        "<TiffData IFD=\"0\" PlaneCount=\"2\"/></Pixels></Image></OME>");
    PlaneFile second = page;
    // The description belongs to the first page of the file only.
    second.description.clear();
    WritePlaneFile(folder / "samples.ome.tif", {page, second});
    // Channel c of each Z plane is sample c of the pixels of its directory.
    std::string planes;
    for (int c = 0; c < 4; ++c) {
        for (int z = 0; z < 2; ++z) {
            const std::vector<std::uint8_t> pixels = StoredSamples(page, z);
            // Samples are interleaved by pixel, so channel c starts at byte c and recurs every 4
            // bytes.
            for (std::size_t at = std::size_t(c); at < pixels.size(); at += 4)
                planes += char(pixels[at]);
        }
    }
    ExpectSavedAsItReads(folder / "samples.ome.tif", planes);
}

TEST(TiffSetsTest, OmeChannelsOfOneNameAreTwoChannels)
{
    const ScratchFolder folder;
    PlaneFile page{.width = 5, .height = 4, .bits = 8};
    // The colours are signed 32-bit RGBA values: 16711935 is 0x00FF00FF, opaque green, and
    // -16776961 is 0xFF0000FF, opaque red. They are the tints expected below.
    page.description =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\"><Image ID=\"Image:0\">"
        "<Pixels ID=\"Pixels:0\" DimensionOrder=\"XYCZT\" Type=\"uint8\" SizeX=\"5\" "
        "SizeY=\"4\" SizeC=\"2\" SizeZ=\"1\" SizeT=\"1\">"
        "<Channel ID=\"Channel:0:0\" Name=\"GFP\" Color=\"16711935\" SamplesPerPixel=\"1\"/>"
        "<Channel ID=\"Channel:0:1\" Name=\"GFP\" Color=\"-16776961\" SamplesPerPixel=\"1\"/>"
        "<TiffData IFD=\"0\" PlaneCount=\"2\"/></Pixels></Image></OME>";
    PlaneFile second = page;
    second.description.clear();
    WritePlaneFile(folder / "dyes.ome.tif", {page, second});
    const nlohmann::json channels = SetInfo(folder / "dyes.ome.tif")["channels"];
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(std::tuple(channels[0]["name"], channels[0]["tint"]), std::tuple("GFP", "#00FF00"));
    EXPECT_EQ(std::tuple(channels[1]["name"], channels[1]["tint"]), std::tuple("GFP", "#FF0000"));
}

TEST(TiffSetsTest, AnOmeSetOfSeveralFilesIsSavedWithEachPlaneFromItsFile)
{
    const ScratchFolder folder;
    // Each file holds one plane, which the TiffData of the first file's description names by the
    // file's name and UUID.
    const PlaneFile page{.width = 5, .height = 4, .bits = 8};
    std::string blocks;
    std::string planes;
    for (int c = 0; c < 2; ++c) {
        for (int t = 0; t < 2; ++t) {
            for (int z = 0; z < 3; ++z) {
                // Files are numbered with Z fastest, then the channel, then time. For c = 1, t = 0
                // and z = 2 this is (0 + 1) * 3 + 2 = 5, so part5.ome.tif.
                const int file = (t * 2 + c) * 3 + z;
                const std::string name = fmt::format("part{}.ome.tif", file);
                blocks += fmt::format("<TiffData FirstC=\"{}\" FirstZ=\"{}\" FirstT=\"{}\" "
                                      "IFD=\"0\" PlaneCount=\"1\"><UUID FileName=\"{}\">"
                                      "urn:uuid:{:04}</UUID></TiffData>",
                                      c, z, t, name, file + 1);
                PlaneFile part = page;
                // Must equal the offset with which the file is written in the loop below. The
                // expected planes follow the dump's order, so channel 0 takes files 0 to 2 and 6
                // to 8.
                part.patternOffset = file;
                planes += Text(StoredSamples(part, 0));
            }
        }
    }
    std::vector<PlaneFile> parts;
    for (int file = 0; file < 12; ++file) {
        PlaneFile part = page;
        part.patternOffset = file;
        // Only the first file describes the set; the other eleven are plain pages that can be
        // found through the names in its blocks.
        part.description = file == 0 ? OmeDescription("XYZCT", blocks) : "";
        WritePlaneFile(folder / fmt::format("part{}.ome.tif", file), {part});
    }
    ExpectSavedAsItReads(folder / "part0.ome.tif", planes);
}

} // namespace
} // namespace hx::test
