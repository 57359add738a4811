/*
 * Tests the reading of image series whose description is one file and whose planes are TIFF files
 * beside it. LeiOf builds the description from a LeiSeries, FileOf stores it as s.lei, and
 * MakePlanes writes the planes that it refers to. Tests of pixels need both, with the planes
 * written before the read; tests of labels and times go through Label, which needs the description
 * alone.
 */
#include "interfaces/host/frame.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "tests/HxStreamLib/formats/lei/support/lei_files.h"
#include "tests/support/frame_labels.h"

namespace hx::test {
namespace {

using stream::kInvalidSource;
using stream::kReadFailed;

constexpr std::uint32_t kChannel = 0x00680063;

struct LeiTest : StreamTest {
    LeiTest() : StreamTest(u"HxStreamLib.HxStream") {}

    std::filesystem::path FileOf(const LeiSeries& series)
    {
        return MakeFile("s.lei", LeiOf(series));
    }

    // Reads properties only, so that planes can be described, twelve of them for instance, without
    // any TIFF file.
    api::Image Label(const LeiSeries& series)
    {
        return Open(FileOf(series), hxSTREAM_READ_PROPERTIES).Read();
    }

    // The height of 6 and the default width of 9 are those that LeiOf describes; another width
    // makes planes that do not fit. Returns the planes as one stack to compare with.
    api::Image MakePlanes(hxPixelTypeCode type, int count, int width = 9)
    {
        const api::Image stack = NoiseImage(type, width, 6, count);
        for (int i = 0; i < count; ++i)
            Write("p" + std::to_string(i) + ".tif", MakeImage(type, width, 6, Samples(stack, i)));
        return stack;
    }
};

TEST_F(LeiTest, ReadsEachPlaneFromItsOwnFile)
{
    const std::tuple<hxPixelTypeCode, int, int> kinds[] = {
        {hxptGray8, 8, 1}, {hxptGray16, 12, 1}, {hxptRGB16, 16, 3}};
    for (const auto& [type, bits, samples] : kinds) {
        const api::Image stack = MakePlanes(type, 3);
        const auto file = FileOf({3, bits, samples, {{'z', 3, u"3e-06 m"}}});
        EXPECT_EQ(Open(file).BitDepth(), bits);
        const api::Image image = Read(file);
        EXPECT_TRUE(SameImage(image, stack));
        EXPECT_EQ(image.Name(), u"s.lei");
        EXPECT_EQ(image.Description(), u"Pollen, 5 µm");
        // The description gives the length of a side, not of a pixel: 1.8e-05 m over 9 columns and
        // over 6 rows.
        EXPECT_EQ(PixelSizeOf(image), "2e-06 x 3e-06 m");
        ExpectPartialReadsAgree(file);

        const api::Image last = Read(file, [](auto& s) { s.SetStartFrame(2); });
        // The label counts from the start of the series, although the plane is the first of this
        // image: 2 x 3e-06 m / 3 = 2 µm.
        EXPECT_EQ(LabelsOf(last, 0), "z=2");
    }
}

TEST_F(LeiTest, APlaneThatIsMissingOrDoesNotFitFailsTheRead)
{
    MakePlanes(hxptGray8, 2);
    // Two planes exist where three are described. The next line asks for 16 bits of files that
    // have 8, and the last one for 9 columns where p0.tif now has 8.
    EXPECT_REPORTED(kReadFailed, Read(FileOf({.planes = 3})));
    EXPECT_REPORTED(kReadFailed, Read(FileOf({.bits = 16})));
    MakePlanes(hxptGray8, 1, 8);
    EXPECT_REPORTED(kReadFailed, Read(FileOf({})));
}

// The first dimension runs fastest. Plane 11 of 3 channels, 2 z and 4 times is 11 % 3 = 2, so
// Channel 3; then 11 / 3 = 3, so z index 1 and time index 1. A position is the origin plus index x
// length / size: 10 + 0.5 µm and 0.5 + 50000 s. Labels have six digits, so 100000.5 becomes
// 100000. Dimensions of size 0 and lengths without a unit give no label.
TEST_F(LeiTest, LabelsFollowTheOrderOfTheDimensions)
{
    const LeiDimension channels{kChannel, 3};
    const LeiDimension z{'z', 2, u"1e-06 m", u"1e-05 m"};
    const LeiDimension time{'t', 4, u"200000 s", u"0.5 s"};
    const std::tuple<std::vector<LeiDimension>, int, std::string_view> cases[] = {
        {{channels}, 2, "Channel 3"},
        {{channels}, 3, ""},
        {{time}, 1, "t=50000.5"},
        {{z, channels}, 3, "Channel 2, z=10.5"},
        {{channels, time}, 7, "Channel 2, t=100000"},
        {{channels, z, time}, 11, "Channel 3, z=10.5, t=50000.5"},
        {{{'z', 0, u"1 m"}, {kChannel, 0}, time}, 0, "t=0.5"},
        {{{'z', 2, u"1"}}, 1, ""},
    };
    for (const auto& [dimensions, plane, labels] : cases)
        EXPECT_EQ(LabelsOf(Label({.planes = 12, .dimensions = dimensions}), plane), labels);
}

TEST_F(LeiTest, SettingsNameTheChannelsAndStampsTimeThePlanes)
{
    const api::Image image = Label({
        .planes = 3,
        .dimensions = {{kChannel, 3}},
        .settings = {{u"SP Mirror 1 (left)", 5, 500},
                     {u"SP Mirror 1 (right)", 5, 535},
                     {u"SP Mirror 1 Stain", 8, 0, u"FITC"},
                     {u"SP Mirror 2 (left)", 3, 1},
                     {u"SP Mirror 2 (right)", 5, 620},
                     {u"SP Mirror 2 Stain", 8},
                     {u"Pinhole (left)", 5, 1}},
        .stamps = {u"2004:03:05,14:30:00: 123", u"2004:03:05,14:30:01:456", u"2004:13:05"},
    });
    // Left is excitation and right emission. For the second channel, the left value has type 3
    // instead of 5 and is ignored, and the empty stain leaves the numbered name.
    EXPECT_EQ(LabelsOf(image, 0), "FITC, em=535, ex=500");
    EXPECT_EQ(LabelsOf(image, 1), "Channel 2, em=620");
    // The first stamp dates the whole image. Milliseconds count only after a space, so the second
    // stamp ends in .000, and the month 13 gives no time.
    EXPECT_EQ(TimeText(image.Date(hxiiWholeImage)), "2004-03-05 14:30:00.123");
    EXPECT_EQ(TimeText(image.Frame(1).Time()), "2004-03-05 14:30:01.000");
    EXPECT_EQ(image.Frame(2).Time(), 0);
}

// The settings are in the directory twice, but the labels must be the same as if they were there
// once.
TEST_F(LeiTest, ABlockThatTheDirectoryNamesTwiceIsReadOnce)
{
    const api::Image image = Label({
        .planes = 2,
        .dimensions = {{kChannel, 2}},
        .settings = {{u"SP Mirror 1 (right)", 5, 535}, {u"SP Mirror 1 Stain", 8, 0, u"FITC"}},
        .repeatedBlock = 30,
    });
    EXPECT_EQ(LabelsOf(image, 0), "FITC, em=535");
    EXPECT_EQ(LabelsOf(image, 1), "Channel 2");
}

TEST_F(LeiTest, RefusesOtherSeriesAndSurvivesALoop)
{
    const LeiSeries refused[] = {{.planes = 0},
                                 {.bits = 20},
                                 {.samples = 2},
                                 {.version = 0x2700'0000},
                                 {.version = 0x2000'0001},
                                 {.extension = u"raw"},
                                 {.nameLength = 0},
                                 {.nextDirectory = 1 << 20}};
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStreamlei");
    for (const LeiSeries& series : refused)
        EXPECT_REPORTED(kInvalidSource, stream.Open(PathText(FileOf(series)))) << &series - refused;
    // The directory itself is at offset 16, so it names itself as the next one. Reading has to
    // end, with the planes counted once.
    EXPECT_EQ(Open(FileOf({.planes = 2, .nextDirectory = 16})).TotalFrames(), 2);
}

TEST_F(LeiTest, TheStreamOfThePlanesDoesNotKeepTheSeriesAlive)
{
    MakePlanes(hxptGray8, 1);
    api::Stream stream = api::Stream::Create(u"HxStreamLib.HxStreamlei");
    stream.Open(PathText(FileOf({})));
    stream.Read();
    // Detach hands over the one reference held here. A count above 0 after its release would mean
    // that something opened by Read still refers to the stream.
    EXPECT_EQ(stream.Detach()->Release(), 0);
}

TEST_F(LeiTest, SurvivesDamagedFiles)
{
    MakePlanes(hxptGray8, 2);
    ReadDamagedCopies({
        FileOf({.planes = 2, .dimensions = {{'z', 2, u"3e-06 m", u"1e-05 m"}, {'t', 1, u"2 s"}}}),
        FileOf({.planes = 2,
                .dimensions = {{kChannel, 2}},
                .settings = {{u"SP Mirror 1 (left)", 5, 500}, {u"SP Mirror 1 Stain", 8, 0, u"F"}},
                .stamps = {u"2004:03:05,14:30:00: 123", u"2004:03:05,14:30:01:456"}}),
    });
}

TEST_F(LeiTest, SurvivesDamagedPlanes)
{
    MakePlanes(hxptGray8, 2);
    // The damage is done to the second plane, while the file being read is the intact description.
    ReadDamagedCopies({folder / "p1.tif"}, FileOf({.planes = 2}));
}

} // namespace
} // namespace hx::test
