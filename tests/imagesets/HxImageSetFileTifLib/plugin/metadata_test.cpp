// Private tags laid out as our own files hold them, packed byte by byte here.

#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/set_location.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <cstring>
#include <fstream>

namespace hx::test {
namespace {

using MetadataTest = TifSetTest;

// Writes the bytes of a number into a record, in the machine's byte order. The record must already
// reach to offset plus the size of the number, since nothing grows it. Copying bytes also suits
// odd offsets such as 267, where a double would not be aligned.
template <class Number>
void Put(std::vector<std::uint8_t>& record, std::size_t offset, Number value)
{
    std::memcpy(&record[offset], &value, sizeof(value));
}

// The tag that marks a file as one of our own. A file without it, like other.tif below, does not
// have its numerical aperture read.
const PrivateTag kMarker = TextTag(50288, "HX TIFF 4.0");

// Three runs of 256 bytes for red, green and blue. Only the last entry of each run is set, and the
// tint is expected from those: (0, 200, 0) gives 0xC800, with green in the second byte.
std::vector<std::uint8_t> TintTable(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::vector<std::uint8_t> table(768);
    table[255] = red;
    table[511] = green;
    table[767] = blue;
    return table;
}

// X, Y and Z are doubles at the start of the record; the rest of the 312 bytes stays zero.
std::vector<std::uint8_t> StageRecord(double x, double y, double z)
{
    std::vector<std::uint8_t> record(312);
    Put(record, 0, x);
    Put(record, 8, y);
    Put(record, 16, z);
    return record;
}

// Wraps the plain value in a Variant first, so that an attribute can be compared with it directly.
MATCHER_P(HoldsValue, value, "")
{
    return SameValue(arg, Variant(value));
}

TEST_F(MetadataTest, OwnFilesGiveTheirImagesAndFramesTheirPrivateValues)
{
    // Counts 100-nanosecond steps from the start of 1601: 145731 days of 864000000000 steps. The
    // same day is 36526 in the day count expected for TimePoint.
    constexpr std::uint64_t kFirstOf2000 = 125911584000000000;
    PlaneFile first{.width = 8, .height = 6, .bits = 16};
    first.xResolution = 118.11f;
    first.resolutionUnit = RESUNIT_CENTIMETER;
    first.dateTime = "2012:03:04 05:06:07";
    const std::string longName(300, 'n');
    first.tags = {kMarker,
                  TextTag(50293, longName),
                  NumberTag(40002, TIFF_SHORT, std::vector<std::uint16_t>{1000, 3000}),
                  NumberTag(50292, TIFF_DOUBLE, std::vector{-1.0, 1.4, 1.515}),
                  NumberTag(40013, TIFF_BYTE, TintTable(0, 200, 0)),
                  NumberTag(50289, TIFF_DOUBLE, std::vector{10.5, 20.25}),
                  NumberTag(50290, TIFF_DOUBLE, std::vector{3.0})};
    PlaneFile second{.width = 8, .height = 6, .bits = 16};
    // The second page has both a position tag and a stage record, to show which one wins. Its time
    // is a 64-bit count stored as two 32-bit numbers, the low half first. The stage Z of 0.005
    // must come back as 5.
    second.tags = {
        NumberTag(50289, TIFF_DOUBLE, std::vector{7.0, 8.0}),
        NumberTag(40104, TIFF_BYTE, StageRecord(1, 2, 0.005)),
        NumberTag(50295, TIFF_LONG,
                  std::vector{std::uint32_t(kFirstOf2000), std::uint32_t(kFirstOf2000 >> 32)})};
    WritePlaneFile(folder / "own.tif", {first, second});

    const api::Image image = LoadOnlyImage(folder / "own.tif");
    EXPECT_EQ(image.FrameCount(), 2);
    // 118.11 dots per centimetre times 2.54 is 299.9994, and the fraction is cut off, not rounded.
    EXPECT_EQ(image.DotsPerInchX(), 299);
    EXPECT_EQ(image.DotsPerInchY(), 299);
    EXPECT_EQ(image.DisplayRange().Black(), 1000);
    EXPECT_EQ(image.DisplayRange().White(), 3000);
    EXPECT_EQ(image.DisplayChannels().As<api::DisplayTint>().Tint(), 0xC800);
    const api::Attributes attributes = image.Attributes();
    // The three numbers of tag 50292 are judged one by one: the negative wavelength gives no
    // attribute, while the aperture and index beside it are kept.
    EXPECT_FALSE(attributes.HasValue(u"EmissionWavelength", u""));
    EXPECT_THAT(attributes.Value(u"NumericalAperture", u""), HoldsValue(1.4));
    EXPECT_THAT(attributes.Value(u"RefractiveIndex", u""), HoldsValue(1.515));
    EXPECT_THAT(attributes.Value(u"Tint", u""), HoldsValue(LONG{0xC800}));
    // A channel name longer than its field in older readers is kept whole.
    EXPECT_THAT(attributes.Value(u"ChannelName", u""), HoldsValue(std::u16string(300, u'n')));

    const api::Frame frame0 = image.Frames({}).Item(0);
    EXPECT_EQ(frame0.X(), 10.5);
    EXPECT_EQ(frame0.Y(), 20.25);
    EXPECT_EQ(frame0.Z(), 3);
    // The stage record wins over the position tag, and its Z counts thousandths.
    const api::Frame frame1 = image.Frames({}).Item(1);
    EXPECT_EQ(frame1.X(), 1);
    EXPECT_EQ(frame1.Y(), 2);
    EXPECT_EQ(frame1.Z(), 5);
    EXPECT_THAT(frame1.Attributes().Value(u"TimePoint", u""), HoldsValue(36526.0));
    // A frame without a date of its own takes the image's.
    EXPECT_EQ(frame1.Time(), image.Date(hxiiWholeImage));
    EXPECT_EQ(PixelBytes(image, 1), StoredSamples(second, 1));
}

TEST_F(MetadataTest, OtherFilesGiveOnlyTheirBaselineTagsAndStageOffsets)
{
    PlaneFile page{.width = 8, .height = 6};
    page.xResolution = 300;
    // The lines of the description give the calibration, 2 of the unit in brackets, and the
    // frame's offsets.
    page.description = "Resolution (pix)=2\nX offset=12\nY offset=0\n";
    // The wavelength is a valid 500 here, so it is the missing marker that keeps this tag from
    // being used.
    page.tags = {NumberTag(50292, TIFF_DOUBLE, std::vector{500.0, 1.4, 1.515})};
    WritePlaneFile(folder / "other.tif", {page, page});

    const api::Image image = LoadOnlyImage(folder / "other.tif");
    EXPECT_EQ(image.DotsPerInchX(), 300);
    EXPECT_EQ(image.DotsPerInchY(), 300);
    EXPECT_FALSE(image.Attributes().HasValue(u"NumericalAperture", u""));
    EXPECT_EQ(image.Frames({}).Item(0).X(), 12);
    EXPECT_EQ(image.Frames({}).Item(0).Y(), 0);
    EXPECT_EQ(image.SpatialCalibration().ScaleX(), 2);
    EXPECT_EQ(image.SpatialCalibration().UnitAbbrev(), u"pix");
}

TEST_F(MetadataTest, CalibrationsComeFromTheFirstSourceThatGivesOne)
{
    // A packed record: a flag at byte 10, the name from 11, the unit from 139, then the X scale, Y
    // scale and X origin as doubles from 267. The zeros around the texts end them.
    std::vector<std::uint8_t> record(307);
    record[10] = 1;
    std::memcpy(&record[11], "legacy", 6);
    std::memcpy(&record[139], "mm", 2);
    Put(record, 267, 2.5);
    Put(record, 275, 4.0);
    Put(record, 283, 10.9);
    // A zero scale has no reciprocal, so this record gives no calibration and the next source, the
    // text of tag 34118, is used.
    std::vector<std::uint8_t> zeroScale = record;
    Put(zeroScale, 267, 0.0);

    const std::pair<std::vector<PrivateTag>, std::string> kFiles[] = {
        {{NumberTag(40001, TIFF_BYTE, record)}, "legacy"},
        {{NumberTag(40001, TIFF_BYTE, zeroScale), TextTag(34118, "Image Pixel Size = 2.5 nm\r\n")},
         "sem"},
        {{TextTag(34118, "Image Pixel Size = 7\r\n")}, "bare"},
    };
    for (const auto& [tags, name] : kFiles) {
        PlaneFile page{.width = 8, .height = 6, .tags = tags};
        WritePlaneFile(folder / (name + ".tif"), {page, page});
    }
    const api::SpatialCalib legacy = LoadOnlyImage(folder / "legacy.tif").SpatialCalibration();
    // The record stores pixels per unit, while the host takes units per pixel: 1 / 2.5 is 0.4 and
    // 1 / 4 is 0.25. The origin of 10.9 loses its fraction.
    EXPECT_EQ(legacy.ScaleX(), 0.4);
    EXPECT_EQ(legacy.ScaleY(), 0.25);
    EXPECT_EQ(legacy.OriginX(), 10);
    EXPECT_EQ(legacy.Unit(), hxluMillimeter);
    const api::SpatialCalib sem = LoadOnlyImage(folder / "sem.tif").SpatialCalibration();
    EXPECT_EQ(sem.ScaleX(), 2.5);
    EXPECT_EQ(sem.Unit(), hxluNanometer);
    // A pixel size without a unit counts as nanometres.
    EXPECT_EQ(LoadOnlyImage(folder / "bare.tif").SpatialCalibration().Unit(), hxluNanometer);

    // A side-car of the scale bar beside the image.
    PlaneFile page{.width = 8, .height = 6};
    WritePlaneFile(folder / "bar.tif", {page, page});
    // The text file shares the image's stem. The stream is a temporary, so it is flushed and
    // closed at the end of this statement, before the image is loaded.
    std::ofstream(folder / "bar.txt", std::ios::binary)
        << "$SEM_DATA_VERSION 1\r\n$$SM_MICRON_BAR 200\r\n$$SM_MICRON_MARKER 50um\r\n";
    const api::SpatialCalib bar = LoadOnlyImage(folder / "bar.tif").SpatialCalibration();
    // A bar of 200 pixels that stands for 50 micrometres makes 50 / 200 = 0.25 per pixel.
    EXPECT_EQ(bar.ScaleX(), 0.25);
    EXPECT_EQ(bar.Unit(), hxluMicrometer);
}

} // namespace
} // namespace hx::test
