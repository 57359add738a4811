/*
 * Checks where the calibration of a TIFF image comes from: the tags written with it, tags of other
 * programs, a text file beside the image, the image description or the resolution. Build makes a
 * file from raw tags and a function that sets further fields, and ExpectPixelSize compares what
 * Read finds in it. The sources have a fixed order, and the resolution counts only once a setting
 * is on, so the order of steps matters in that test.
 */
#include "interfaces/host/calibration.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/settings.h"
#include "platform/files/paths.h"
#include "tests/HxStreamLib/formats/tiff/tiff_fixture.h"

namespace hx::test {
namespace {

// The function returned holds the pointer and not the text, so the text must live until the file
// is built. String literals do.
auto Described(const char* text)
{
    return [=](TIFF* t) { TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, text); };
}

/// A size of 0 stands for no calibration.
void ExpectPixelSize(const api::Image& image, double size, hxLengthUnit unit)
{
    const api::SpatialCalib spatial = image.SpatialCalibration();
    // A failed assertion leaves this helper only; the test that called it goes on.
    ASSERT_EQ(bool(spatial), size != 0);
    if (spatial) {
        EXPECT_DOUBLE_EQ(spatial.ScaleX(), size);
        EXPECT_DOUBLE_EQ(spatial.ScaleY(), size);
        EXPECT_EQ(spatial.Unit(), unit);
    }
}

TEST_F(TiffTest, CalibrationsSurviveAlsoWhereOnlyTheirRecordCanBeRead)
{
    const auto spatial = Create<api::SpatialCalib>(u"HxSpatialCalib");
    spatial.SetName(u"Objective");
    spatial.SetUnit(hxluMicrometer);
    spatial.SetScaleX(0.25);
    spatial.SetScaleY(-0.5);
    spatial.SetOriginX(3);
    spatial.SetOriginY(4);
    spatial.SetAngle(30);
    const auto intensity = Create<api::IntensityCalib>(u"HxIntensityCalib");
    intensity.SetPoints(SafeArray::From(std::vector<double>{0, 1, 255, 9}));
    const api::Image image = NewImage(hxptGray8, 2, 2);
    image.SetSpatialCalibration(spatial);
    image.SetIntensityCalibration(intensity);

    const auto file = Write("out.tif", image);
    const api::Image read = Read(file);
    EXPECT_TRUE(spatial.IsEqual(read.SpatialCalibration()));
    EXPECT_TRUE(intensity.IsEqual(read.IntensityCalibration()));

    RawTag record{hxttLMWINSCALTAG, TIFF_BYTE, TagBytes(file, hxttLMWINSCALTAG)};
    ASSERT_EQ(record.data.size(), 307u);
    // The origin's Y is the only value set to 4, which ties this offset to it.
    EXPECT_EQ(Load<double>(&record.data[267]), 4);
    // Takes the record by reference, so the byte removed further down shows in the last call. Both
    // calibration tags hold only zeros here, which leaves the record as the one usable source.
    const auto ofAnotherHost = [&] {
        return Read(Build({{.tags = {kMarker,
                                     record,
                                     {hxttSpatialCalib, TIFF_BYTE, Bytes(600)},
                                     {hxttIntensityCalib, TIFF_BYTE, Bytes(600)}}}}));
    };
    EXPECT_TRUE(spatial.IsEqual(ofAnotherHost().SpatialCalibration()));
    EXPECT_FALSE(ofAnotherHost().IntensityCalibration());
    // With 306 of its 307 bytes the record is refused as a whole.
    record.data.pop_back();
    EXPECT_FALSE(ofAnotherHost().SpatialCalibration());
}

TEST_F(TiffTest, TheFirstForeignSourceThatExistsGivesThePixelSize)
{
    const RawTag keys = TextTag(34682, "[Scan]\r\nPixelWidth=2.5e-09\r\nPixelHeight=2.5e-09\r\n");
    const RawTag block = TextTag(34118, "0\r\nImage Pixel Size = 1.2 \xB5m\r\nMag = 5\r\n");
    const std::string keyFile = "[SemImageFile]\r\nPixelSize=0.5\r\n";
    const std::string version = "$SEM_DATA_VERSION 1\r\n";
    const std::string bar = version + "$$SM_MICRON_BAR 200\r\n$$SM_MICRON_MARKER 10um\r\n";
    // The order shown is tag 34682, the [SemImageFile] text, tag 34118, the micron bar, then the
    // description. A source that is there but has no usable size ends the search: PixelSize=0
    // gives no calibration although tag 34118 has one. The first tag counts in metres, so 2.5e-09
    // is 2.5 nm; a bar of 200 pixels for 10um makes 0.05; and 1.5e1 without a unit is taken as 15
    // nm.
    const std::tuple<std::vector<RawTag>, std::string, double, hxLengthUnit> cases[] = {
        {{keys, block}, keyFile, 2.5, hxluNanometer},
        {{TextTag(34682, "[Scan]\r\nDwell=1\r\n"), block}, keyFile, 0, hxluNone},
        {{block}, keyFile, 0.5, hxluNanometer},
        {{block}, "[SemImageFile]\r\nPixelSize=0\r\n", 0, hxluNone},
        {{block}, bar, 1.2, hxluMicrometer},
        {{TextTag(34118, "Image Pixel Size = 1.5e1")}, "", 15, hxluNanometer},
        {{}, bar, 0.05, hxluMicrometer},
        {{}, version + "$$SM_MICRON_BAR 0\r\n$$SM_MICRON_MARKER 10um\r\n", 0, hxluNone},
        {{}, "A note.", 3, hxluMillimeter},
    };
    for (const auto& [tags, sidecar, size, unit] : cases) {
        SCOPED_TRACE(sidecar);
        // Written for each case, even with empty text, so that no case sees the sidecar of the one
        // before.
        MakeFile("built.txt", AsBytes(sidecar));
        ExpectPixelSize(Read(Build({{.tags = tags, .more = Described("Resolution (mm)=3")}})), size,
                        unit);
    }
    // With kMarker among the tags, even the source that otherwise comes first gives nothing.
    EXPECT_FALSE(Read(Build({{.tags = {keys, kMarker}}})).SpatialCalibration());
}

TEST_F(TiffTest, TheDescriptionMayGiveAUnitOfItsOwnAndAStagePosition)
{
    const api::Image image =
        Read(Build({{.more = Described("Resolution (cubit)=3\nX offset=100\r\nY offset=200")}}));
    // A unit that is not known becomes hxluCustom and keeps its name.
    ExpectPixelSize(image, 3, hxluCustom);
    EXPECT_EQ(image.SpatialCalibration().UnitName(), u"cubit");
    EXPECT_EQ(std::pair(image.Frame(0).X(), image.Frame(0).Y()), std::pair(100.0, 200.0));
}

TEST_F(TiffTest, CalibratesFromTheResolutionOnlyWhenAsked)
{
    const auto read = [&](double dots, int unit) {
        return Read(Build({{.more = [=](TIFF* t) {
            TIFFSetField(t, TIFFTAG_XRESOLUTION, dots);
            TIFFSetField(t, TIFFTAG_YRESOLUTION, dots);
            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, unit);
        }}}));
    };
    EXPECT_FALSE(read(300, RESUNIT_INCH).SpatialCalibration());
    EXPECT_EQ(read(100, RESUNIT_CENTIMETER).DotsPerInchY(), 254);

    // Has to come after the first checks, which need the setting untouched, and before the rest,
    // which rely on it.
    engine.Settings(u"Application", u"FileOpen").SetValue(u"CalibrateFromResolution", true);
    ExpectPixelSize(read(300, RESUNIT_INCH), 1 / 300.0, hxluInch);
    // A centimetre is 10000 micrometres, so 100 pixels make 100 each. Fine inch resolutions change
    // unit as well: 25400 / 20000 is 1.27 micrometres.
    ExpectPixelSize(read(100, RESUNIT_CENTIMETER), 100, hxluMicrometer);
    ExpectPixelSize(read(20000, RESUNIT_INCH), 1.27, hxluMicrometer);
    // No resolution is set by this test here, and 100 pixels an inch are expected.
    ExpectPixelSize(Read(Build({{}})), 0.01, hxluInch);
    // From the resolution itself, not the whole dots per inch kept of it: 4 pixels a centimetre
    // are 10.16 to the inch.
    ExpectPixelSize(read(4, RESUNIT_CENTIMETER), 2500, hxluMicrometer);
    ExpectPixelSize(read(1.5, RESUNIT_INCH), 1 / 1.5, hxluInch);
    // A resolution of no unit gives no length.
    EXPECT_FALSE(read(2, RESUNIT_NONE).SpatialCalibration());
}

TEST_F(TiffTest, SurvivesDamagedCalibrations)
{
    const api::Image image = NewImage(hxptGray8, 2, 2);
    image.SetSpatialCalibration(Create<api::SpatialCalib>(u"HxSpatialCalib"));
    image.SpatialCalibration().SetScaleX(0.25);
    const auto intensity = Create<api::IntensityCalib>(u"HxIntensityCalib");
    intensity.SetPoints(SafeArray::From(std::vector<double>{0, 1, 255, 9}));
    image.SetIntensityCalibration(intensity);
    const auto own = Write("a.tif", image);

    // Sets the description every time, so a call that names none gets an empty one.
    const auto with = [&](std::vector<RawTag> tags, const char* description = "") {
        return Build({{.width = 2, .height = 2, .tags = tags, .more = Described(description)}});
    };
    // One entry for each kind of source: the tags as written, the bare record, the two foreign
    // tags and the description.
    ReadDamagedCopies({
        own,
        with({kMarker, {hxttLMWINSCALTAG, TIFF_BYTE, TagBytes(own, hxttLMWINSCALTAG)}}),
        with({TextTag(34682, "[Scan]\r\nPixelWidth=2.5e-09\r\nPixelHeight=2.5e-09\r\n")}),
        with({TextTag(34118, "0\r\nImage Pixel Size = 1.2 \xB5m\r\n")}),
        with({}, "Resolution (mm)=3\nX offset=100\r\nY offset=200"),
    });
}

TEST_F(TiffTest, SurvivesDamagedSidecars)
{
    const auto sidecar = [&](std::string_view text) {
        return MakeFile("built.txt", AsBytes(text));
    };
    // Two texts have the forms used in the test of sources above. The third has neither heading
    // and ends its lines with a bare line feed.
    ReadDamagedCopies(
        {sidecar("[SemImageFile]\r\nPixelSize=0.5\r\nDate=03/05/2004\r\nTime=14:30:00\r\n"
                 "Magnification=500\r\nStagePositionX=10\r\nStagePositionY=20\r\n"),
         sidecar("$SEM_DATA_VERSION 1\r\n$$SM_MICRON_BAR 200\r\n$$SM_MICRON_MARKER 10um\r\n"),
         sidecar("[Camera]\nNote=warm\nGain=2\n[Stage]\nX=7\n")},
        Build({{.width = 2, .height = 2}}));
}

} // namespace
} // namespace hx::test
