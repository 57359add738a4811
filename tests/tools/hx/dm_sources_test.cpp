// DM files as other writers lay them out, read by hx through the registered plug-in.

#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/dm_layout.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace hx::test {
namespace {

namespace fs = std::filesystem;

// Fixture for tests that compose a DM file in memory, write it to a scratch folder, run hx on it
// and compare the text, the JSON or the error it gives. Output serves where just the printed text
// matters, Hx where the exit code and the errors are checked too.
class DmSourcesTest : public testing::Test {
protected:
    // Returns the path so that a call can stand among the arguments of hx. A name used again
    // replaces the earlier file, which the loops over versions and units rely on.
    fs::path Write(const std::string& name, const Bytes& bytes) const
    {
        const fs::path path = folder / name;
        File(path, File::Mode::Create).Write(bytes);
        return path;
    }

    ScratchFolder folder;
};

TEST_F(DmSourcesTest, DumpsBigEndianPixelsDeclaredAsBytes)
{
    // Version 2 has no code for unsigned 16 bits: such pixels are stored as bytes.
    ByteWriter stored(ByteOrder::Big);
    // 1001 is 0x03E9 and is stored here as 03 E9. The first three values change when their bytes
    // are swapped, so a wrong order shows; 65535 is the highest a pixel can hold.
    for (const std::uint16_t value : {1, 1001, 2001, 65535})
        stored.U16(value);
    // The array has 8 elements of one byte for 2 x 2 pixels. The pixel type 10, which other tests
    // pair with 16-bit arrays, tells that two of them make a pixel.
    const DmTag image =
        DmImageEntry(10, {2, 2}, DmArray("Data", kDmOctet, 1, stored.Release()), ByteOrder::Big);
    const fs::path path =
        Write("old.dm3", DmTagFile(DmGroup("", {DmList("ImageList", {image})}), 2, ByteOrder::Big));
    ByteWriter expected;
    for (const std::uint16_t value : {1, 1001, 2001, 65535})
        expected.U16(value);
    EXPECT_EQ(Output({"dump", path, "-"}), AsText(expected.Data()));
}

TEST_F(DmSourcesTest, DumpsAFileThatEndsWithItsTags)
{
    // As some writers leave it: without the 8 bytes that close the tags.
    ByteWriter stored(ByteOrder::Little);
    for (const std::uint16_t value : {1, 1001, 2001, 65535})
        stored.U16(value);
    const Bytes pixels = stored.Release();
    const DmTag image =
        DmImageEntry(10, {2, 2}, DmArray("Data", kDmUShort, 2, pixels), ByteOrder::Little);
    // Written whole first, then shortened by the closing 8 bytes. The pixels lie before those, so
    // the dump must still give all four.
    Bytes file = DmTagFile(DmGroup("", {DmList("ImageList", {image})}), 3, ByteOrder::Little);
    file.resize(file.size() - 8);
    EXPECT_EQ(Output({"dump", Write("open.dm3", file), "-"}), AsText(pixels));

    // Cut inside its tags, it is damaged rather than a file without images.
    file.resize(file.size() - 20);
    // With the 8 bytes taken before, 28 are now missing. The file must be refused with a reason
    // and not be listed as one that has no sets.
    const ProgramResult cut = Hx({"info", Write("cut.dm3", file)});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_THAT(cut.errors, testing::HasSubstr("The set file header is corrupt. Not all the data "
                                               "could be read. (0x8440CB28)"));
}

TEST_F(DmSourcesTest, TellsWhyTagsNestedTooDeeplyAreRefused)
{
    const ByteOrder order = ByteOrder::Little;
    const DmTag image = DmImageEntry(10, {3, 2}, DmArray("Data", kDmUShort, 2, Bytes(12)), order);
    for (const std::uint32_t version : {3U, 4U}) {
        SCOPED_TRACE(version);
        // Puts the nested groups ahead of the image list, so the reader has to get through them
        // before it finds the image.
        const auto nested = [&](int depth) {
            const DmTag root =
                DmGroup("", {DmNestedGroups("Deep", depth), DmList("ImageList", {image})});
            return DmTagFile(root, version, order);
        };
        // 256 is the greatest depth accepted and 257, below, the first refused; both are tried in
        // either version so that the two keep the same limit. The name ends in .dm4 for version 3
        // as well.
        const auto info =
            nlohmann::json::parse(Output({"info", Write("deep.dm4", nested(256)), "--json"}));
        EXPECT_EQ(info["sets"].size(), 1U);
        const ProgramResult deeper = Hx({"info", Write("deeper.dm4", nested(257))});
        EXPECT_EQ(deeper.exitCode, 1);
        EXPECT_THAT(deeper.errors, testing::HasSubstr("The set file header is corrupt. Tag groups "
                                                      "nest too deeply. (0x8440CB28)"));
    }
    // A file that names no version of a tag stream, nor holds DM2.5 records, has no more to say.
    const ProgramResult text = Hx({"info", Write("notes.dm3", Bytes{'n', 'o', 't', 'e', 's'})});
    EXPECT_EQ(text.exitCode, 1);
    // EndsWith includes the line end, so a reason added after the general message would fail here.
    // The code also differs from that of a corrupt header.
    EXPECT_THAT(text.errors,
                testing::EndsWith(": Cannot open the destination file specified. (0x8440CB2E)\n"));
}

TEST_F(DmSourcesTest, DescribesAVersion4FileWhoseTagsRepeatALabel)
{
    const ByteOrder order = ByteOrder::Little;
    // Two entries of one group carry the same label. The file must still open with its one set, so
    // a repeated label may not be taken for damage.
    const DmTag tags =
        DmGroup("ImageTags", {DmText("Note", u"first", order), DmText("Note", u"second", order)});
    const DmTag image =
        DmImageEntry(10, {3, 2}, DmArray("Data", kDmUShort, 2, Bytes(12)), order, {tags});
    const fs::path path =
        Write("notes.dm4", DmTagFile(DmGroup("", {DmList("ImageList", {image})}), 4, order));
    const auto info = nlohmann::json::parse(Output({"info", path, "--json"}));
    ASSERT_EQ(info["sets"].size(), 1U);
    EXPECT_EQ(std::tuple(info["sets"][0]["width"], info["sets"][0]["height"]), std::tuple(3, 2));
}

TEST_F(DmSourcesTest, DescribesUnitsWithoutTheirNulAndNoCalibrationOfAScaleOf0)
{
    const ByteOrder order = ByteOrder::Little;
    // Builds a file of one 2 x 2 image whose two axes share the scale and units given.
    const auto file = [&](float scale, std::u16string_view units) {
        DmTag image = DmImageEntry(10, {2, 2}, DmArray("Data", kDmUShort, 2, Bytes(8)), order);
        // The calibrations go into the first group of the image entry, one axis for each
        // dimension. This has to happen before the image is put into the list below.
        image.entries[0].entries.push_back(DmCalibrations(
            {DmAxis(0, scale, units, order), DmAxis(0, scale, units, order)}, order));
        return DmTagFile(DmGroup("", {DmList("ImageList", {image})}), 4, order);
    };
    // The length of 3 keeps the NUL in the units. Without it the view would end at the NUL, and
    // the case would test plain "nm".
    const auto nul = nlohmann::json::parse(
        Output({"info", Write("nul.dm4", file(0.5F, std::u16string_view(u"nm\0", 3))), "--json"}));
    EXPECT_EQ(nul["sets"][0]["unit"], "nm");
    EXPECT_EQ(nul["sets"][0]["pixelSize"], nlohmann::json::parse("[0.5, 0.5]"));
    const auto none =
        nlohmann::json::parse(Output({"info", Write("zero.dm4", file(0, u"nm")), "--json"}));
    // A scale of 0 takes the unit away too, although the file names one.
    EXPECT_TRUE(none["sets"][0]["pixelSize"].is_null());
    EXPECT_TRUE(none["sets"][0]["unit"].is_null());
}

TEST_F(DmSourcesTest, GivesTheHeightsScaleInTheWidthsUnitOrNoCalibrationWhereItIsNoLength)
{
    struct UnitsCase {
        const char* name;
        float scaleX;
        std::u16string_view unitsX;
        float scaleY;
        std::u16string_view unitsY;
        // Expected value as JSON text, so that one field can hold an array as well as null.
        const char* pixelSize;
        /// In JSON, as the pixel size.
        const char* unit;
    };
    // The height is converted to the unit of the width: 0.25 µm are 250 nm, 500 nm are 0.5 µm, and
    // 0.5 in are 12.7 mm. If the height has no unit, or neither unit is a length, the numbers stay
    // as they are under the width's unit. If just one of two named units is a length, there is no
    // calibration at all.
    const UnitsCase cases[] = {
        {"micrometres high", 0.5F, u"nm", 0.25F, u"\u00B5m", "[0.5, 250]", R"("nm")"},
        {"nanometres high", 0.25F, u"\u00B5m", 500, u"nm", "[0.25, 0.5]", R"("\u00B5m")"},
        {"inches high", 0.5F, u"mm", 0.5F, u"in", "[0.5, 12.7]", R"("mm")"},
        {"height of no units", 0.5F, u"nm", 0.25F, u"", "[0.5, 0.25]", R"("nm")"},
        {"the same units of no length", 0.5F, u"1/nm", 0.25F, u"1/nm", "[0.5, 0.25]", R"("1/nm")"},
        {"other units of no length", 0.5F, u"1/nm", 0.25F, u"eV", "[0.5, 0.25]", R"("1/nm")"},
        {"energy high", 0.5F, u"nm", 0.25F, u"eV", "null", "null"},
        {"no length wide", 0.5F, u"eV", 0.25F, u"nm", "null", "null"},
    };
    const ByteOrder order = ByteOrder::Little;
    for (const UnitsCase& test : cases) {
        SCOPED_TRACE(test.name);
        DmTag image = DmImageEntry(10, {2, 2}, DmArray("Data", kDmUShort, 2, Bytes(8)), order);
        image.entries[0].entries.push_back(
            DmCalibrations({DmAxis(0, test.scaleX, test.unitsX, order),
                            DmAxis(0, test.scaleY, test.unitsY, order)},
                           order));
        const fs::path path =
            Write("units.dm4", DmTagFile(DmGroup("", {DmList("ImageList", {image})}), 4, order));
        const auto info = nlohmann::json::parse(Output({"info", path, "--json"}));
        EXPECT_EQ(info["sets"][0]["pixelSize"], nlohmann::json::parse(test.pixelSize));
        EXPECT_EQ(info["sets"][0]["unit"], nlohmann::json::parse(test.unit));
    }
}

TEST_F(DmSourcesTest, DescribesADm25CalibrationRecordWhoseLengthIs0)
{
    ByteWriter out(ByteOrder::Big);
    // The length of 16 covers four 16-bit fields and the 8 bytes of pixels, 2 x 2 of two bytes
    // each.
    out.I16(-1).I32(16).U16(2).U16(2).U16(0).U16(10).Zeros(8);
    // Its length says nothing of the unit code, the two scales and the two origins.
    out.I16(8).I32(0).I16(2).F32(0.5F).F32(0.25F).F32(0).F32(0);
    // Again a length of 0 with data behind it, here 4 bytes, which must be passed to reach the
    // closing record.
    out.I16(31).I32(0).F32(0.5F);
    out.I16(0).I32(0);
    const auto info =
        nlohmann::json::parse(Output({"info", Write("old.dm", out.Release()), "--json"}));
    // The unit code 2 comes out as nm, and the scales keep the order of width, then height.
    EXPECT_EQ(info["sets"][0]["unit"], "nm");
    EXPECT_EQ(info["sets"][0]["pixelSize"], nlohmann::json::parse("[0.5, 0.25]"));
}

TEST_F(DmSourcesTest, LeavesOutTheImagesBeyondThoseThatTheSetsOfAFileHold)
{
    // Each image of a DM2.5 file is a set of one channel; a file of 131,073 one-byte images holds
    // one too many.
    ByteWriter out(ByteOrder::Big);
    // Each record has a length of 9: four 16-bit fields and one pixel. The pixel values wrap after
    // 255, which does not matter as just the sets are counted.
    for (int i = 0; i < 131'073; ++i)
        out.I16(-1).I32(9).U16(1).U16(1).U16(0).U16(6).U8(std::uint8_t(i));
    out.I16(0).I32(0);
    // Run through Hx because both are expected at once: a full JSON description of the sets that
    // fit, and an exit code of 1 for the one left out.
    const ProgramResult info = Hx({"info", Write("many.dm", out.Release()), "--json"});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(info.output)["sets"].size(), 131'072U);
    // Sets are numbered from 1, so the one beyond 131,072 is named 131073.
    EXPECT_THAT(info.errors, testing::HasSubstr("many - Set 131073"));
    EXPECT_THAT(info.errors, testing::HasSubstr("The sets of a file hold at most 131,072 channels "
                                                "together. (0x8440CB33)"));
}

TEST_F(DmSourcesTest, LeavesOutEachImageThatCannotBeDescribedAndOpensTheOthers)
{
    const ByteOrder order = ByteOrder::Little;
    // An intact image of a single 16-bit pixel, used on both sides of the one under test.
    const auto pixel = [&](std::uint16_t value) {
        ByteWriter stored(order);
        stored.U16(value);
        return DmImageEntry(10, {1, 1}, DmArray("Data", kDmUShort, 2, stored.Release()), order);
    };
    // Places the image under test second of three, so the result shows that reading goes on after
    // it and that the set behind it keeps its number.
    const auto tagFile = [&](DmTag image, std::uint32_t version) {
        const DmTag root =
            DmGroup("", {DmList("ImageList", {pixel(5), std::move(image), pixel(7)})});
        return DmTagFile(root, version, order);
    };
    // Each record of a DM2.5 file is an image of its own: one byte of its own width.
    const auto records = [](std::uint16_t middleWidth) {
        ByteWriter out(ByteOrder::Big);
        // The casts give the three values one type, without which the list could not be deduced.
        for (const std::uint16_t width : {std::uint16_t(1), middleWidth, std::uint16_t(1)})
            out.I16(-1).I32(9).U16(width).U16(1).U16(0).U16(6).U8(3);
        out.I16(0).I32(0);
        return out.Release();
    };
    // 2 x 2 pixels of 16 bits need 8 bytes, so 6 are too few.
    const Bytes ushorts = Bytes(6);
    const std::string kShort = "The set file image data is corrupt. An image of the file claims "
                               "more pixels than the file stores for it. (0x8440CB29)";
    const std::string kNoSize = "The set file header is corrupt. An image of the file has a size "
                                "of 0 or beyond 2^31 - 1. (0x8440CB28)";
    // Each case breaks one thing. The five dimensions of 1 still come to the one pixel stored, so
    // just their number is wrong. Pixel type 23 takes 4 bytes, as the thumbnails of another test
    // show with 16 bytes for 2 x 2, so a single pixel with 2 bytes is short.
    const std::tuple<std::string, Bytes, std::string> cases[] = {
        {"zero.dm4",
         tagFile(DmImageEntry(10, {0, 1}, DmArray("Data", kDmUShort, 2, Bytes(2)), order), 4),
         kNoSize},
        {"five.dm4",
         tagFile(DmImageEntry(10, {1, 1, 1, 1, 1}, DmArray("Data", kDmUShort, 2, Bytes(2)), order),
                 4),
         "The set file header is corrupt. Too many dimensions. (0x8440CB28)"},
        {"short.dm3",
         tagFile(DmImageEntry(10, {2, 2}, DmArray("Data", kDmUShort, 2, ushorts), order), 3),
         kShort},
        {"packed.dm4",
         tagFile(DmImageEntry(23, {1, 1}, DmArray("Data", kDmUShort, 2, Bytes(2)), order), 4),
         kShort},
        {"zero.dm", records(0), kNoSize},
    };
    for (const auto& [name, bytes, reason] : cases) {
        SCOPED_TRACE(name);
        const fs::path path = Write(name, bytes);
        // The sets are named after the file without its extension, so zero.dm4 and zero.dm both
        // give "zero - Set 1".
        const std::string base = fs::path(name).stem().string();
        const ProgramResult info = Hx({"info", path, "--json"});
        EXPECT_EQ(info.exitCode, 1);
        const nlohmann::json sets = nlohmann::json::parse(info.output)["sets"];
        // An assertion that ends the test, because indexing a constant JSON array past its end is
        // undefined.
        ASSERT_EQ(sets.size(), 2U);
        // The third image stays Set 3: numbers follow the place in the file, not the count of sets
        // that opened.
        EXPECT_EQ(std::tuple(sets[0]["name"], sets[1]["name"]),
                  std::tuple(base + " - Set 1", base + " - Set 3"));
        // Compared as a whole, so a second message or any other text on the error stream would
        // fail.
        EXPECT_EQ(info.errors, "hx: Image set \"" + base + " - Set 2\" of " + path.string() +
                                   " was left out: " + reason + "\n");
    }

    // With no image left, the file is refused for the first reason.
    const DmTag zero = DmImageEntry(10, {0, 1}, DmArray("Data", kDmUShort, 2, Bytes(2)), order);
    const DmTag five =
        DmImageEntry(10, {1, 1, 1, 1, 1}, DmArray("Data", kDmUShort, 2, Bytes(2)), order);
    // The image of width 0 comes first, so its reason is expected and not that of the five
    // dimensions.
    const fs::path none =
        Write("none.dm4", DmTagFile(DmGroup("", {DmList("ImageList", {zero, five})}), 4, order));
    const ProgramResult refused = Hx({"info", none});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "");
    // The message names the file and not a set, and no line tells of an image left out.
    EXPECT_EQ(refused.errors, "hx: " + none.string() + ": " + kNoSize + "\n");
}

TEST_F(DmSourcesTest, CountsTheSetsLeftOutThatTheLogNoLongerNames)
{
    // One image that opens, and more of no size than the engine's log holds entries: a thousand
    // are told one by one, and the one after them with the rest of the file.
    const ByteOrder order = ByteOrder::Little;
    std::vector<DmTag> images{
        DmImageEntry(10, {1, 1}, DmArray("Data", kDmUShort, 2, Bytes(2)), order)};
    // Fills places 2 to 1002 with copies, which makes 1,001 images that cannot be described.
    images.resize(1002, DmImageEntry(10, {0, 1}, DmArray("Data", kDmUShort, 2, Bytes(2)), order));
    const fs::path path = Write(
        "many.dm4", DmTagFile(DmGroup("", {DmList("ImageList", std::move(images))}), 4, order));
    const ProgramResult info = Hx({"info", path, "--json"});
    EXPECT_EQ(info.exitCode, 1);
    // The first image must still be listed, however many behind it fail.
    EXPECT_EQ(nlohmann::json::parse(info.output)["sets"][0]["name"], "many - Set 1");
    std::vector<std::string> lines;
    std::istringstream errors(info.errors);
    // getline drops the line ends, so the last one adds no empty line to the count.
    for (std::string line; std::getline(errors, line);)
        lines.push_back(line);
    // Sets 2 to 1001 get an entry each and Set 1002 the closing one, 1,001 in all. The log keeps
    // the latest 1,000, so Set 2 is lost: one line counts it and 1,000 lines name Sets 3 to 1002.
    ASSERT_EQ(lines.size(), 1001U);
    EXPECT_EQ(lines[0], "hx: 1 earlier image set was left out, whose reason the log no longer "
                        "holds.");
    EXPECT_THAT(lines[1], testing::StartsWith("hx: Image set \"many - Set 3\" of "));
    EXPECT_THAT(lines[1000], testing::StartsWith("hx: Image set \"many - Set 1002\" of "));
    EXPECT_THAT(lines[1000], testing::HasSubstr("at most 1,000 images that cannot be described"));
}

TEST_F(DmSourcesTest, RefusesAnImageOfMoreChannelsThanASetHolds)
{
    // A byte a channel: 65,537 channels of one pixel.
    const ByteOrder order = ByteOrder::Little;
    // The fourth dimension counts the channels. The data holds exactly one byte for each, so the
    // size agrees and the limit of 65,536 is the one thing exceeded.
    const DmTag image =
        DmImageEntry(6, {1, 1, 1, 65'537}, DmArray("Data", kDmOctet, 1, Bytes(65'537)), order);
    const DmTag root = DmGroup("", {DmList("ImageList", {image})});
    const ProgramResult info = Hx({"info", Write("channels.dm4", DmTagFile(root, 4, order))});
    EXPECT_EQ(info.exitCode, 1);
    // The file has no other image, so it is refused outright and no set is described.
    EXPECT_THAT(info.errors,
                testing::HasSubstr("A set holds at most 65,536 channels. (0x8440CB33)"));
}

TEST_F(DmSourcesTest, DescribesTheImagesAfterTheirThumbnails)
{
    // As the microscope writes a file: the thumbnails come first in the image list.
    const ByteOrder order = ByteOrder::Little;
    std::vector<DmTag> list;
    std::vector<DmTag> named;
    // Three small images fill places 0 to 2 of the image list, and each gets an entry in the
    // thumbnail list that names its place, counted from 0.
    for (std::int32_t t = 0; t < 3; ++t) {
        list.push_back(DmImageEntry(23, {2, 2}, DmArray("Data", kDmULong, 4, Bytes(16)), order));
        named.push_back(DmGroup("", {DmLong("ImageIndex", t, order)}));
    }
    // The real image takes place 3, which no thumbnail entry names. Its 5 x 3 pixels of two bytes
    // make 30.
    list.push_back(DmImageEntry(10, {5, 3}, DmArray("Data", kDmUShort, 2, Bytes(30)), order));
    const DmTag root =
        DmGroup("", {DmList("ImageList", std::move(list)), DmList("Thumbnails", std::move(named))});
    const auto info = nlohmann::json::parse(
        Output({"info", Write("previewed.dm4", DmTagFile(root, 4, order)), "--json"}));
    ASSERT_EQ(info["sets"].size(), 1U);
    // The size tells which image was kept: a thumbnail would give 2 x 2.
    EXPECT_EQ(std::tuple(info["sets"][0]["width"], info["sets"][0]["height"]), std::tuple(5, 3));
}

TEST_F(DmSourcesTest, ConvertsIntoTheFileThatTheDestinationNamesOnlyAOneStackSource)
{
    const ByteOrder order = ByteOrder::Little;
    ByteWriter stored(order);
    // Twelve different values fill 2 x 2 x 3 pixels, so planes that were swapped or lost would
    // show. The highest, 11000, fits in 16 bits.
    for (std::uint16_t value = 0; value < 12; ++value)
        stored.U16(value * 1000);
    const Bytes pixels = stored.Release();
    // The third dimension makes three planes of one stack, not three sets, so a single destination
    // file is enough.
    const DmTag stack = DmImageEntry(10, {2, 2, 3}, DmArray("Data", kDmUShort, 2, pixels), order);
    const fs::path source =
        Write("stack.dm4", DmTagFile(DmGroup("", {DmList("ImageList", {stack})}), 4, order));
    Output({"convert", source, folder / "stack.fits"});
    ASSERT_TRUE(fs::is_regular_file(folder / "stack.fits"));
    // Reads the converted file back through hx, so the pixels must survive both the writing and
    // the reading unchanged.
    EXPECT_EQ(Output({"dump", folder / "stack.fits", "-"}), AsText(pixels));

    // Two sets would need two files: nothing is written, and the message shows the folder form.
    const DmTag plane = DmImageEntry(10, {2, 2}, DmArray("Data", kDmUShort, 2, Bytes(8)), order);
    // The same image listed twice is enough for two sets.
    const fs::path two =
        Write("two.dm4", DmTagFile(DmGroup("", {DmList("ImageList", {plane, plane})}), 4, order));
    const ProgramResult refused = Hx({"convert", two, folder / "two.fits"});
    // The refusal has an exit code of its own, 2, where files that cannot be read give 1.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.errors, testing::HasSubstr("are 2 stacks"));
    // The suggested folder is the destination without its extension, and the extension turns up as
    // the format. The slash in "two/" is part of the text expected.
    EXPECT_THAT(refused.errors, testing::HasSubstr((folder / "two/").string() + " --format fits"));
    EXPECT_FALSE(fs::exists(folder / "two.fits"));
}

} // namespace
} // namespace hx::test
