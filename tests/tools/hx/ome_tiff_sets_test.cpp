// OME-TIFF files as tifffile and other writers lay them out, described and dumped by the client.

#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/set_files.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <set>

namespace hx::test {
namespace {

namespace fs = std::filesystem;

// Turns samples into a string to compare with a dump. Building it from the range keeps bytes of
// value 0, at which a C string would end.
std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Wraps the given elements in an OME root whose UUID is "urn:uuid:1". Tests rely on that value: a
// TiffData block with the same UUID refers to the file that carries this description. The elements
// go in as an argument, not as part of the format string, so braces in them would be kept as they
// are.
std::string OmeDescription(std::string_view images)
{
    return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME xmlns=\"http://www."
                       "openmicroscopy.org/Schemas/OME/2016-06\" UUID=\"urn:uuid:1\" "
                       "Creator=\"tifffile.py 2023.2.3\">{}</OME>",
                       images);
}

const PlaneFile kPage{.width = 4, .height = 2};

// The table gives the place of each page as a three-digit number of channel, Z and time. The test
// sorts the pages by that place and expects the dump in the same sequence for each dimension
// order, whatever the order of the pages in the file.
TEST(OmeTiffSetsTest, DumpEveryPlaneWhereItsDimensionOrderPutsIt)
{
    const ScratchFolder folder;
    for (const OmeOrder& order : kOmeOrders) {
        SCOPED_TRACE(order.order);
        const std::vector<PlaneFile> pages = OmeOrderPages(order);
        WritePlaneFile(folder / "order.ome.tif", pages);
        // The dump runs over Z, then time, then the channels.
        std::array<std::string, 12> dumped;
        for (int page = 0; page < 12; ++page) {
            const int plane = order.planes[page];
            // The digits are taken apart here: 121 is channel 1, Z 2 and time 1. With 3 Z planes,
            // 2 times and 2 channels, that plane goes to 1 * 6 + 1 * 3 + 2 = 11, the last of the
            // twelve.
            const int c = plane / 100, z = plane / 10 % 10, t = plane % 10;
            // The samples depend on the page index passed here as well as on the page's own
            // settings, so a page put in the wrong place changes the dump.
            dumped[c * 6 + t * 3 + z] = Text(StoredSamples(pages[page], page));
        }
        std::string expected;
        for (const std::string& plane : dumped)
            expected += plane;
        EXPECT_EQ(Output({"dump", "--set", "0", (folder / "order.ome.tif").string(), "-"}),
                  expected);
    }
}

// Element names with a prefix mean the same to an XML reader that knows namespaces, but not to one
// that looks for the bare text "<Pixels". The same pages are written with and without the prefix,
// and the two dumps must agree.
TEST(OmeTiffSetsTest, DumpThePlanesOfADescriptionWhoseElementsCarryAPrefix)
{
    // The same document, each element in the namespace of the prefix "ome".
    const auto prefixed = [](std::string text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            out += text[i];
            const bool opens = text[i] == '<' && i + 1 < text.size();
            // For "</Pixels>" the slash is copied and the index moved past it, so that the next
            // check looks at the P and the result is "</ome:Pixels>".
            if (opens && text[i + 1] == '/')
                out += text[++i];
            // isalpha is undefined for negative values, which a plain char may hold, hence the
            // cast. Reading one past the last character is allowed in a std::string and gives a
            // null character.
            if (opens && std::isalpha(static_cast<unsigned char>(text[i + 1])))
                out += "ome:";
        }
        // The default namespace becomes the one bound to the prefix; without that the prefix would
        // be undeclared. The 7 is the length of " xmlns=", which the text must contain, since
        // replace throws for a position that was not found.
        const std::size_t xmlns = out.find(" xmlns=");
        return out.replace(xmlns, 7, " xmlns:ome=");
    };
    const ScratchFolder folder;
    std::vector<PlaneFile> pages = OmeOrderPages(kOmeOrders[0]);
    WritePlaneFile(folder / "plain.ome.tif", pages);
    // Done after the plain file is written, so that the two files differ in nothing but the
    // description of their first page.
    pages[0].description = prefixed(pages[0].description);
    // Makes sure that the rewriting took effect; otherwise the test would compare two plain files
    // and pass without showing anything.
    ASSERT_THAT(pages[0].description, testing::HasSubstr("<ome:Pixels "));
    WritePlaneFile(folder / "prefixed.ome.tif", pages);
    const nlohmann::json info =
        nlohmann::json::parse(Output({"info", (folder / "prefixed.ome.tif").string(), "--json"}));
    ASSERT_EQ(info["sets"].size(), 1u);
    EXPECT_EQ(info["sets"][0]["channels"].size(), 2u);
    EXPECT_EQ(Output({"dump", "--set", "0", (folder / "prefixed.ome.tif").string(), "-"}),
              Output({"dump", "--set", "0", (folder / "plain.ome.tif").string(), "-"}));
}

TEST(OmeTiffSetsTest, DumpThePlanesWhereTiffDataOfTheFileItselfPutsThem)
{
    // Blocks that name no file, or the file by its UUID alone, hold pages of the file itself;
    // tifffile's imread gives the pages of Z 0, 1 and 2 as listed.
    const std::pair<const char*, std::array<int, 3>> kBlocks[] = {
        {"<TiffData FirstZ=\"2\" IFD=\"0\"/><TiffData FirstZ=\"1\" IFD=\"1\"/>"
         "<TiffData IFD=\"2\"/>",
         {2, 1, 0}},
        {"<TiffData IFD=\"1\" PlaneCount=\"3\"/>", {1, 2, 3}},
        {"<TiffData IFD=\"3\"/><TiffData FirstZ=\"1\" IFD=\"0\" PlaneCount=\"2\"/>", {3, 0, 1}},
        {"<TiffData FirstZ=\"2\" IFD=\"0\"><UUID>urn:uuid:1</UUID></TiffData><TiffData "
         "IFD=\"1\"><UUID>urn:uuid:1</UUID></TiffData><TiffData FirstZ=\"1\" IFD=\"3\"><UUID>"
         "urn:uuid:1</UUID></TiffData>",
         {1, 3, 0}},
    };
    const ScratchFolder folder;
    for (const auto& [blocks, pagesOfZ] : kBlocks) {
        SCOPED_TRACE(blocks);
        // Four pages for three planes: one page is left over in each case, so a reader that
        // ignored the blocks and took the pages in order would be caught by the cases that skip or
        // reorder them.
        std::vector<PlaneFile> pages(4, kPage);
        pages[0].description = OmeDescription(fmt::format(
            "<Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYZCT\" "
            "Type=\"uint8\" SizeX=\"4\" SizeY=\"2\" SizeZ=\"3\" SizeC=\"1\" SizeT=\"1\">"
            "<Channel ID=\"Channel:0:0\" SamplesPerPixel=\"1\"/>{}</Pixels></Image>",
            blocks));
        WritePlaneFile(folder / "blocks.ome.tif", pages);
        std::string expected;
        for (const int page : pagesOfZ)
            expected += Text(StoredSamples(kPage, page));
        EXPECT_EQ(Output({"dump", "--set", "0", (folder / "blocks.ome.tif").string(), "-"}),
                  expected);
    }
}

// Consecutive planes never come from the same file, so the reader has to change files at each step
// and come back to each file four times. Plane 7, for instance, is page 1 of f2.tif.
TEST(OmeTiffSetsTest, DumpPlanesThatTakeTurnsBetweenOtherFilesFromEach)
{
    // Twenty Z planes, the nth page of five files in turn: more files than are held open.
    const ScratchFolder folder;
    std::vector<PlaneFile> files;
    std::string blocks;
    std::string planes;
    for (int k = 0; k < 5; ++k) {
        // The offset changes the samples from file to file, so that pages of the same index in two
        // files can be told apart.
        files.push_back({.width = 4, .height = 2, .patternOffset = 10 * k});
        WritePlaneFile(folder / fmt::format("f{}.tif", k), std::vector<PlaneFile>(4, files[k]));
    }
    for (int z = 0; z < 20; ++z) {
        // Files are numbered from 0 but their UUIDs start at 2, because the master file has 1 by
        // OmeDescription. Plane 7 names page 7 / 5 = 1 of file 7 % 5 = 2, with "urn:uuid:4".
        blocks += fmt::format("<TiffData FirstZ=\"{}\" IFD=\"{}\" PlaneCount=\"1\"><UUID "
                              "FileName=\"f{}.tif\">urn:uuid:{}</UUID></TiffData>",
                              z, z / 5, z % 5, z % 5 + 2);
        planes += Text(StoredSamples(files[z % 5], z / 5));
    }
    // The master has one page, which a TIFF file needs to carry the description, but no block
    // refers to it, so its samples must not appear in the dump.
    PlaneFile master = kPage;
    master.description = OmeDescription(fmt::format(
        "<Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYZCT\" Type=\"uint8\" "
        "SizeX=\"4\" SizeY=\"2\" SizeZ=\"20\" SizeC=\"1\" SizeT=\"1\"><Channel "
        "ID=\"Channel:0:0\" SamplesPerPixel=\"1\"/>{}</Pixels></Image>",
        blocks));
    WritePlaneFile(folder / "master.ome.tif", {master});
    EXPECT_EQ(Output({"dump", "--set", "0", (folder / "master.ome.tif").string(), "-"}), planes);
}

// The files of the set refer to one another by name, so a conversion of the folder must keep those
// names valid, whereas files that stand alone may be renamed. The result is judged by reading the
// copies back and comparing them with the source.
TEST(OmeTiffSetsTest, AFolderOfASetOfSeveralFilesConvertsIntoTheSameSet)
{
    // A Z plane a file: the first file names each, and the others name it as the one that
    // describes the set. Beside them, a file that names only itself, and a plain TIFF file.
    const ScratchFolder folder;
    const fs::path source = folder / "in";
    fs::create_directories(source);
    std::string blocks;
    std::string planes;
    std::vector<PlaneFile> files;
    for (int z = 0; z < 3; ++z) {
        files.push_back({.width = 4, .height = 2, .patternOffset = 10 * z});
        // File z has the UUID z + 1, so z0.ome.tiff matches the "urn:uuid:1" that OmeDescription
        // gives it.
        blocks += fmt::format("<TiffData FirstZ=\"{}\" IFD=\"0\" PlaneCount=\"1\"><UUID "
                              "FileName=\"z{}.ome.tiff\">urn:uuid:{}</UUID></TiffData>",
                              z, z, z + 1);
        planes += Text(StoredSamples(files[z], 0));
    }
    // Set after the loop, since the description lists the blocks of all three files.
    files[0].description = OmeDescription(fmt::format(
        "<Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYZCT\" Type=\"uint8\" "
        "SizeX=\"4\" SizeY=\"2\" SizeZ=\"3\" SizeC=\"1\" SizeT=\"1\" PhysicalSizeX=\"0.5\" "
        "PhysicalSizeY=\"0.5\" PhysicalSizeZ=\"2\"><Channel ID=\"Channel:0:0\" Name=\"DAPI\" "
        "SamplesPerPixel=\"1\"/>{}</Pixels></Image>",
        blocks));
    // The other two files hold no image description, merely a BinaryOnly element that points to
    // z0.ome.tiff and its UUID. Opening one of them must lead back to the first.
    for (int z = 1; z < 3; ++z)
        files[z].description = fmt::format(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME xmlns=\"http://www.openmicroscopy."
            "org/Schemas/OME/2016-06\" UUID=\"urn:uuid:{}\"><BinaryOnly MetadataFile=\"z0.ome."
            "tiff\" UUID=\"urn:uuid:1\"/></OME>",
            z + 1);
    for (int z = 0; z < 3; ++z)
        WritePlaneFile(source / fmt::format("z{}.ome.tiff", z), {files[z]});
    // It uses the same UUID as z0.ome.tiff, but its block names its own file, so it must come out
    // as a set of its own and not be joined to the other.
    PlaneFile single = kPage;
    single.description = OmeDescription(
        "<Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYZCT\" Type=\"uint8\" "
        "SizeX=\"4\" SizeY=\"2\" SizeZ=\"1\" SizeC=\"1\" SizeT=\"1\"><TiffData IFD=\"0\" "
        "PlaneCount=\"1\"><UUID FileName=\"single.ome.tiff\">urn:uuid:1</UUID></TiffData>"
        "</Pixels></Image>");
    WritePlaneFile(source / "single.ome.tiff", {single});
    WritePlaneFile(source / "plain.tiff", {kPage});

    const fs::path copies = folder / "out";
    // The folder does not exist yet; the slash at the end marks the destination as a folder and
    // not the name of a file.
    Output({"convert", source, copies.string() + "/"});
    std::set<std::string> names;
    // The path converts to std::string by itself where native paths are made of char, as on POSIX
    // systems.
    for (const fs::directory_entry& entry : fs::directory_iterator(copies))
        names.insert(entry.path().filename());
    // The three files of the set keep the ".tiff" ending that their descriptions refer to, while
    // the two that stand alone get ".tif". Comparing the whole set of names also shows that
    // nothing else was written.
    EXPECT_EQ(names, (std::set<std::string>{"plain.tif", "single.ome.tif", "z0.ome.tiff",
                                            "z1.ome.tiff", "z2.ome.tiff"}));
    // Through the file that describes the set, or through another that defers to it. The dates
    // of a description that gives none are the file's own, which a copy made a second later
    // does not share.
    const auto sets = [](const fs::path& file) {
        // Erasing a key that is missing does nothing to a JSON object, so this also works for a
        // set without these two attributes.
        nlohmann::json described = nlohmann::json::parse(Output({"info", file, "--json"}))["sets"];
        for (nlohmann::json& set : described) {
            set["attributes"].erase("Created");
            set["attributes"].erase("Modified");
        }
        return described;
    };
    // The first name is the file that describes the set, the second one that points to it; both
    // must show the whole set of three planes.
    for (const char* name : {"z0.ome.tiff", "z2.ome.tiff"}) {
        SCOPED_TRACE(name);
        const nlohmann::json set = sets(copies / name);
        // Fatal, because the lines below read set[0].
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0]["z"], 3);
        EXPECT_EQ(set[0]["pixelSize"], nlohmann::json({0.5, 0.5}));
        // Source and copy are described by the same steps, so everything but the two dates must be
        // equal, including names, sizes and channels.
        EXPECT_EQ(set, sets(source / name));
        EXPECT_EQ(Output({"dump", "--set", "0", copies / name, "-"}), planes);
    }
}

TEST(OmeTiffSetsTest, AFileWhoseNameIsNotUtf8IsReadButNotNamedInASetFile)
{
    // A name in Latin-1, as another system may have left it.
    const ScratchFolder folder;
    // The byte E9 followed by "l" is not valid UTF-8. The escape ends at the "l" because that is
    // no hexadecimal digit; a letter from a to f there would be taken into it.
    const fs::path file = folder / "c\xe9lls.ome.tif";
    std::vector<PlaneFile> pages(2, kPage);
    pages[0].description = OmeDescription(
        "<Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYZCT\" Type=\"uint8\" "
        "SizeX=\"4\" SizeY=\"2\" SizeZ=\"2\" SizeC=\"1\" SizeT=\"1\"><Channel "
        "ID=\"Channel:0:0\" SamplesPerPixel=\"1\"/><TiffData IFD=\"0\" PlaneCount=\"2\"/>"
        "</Pixels></Image>");
    WritePlaneFile(file, pages);
    // The parser throws on text that is not valid UTF-8, so this line also shows that the
    // description stays valid JSON although the path passed in is not UTF-8.
    const nlohmann::json info = nlohmann::json::parse(Output({"info", file.string(), "--json"}));
    EXPECT_EQ(info["sets"][0]["z"], 2);
    EXPECT_EQ(Output({"dump", "--set", "0", file.string(), "-"}),
              Text(StoredSamples(kPage, 0)) + Text(StoredSamples(kPage, 1)));

    // A set file is UTF-8, and its frame would be lost under a name spelt otherwise.
    const ProgramResult saved = Hx({"convert", file, folder / "cells.xml"});
    EXPECT_EQ(saved.exitCode, 1);
    EXPECT_THAT(saved.errors, testing::HasSubstr("has a name that is not UTF-8"));
    // A refused conversion must not leave a set file behind, not even an incomplete one.
    EXPECT_FALSE(fs::exists(folder / "cells.xml"));
}

// Three samples per pixel and two pages make three channels of two Z planes. Because the page is
// grey and not RGB, its samples are separate channels and not the parts of one colour.
TEST(OmeTiffSetsTest, DumpEachInterleavedGreySampleAsAChannel)
{
    // As tifffile writes axes ZYXS of 3 samples, min-is-black and contiguous.
    const ScratchFolder folder;
    const PlaneFile page{.width = 4, .height = 2, .samples = 3};
    std::vector<PlaneFile> pages(2, page);
    pages[0].description = OmeDescription(
        "<Image ID=\"Image:0\" Name=\"Image0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYCZT\" "
        "Type=\"uint8\" SizeX=\"4\" SizeY=\"2\" SizeC=\"3\" SizeZ=\"2\" SizeT=\"1\" "
        "Interleaved=\"true\"><Channel ID=\"Channel:0:0\" SamplesPerPixel=\"3\"><LightPath/>"
        "</Channel><TiffData IFD=\"0\" PlaneCount=\"2\"/></Pixels></Image>");
    WritePlaneFile(folder / "s.ome.tif", pages);
    // Sample s of each pixel of each Z plane, as index s of imread's last axis.
    std::string expected;
    // The channel runs slowest, then Z. Sample 1 of a page is at bytes 1, 4, 7 and so on to 22,
    // eight in all, one for each pixel.
    for (int s = 0; s < 3; ++s)
        for (int z = 0; z < 2; ++z)
            for (std::size_t at = std::size_t(s); at < 4 * 2 * 3; at += 3)
                expected += char(StoredSamples(page, z)[at]);
    EXPECT_EQ(Output({"dump", "--set", "0", (folder / "s.ome.tif").string(), "-"}), expected);
}

// The two Channel elements describe three samples each, so SizeC is 6 and the name and colour of
// an element apply to three channels in a row: 0 to 2 are "A" and 3 to 5 are "B".
TEST(OmeTiffSetsTest, NameAndTintEachInterleavedSampleByTheChannelElementOfItsPlane)
{
    // As tifffile writes axes CYXS of 2 x 3 samples, min-is-black, with two named channels.
    const ScratchFolder folder;
    const PlaneFile page{.width = 4, .height = 2, .samples = 3};
    std::vector<PlaneFile> pages(2, page);
    // Color is a signed 32-bit number of red, green, blue and alpha, red in the top byte.
    // -16776961 is 0xFF0000FF, opaque red, and 16711935 is 0x00FF00FF, opaque green.
    pages[0].description = OmeDescription(
        "<Image ID=\"Image:0\" Name=\"Image0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYCZT\" "
        "Type=\"uint8\" SizeX=\"4\" SizeY=\"2\" SizeC=\"6\" SizeZ=\"1\" SizeT=\"1\" "
        "Interleaved=\"true\"><Channel ID=\"Channel:0:0\" SamplesPerPixel=\"3\" Name=\"A\" "
        "Color=\"-16776961\"/><Channel ID=\"Channel:0:1\" SamplesPerPixel=\"3\" Name=\"B\" "
        "Color=\"16711935\"/><TiffData IFD=\"0\" PlaneCount=\"2\"/></Pixels></Image>");
    const fs::path file = folder / "named.ome.tif";
    WritePlaneFile(file, pages);
    const auto channels =
        nlohmann::json::parse(Output({"info", file.string(), "--json"}))["sets"][0]["channels"];
    ASSERT_EQ(channels.size(), 6u);
    for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_EQ(channels[c]["name"], c < 3 ? "A" : "B") << c;
        EXPECT_EQ(channels[c]["tint"], c < 3 ? "#FF0000" : "#00FF00") << c;
    }
    // Channel 4 is sample 1 of the second page.
    std::string expected;
    // The channel number splits into page 4 / 3 = 1 and sample 4 % 3 = 1, hence the start at 1 and
    // the step of 3.
    for (std::size_t at = 1; at < 4 * 2 * 3; at += 3)
        expected += char(StoredSamples(page, 1)[at]);
    EXPECT_EQ(Output({"dump", "--set", "0", "--channel", "4", file.string(), "-"}), expected);
}

// Images that differ in size, depth or samples cannot share one set. Pages 0 and 1 are the first
// stack, page 2 the macro and pages 3 to 5 the deeper stack, as the IFD of each TiffData says.
TEST(OmeTiffSetsTest, DescribeEachImageOfAnotherShapeAsASetOfItsOwn)
{
    // A stack, a colour macro of a slide and a deeper stack, as tifffile writes three series.
    const ScratchFolder folder;
    // Unlike the grey pages of the tests above, an RGB page keeps its three samples together, so
    // the set shows 3 samples.
    const PlaneFile macro{.width = 6, .height = 4, .samples = 3, .photometric = PHOTOMETRIC_RGB};
    std::vector<PlaneFile> pages(6, kPage);
    pages[2] = macro;
    pages[0].description = OmeDescription(
        "<Image ID=\"Image:0\" Name=\"Image0\"><Pixels DimensionOrder=\"XYCZT\" Type=\"uint8\" "
        "SizeX=\"4\" SizeY=\"2\" SizeC=\"1\" SizeZ=\"2\" SizeT=\"1\"><Channel ID=\"Channel:0:0\" "
        "SamplesPerPixel=\"1\"/><TiffData IFD=\"0\" PlaneCount=\"2\"/></Pixels></Image>"
        "<Image ID=\"Image:1\" Name=\"macro\"><Pixels DimensionOrder=\"XYCZT\" Type=\"uint8\" "
        "SizeX=\"6\" SizeY=\"4\" SizeC=\"3\" SizeZ=\"1\" SizeT=\"1\" Interleaved=\"true\"><Channel "
        "ID=\"Channel:1:0\" SamplesPerPixel=\"3\"/><TiffData IFD=\"2\" PlaneCount=\"1\"/></Pixels>"
        "</Image><Image ID=\"Image:2\" Name=\"Image2\"><Pixels DimensionOrder=\"XYCZT\" "
        "Type=\"uint8\" SizeX=\"4\" SizeY=\"2\" SizeC=\"1\" SizeZ=\"3\" SizeT=\"1\"><Channel "
        "ID=\"Channel:2:0\" SamplesPerPixel=\"1\"/><TiffData IFD=\"3\" PlaneCount=\"3\"/></Pixels>"
        "</Image>");
    const fs::path file = folder / "slide.ome.tif";
    WritePlaneFile(file, pages);
    const auto sets = nlohmann::json::parse(Output({"info", file.string(), "--json"}))["sets"];
    ASSERT_EQ(sets.size(), 3u);
    const auto shape = [&](std::size_t k) {
        return std::tuple(sets[k]["name"].get<std::string>(), sets[k]["width"].get<int>(),
                          sets[k]["z"].get<int>(), sets[k]["samples"].get<int>());
    };
    // The first set takes its name from the file, without the last extension, and not from its
    // Image element; the others take theirs from the Name of their images.
    EXPECT_EQ(shape(0), std::tuple("slide.ome", 4, 2, 1));
    EXPECT_EQ(shape(1), std::tuple("macro", 6, 1, 3));
    EXPECT_EQ(shape(2), std::tuple("Image2", 4, 3, 1));
    // The third image starts at page 3, so its Z 1 is page 4. Counting from the start of the file
    // would give page 1.
    EXPECT_EQ(Output({"dump", "--set", "2", "--z", "1", file.string(), "-"}),
              Text(StoredSamples(kPage, 4)));
}

TEST(OmeTiffSetsTest, DescribeTheStartExperimenterAndZStepThatTheFileGives)
{
    const ScratchFolder folder;
    std::vector<PlaneFile> pages(3, kPage);
    pages[0].description = OmeDescription(
        "<Experimenter ID=\"Experimenter:0\" FirstName=\"Grace\" LastName=\"Hopper\" "
        "Email=\"grace@example.org\"/>"
        "<Experimenter ID=\"Experimenter:1\" FirstName=\"Ada\" LastName=\"Byron\"/>"
        "<Image ID=\"Image:0\"><AcquisitionDate>2021-03-04T05:06:07</AcquisitionDate><Pixels "
        "DimensionOrder=\"XYZCT\" Type=\"uint8\" SizeX=\"4\" SizeY=\"2\" SizeZ=\"3\" SizeC=\"1\" "
        "SizeT=\"1\"><Plane TheZ=\"0\" PositionZ=\"10\"/><Plane TheZ=\"1\" PositionZ=\"11.5\"/>"
        "<Plane TheZ=\"2\" PositionZ=\"13\"/></Pixels></Image>");
    WritePlaneFile(folder / "dated.ome.tif", pages);
    const auto set = nlohmann::json::parse(
        Output({"info", (folder / "dated.ome.tif").string(), "--json"}))["sets"][0];
    EXPECT_EQ(set["zSpacing"], 1.5);
    EXPECT_EQ(set["attributes"]["Started"], "2021-03-04T05:06:07");
    EXPECT_EQ(set["attributes"]["Created"], "2021-03-04T05:06:07");
    // Of the two experimenters it is the second that is shown, and the expected text has two
    // spaces between the names.
    EXPECT_EQ(set["attributes"]["Experimenter"], "Ada  Byron");
}

TEST(OmeTiffSetsTest, DescribeLengthsAndWavelengthsInTheUnitsThatTheSetKeeps)
{
    // The Y pixel size in the unit of the X pixel size and Z lengths in micrometres, whatever
    // units the file gives them in; wavelengths in nanometres.
    struct Case {
        const char* pixels;
        // Attributes for the Plane elements, or an empty string for a file without such elements.
        const char* plane;
        double zSpacing;
        // The default serves the cases whose X and Y sizes are both 0.2 in micrometres.
        std::array<double, 2> pixelSize = {0.2, 0.2};
    };
    // A size without a unit is in micrometres. Z is always converted: 500 nm is 0.5. X keeps its
    // unit, so 200 nm stays 200, and Y follows X: in the last case 500 nm becomes 0.5 beside an X
    // of 0.25 micrometres. The fourth case has no PhysicalSizeZ and takes its step from the
    // planes.
    const Case kCases[] = {
        {"PhysicalSizeX=\"0.2\" PhysicalSizeY=\"0.2\" PhysicalSizeZ=\"500\" "
         "PhysicalSizeZUnit=\"nm\"",
         "", 0.5},
        {"PhysicalSizeX=\"200\" PhysicalSizeXUnit=\"nm\" PhysicalSizeY=\"200\" "
         "PhysicalSizeYUnit=\"nm\" PhysicalSizeZ=\"0.5\"",
         "",
         0.5,
         {200, 200}},
        {"PhysicalSizeX=\"200\" PhysicalSizeXUnit=\"nm\" PhysicalSizeY=\"200\" "
         "PhysicalSizeYUnit=\"nm\" PhysicalSizeZ=\"500\" PhysicalSizeZUnit=\"nm\"",
         "",
         0.5,
         {200, 200}},
        {"PhysicalSizeX=\"0.2\" PhysicalSizeY=\"0.2\"", "PositionZUnit=\"nm\"", 0.25},
        {"PhysicalSizeX=\"0.25\" PhysicalSizeY=\"500\" PhysicalSizeYUnit=\"nm\" "
         "PhysicalSizeZ=\"1\"",
         "",
         1,
         {0.25, 0.5}},
    };
    const ScratchFolder folder;
    for (const Case& each : kCases) {
        SCOPED_TRACE(each.pixels);
        std::vector<PlaneFile> pages(3, kPage);
        std::string planes;
        for (int z = 0; z < 3; ++z) {
            // True when the string is not empty. The positions are then 1000, 1250 and 1500 nm,
            // whose step of 250 nm must show as 0.25.
            if (*each.plane)
                planes += fmt::format("<Plane TheZ=\"{}\" PositionZ=\"{}\" {}/>", z, 1000 + 250 * z,
                                      each.plane);
        }
        pages[0].description = OmeDescription(fmt::format(
            "<Image ID=\"Image:0\"><Pixels DimensionOrder=\"XYZCT\" Type=\"uint8\" SizeX=\"4\" "
            "SizeY=\"2\" SizeZ=\"3\" SizeC=\"1\" SizeT=\"1\" {}><Channel ID=\"Channel:0:0\" "
            "EmissionWavelength=\"0.509\" EmissionWavelengthUnit=\"\u00B5m\"/>{}</Pixels>"
            "</Image>",
            each.pixels, planes));
        WritePlaneFile(folder / "units.ome.tif", pages);
        const auto set = nlohmann::json::parse(
            Output({"info", (folder / "units.ome.tif").string(), "--json"}))["sets"][0];
        // These are exact comparisons, so a conversion that left a rounding error, such as
        // 0.5000000001 for 500 nm, would fail.
        EXPECT_EQ(set["zSpacing"], each.zSpacing);
        EXPECT_EQ(set["pixelSize"], nlohmann::json(each.pixelSize));
        // The file gives 0.509 micrometres, which is 509 nm. The case tables leave this value
        // alone, as it must not depend on the units of the lengths.
        EXPECT_EQ(set["channels"][0]["emission"], 509.0);
    }
}

} // namespace
} // namespace hx::test
