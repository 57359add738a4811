// LIF experiments as the commands show them: scans whose rows are not Y, tile scans, sweeps over
// excitation, and files whose claims their blocks cannot hold.

#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <array>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// The values run from 1 to 251 and start again: byte 250 holds 251 and byte 251 holds 1. No byte
// is 0, and since 251 is prime the run does not line up with planes of 12, 18 or 24 bytes, so
// neighbouring planes differ and a plane read from the wrong offset shows in a comparison.
Bytes Numbered(std::size_t size)
{
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(1 + i % 251);
    return data;
}

// GoogleTest builds a new fixture for each test, so every test has a folder of its own and the
// default name "scan.lif" cannot clash between tests. Within one test, a second Write under the
// same name takes the place of the first.
class LifSetsTest : public testing::Test {
protected:
    // Writes a file of a single element. The File is a temporary that ends with its statement,
    // before the path is returned, so the program run on that path meets no File object still
    // alive here. Tests that need several elements in one file call LifBytes themselves.
    fs::path Write(const LifTestElement& element, const std::string& name = "scan.lif") const
    {
        const fs::path path = folder / name;
        File(path, File::Mode::Create).Write(LifBytes({.elements = {element}}));
        return path;
    }

    // Runs the program's info command and returns the first entry of "sets". The exit code is
    // checked with EXPECT because ASSERT returns without a value and cannot stand in a function
    // that returns one. The parse therefore runs even after a failure, and output that is not JSON
    // throws, which fails the test.
    static nlohmann::json FirstSet(const fs::path& file)
    {
        const ProgramResult info = Hx({"info", file, "--json"});
        EXPECT_EQ(info.exitCode, 0) << info.errors;
        return nlohmann::json::parse(info.output)["sets"][0];
    }

    ScratchFolder folder;
};

// The dimensions are listed as X, Z, Y, so the second one, Z, supplies the rows and the third, Y,
// the planes. The 72 bytes are 6 x 4 x 3 pixels of one byte, with the byte of a pixel at z * 18 +
// y * 6 + x.
TEST_F(LifSetsTest, AnXzyScanShowsItsXzPlanesAlongY)
{
    // X 6, Z 4 and Y 3: the rows of each X-Z plane lie 18 bytes apart, its planes 6 apart.
    const LifTestElement scan{
        .name = "xzy",
        .channels = {{}},
        .dimensions = {{.id = 1, .count = 6, .length = "5e-06", .bytesInc = 1},
                       {.id = 3, .count = 4, .length = "3e-06", .bytesInc = 18},
                       {.id = 2, .count = 3, .length = "4e-06", .bytesInc = 6}},
        .blockId = "MemBlock_1",
        .data = Numbered(72)};
    const fs::path file = Write(scan);
    const nlohmann::json set = FirstSet(file);
    // The height is the count of Z, 4, and the set's "z" is the count of Y, 3. A reader that took
    // the axes by their ids instead of their order would give 3 and 4.
    EXPECT_EQ(std::tuple(set["width"], set["height"], set["z"]), std::tuple(6, 4, 3));
    // A length spans the distance from the first position to the last, so 4e-06 m over 3 positions
    // makes two steps of 2 micrometres.
    EXPECT_NEAR(set["zSpacing"].get<double>(), 2.0, 1e-6) << "the Y step, in micrometres";

    // The dump is expected plane by plane along Y, with the Z rows inside each plane. For y 1, z 2
    // and x 0 the source byte is 2 * 18 + 6 = 42, of value 43, and it lands at 1 * 24 + 2 * 6 = 36
    // in the output.
    std::string expected;
    for (int y = 0; y < 3; ++y)
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 6; ++x)
                expected += char(scan.data[std::size_t(z * 18 + y * 6 + x)]);
    const ProgramResult dump = Hx({"dump", file, "-"});
    EXPECT_EQ(dump.exitCode, 0) << dump.errors;
    EXPECT_EQ(dump.output, expected);
}

TEST_F(LifSetsTest, ThePixelHeightIsInTheUnitOfTheWidthWhateverUnitTheRowsName)
{
    // 60 columns and 40 rows: the steps are a 59th and a 39th of the lengths.
    struct UnitsCase {
        const char* name;
        std::string unitX;
        std::string lengthX;
        std::string unitY;
        std::string lengthY;
        // The expected width and height of a pixel, both in the one unit named by the next field.
        std::array<double, 2> pixelSize;
        const char* unit;
    };
    // A step is the length divided by one less than the count, then converted to the unit shown
    // for the width. In the third case 0.03 mm is 30000 nm, so the height is 30000 / 39 nm. Widths
    // in "m" or "um" are shown in micrometres while "nm" stays as it is, and an empty row unit
    // counts as metres: 2e-05 becomes 20 / 39 micrometres.
    const UnitsCase cases[] = {
        {"rows in micrometres", "m", "3e-05", "\u00B5m", "30", {30.0 / 59, 30.0 / 39}, "\u00B5m"},
        {"rows in metres", "um", "30", "m", "3e-05", {30.0 / 59, 30.0 / 39}, "\u00B5m"},
        {"rows in millimetres", "nm", "30000", "mm", "0.03", {30000.0 / 59, 30000.0 / 39}, "nm"},
        {"both in metres", "m", "3e-05", "m", "2e-05", {30.0 / 59, 20.0 / 39}, "\u00B5m"},
        {"rows of no unit", "m", "3e-05", "", "2e-05", {30.0 / 59, 20.0 / 39}, "\u00B5m"},
    };
    for (const UnitsCase& test : cases) {
        SCOPED_TRACE(test.name);
        const LifTestElement scan{
            .name = "units",
            .channels = {{}},
            .dimensions =
                {{.id = 1, .count = 60, .length = test.lengthX, .unit = test.unitX, .bytesInc = 1},
                 {.id = 2,
                  .count = 40,
                  .length = test.lengthY,
                  .unit = test.unitY,
                  .bytesInc = 60}},
            .blockId = "MemBlock_1",
            .data = Numbered(2400)};
        const nlohmann::json set = FirstSet(Write(scan));
        // Fatal, because the checks below index into the array and would have nothing to read if
        // the set gave no pixel size.
        ASSERT_TRUE(set["pixelSize"].is_array());
        // The file's lengths are floats.
        EXPECT_NEAR(set["pixelSize"][0].get<double>(), test.pixelSize[0], 1e-6 * test.pixelSize[0]);
        // The tolerance is relative, one part in a million, since the expected sizes range from
        // about 0.5 to about 770. A fixed tolerance that suited the nanometre case would be too
        // loose for the micrometre ones.
        EXPECT_NEAR(set["pixelSize"][1].get<double>(), test.pixelSize[1], 1e-6 * test.pixelSize[1]);
        EXPECT_EQ(set["unit"], test.unit);
    }
}

// The dimension added to a plain 4 x 3 stack decides what its steps become: id 10 makes positions,
// while ids 9 and 5 make channels told apart by excitation and by emission.
TEST_F(LifSetsTest, ATileScanHasAPositionForEachTileAndASweepAChannelForEachStep)
{
    // The four numbers are width, height, channels and Z planes, so this is a single plane of 12
    // bytes. The four tiles pushed next lie 12 bytes apart, which is why the data is replaced by 4
    // * 12 = 48 bytes.
    LifTestElement tiles = LifStack("tiles", "MemBlock_1", 4, 3, 1, 1);
    tiles.dimensions.push_back({.id = 10, .count = 4, .unit = "", .bytesInc = 12});
    tiles.data = Numbered(48);
    const nlohmann::json tileSet = FirstSet(Write(tiles, "tiles.lif"));
    EXPECT_EQ(tileSet["positions"], 4);
    const ProgramResult dump = Hx({"dump", folder / "tiles.lif", "-"});
    // The tiles follow one another in the block and the dump goes through the positions in order,
    // so the output equals the whole block.
    EXPECT_EQ(dump.output, std::string(tiles.data.begin(), tiles.data.end()));

    LifTestElement sweep = LifStack("sweep", "MemBlock_1", 4, 3, 1, 1);
    // Origin and length are in metres: 4.88e-07 is 488 nm, and one step of 1e-08 further gives 498
    // nm for the second channel.
    sweep.dimensions.push_back(
        {.id = 9, .count = 2, .origin = "4.88e-07", .length = "1e-08", .bytesInc = 12});
    sweep.data = Numbered(24);
    const nlohmann::json channels = FirstSet(Write(sweep, "sweep.lif"))["channels"];
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[1]["name"], "498 nm");
    EXPECT_NEAR(channels[1]["excitation"].get<double>(), 498, 1e-3);
    // A sweep over excitation says nothing of the emission, so the value is null rather than a
    // copy of the excitation.
    EXPECT_TRUE(channels[1]["emission"].is_null());

    // A tint, 0x00BBGGRR, is written as #RRGGBB: 530 and 540 nm are 0x00FF48 and 0x00FF6D.
    LifTestElement emission = LifStack("emission", "MemBlock_1", 4, 3, 1, 1);
    emission.dimensions.push_back(
        {.id = 5, .count = 2, .origin = "5.3e-07", .length = "1e-08", .bytesInc = 12});
    emission.data = Numbered(24);
    const nlohmann::json tinted = FirstSet(Write(emission, "emission.lif"))["channels"];
    ASSERT_EQ(tinted.size(), 2u);
    // The low byte of the number is red, so it comes first in the text: 0x00FF48 has red 48, green
    // FF and blue 00, which reads #48FF00.
    EXPECT_EQ(std::tuple(tinted[0]["tint"], tinted[1]["tint"]), std::tuple("#48FF00", "#6DFF00"));
}

// The emission has the smaller byte step, so it changes fastest: channel c has emission c % 2 and
// excitation c / 2, and its plane starts at byte 12 * c. Channel 1 is therefore 520 nm at 450 nm.
// Names give the emission first and the excitation second.
TEST_F(LifSetsTest, ASweepOverBothWavelengthsNamesEachChannelByBoth)
{
    // Emission 500 and 520 nm, 12 bytes apart, at each of excitation 450 and 480 nm, 24 apart.
    LifTestElement sweep = LifStack("both", "MemBlock_1", 4, 3, 1, 1);
    sweep.dimensions.push_back(
        {.id = 5, .count = 2, .origin = "5e-07", .length = "2e-08", .bytesInc = 12});
    sweep.dimensions.push_back(
        {.id = 9, .count = 2, .origin = "4.5e-07", .length = "3e-08", .bytesInc = 24});
    sweep.data = Numbered(48);
    const fs::path file = Write(sweep, "both.lif");
    const nlohmann::json channels = FirstSet(file)["channels"];
    const std::array<std::string, 4> names = {"500 nm, 450 nm", "520 nm, 450 nm", "500 nm, 480 nm",
                                              "520 nm, 480 nm"};
    ASSERT_EQ(channels.size(), names.size());
    for (std::size_t c = 0; c < names.size(); ++c) {
        EXPECT_EQ(channels[c]["name"], names[c]);
        EXPECT_NEAR(channels[c]["emission"].get<double>(), c % 2 ? 520 : 500, 1e-3);
        EXPECT_NEAR(channels[c]["excitation"].get<double>(), c / 2 ? 480 : 450, 1e-3);
    }
    // One excitation names nothing that the emissions do not.
    sweep.dimensions.back().count = 1;
    // The excitation was pushed last, so back() is the dimension cut to one step. The 48 bytes of
    // data stay, though the dimensions now reach only the first 24. A new file name keeps both.lif
    // as it was, since the conversion below still reads it.
    const nlohmann::json one = FirstSet(Write(sweep, "one.lif"))["channels"];
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(std::tuple(one[0]["name"], one[1]["name"]), std::tuple("500 nm", "520 nm"));
    sweep.dimensions.back().count = 2;

    // Each channel is a file of its own, named for it.
    const fs::path copies = folder / "copies";
    fs::create_directory(copies);
    const ProgramResult convert = Hx({"convert", file, copies});
    EXPECT_EQ(convert.exitCode, 0) << convert.errors;
    for (std::size_t c = 0; c < names.size(); ++c) {
        // A copy is named for its set and channel. The set is called "both - both" after the stem
        // of the file and the name of the element, and the channel name follows the underscore.
        const fs::path copy = copies / ("both - both_" + names[c] + ".tif");
        const ProgramResult dump = Hx({"dump", copy, "-"});
        EXPECT_EQ(dump.output, std::string(sweep.data.begin() + std::ptrdiff_t(12 * c),
                                           sweep.data.begin() + std::ptrdiff_t(12 * c + 12)))
            << copy;
    }
}

// Channel records and sweep steps multiply: two records at three steps give six channels, with the
// record changing fastest. The name needs both parts, as the record alone would repeat at each
// step and the wavelength alone at each record.
TEST_F(LifSetsTest, EachChannelOfASweepOverSeveralChannelsIsToldApart)
{
    // Two channel records 12 bytes apart, at each of two or three steps 24 bytes apart.
    struct SweepCase {
        const char* name;
        LifTestDimension sweep;
        std::string extraXml;
        // The expected names in channel order, which also sets how many channels the set must
        // have.
        std::vector<std::string> names;
        /// 0 for none.
        std::vector<double> emissions;
    };
    // The step is the length over one less than the count: 4e-08 m over 3 steps is 20 nm, so the
    // excitations are 405, 425 and 445 nm. In the last case the filter gives the first record an
    // emission of 500 nm, which replaces "Channel 1" in its names, while the second record keeps
    // its numbered name and has no emission.
    const SweepCase cases[] = {
        {"excitation",
         {.id = 9, .count = 3, .origin = "4.05e-07", .length = "4e-08", .bytesInc = 24},
         "",
         {"Channel 1, 405 nm", "Channel 2, 405 nm", "Channel 1, 425 nm", "Channel 2, 425 nm",
          "Channel 1, 445 nm", "Channel 2, 445 nm"},
         {0, 0, 0, 0, 0, 0}},
        {"emission",
         {.id = 5, .count = 2, .origin = "5e-07", .length = "2e-08", .bytesInc = 24},
         "",
         {"Channel 1, 500 nm", "Channel 2, 500 nm", "Channel 1, 520 nm", "Channel 2, 520 nm"},
         {500, 500, 520, 520}},
        // The first record's filter names it by its emission at every step.
        {"excitation with a filter",
         {.id = 9, .count = 2, .origin = "4.05e-07", .length = "2e-08", .bytesInc = 24},
         R"(<FilterSettingRecord ObjectName="Emission" ClassName="CSpectrophotometer" )"
         R"(Attribute="Wavelength" Description="Emission right" Data="0" Variant="500" )"
         R"(VariantType="5"/>)",
         {"500 nm, 405 nm", "Channel 2, 405 nm", "500 nm, 425 nm", "Channel 2, 425 nm"},
         {500, 0, 500, 0}},
    };
    for (const SweepCase& test : cases) {
        SCOPED_TRACE(test.name);
        LifTestElement element = LifStack("sweep", "MemBlock_1", 4, 3, 2, 1);
        element.dimensions.push_back(test.sweep);
        element.extraXml = test.extraXml;
        // One step holds two planes of 12 bytes, so three steps need 72 bytes and two need 48.
        element.data = Numbered(24 * std::size_t(test.sweep.count));
        const fs::path file = Write(element, "sweep.lif");
        const nlohmann::json channels = FirstSet(file)["channels"];
        ASSERT_EQ(channels.size(), test.names.size());
        for (std::size_t c = 0; c < test.names.size(); ++c) {
            EXPECT_EQ(channels[c]["name"], test.names[c]);
            const nlohmann::json& emission = channels[c]["emission"];
            // A channel without an emission shows null, which is read as 0 here to match the 0 in
            // the table.
            EXPECT_NEAR(emission.is_null() ? 0 : emission.get<double>(), test.emissions[c], 1e-3);
        }

        // Each channel is a file of its own, named for it and holding its own plane.
        const fs::path copies = folder / test.name;
        // A folder for each case keeps the copies of one case out of the count made for the next.
        fs::create_directory(copies);
        const ProgramResult convert = Hx({"convert", file, copies});
        ASSERT_EQ(convert.exitCode, 0) << convert.errors;
        // Counting the files catches two channels whose names came out alike, where one copy would
        // have replaced the other.
        EXPECT_EQ(std::distance(fs::directory_iterator(copies), fs::directory_iterator()),
                  std::ptrdiff_t(test.names.size()));
        for (std::size_t c = 0; c < test.names.size(); ++c) {
            const fs::path copy = copies / ("sweep - sweep_" + test.names[c] + ".tif");
            const ProgramResult dump = Hx({"dump", copy, "-"});
            // The record moves the plane by 12 bytes and the step by 24: channel 3 is record 1 of
            // step 1 and starts at byte 12 + 24 = 36.
            const auto plane = element.data.begin() + std::ptrdiff_t(12 * (c % 2) + 24 * (c / 2));
            EXPECT_EQ(dump.output, std::string(plane, plane + 12)) << copy;
        }
    }
}

// Time has the smaller byte step here, so planes that are neighbours in the file belong to
// different times. The dump must reorder them, with the three Z planes of time 0 before those of
// time 1. The plane at time 1 and Z 0 is the second in the file, at byte 12, but the fourth in the
// dump.
TEST_F(LifSetsTest, ATimeSeriesThatListsTimeBeforeZDumpsEachPlaneAtItsPlace)
{
    // X 4, Y 3, then 2 time points 12 bytes apart and 3 Z positions 24 apart.
    LifTestElement series = LifStack("series", "MemBlock_1", 4, 3, 1, 1);
    series.dimensions.push_back({.id = 4, .count = 2, .length = "5", .unit = "s", .bytesInc = 12});
    series.dimensions.push_back({.id = 3, .count = 3, .length = "2e-06", .bytesInc = 24});
    series.data = Numbered(72);
    const fs::path file = Write(series);
    std::string expected;
    for (int t = 0; t < 2; ++t)
        for (int z = 0; z < 3; ++z)
            expected.append(series.data.begin() + t * 12 + z * 24,
                            series.data.begin() + t * 12 + z * 24 + 12);
    const ProgramResult dump = Hx({"dump", file, "-"});
    EXPECT_EQ(dump.exitCode, 0) << dump.errors;
    EXPECT_EQ(dump.output, expected) << "time slower than Z";
    const ProgramResult one = Hx({"dump", file, "-", "--time", "1", "--z", "0"});
    // Both indices count from 0. Three planes of 12 bytes come before time 1, so its first plane
    // starts at byte 36 of the full dump.
    EXPECT_EQ(one.output, expected.substr(36, 12));
}

TEST_F(LifSetsTest, TimePointsApartByLessThanAMillisecondShowAsTheSetGivesThem)
{
    // 400,000 points 2^-12 s apart, which single and double precision hold exactly: to the
    // millisecond, runs of them would show the same time.
    constexpr int kPoints = 400000;
    constexpr double kStep = 1.0 / 4096;
    LifTestElement series = LifStack("series", "MemBlock_1", 1, 1, 1, 1);
    // The length is 399,999 steps of 1/4096 s, which is 97.656005859375 s. One pixel of one byte
    // per point keeps the file small, and the pixels stay zero because the test reads nothing but
    // the times.
    series.dimensions.push_back(
        {.id = 4, .count = kPoints, .length = "97.656005859375", .unit = "s", .bytesInc = 1});
    series.data.resize(kPoints);
    const fs::path file = Write(series);
    const nlohmann::json times = FirstSet(file)["timePoints"];
    ASSERT_EQ(times.size(), std::size_t(kPoints));
    for (int i = 0; i < kPoints; ++i) {
        // Exact comparison is sound because i / 4096 has no rounding error in a double for these
        // i. The loop stops at the first mismatch, so that a general fault does not print hundreds
        // of thousands of failures.
        if (times[i].get<double>() != i * kStep) {
            ADD_FAILURE() << "time point " << i << " shows " << times[i].dump();
            break;
        }
    }
    EXPECT_THAT(Hx({"info", file}).output,
                HasSubstr("timePoints: [0.0,0.000244140625,0.00048828125,0.000732421875,"));
}

// The origin is a count of days whose fraction is the time of day. Day 2958465 is 31 December
// 9999, the last with a year of four digits, so one day more leaves "Modified" out, as does a
// number far beyond it.
TEST_F(LifSetsTest, ASeriesOriginTakenForADateShowsOnlyWhereADateCanName)
{
    // A series' origin is taken for the day its set was last changed. At noon, so that no time
    // zone moves the day.
    const struct {
        const char* origin;
        // The start of the expected text up to the "T", as the hour depends on the time zone; null
        // where the attribute must be missing.
        const char* shown;
    } kCases[] = {
        {"1000000.5", "4637-11-26T"},
        {"2958465.5", "9999-12-31T"},
        {"2958466.5", nullptr},
        {"1e15", nullptr},
    };
    for (const auto& [origin, shown] : kCases) {
        LifTestElement series = LifStack("series", "MemBlock_1", 1, 1, 1, 1);
        series.dimensions.push_back(
            {.id = 4, .count = 2, .origin = origin, .length = "1", .unit = "s", .bytesInc = 1});
        series.data.resize(2);
        // value() below gives an empty string if "Modified" is missing, so that case fails the
        // comparison instead of throwing.
        const nlohmann::json attributes = FirstSet(Write(series))["attributes"];
        if (shown)
            EXPECT_THAT(attributes.value("Modified", ""), testing::StartsWith(shown)) << origin;
        else
            EXPECT_FALSE(attributes.contains("Modified")) << origin << ": " << attributes;
    }
}

// Three steps of 0.015625 s make the length of 0.046875 s, and each step is 15,625 microseconds.
// The comparison is exact, so a residue left by the way through days and back would fail it.
TEST_F(LifSetsTest, TimePointsKeptInASetFileShowAsTheDecimalsThatItWrites)
{
    // Steps of 2^-6 s, whole microseconds, which a set file writes as times of day and reads
    // back into days: they show as written, where milliseconds showed 0.016, 0.031 and 0.047.
    LifTestElement series = LifStack("series", "MemBlock_1", 1, 1, 1, 1);
    series.dimensions.push_back(
        {.id = 4, .count = 4, .length = "0.046875", .unit = "s", .bytesInc = 1});
    series.data.resize(4);
    const fs::path setFile = folder / "series.xml";
    // The source is written first, as an argument of the call, and the ".xml" name of the
    // destination asks for a set file.
    const ProgramResult convert = Hx({"convert", Write(series), setFile});
    ASSERT_EQ(convert.exitCode, 0) << convert.errors;
    EXPECT_EQ(FirstSet(setFile)["timePoints"],
              nlohmann::json::parse("[0.0, 0.015625, 0.03125, 0.046875]"));
}

TEST_F(LifSetsTest, ASweepOfMoreChannelsThanASetHoldsIsRefusedWithItsReason)
{
    // Writes a sweep of one-pixel planes from 400 to 700 nm, one byte per step. The file is named
    // for its number of steps, so the two sweeps do not share a path.
    const auto sweep = [&](int steps) {
        LifTestElement scan = LifStack("sweep", "MemBlock_1", 1, 1, 1, 1);
        scan.dimensions.push_back(
            {.id = 5, .count = steps, .origin = "4e-07", .length = "3e-07", .bytesInc = 1});
        scan.data = Numbered(std::size_t(steps));
        return Write(scan, std::to_string(steps) + ".lif");
    };
    const nlohmann::json widest = FirstSet(sweep(65'536));
    ASSERT_EQ(widest["channels"].size(), 65'536U);
    // The last channel lies at origin plus length, 4e-07 + 3e-07 m, however many steps there are
    // between.
    EXPECT_EQ(widest["channels"][65'535]["name"], "700 nm");

    const ProgramResult wider = Hx({"info", sweep(65'537)});
    EXPECT_EQ(wider.exitCode, 1);
    // The refusal leaves standard output empty, so a script reading it gets no partial
    // description.
    EXPECT_EQ(wider.output, "");
    EXPECT_THAT(wider.errors, HasSubstr("A set holds at most 65,536 channels. (0x8440CB33)"));

    // Three such sweeps in one file: the third is left out, and the user told why.
    std::vector<LifTestElement> sweeps;
    // Each sweep is at the limit for one set, and two of them make 2 * 65,536 = 131,072 channels,
    // the limit for a file. The third passes it. Each has a block id of its own, which ties the
    // element to its data.
    for (int i = 1; i <= 3; ++i) {
        LifTestElement scan =
            LifStack("sweep " + std::to_string(i), "MemBlock_" + std::to_string(i), 1, 1, 1, 1);
        scan.dimensions.push_back(
            {.id = 5, .count = 65'536, .origin = "4e-07", .length = "3e-07", .bytesInc = 1});
        scan.data = Numbered(65'536);
        sweeps.push_back(std::move(scan));
    }
    const fs::path three = folder / "three.lif";
    File(three, File::Mode::Create).Write(LifBytes({.elements = sweeps}));
    const ProgramResult info = Hx({"info", three, "--json"});
    // The exit code reports the set left out, yet the output is still complete JSON with the two
    // sets that fit.
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(info.output)["sets"].size(), 2U);
    EXPECT_THAT(
        info.errors,
        HasSubstr("The sets of a file hold at most 131,072 channels together. (0x8440CB33)"));
}

TEST_F(LifSetsTest, AFileThatClaimsMoreThanItHoldsIsRefusedWithItsReason)
{
    LifTestElement series = LifStack("series", "MemBlock_1", 4, 3, 1, 1);
    // The count alone is far above the limit of 2^24 planes, while the element's data was made for
    // one plane. The refusal must come from the claim, without a plane being read.
    series.dimensions.push_back({.id = 4, .count = 200000000, .length = "10", .unit = "s"});
    const ProgramResult info = Hx({"info", Write(series)});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_THAT(info.errors, HasSubstr("A set holds at most 16,777,216 planes. (0x8440CB33)"));

    // An axis of no elements is the file's fault, told as such; the element beside it still opens.
    LifTestElement timeless = LifStack("timeless", "MemBlock_1", 2, 2, 1, 1);
    timeless.dimensions.push_back({.id = 4, .count = 0, .unit = "s"});
    // The element at fault comes first, so finding "kept" at index 0 shows that it neither stops
    // the reading nor leaves an empty set in its place.
    const fs::path both = folder / "timeless.lif";
    File(both, File::Mode::Create)
        .Write(LifBytes({.elements = {timeless, LifStack("kept", "MemBlock_2", 2, 2, 1, 1)}}));
    const ProgramResult left = Hx({"info", both, "--json"});
    EXPECT_EQ(nlohmann::json::parse(left.output)["sets"][0]["name"], "timeless - kept");
    EXPECT_THAT(left.errors, HasSubstr("\"timeless - timeless\" of " + both.string() +
                                       " was left out: The set file header is corrupt. A "
                                       "dimension of the element's pixels, rows or planes has "
                                       "no elements. (0x8440CB28)"));

    // A plane that the file ends inside fails with the library's message.
    LifTestElement stack = LifStack("stack", "MemBlock_1", 4, 3, 1, 2);
    Bytes cut = LifBytes({.elements = {stack}});
    // Each plane has 12 bytes, so losing the last 5 leaves 7 of the second plane and the whole of
    // the first. That is why the dump below asks for Z 1.
    cut.resize(cut.size() - 5);
    const fs::path file = folder / "cut.lif";
    File(file, File::Mode::Create).Write(cut);
    const ProgramResult dump = Hx({"dump", file, "-", "--z", "1"});
    EXPECT_EQ(dump.exitCode, 1);
    EXPECT_THAT(dump.errors, HasSubstr("The set file image data is corrupt. The file ends inside "
                                       "a plane. (0x8003CB29)"));
    // A copy fails for its source, not for the file it would write.
    const ProgramResult convert = Hx({"convert", file, folder / "copy.tif"});
    EXPECT_EQ(convert.exitCode, 1);
    EXPECT_THAT(convert.errors, HasSubstr("The file ends inside a plane. (0x8003CB29)"));
    EXPECT_THAT(convert.errors, Not(HasSubstr("Destination")));
}

} // namespace
} // namespace hx::test
