#include "interfaces/host/frame.h"
#include "platform/base/byte_writer.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "tests/support/frame_labels.h"

namespace hx::test {
namespace {

using stream::kInvalidSource;
using stream::kReadFailed;

constexpr std::uint32_t kChannel = 0x00680063;

struct Dimension {
    std::uint32_t id;
    int size;
    std::u16string length;
    std::u16string origin;
};

struct Setting {
    std::u16string key;
    std::uint16_t type;
    double number;
    std::u16string text;
};

/// A description of planes of 9 x 6 pixels, in "p0.tif", "p1.tif" and so on.
struct Series {
    int planes = 1;
    int bits = 8;
    int samples = 1;
    /// Those beyond x and y.
    std::vector<Dimension> dimensions;
    std::vector<Setting> settings;
    std::vector<std::u16string> stamps;
    std::uint32_t version = 0x2600'0000;
    std::u16string extension = u"TIF";
    int nameLength = 10;
    std::uint32_t nextDirectory = 0;
    /// The id of a block that the directory names a second time, after all the others.
    std::uint32_t repeatedBlock = 0;
};

ByteWriter& Fixed(ByteWriter& out, std::u16string text, std::size_t length)
{
    text.resize(length);
    return out.Append(ToUtf16Le(text));
}

ByteWriter& Counted(ByteWriter& out, const std::u16string& text)
{
    return Fixed(out.U32(text.size() + 1), text, text.size() + 1);
}

void WriteDimensions(ByteWriter& out, std::vector<Dimension> dimensions)
{
    dimensions.insert(dimensions.begin(), {{'x', 9, u"1.8e-05 m"}, {'y', 6, u"1.8e-05 m"}});
    Counted(Counted(Counted(out.Zeros(16), u"0"), u"255"), u"I").Zeros(4).U32(dimensions.size());
    for (const auto& [id, size, length, origin] : dimensions)
        Counted(Counted(out.U32(id).I32(size).Zeros(4), length), origin);
    Counted(Counted(out, u"Series"), u"Pollen, 5 µm");
}

Bytes LeiOf(const Series& series)
{
    const int entries = series.repeatedBlock ? 8 : 7;
    ByteWriter out;
    out.Text("IIII").U32(0x016033F0).U32(series.version).U32(16).U32(entries);
    std::size_t entry = out.Size();
    out.Zeros(8 * entries - 4).U32(series.nextDirectory);
    std::map<std::uint32_t, std::uint32_t> offsets;
    const auto block = [&](std::uint32_t id) -> ByteWriter& {
        offsets[id] = std::uint32_t(out.Size());
        out.Patch(entry, id).Patch(entry + 4, offsets[id]);
        entry += 8;
        return out.U32(id).Zeros(12);
    };

    Counted(block(10).Zeros(8).I32(series.nameLength), series.extension);
    block(15).I32(series.planes).I32(9).I32(6).I32(series.bits).I32(series.samples);
    for (int i = 0; i < series.planes; ++i)
        Fixed(out, u"P" + FormatInteger(i) + u".TIF", series.nameLength);
    WriteDimensions(block(20), series.dimensions);
    block(30).Zeros(4).U32(288).Zeros(16).U32(series.settings.size()).Zeros(4);
    for (const auto& [key, type, number, text] : series.settings)
        Fixed(Fixed(out.Zeros(128), key, 32), text, 32).U16(type).Zeros(6).F64(number).Zeros(16);
    block(40).U32(1).Zeros(4 + 12).U32(series.stamps.size());
    for (const std::u16string& stamp : series.stamps)
        Fixed(out, stamp, 32);
    block(60).Zeros(8 + 4 * 4);
    if (series.repeatedBlock)
        out.Patch(entry, series.repeatedBlock).Patch(entry + 4, offsets.at(series.repeatedBlock));
    return out.Release();
}

struct LeiTest : StreamTest {
    LeiTest() : StreamTest(u"HxStreamLib.HxStream") {}

    std::filesystem::path FileOf(const Series& series) { return MakeFile("s.lei", LeiOf(series)); }

    api::Image Label(const Series& series)
    {
        return Open(FileOf(series), hxSTREAM_READ_PROPERTIES).Read();
    }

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
        EXPECT_EQ(PixelSizeOf(image), "2e-06 x 3e-06 m");
        ExpectPartialReadsAgree(file);

        const api::Image last = Read(file, [](auto& s) { s.SetStartFrame(2); });
        EXPECT_EQ(LabelsOf(last, 0), "z=2");
    }
}

TEST_F(LeiTest, APlaneThatIsMissingOrDoesNotFitFailsTheRead)
{
    MakePlanes(hxptGray8, 2);
    EXPECT_REPORTED(kReadFailed, Read(FileOf({.planes = 3})));
    EXPECT_REPORTED(kReadFailed, Read(FileOf({.bits = 16})));
    MakePlanes(hxptGray8, 1, 8);
    EXPECT_REPORTED(kReadFailed, Read(FileOf({})));
}

TEST_F(LeiTest, LabelsFollowTheOrderOfTheDimensions)
{
    const Dimension channels{kChannel, 3};
    const Dimension z{'z', 2, u"1e-06 m", u"1e-05 m"};
    const Dimension time{'t', 4, u"200000 s", u"0.5 s"};
    const std::tuple<std::vector<Dimension>, int, std::string_view> cases[] = {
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
    EXPECT_EQ(LabelsOf(image, 0), "FITC, em=535, ex=500");
    EXPECT_EQ(LabelsOf(image, 1), "Channel 2, em=620");
    EXPECT_EQ(TimeText(image.Date(hxiiWholeImage)), "2004-03-05 14:30:00.123");
    EXPECT_EQ(TimeText(image.Frame(1).Time()), "2004-03-05 14:30:01.000");
    EXPECT_EQ(image.Frame(2).Time(), 0);
}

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
    const Series refused[] = {{.planes = 0},
                              {.bits = 20},
                              {.samples = 2},
                              {.version = 0x2700'0000},
                              {.version = 0x2000'0001},
                              {.extension = u"raw"},
                              {.nameLength = 0},
                              {.nextDirectory = 1 << 20}};
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStreamlei");
    for (const Series& series : refused)
        EXPECT_REPORTED(kInvalidSource, stream.Open(PathText(FileOf(series)))) << &series - refused;
    EXPECT_EQ(Open(FileOf({.planes = 2, .nextDirectory = 16})).TotalFrames(), 2);
}

TEST_F(LeiTest, TheStreamOfThePlanesDoesNotKeepTheSeriesAlive)
{
    MakePlanes(hxptGray8, 1);
    api::Stream stream = api::Stream::Create(u"HxStreamLib.HxStreamlei");
    stream.Open(PathText(FileOf({})));
    stream.Read();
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
    ReadDamagedCopies({folder / "p1.tif"}, FileOf({.planes = 2}));
}

} // namespace
} // namespace hx::test
