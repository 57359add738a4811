/*
 * Each test describes a file by a small struct, which the fixture turns into a header of 1024
 * bytes with no pixels behind it. The tests therefore mostly open files for their properties
 * alone, and check the sample type, the intensity range and the labels and colours of the planes.
 * Where a case needs more than the struct can express, the test reads the written file back,
 * changes its bytes and saves them under another name.
 */
#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/graphics/color.h"
#include "tests/support/frame_labels.h"

namespace hx::test {
namespace {

// The defaults describe 5 sections at 2 times in 3 wavelengths. Some tests fill the fields by
// position, as in {6, 30, 40} for the mode, the last maximum and the last minimum, so the order of
// the fields matters.
struct Header {
    std::int32_t mode = 6;
    // Counts as 4095, the highest value of 12 bits; a maximum of 4096 already gives 16 bits.
    float lastMaximum = 4095.9F;
    float lastMinimum = 40.0F;
    // The number of all planes, not of those in one stack: 5 x 2 x 3 = 30.
    std::int32_t sections = 30;
    std::int16_t times = 2;
    std::int16_t waves = 3;
    ByteOrder order = ByteOrder::Little;
    std::uint16_t identifier = 0xC0A0;
};

struct DeltaVisionTest : PropertiesTest {
    DeltaVisionTest() : PropertiesTest(u"HxStreamLib.HxStream") {}

    std::filesystem::path FileOf(const Header& header) const
    {
        ByteWriter out(header.order);
        // The four numbers take the first 16 bytes, and the zeros fill up the 1024. The patches
        // below overwrite some of these and leave the size alone.
        out.I32(8).I32(4).I32(header.sections).I32(header.mode).Zeros(1024 - 16);
        // The steps in x, y and z, then the z of the first section: section 2 lies at 10 + 2 x
        // 0.75 = 11.5.
        out.Patch(40, 0.25F).Patch(44, 0.5F).Patch(48, 0.75F).Patch(208, 10.0F);
        // Five pairs of minimum and maximum, one for each wavelength, with the third taken from
        // the struct. The last two have the lowest minimum, 10, so an image of three wavelengths
        // shows by its minimum of 20 that they were left out.
        out.Patch(76, 30.0F).Patch(80, 900.0F).Patch(136, 20.5F).Patch(140, 800.0F);
        out.Patch(144, header.lastMinimum).Patch(148, header.lastMaximum);
        out.Patch(152, 10.0F).Patch(156, 700.0F).Patch(172, 10.0F).Patch(176, 600.0F);
        out.Patch(96, header.identifier).Patch(180, header.times).Patch(196, header.waves);
        // The wavelengths of the three channels. The reader does not take 299 for light, so the
        // first channel is labelled by its number and has no colour.
        out.Patch<std::int16_t>(198, 299).Patch<std::int16_t>(200, 525).Patch<std::int16_t>(202,
                                                                                            800);
        return MakeFile("cells.dv", out.Data());
    }
};

TEST_F(DeltaVisionTest, DescribesTheSample)
{
    SKIP_WITHOUT_SAMPLES();
    const api::Stream stream = OpenProperties(Sample("dv/cells.dv"));
    EXPECT_EQ(ShapeOf(stream), "128 x 128 x 34, Unsigned Short of 16 bits");
    const api::Image image = stream.Read();
    EXPECT_EQ(PixelSizeOf(image), "0.13262 x 0.13262 µm");
    // The 34 planes are 17 sections in each of two channels: plane 16 ends the first channel and
    // plane 17 begins the second.
    EXPECT_EQ(LabelsOf(image, 16), "525 nm, em=525, z=4.8");
    EXPECT_EQ(LabelsOf(image, 17), "632 nm, em=632, z=0");
    EXPECT_EQ(image.RangeMaximum(), 7657);
}

TEST_F(DeltaVisionTest, LabelsThePlanesInBothByteOrders)
{
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        const api::Image image = ReadProperties(FileOf({.order = order}));
        EXPECT_EQ(LabelsOf(image, 0), "Channel 0, z=10, t=0");
        // Sections run fastest, then times, then wavelengths. Plane 17 is 2 + 5 x (1 + 2 x 1):
        // section 2, time 1, wavelength 1. Plane 29 is 4 + 5 x (1 + 2 x 2), the last of each.
        EXPECT_EQ(LabelsOf(image, 17), "525 nm, em=525, z=11.5, t=1");
        EXPECT_EQ(LabelsOf(image, 29), "800 nm, em=800, z=13, t=1");
        EXPECT_EQ(PixelSizeOf(image), "0.25 x 0.5 µm");
        // The lowest of the minima 30, 20.5 and 40, without its fraction.
        EXPECT_EQ(image.RangeMinimum(), 20);
        EXPECT_FALSE(image.Frame(0).PseudoColor());
        const auto green = static_cast<COLORREF>(image.Frame(17).PseudoColor().EndColor());
        // Asks only that green clearly prevails, so that the exact shade for 525 nm may change.
        EXPECT_GT(GetGValue(green), 2 * (GetRValue(green) + GetBValue(green)));
    }
}

TEST_F(DeltaVisionTest, AStreamOpenedOnAnotherFileLabelsItsPlanesAfresh)
{
    // The second file has 600 nm where the first has 525, and no third wavelength of light. The
    // format's own class serves both, where the dispatcher would make one for each file.
    Bytes other = ReadWholeFile(FileOf({}));
    Store<std::int16_t>(other.data() + 200, 600);
    Store<std::int16_t>(other.data() + 202, 0);
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStreamDV");
    stream.Open(PathText(FileOf({})), hxSTREAM_READ_PROPERTIES);
    EXPECT_EQ(LabelsOf(stream.Read(), 17), "525 nm, em=525, z=11.5, t=1");
    // The same object goes on to the second file. Had it kept anything of the first, plane 17
    // would still say 525 nm and plane 29 would say 800.
    stream.Close();
    stream.Open(PathText(MakeFile("other.dv", other)), hxSTREAM_READ_PROPERTIES);
    const api::Image image = stream.Read();
    EXPECT_EQ(LabelsOf(image, 17), "600 nm, em=600, z=11.5, t=1");
    EXPECT_EQ(LabelsOf(image, 29), "Channel 2, z=13, t=1");
    EXPECT_FALSE(image.Frame(29).PseudoColor());
    const api::Attributes attributes = image.Frame(17).Attributes();
    EXPECT_EQ(attributes.Key(0) + u"," + attributes.Key(1) + u"," + attributes.Key(2),
              u"ChannelName,EmissionWavelength,TimePoint");
}

TEST_F(DeltaVisionTest, TheModeAndTheMaximaGiveTheType)
{
    // The last two give the third wavelength no range: both 0, or a maximum below the minimum.
    const std::pair<Header, std::string> cases[] = {
        {{0}, "Unsigned Char of 8"},
        {{1}, "Signed Short of 16"},
        {{2}, "Float of 32"},
        {{3}, "Unsigned Long of 32"},
        {{4}, "Double of 64"},
        {{5, 4096}, "Signed Short of 16"},
        {{6}, "Unsigned Short of 12"},
        {{7}, "Unsigned Long of 32"},
        {{6, 4096}, "Unsigned Short of 16"},
        {{6, 0, 0}, "Unsigned Short of 16"},
        {{6, 30, 40}, "Unsigned Short of 16"},
    };
    // In mode 6 the ranges of all three wavelengths decide the depth, and one without a range
    // leaves the full 16 bits. Mode 1 keeps 16 bits although its maxima would fit 12, since its
    // samples are raised.
    for (const auto& [header, type] : cases) {
        const api::Stream stream = OpenProperties(FileOf(header));
        EXPECT_EQ(ShapeOf(stream), "8 x 4 x 30, " + type + " bits");
        EXPECT_EQ(stream.Read().FrameCount(), 30);
    }
}

// With two times, 60 planes divide evenly among 5 wavelengths (6 sections) and among 6 (5
// sections), so only the missing sixth range can make the difference.
TEST_F(DeltaVisionTest, AWavelengthBeyondTheFiveOfTheHeaderHasNoRange)
{
    // The five ranges of the header fit 12 bits.
    EXPECT_EQ(ShapeOf(OpenProperties(FileOf({.sections = 60, .waves = 5}))),
              "8 x 4 x 60, Unsigned Short of 12 bits");
    EXPECT_EQ(ShapeOf(OpenProperties(FileOf({.sections = 60, .waves = 6}))),
              "8 x 4 x 60, Unsigned Short of 16 bits");
}

TEST_F(DeltaVisionTest, SignedSamplesHaveTheirRangeRaisedAndTheirValuesCalibrated)
{
    // The header's intensities run from 20 to 4095, which samples raised by 32768 span.
    const api::Image image = ReadProperties(FileOf({.mode = 1}));
    // The minimum is 20 + 32768 and the maximum 4095 + 32768.
    EXPECT_EQ(image.RangeMinimum(), 32788);
    EXPECT_EQ(image.RangeMaximum(), 36863);
    const api::IntensityCalib calibration = image.IntensityCalibration();
    ASSERT_TRUE(calibration);
    // The calibration takes the 32768 off again, so that users see the values of the file.
    EXPECT_EQ(calibration.ConvertValues(Variant(32788.0)).As<double>(), 20);
}

TEST_F(DeltaVisionTest, LabelsAnImageThatHasItsPixelsAlready)
{
    const api::Image image = NoiseImage(hxptGray16, 8, 4, 2);
    const auto file = MemberOf<api::Stream>(image.Raw(), u"File");
    file.Open(PathText(FileOf({})), hxSTREAM_READ_PROPERTIES);
    // The two planes of the image now stand for planes 9 and 10 of the file. Plane 9 is the last
    // section of time 1 in the first wavelength, and plane 10 the first section of time 0 in the
    // second.
    file.SetStartFrame(9);
    file.Read();
    // The file has no pixels to offer, so reading must add the labels and leave the noise
    // untouched.
    EXPECT_TRUE(SameImage(image, NoiseImage(hxptGray16, 8, 4, 2)));
    EXPECT_EQ(LabelsOf(image, 0), "Channel 0, z=13, t=1");
    EXPECT_EQ(LabelsOf(image, 1), "525 nm, em=525, z=10, t=0");
}

TEST_F(DeltaVisionTest, OddCountsAreMendedOrRefused)
{
    // Counts of 0 are taken for 1. A single section and a single time add nothing to the label.
    EXPECT_EQ(LabelsOf(ReadProperties(FileOf({.sections = 1, .times = 0, .waves = 0})), 0),
              "Channel 0");
    // Eight planes in 7 wavelengths make one whole section for each, and plane 7 is left over
    // without a label.
    const api::Image many = ReadProperties(FileOf({.sections = 8, .times = 1, .waves = 7}));
    EXPECT_EQ(LabelsOf(many, 6), "Channel 6");
    EXPECT_EQ(LabelsOf(many, 7), "");

    // Of the modes, those beyond 7: other kinds of file store half floats or packed samples so.
    const Header refused[] = {{.sections = 5},   {.sections = 1 << 30}, {.times = -1},
                              {.identifier = 0}, {.mode = 9},           {.mode = 12},
                              {.mode = -1}};
    // Five planes are too few for 2 times in 3 wavelengths, which need at least 6. A failure
    // prints the index of the header in the array.
    for (const Header& header : refused)
        EXPECT_REPORTED(stream::kInvalidSource, OpenProperties(FileOf(header)))
            << &header - refused;
    ExpectOnlyProperties(FileOf({}));
}

TEST_F(DeltaVisionTest, DescribesAllPlanesThatTheHeaderClaimsButLabelsOnlyThoseThatTheFileHolds)
{
    // Planes of 64 bytes: the file holds 10,000 of the 700,000.
    Bytes bytes = ReadWholeFile(FileOf({.sections = 700'000, .times = 1, .waves = 1}));
    // The added zeros serve as pixels of 8 x 4 samples with 2 bytes each.
    bytes.resize(bytes.size() + 10'000 * 64);
    const api::Image image = ReadProperties(MakeFile("long.dv", bytes));
    EXPECT_EQ(image.FrameCount(), 700'000);
    EXPECT_EQ(LabelsOf(image, 9'999), "Channel 0, z=7509.25") << "10 and 9,999 steps of 0.75";
    // The first plane that lies behind the end of the file.
    EXPECT_EQ(LabelsOf(image, 10'000), "");
}

TEST_F(DeltaVisionTest, SurvivesDamagedFiles)
{
    // Also a header of 30 planes of 65535 x 65535, more than this computer can hold.
    Bytes huge = ReadWholeFile(FileOf({}));
    // Sets the two low bytes of the width, and the next line those of the height. The high bytes
    // stay 0, which gives 65535 and not a negative number.
    std::ranges::fill(std::span(huge).first(2), 0xFF);
    std::ranges::fill(std::span(huge).subspan(4, 2), 0xFF);
    const api::Image described = ReadProperties(MakeFile("huge.dv", huge));
    EXPECT_EQ(std::tuple(described.Width(), described.Height(), described.FrameCount()),
              std::tuple(65535, 65535, 30));
    ReadDamagedCopies({FileOf({.sections = 6}),
                       FileOf({.mode = 2, .sections = 6, .order = ByteOrder::Big}),
                       MakeFile("huge.dv", huge)});
}

} // namespace
} // namespace hx::test
