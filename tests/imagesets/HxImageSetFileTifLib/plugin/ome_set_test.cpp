/*
 * Checks how the plug-in turns the OME-XML on a TIFF file's first page into image sets: which page
 * becomes which frame, and which names, units, positions, dates and attributes come out. A test
 * typically composes the XML, writes it with small pages into the fixture's folder, and opens the
 * file through the plug-in. Pixels are compared with StoredSamples, asked for by page index, which
 * ties a frame to the page it must come from. Load requests frames on demand, so a test can still
 * change the disk between load and read. The last tests feed unreadable, overlarge or damaged
 * descriptions and expect a plain TIFF or a survived refusal.
 */
#include "common/values/arrays.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/date.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

#include <functional>

namespace hx::test {
namespace {

/// An OME element of one image whose Pixels hold `children`, in order XYZCT unless the
/// attributes give another.
std::string OmeText(std::string_view pixelsAttributes, std::string_view children)
{
    // XML allows an attribute name once per element, so the default order may go in only when the
    // caller gives none. The search is a plain text search of the attributes; a caller that passes
    // DimensionOrder="xyzct" therefore keeps exactly that value, which is how a bad order can be
    // tested.
    const bool ordered = pixelsAttributes.find("DimensionOrder") != std::string_view::npos;
    return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME UUID=\"urn:uuid:own\">"
                       "<Image ID=\"Image:0\"><Pixels {}{}>{}</Pixels></Image></OME>",
                       ordered ? "" : "DimensionOrder=\"XYZCT\" ", pixelsAttributes, children);
}

// Adds to the TIFF fixture a loader, a way to reach a channel's image, and a standard small page.
// The helpers write nothing outside the fixture's folder.
class OmeSetTest : public TifSetTest {
protected:
    // Opens a file and loads its newest set with frames on demand, so PixelBytes on its images
    // goes to the file later. Tests that need just the set's properties, or that watch the load
    // itself, call Open and pick the set themselves.
    api::ImageSet Load(const std::filesystem::path& path)
    {
        // The collection can already hold sets of files opened earlier in the same test, so the
        // new one is found from the end: with three sets in it, the index is 2. A file that yields
        // several sets needs more than this, as only its last is loaded here.
        const api::ImageSets sets = Open(path);
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
        return set;
    }

    // Names the channel alone in the location. Z, time and scan position are left out because they
    // are frames within the channel's image, not images of their own.
    static api::Image ChannelImage(const api::ImageSet& set, LONG c)
    {
        return set.FrameSource(SetLocation({{hxsdChannel, c}})).Image();
    }

    /// Writes `pages` small pages to the file `name`, the first described by an OME document of
    /// two images, each the element that `image` gives for its index, and loads the set.
    api::ImageSet LoadTwoImages(std::string_view name, int pages,
                                const std::function<std::string(int)>& image)
    {
        // The pages start as copies of smallPage and the description goes on page 0 alone. The OME
        // element gets no UUID here, so blocks that name a file by UUID element must find it
        // without one to compare with. The callback is called for index 0, then 1.
        std::vector<PlaneFile> files(pages, smallPage);
        files[0].description = "<?xml version=\"1.0\"?><OME>" + image(0) + image(1) + "</OME>";
        WritePlaneFile(folder / name, files);
        return Load(folder / name);
    }

    // Eight pixels are enough where a test asks only which page a frame came from. The expected
    // bytes are StoredSamples(smallPage, n), with n the index of the page in the file.
    const PlaneFile smallPage{.width = 4, .height = 2};
};

// Gives the error code of reading a frame's pixels, or S_OK when the read succeeds. With frames on
// demand a file that has gone is noticed at this read, not at the load. Only Error is caught;
// another exception ends the test.
HRESULT ReadFailure(const api::Image& image, int frame)
{
    try {
        PixelBytes(image, frame);
    } catch (const Error& error) {
        return error.Code();
    }
    return S_OK;
}

TEST_F(OmeSetTest, RefusesAChannelWhoseFileIsMissingAndFailsTheViewOfOneThatGoes)
{
    // The set has two channels: the first on this file's page 0, the second on page 0 of
    // b.ome.tif, which is not written until the first load has been refused. The colours are
    // signed 32-bit RGBA: 16711935 is 0x00FF00FF, opaque green, and -16776961 is 0xFF0000FF,
    // opaque red.
    PlaneFile page{.width = 8, .height = 6, .bits = 16};
    page.description = OmeText(
        "SizeZ=\"1\" SizeC=\"2\" SizeT=\"1\" PhysicalSizeX=\"0.5\" PhysicalSizeY=\"0.25\" "
        "PhysicalSizeXUnit=\"nm\"",
        "<Channel Name=\"GFP\" Color=\"16711935\"/><Channel Name=\"RFP\" Color=\"-16776961\"/>"
        "<TiffData IFD=\"0\" FirstC=\"0\" PlaneCount=\"1\"><UUID FileName=\"a.ome.tif\">"
        "urn:uuid:own</UUID></TiffData><TiffData IFD=\"0\" FirstC=\"1\" PlaneCount=\"1\">"
        "<UUID FileName=\"b.ome.tif\">urn:uuid:other</UUID></TiffData>");
    WritePlaneFile(folder / "a.ome.tif", {page});

    const api::ImageSets sets = Open(folder / "a.ome.tif");
    const api::ImageSet refused = sets.Item(Variant(sets.Count() - 1));
    try {
        plugin.LoadImageSet(Variant(refused.Raw()), hxicfFramesOnDemand);
        // Reached only if the load did not throw. Without this line a load that wrongly succeeded
        // would pass the try block unnoticed.
        ADD_FAILURE() << "The channel of the missing file was loaded.";
    } catch (const Error& error) {
        EXPECT_EQ(error.Code(), HRESULT(0x8440CB2E));
    }
    // The first channel's image was made before the second was refused, and it stays in the set.
    EXPECT_EQ(refused.ImageCount(), 1);

    // The second file now exists, so the same a.ome.tif loads whole. It is opened anew through
    // Load, giving a fresh set instead of reusing the refused one.
    WritePlaneFile(folder / "b.ome.tif", {page});
    const api::ImageSet set = Load(folder / "a.ome.tif");
    EXPECT_EQ(set.Name(), u"a.ome");
    ASSERT_EQ(set.ImageCount(), 2);
    // A tint holds red in its low byte, the reverse of OME's RGBA: green stays 0x00FF00 in the
    // middle, while OME's red 0xFF0000FF becomes 0x0000FF.
    EXPECT_EQ(set.Channels().Item(0).Tint(), 0x00FF00);
    EXPECT_EQ(set.Channels().Item(1).Tint(), 0x0000FF);
    const api::Image gfp = ChannelImage(set, 0);
    EXPECT_EQ(gfp.Name(), u"a.ome - GFP");
    EXPECT_EQ(gfp.SpatialCalibration().Unit(), hxluNanometer);
    // The scale stays the number in the description, with the unit carried beside it; 0.5 nm is
    // not converted to 0.0005 micrometres.
    EXPECT_EQ(gfp.SpatialCalibration().ScaleX(), 0.5);
    EXPECT_EQ(PixelBytes(gfp, 0), StoredSamples(page, 0));
    // Channel 1 has not been read up to here, so its pixels must now come from a file that is
    // gone. The read has to fail with the same code as the refused load, not give a black frame.
    std::filesystem::remove(folder / "b.ome.tif");
    EXPECT_EQ(ReadFailure(ChannelImage(set, 1), 0), HRESULT(0x8440CB2E));
}

TEST_F(OmeSetTest, GivesEachChannelImageWhatTheDescriptionSaysOfIt)
{
    // Two 16-bit pages, one per channel. The description gives the two channels different sources:
    // the Channel element, with its own DetectorSettings, belongs to channel 0, while the
    // LogicalChannel with ChannelComponent 1 ties Detector:1 to channel 1. It also varies the
    // spelling: the objective's ID differs in case from the reference to it, the laser element is
    // in lower case, and the temperature carries a trailing C.
    PlaneFile page{.width = 8, .height = 6, .bits = 16};
    std::vector<PlaneFile> pages(2, page);
    pages[0].description = fmt::format(
        "<?xml version=\"1.0\"?><OME UUID=\"urn:uuid:own\"><Instrument>"
        "<Objective ID=\"objective:0\" LensNA=\"1.4\" NominalMagnification=\"63\"/>"
        "<Detector ID=\"Detector:1\" Manufacturer=\"Cam\" Model=\"X2\" SerialNumber=\"77\" "
        "Gain=\"-3.5\" Offset=\"0\"/></Instrument>"
        "<Image ID=\"Image:0\"><AcquisitionDate>2021-03-04T05:06:07</AcquisitionDate>"
        "<Description>Fixed cells</Description><LogicalChannel><DetectorRef>Detector:1"
        "</DetectorRef><ChannelComponent>1</ChannelComponent></LogicalChannel>"
        "<ObjectiveSettings ID=\"Objective:0\" RefractiveIndex=\"1.52\"/>"
        "<ImagingEnvironment Temperature=\"37.0C\" CO2Percent=\"5\"/>"
        "<LightSource ID=\"LightSource:0\" Intensity=\"2.5\"><laser Type=\"Dye\" "
        "Wavelength=\"488\"/></LightSource>"
        "<Pixels DimensionOrder=\"XYZCT\" SizeZ=\"1\" SizeC=\"2\" SizeT=\"1\" "
        "SignificantBits=\"12\"><Channel EmissionWavelength=\"520\" ExcitationWavelength=\"490\">"
        "<DetectorSettings Gain=\"-3.5\"/></Channel></Pixels></Image></OME>");
    WritePlaneFile(folder / "m.ome.tif", pages);
    const api::ImageSet set = Load(folder / "m.ome.tif");
    ASSERT_EQ(set.ImageCount(), 2);
    const api::Image first = ChannelImage(set, 0);
    const api::Image second = ChannelImage(set, 1);
    // SignificantBits wins over the 16 bits in which the samples are stored.
    EXPECT_EQ(first.BitsPerChannel(), 12);
    // 2021-03-04 is day 44259 after 1899-12-30; 05:06:07 is 18367 seconds into it.
    EXPECT_NEAR(first.Date(-3), 44259 + 18367 / 86400.0, 1e-6);
    // An empty group means the attributes that belong to no group; ImagingEnvironment and
    // LightSource are groups of their own, so the same name can stand in more than one.
    const auto value = [](const api::Image& image, std::u16string_view name,
                          std::u16string_view group = u"") {
        return image.Attributes().Value(name, group);
    };
    EXPECT_EQ(value(first, u"Caption").As<std::u16string>(), u"Fixed cells");
    EXPECT_EQ(value(first, u"RefractiveIndex").As<double>(), 1.52);
    // Found through ObjectiveSettings, whose "Objective:0" must match the instrument's
    // "objective:0" despite the case. The magnification comes the same way, while the refractive
    // index stands on the settings element itself.
    EXPECT_EQ(value(first, u"NumericalAperture").As<double>(), 1.4);
    EXPECT_EQ(value(first, u"Magnification").As<double>(), 63);
    EXPECT_EQ(value(first, u"EmissionWavelength").As<double>(), 520);
    EXPECT_EQ(value(first, u"ExcitationWavelength").As<double>(), 490);
    // A channel's own gain must be positive; a detector's may be negative but not 0.
    EXPECT_FALSE(first.Attributes().HasValue(u"CaptureGain"));
    // This -3.5 comes from the instrument's Detector, reached through the LogicalChannel's
    // DetectorRef. The channel settings that hold the same number belong to the first channel and
    // were turned down there.
    EXPECT_EQ(value(second, u"CaptureGain").As<double>(), -3.5);
    EXPECT_FALSE(second.Attributes().HasValue(u"CaptureOffset"));
    EXPECT_EQ(value(second, u"Make").As<std::u16string>(), u"Cam");
    EXPECT_EQ(value(second, u"CaptureDeviceModel").As<std::u16string>(), u"X2");
    EXPECT_EQ(value(second, u"CaptureDeviceUniqueID").As<std::u16string>(), u"77");
    // The number is read from the front of "37.0C" and the letter after it is ignored.
    EXPECT_EQ(value(first, u"Temperature", u"ImagingEnvironment").As<double>(), 37.0);
    EXPECT_EQ(value(first, u"CO2Percent", u"ImagingEnvironment").As<double>(), 5.0);
    EXPECT_FALSE(first.Attributes().HasValue(u"Humidity", u"ImagingEnvironment"));
    EXPECT_EQ(value(first, u"ID", u"LightSource").As<std::u16string>(), u"LightSource:0");
    EXPECT_EQ(value(first, u"Type", u"LightSource").As<std::u16string>(), u"Dye");
    EXPECT_EQ(value(first, u"Wavelength", u"LightSource").As<double>(), 488);
    EXPECT_EQ(value(first, u"Intensity", u"LightSource").As<double>(), 2.5);
}

TEST_F(OmeSetTest, AnAttributeNumberBeyondADoubleIsNone)
{
    // 1e400 lies above the largest double, about 1.8e308, so reading it overflows. It must not
    // come out as infinity: the environment's values read as 0, and the detector's gain leaves no
    // CaptureGain at all.
    std::vector<PlaneFile> pages(1, smallPage);
    pages[0].description = fmt::format(
        "<?xml version=\"1.0\"?><OME><Instrument><Detector ID=\"Detector:1\" Gain=\"1e400\"/>"
        "</Instrument><Image ID=\"Image:0\"><LogicalChannel><DetectorRef>Detector:1"
        "</DetectorRef></LogicalChannel><ImagingEnvironment Temperature=\"1e400\" "
        "Humidity=\"-1e400\"/><Pixels DimensionOrder=\"XYZCT\" SizeZ=\"1\" SizeC=\"1\" "
        "SizeT=\"1\"/></Image></OME>");
    WritePlaneFile(folder / "n.ome.tif", pages);
    const api::Image image = ChannelImage(Load(folder / "n.ome.tif"), 0);
    const api::Attributes attributes = image.Attributes();
    EXPECT_EQ(attributes.Value(u"Temperature", u"ImagingEnvironment").As<double>(), 0);
    EXPECT_EQ(attributes.Value(u"Humidity", u"ImagingEnvironment").As<double>(), 0);
    EXPECT_FALSE(attributes.HasValue(u"CaptureGain"));
}

TEST_F(OmeSetTest, DescribesTheSetByItsExperimentInstrumentStackAndTimes)
{
    // Builds a description with one channel, so a file needs SizeZ times SizeT pages. The text in
    // `before` goes ahead of the Image element, where the experiment and instruments belong.
    const auto description = [](std::string_view pixels, std::string_view children,
                                std::string_view before = "") {
        return fmt::format("<?xml version=\"1.0\"?><OME>{}<Image ID=\"Image:0\"><Pixels "
                           "DimensionOrder=\"XYZCT\" SizeC=\"1\" {}>{}</Pixels></Image></OME>",
                           before, pixels, children);
    };
    // Five Z planes at three time points need 15 pages. The set is only opened in this test, never
    // loaded: its description, ranges, times and dates must be there before any image is.
    PlaneFile page{.width = 4, .height = 2};
    std::vector<PlaneFile> pages(15, page);
    pages[0].description = description(
        "SizeZ=\"5\" SizeT=\"3\" PhysicalSizeZ=\"0.5\" TimeIncrement=\"0.5\"", "",
        "<Experiment ID=\"Experiment:1\"><Description>Run A</Description></Experiment>"
        "<Instrument><Microscope Manufacturer=\"M\" Model=\"X\" SerialNumber=\"7\" "
        "Type=\"Inverted\"/><Detector Model=\"D1\"/><Detector ID=\"unnamed\"/></Instrument>"
        "<Instrument><Detector Manufacturer=\"Cam\" SerialNumber=\"9\"/></Instrument>");
    WritePlaneFile(folder / "stack.ome.tif", pages);
    const api::ImageSets sets = Open(folder / "stack.ome.tif");
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    // A detector's line is manufacturer, model and serial number joined by single spaces, with
    // empty parts kept: a model alone gives " D1 ", and Cam with serial 9 but no model gives "Cam
    // 9". The detector that has nothing but an ID gets no line, and the detectors of both
    // instruments share one list.
    EXPECT_EQ(set.Description(), u"Run A\r\nExperiment:1\r\nMicroscope: M X SN7 (Inverted)\r\n"
                                 u"Detector(s):\r\n D1 \r\nCam  9\r\n");
    // Five planes in steps of 0.5 span 4 x 0.5 = 2, centred on 0, which gives -1 to 1.
    EXPECT_EQ(HXU::ToVector<double>(set.ZPositions().Range()), (std::vector<double>{-1, 1}));
    EXPECT_EQ(set.ZPositions().Name(), u"stack.ome Z positions");
    const api::TimePoints times = set.TimePoints();
    ASSERT_EQ(times.Count(), 3);
    // Two steps of 0.5 s, in days.
    EXPECT_DOUBLE_EQ(times.Item(2).Time(), 1.0 / 86400);
    // The set starts at the middle plane, 5 / 2 = 2, not at the first.
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 2);
    // Without a creation date in the file, its last write.
    const auto written = LastWriteTime(folder / "stack.ome.tif");
    // The time is optional; the assertion stops the test before an empty one is read.
    ASSERT_TRUE(written);
    EXPECT_EQ(set.CreationDate(), DateFromFileTime(*written).value_or(0));
    EXPECT_EQ(set.ModifiedDate(), set.CreationDate());
    // The description names no acquisition date. The start date then reads -1, whereas the
    // creation date falls back on the file.
    EXPECT_EQ(set.StartDate(), -1.0);

    // The Z range: of the planes, wherever they lie, or centred in steps of 1.
    for (const auto& [planes, low, high] :
         {std::tuple{"", -2.0, 2.0},
          std::tuple{"<Plane PositionZ=\"3\"/><Plane PositionZ=\"7\"/>", 3.0, 7.0},
          std::tuple{"<Plane PositionZ=\"-2\"/><Plane PositionZ=\"2\"/>", -2.0, 2.0}}) {
        // One time point needs 5 of the 15 pages. With no plane positions and no PhysicalSizeZ the
        // range is -2 to 2, five planes 1 apart; with Plane elements it runs from the lowest
        // position given to the highest, even when just two of the five planes have one.
        pages.resize(5);
        pages[0].description = description("SizeZ=\"5\" SizeT=\"1\"", planes);
        WritePlaneFile(folder / "z.ome.tif", pages);
        const api::ImageSets zSets = Open(folder / "z.ome.tif");
        const api::ImageSet zSet = zSets.Item(Variant(zSets.Count() - 1));
        EXPECT_EQ(HXU::ToVector<double>(zSet.ZPositions().Range()),
                  (std::vector<double>{low, high}));
    }
}

TEST_F(OmeSetTest, AStepOrWavelengthOfNoNumberOrBeyondItsUnitIsNone)
{
    // The stack then steps by 1 and the times by a second, and the channel has no wavelengths.
    const char* const cases[] = {
        R"(PhysicalSizeZ="nan" TimeIncrement="nan")",
        R"(PhysicalSizeZ="1e400" TimeIncrement="1e400")",
        R"(PhysicalSizeZ="1e308" PhysicalSizeZUnit="km" TimeIncrement="1e308" )"
        R"(TimeIncrementUnit="h")",
    };
    // Paired by index with the cases above. The first row is not a finite number, the second
    // overflows while it is read, and the third fits a double but overflows once converted from
    // kilometres.
    const char* const wavelengths[] = {
        R"(EmissionWavelength="nan" ExcitationWavelength="inf")",
        R"(EmissionWavelength="1e400" ExcitationWavelength="1e400")",
        R"(EmissionWavelength="1e308" EmissionWavelengthUnit="km" ExcitationWavelength="1e308" )"
        R"(ExcitationWavelengthUnit="km")",
    };
    // The bound must match the length of both arrays, which share the index. The third step case
    // also overflows in conversion alone: 1e308 is a valid double, but kilometres turned into
    // micrometres, or hours into seconds, multiply it past the limit.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i]);
        // Three Z planes at two time points of one channel make 6 pages. SizeX and SizeY in the
        // description repeat the 4 x 2 of smallPage.
        std::vector<PlaneFile> pages(6, smallPage);
        pages[0].description = OmeText(
            fmt::format(R"(SizeX="4" SizeY="2" SizeZ="3" SizeC="1" SizeT="2" {})", cases[i]),
            fmt::format(R"(<Channel ID="Channel:0:0" {}/><TiffData IFD="0" PlaneCount="6"/>)",
                        wavelengths[i]));
        const std::filesystem::path path = folder / fmt::format("steps{}.ome.tif", i);
        WritePlaneFile(path, pages);
        const api::ImageSet set = Load(path);
        // Three planes at the fallback step of 1 reach from -1 to 1. Had the bad step been used,
        // the range would hold NaN or infinity, and a 0 would put all planes at one height.
        EXPECT_EQ(HXU::ToVector<double>(set.ZPositions().Range()), (std::vector<double>{-1, 1}));
        ASSERT_EQ(set.TimePoints().Count(), 2);
        EXPECT_DOUBLE_EQ(set.TimePoints().Item(1).Time(), 1.0 / 86400);
        const api::ImageChannel channel = set.Channels().Item(0);
        // 0 stands for no wavelength.
        EXPECT_EQ(channel.EmissionWavelength(), 0);
        EXPECT_EQ(channel.ExcitationWavelength(), 0);
    }
}

TEST_F(OmeSetTest, KeepsTheAcquisitionDateExperimenterAndZRangeThatTheFileGives)
{
    // The experimenter as later schemas write one, with attributes; planes that do not start at 0.
    std::vector<PlaneFile> pages(3, smallPage);
    // The planes carry uneven positions, 10, 11.5 and 13, and no PhysicalSizeZ. The range can
    // therefore only come from the positions; centred steps of 1 would give -1 to 1.
    pages[0].description =
        "<?xml version=\"1.0\"?><OME><Experimenter ID=\"Experimenter:0\" FirstName=\"Ada\" "
        "LastName=\"Byron\" Email=\"ada@example.org\"/><Image ID=\"Image:0\">"
        "<AcquisitionDate>2021-03-04T05:06:07</AcquisitionDate><Pixels DimensionOrder=\"XYZCT\" "
        "SizeZ=\"3\" SizeC=\"1\" SizeT=\"1\"><Plane TheZ=\"0\" PositionZ=\"10\"/><Plane "
        "TheZ=\"1\" PositionZ=\"11.5\"/><Plane TheZ=\"2\" PositionZ=\"13\"/></Pixels></Image>"
        "</OME>";
    WritePlaneFile(folder / "dated.ome.tif", pages);
    const api::ImageSets sets = Open(folder / "dated.ome.tif");
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    // 2021-03-04 is day 44259 after 1899-12-30; 05:06:07 is 18367 seconds into it.
    EXPECT_NEAR(set.StartDate(), 44259 + 18367 / 86400.0, 1e-6);
    // With an acquisition date in the description, the creation date is that date and not the
    // file's last write.
    EXPECT_EQ(set.CreationDate(), set.StartDate());
    // The names come from attributes rather than child elements. The expected text has two spaces
    // between them and the address in brackets.
    EXPECT_EQ(set.Experimenter(), u"Ada  Byron (ada@example.org)");
    EXPECT_EQ(HXU::ToVector<double>(set.ZPositions().Range()), (std::vector<double>{10, 13}));
}

TEST_F(OmeSetTest, CentresTheFramesOfAStackWithoutPositionsInTwoWays)
{
    // Without planes, on the middle of the stack; with a plane per frame, half the frames below.
    std::string planes;
    // These Plane elements name each plane but give no position, so the heights still have to be
    // worked out from PhysicalSizeZ. Their mere presence selects the second way of centring.
    for (int z = 0; z < 10; ++z)
        planes += fmt::format("<Plane TheC=\"0\" TheZ=\"{}\" TheT=\"0\"/>", z);
    PlaneFile page{.width = 4, .height = 2};
    std::vector<PlaneFile> pages(10, page);
    // With 10 frames in steps of 2, centring on the middle puts the lowest at -(10 - 1) / 2 x 2 =
    // -9 and the highest at 9. Putting half the frames below 0 starts at -(10 / 2) x 2 = -10 and
    // ends at 8.
    for (const auto& [children, lowest] :
         {std::pair{std::string(), -9.0}, std::pair{planes, -10.0}}) {
        pages[0].description =
            OmeText("SizeZ=\"10\" SizeC=\"1\" SizeT=\"1\" PhysicalSizeZ=\"2\"", children);
        WritePlaneFile(folder / "stack.ome.tif", pages);
        const api::Image image = ChannelImage(Load(folder / "stack.ome.tif"), 0);
        ASSERT_EQ(image.FrameCount(), 10);
        for (LONG i = 0; i < 10; ++i)
            EXPECT_EQ(image.Frames({}).Item(i).Z(), lowest + 2 * i) << lowest;
    }
}

TEST_F(OmeSetTest, PlacesTheFramesInMicrometresWhateverUnitThePixelSizeIsIn)
{
    // Every set gives its frames' Z in micrometres, which the extended focus labels a topography
    // in; a pixel size in nanometres must not carry the stack into its unit.
    constexpr std::string_view kNanometrePixels =
        "PhysicalSizeX=\"200\" PhysicalSizeXUnit=\"nm\" PhysicalSizeY=\"200\" "
        "PhysicalSizeYUnit=\"nm\" ";
    // Positions of 2000, 2500, 3000 and 3500 nm, which must come out as 2 to 3.5 micrometres.
    std::string planes;
    for (int z = 0; z < 4; ++z)
        planes += fmt::format("<Plane TheC=\"0\" TheZ=\"{}\" TheT=\"0\" PositionZ=\"{}\" "
                              "PositionZUnit=\"nm\"/>",
                              z, 2000 + 500 * z);
    // The range defaults to the first and last of z. Members are initialised in the order they are
    // declared, so z has to stay ahead of range, and z must not be empty. A case gives its own
    // range only where the stack's range differs from its frames' heights.
    struct Case {
        std::string zAttributes;
        std::string children;
        std::vector<double> z;
        std::string stageLabel = "";
        std::pair<double, double> range{z.front(), z.back()};
    };
    // Four planes 0.5 micrometres apart lie at -0.75, -0.25, 0.25 and 0.75, whether the step is
    // written as 500 nm or as 0.5 without a unit.
    const Case kCases[] = {
        {"PhysicalSizeZ=\"500\" PhysicalSizeZUnit=\"nm\"", "", {-0.75, -0.25, 0.25, 0.75}},
        {"PhysicalSizeZ=\"0.5\"", "", {-0.75, -0.25, 0.25, 0.75}},
        {"", planes, {2, 2.5, 3, 3.5}},
        // The image's stage label places every frame; the range is the stack's, in steps of 1.
        {"",
         "",
         {2, 2, 2, 2},
         "<StageLabel Name=\"s\" X=\"1\" Y=\"2\" Z=\"2000\" ZUnit=\"nm\"/>",
         {-1.5, 1.5}},
    };
    PlaneFile page{.width = 4, .height = 2};
    std::vector<PlaneFile> pages(4, page);
    for (const Case& each : kCases) {
        SCOPED_TRACE(each.zAttributes + each.children + each.stageLabel);
        // The stage label is a child of the Image and so stands before Pixels, while the step goes
        // among the attributes of Pixels. Pixel width and height are in nanometres in every case.
        pages[0].description = fmt::format(
            "<?xml version=\"1.0\"?><OME><Image ID=\"Image:0\">{}<Pixels "
            "DimensionOrder=\"XYZCT\" SizeZ=\"4\" SizeC=\"1\" SizeT=\"1\" {}{}>{}</Pixels>"
            "</Image></OME>",
            each.stageLabel, kNanometrePixels, each.zAttributes, each.children);
        WritePlaneFile(folder / "nm.ome.tif", pages);
        const api::ImageSet set = Load(folder / "nm.ome.tif");
        const api::Image image = ChannelImage(set, 0);
        ASSERT_EQ(image.FrameCount(), 4);
        for (LONG i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(image.Frames({}).Item(i).Z(), each.z[i]) << i;
        const std::vector<double> range = HXU::ToVector<double>(set.ZPositions().Range());
        // Stops the test before the two elements are indexed.
        ASSERT_EQ(range.size(), 2u);
        EXPECT_DOUBLE_EQ(range[0], each.range.first);
        EXPECT_DOUBLE_EQ(range[1], each.range.second);
        // The conversion concerns Z alone: the image's own calibration keeps the nanometres of its
        // pixel size.
        EXPECT_EQ(image.SpatialCalibration().Unit(), hxluNanometer);
    }
}

TEST_F(OmeSetTest, ACancelEndsTheLoadWithTheImagesMadeSoFarAndTheirBytes)
{
    // One page holds 8 x 6 samples of 2 bytes, 96 bytes, and there is one page for each of three
    // channels.
    PlaneFile page{.width = 8, .height = 6, .bits = 16};
    std::vector<PlaneFile> pages(3, page);
    pages[0].description = OmeText("SizeZ=\"1\" SizeC=\"3\" SizeT=\"1\"", "");
    WritePlaneFile(folder / "three.ome.tif", pages);
    const api::ImageSets sets = Open(folder / "three.ome.tif");
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    int steps = 0;
    // Returning true cancels. The event is compared first, so steps counts stepped events alone
    // and the second of them ends the load. The recorder has to exist before LoadImageSet is
    // called, so that it sees the reports.
    const ProgressRecorder progress([&](const ProgressRecorder::Report& report) {
        return report.event == hxpeStepped && ++steps == 2;
    });
    EXPECT_ERROR(E_ABORT, plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand));
    EXPECT_EQ(set.ImageCount(), 2);
    EXPECT_EQ(set.LoadedFrames(), 3);
    // The bytes are those of the two images that were made, 2 x 96 = 192, although the frame count
    // above stands at 3.
    EXPECT_EQ(set.LoadedBytes(), 2 * 8 * 6 * 2);
}

TEST_F(OmeSetTest, LeavesAPlaneThatNoTiffDataNamesBlack)
{
    PlaneFile page{.width = 8, .height = 6};
    // The one block gives page 1 to plane Z 1, and nothing speaks for Z 0. Page 0 exists in the
    // file but must not be taken for it.
    page.description = OmeText("SizeZ=\"2\" SizeC=\"1\" SizeT=\"1\"",
                               "<TiffData IFD=\"1\" FirstZ=\"1\" PlaneCount=\"1\">"
                               "<UUID FileName=\"z.ome.tif\">urn:uuid:own</UUID></TiffData>");
    WritePlaneFile(folder / "z.ome.tif", {page, page});
    const api::Image image = ChannelImage(Load(folder / "z.ome.tif"), 0);
    ASSERT_EQ(image.FrameCount(), 2);
    // The frame is still there and can be read: 48 zero bytes, not an error.
    EXPECT_EQ(PixelBytes(image, 0), Bytes(8 * 6, 0));
    EXPECT_EQ(PixelBytes(image, 1), StoredSamples(page, 1));
}

TEST_F(OmeSetTest, GivesEachFrameThePositionOfItsOwnPlane)
{
    // Without TiffData, planes and pages both follow the dimension order, channels fastest.
    std::string planes;
    // The loops follow XYCZT, channel inside Z, so the elements come in the order of the pages.
    // Position 10 * z + c and exposure 0.1 * (c + 1) differ between channels, so a value taken
    // from the other channel's plane is noticed.
    for (int z = 0; z < 3; ++z)
        for (int c = 0; c < 2; ++c)
            planes += fmt::format("<Plane TheC=\"{0}\" TheZ=\"{1}\" TheT=\"0\" PositionZ=\"{2}\" "
                                  "ExposureTime=\"{3}\"/>",
                                  c, z, 10 * z + c, 0.1 * (c + 1));
    PlaneFile page{.width = 8, .height = 6};
    std::vector<PlaneFile> pages(6, page);
    pages[0].description = OmeText("DimensionOrder=\"XYCZT\" SizeZ=\"3\" SizeC=\"2\" SizeT=\"1\"",
                                   planes + "<TiffData IFD=\"0\" PlaneCount=\"6\"/>");
    WritePlaneFile(folder / "cz.ome.tif", pages);
    const api::ImageSet set = Load(folder / "cz.ome.tif");
    ASSERT_EQ(set.ImageCount(), 2);
    const api::Image second = ChannelImage(set, 1);
    ASSERT_EQ(second.FrameCount(), 3);
    for (int z = 0; z < 3; ++z) {
        // For channel 1 at z = 2 the position is 10 x 2 + 1 = 21 and the page is 2 x 2 + 1 = 5.
        // Taking pages in XYZCT order instead would read page 3 + 2 = 5 here as well, but page 3
        // rather than 1 at z = 0.
        EXPECT_EQ(second.Frames({}).Item(z).Z(), 10 * z + 1);
        EXPECT_EQ(PixelBytes(second, z), StoredSamples(page, 2 * z + 1));
    }
    EXPECT_EQ(second.Attributes().Value(u"CaptureExposure", u"").As<double>(), 0.2);
}

TEST_F(OmeSetTest, PlacesTheFramesOfEachImageWhereItsOwnPlanesWereTaken)
{
    // Image i owns pages 2i and 2i + 1 for its two time points. X is 10i plus the time index and Y
    // is 5 or 6 by time, so a frame's position tells both its image and its time.
    const api::ImageSet set = LoadTwoImages("pos.ome.tif", 4, [](int i) {
        return fmt::format("<Image ID=\"Image:{0}\"><Pixels DimensionOrder=\"XYZCT\" "
                           "SizeZ=\"1\" SizeC=\"1\" SizeT=\"2\">{1}</Pixels></Image>",
                           i,
                           fmt::format("<TiffData IFD=\"{0}\" FirstT=\"0\" PlaneCount=\"1\"><UUID "
                                       "FileName=\"pos.ome.tif\">u</UUID></TiffData>"
                                       "<TiffData IFD=\"{1}\" FirstT=\"1\" PlaneCount=\"1\">"
                                       "<UUID FileName=\"pos.ome.tif\">u</UUID></TiffData>"
                                       "<Plane TheC=\"0\" TheZ=\"0\" TheT=\"0\" PositionX=\"{2}\" "
                                       "PositionY=\"5\"/><Plane TheC=\"0\" TheZ=\"0\" "
                                       "TheT=\"1\" PositionX=\"{3}\" PositionY=\"6\"/>",
                                       2 * i, 2 * i + 1, 10 * i, 10 * i + 1));
    });
    const api::Image image = ChannelImage(set, 0);
    ASSERT_EQ(image.FrameCount(), 4);
    // Frames run over the images first, then the time points.
    for (const auto& [frame, x, y] : {std::tuple{0, 0, 5}, {1, 10, 5}, {2, 1, 6}, {3, 11, 6}}) {
        // Frame 1 is image 1 at time 0, hence X 10 and page 1 x 2 + 0 = 2; frame 2 is image 0 at
        // time 1, hence X 1 and page 1. The two middle frames therefore trade places with respect
        // to the pages.
        EXPECT_EQ(image.Frames({}).Item(frame).X(), x) << frame;
        EXPECT_EQ(image.Frames({}).Item(frame).Y(), y) << frame;
        EXPECT_EQ(PixelBytes(image, frame), StoredSamples(smallPage, frame % 2 * 2 + frame / 2));
    }
}

TEST_F(OmeSetTest, ReadsEachImageOfAFileAsTifffileWritesItFromItsOwnPlanes)
{
    // As tifffile writes two series of 3 Z x 2 C x 2 T: each TiffData names its image's first
    // page, and the image's planes follow it in its dimension order.
    const api::ImageSet set = LoadTwoImages("series.ome.tif", 24, [](int i) {
        return fmt::format("<Image ID=\"Image:{0}\"><Pixels DimensionOrder=\"XYCZT\" "
                           "SizeZ=\"3\" SizeC=\"2\" SizeT=\"2\"><Channel ID=\"Channel:{0}:0\" "
                           "SamplesPerPixel=\"1\"/><Channel ID=\"Channel:{0}:1\" "
                           "SamplesPerPixel=\"1\"/><TiffData IFD=\"{1}\" PlaneCount=\"12\"/>"
                           "</Pixels></Image>",
                           i, 12 * i);
    });
    // The two images have the same shape, so they become two scan positions of one set instead of
    // two sets.
    EXPECT_EQ(set.Length(hxsdScanPosition, {}), 2);
    for (LONG c = 0; c < 2; ++c) {
        const api::Image image = ChannelImage(set, c);
        ASSERT_EQ(image.FrameCount(), 12);
        // Frames run over Z, then the images, then time; tifffile's pages over C, Z, T.
        for (int frame = 0; frame < 12; ++frame) {
            // Frame 10 is z = 10 % 3 = 1, image 10 / 3 % 2 = 1 and time 10 / 6 = 1. For channel 1
            // its page is 12 + (1 + 3 x 1) x 2 + 1 = 21.
            const int z = frame % 3, i = frame / 3 % 2, t = frame / 6;
            EXPECT_EQ(PixelBytes(image, frame),
                      StoredSamples(smallPage, 12 * i + (z + 3 * t) * 2 + c))
                << c << " " << frame;
        }
    }
}

TEST_F(OmeSetTest, ReadsThePlanesOfEveryDimensionOrderWhereTifffilePutsThem)
{
    // Each order in the table comes with the pages written for it. The same file is overwritten
    // for each, and Load then picks the set opened last.
    for (const OmeOrder& order : kOmeOrders) {
        SCOPED_TRACE(order.order);
        const std::vector<PlaneFile> pages = OmeOrderPages(order);
        WritePlaneFile(folder / "order.ome.tif", pages);
        const api::ImageSet set = Load(folder / "order.ome.tif");
        ASSERT_EQ(set.ImageCount(), 2);
        for (int page = 0; page < 12; ++page) {
            // The table packs a page's plane into one number as c * 100 + z * 10 + t: 121 is
            // channel 1, Z 2, time 1. With three Z planes per time point that is frame 2 + 3 x 1 =
            // 5 of channel 1's image.
            const int plane = order.planes[page];
            const int c = plane / 100, z = plane / 10 % 10, t = plane % 10;
            EXPECT_EQ(PixelBytes(ChannelImage(set, c), z + 3 * t), StoredSamples(pages[page], page))
                << page;
        }
    }
}

TEST_F(OmeSetTest, ReadsEachZPlaneOfBlocksThatLeaveTheirFirstIndicesOut)
{
    // The first block gives no FirstZ, FirstC or FirstT, which are then 0.
    std::string blocks;
    // For z = 0 the attribute is left out altogether rather than written as 0. None of the blocks
    // gives a PlaneCount either, so each has to count for its one page and not run on into the
    // next.
    for (int z = 0; z < 3; ++z)
        blocks += fmt::format("<TiffData {}IFD=\"{}\"><UUID FileName=\"z.ome.tif\">"
                              "urn:uuid:own</UUID></TiffData>",
                              z ? fmt::format("FirstZ=\"{}\" ", z) : "", z);
    std::vector<PlaneFile> pages(3, smallPage);
    pages[0].description = OmeText("SizeZ=\"3\" SizeC=\"1\" SizeT=\"1\"", blocks);
    WritePlaneFile(folder / "z.ome.tif", pages);
    const api::Image image = ChannelImage(Load(folder / "z.ome.tif"), 0);
    ASSERT_EQ(image.FrameCount(), 3);
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ(PixelBytes(image, z), StoredSamples(smallPage, z)) << z;
}

TEST_F(OmeSetTest, MakesEachImageOfAnotherShapeASetOfItsOwn)
{
    // As tifffile writes four series: two stacks alike, a colour macro and a deeper stack.
    const auto image = [](int i, const char* name, const char* type, int width, int height,
                          int channels, int z, int ifd, std::string_view channel) {
        // PlaneCount repeats SizeZ, since in these images all samples of a Z plane lie on one
        // page. The colour macro thus has SizeC 3 but a single page.
        return fmt::format("<Image ID=\"Image:{0}\" Name=\"{1}\"><Pixels ID=\"Pixels:{0}\" "
                           "DimensionOrder=\"XYCZT\" Type=\"{2}\" SizeX=\"{3}\" SizeY=\"{4}\" "
                           "SizeC=\"{5}\" SizeZ=\"{6}\" SizeT=\"1\">{8}<TiffData IFD=\"{7}\" "
                           "PlaneCount=\"{6}\"/></Pixels></Image>",
                           i, name, type, width, height, channels, z, ifd, channel);
    };
    const std::string grey = "<Channel ID=\"Channel:0\" SamplesPerPixel=\"1\"/>";
    const std::string rgb = "<Channel ID=\"Channel:0\" SamplesPerPixel=\"3\"/>";
    const PlaneFile macro{.width = 6, .height = 4, .samples = 3, .photometric = PHOTOMETRIC_RGB};
    // Pages 0-1 and 2-3 are the two like stacks, page 4 is the macro, and pages 5-7 are the deeper
    // stack. These numbers have to agree with the ifd arguments below.
    std::vector<PlaneFile> pages(8, smallPage);
    pages[4] = macro;
    pages[0].description = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME>" +
                           image(0, "Image0", "uint8", 4, 2, 1, 2, 0, grey) +
                           image(1, "Image1", "uint8", 4, 2, 1, 2, 2, grey) +
                           image(2, "macro", "uint8", 6, 4, 3, 1, 4, rgb) +
                           image(3, "", "uint8", 4, 2, 1, 3, 5, grey) + "</OME>";
    WritePlaneFile(folder / "slide.ome.tif", pages);
    const api::ImageSets sets = Open(folder / "slide.ome.tif");
    ASSERT_GE(sets.Count(), 3);
    // Counts from the end of the collection, which may hold other sets before these: k = 0 is the
    // first of the file's three sets and k = 2 the newest.
    const auto setAt = [&](int k) { return sets.Item(Variant(sets.Count() - 3 + k)); };
    for (int k = 0; k < 3; ++k)
        plugin.LoadImageSet(Variant(setAt(k).Raw()), hxicfFramesOnDemand);

    const api::ImageSet stacks = setAt(0);
    // The set joined from two images takes the file's name, not "Image0" or "Image1". The single
    // named image below gives its own name to its set.
    EXPECT_EQ(stacks.Name(), u"slide.ome");
    EXPECT_EQ(stacks.Length(hxsdScanPosition, {}), 2);
    const api::Image stack = ChannelImage(stacks, 0);
    ASSERT_EQ(stack.FrameCount(), 4);
    // Frames run over Z, then the scan positions.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(PixelBytes(stack, frame), StoredSamples(smallPage, frame)) << frame;

    EXPECT_EQ(setAt(1).Name(), u"macro");
    const api::Image colour = ChannelImage(setAt(1), 0);
    EXPECT_EQ(colour.Width(), 6);
    EXPECT_EQ(colour.ColorClass(), hxpcRGB);
    EXPECT_EQ(PixelBytes(colour, 0), StoredSamples(macro, 4));

    // An image with an empty name is called after the file and its index in the document. That
    // index is 3, although the set is the third.
    EXPECT_EQ(setAt(2).Name(), u"slide.ome_Image_3");
    EXPECT_EQ(setAt(2).Length(hxsdZ, {}), 3);
    const api::Image deeper = ChannelImage(setAt(2), 0);
    ASSERT_EQ(deeper.FrameCount(), 3);
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ(PixelBytes(deeper, z), StoredSamples(smallPage, 5 + z)) << z;
}

TEST_F(OmeSetTest, GivesADocumentOpenedAsOneImageItsPixelSize)
{
    PlaneFile page{.width = 8, .height = 6};
    std::vector<PlaneFile> pages(2, page);
    pages[0].description = OmeText(
        "SizeZ=\"2\" SizeC=\"1\" SizeT=\"1\" PhysicalSizeX=\"0.5\" PhysicalSizeY=\"0.25\"", "");
    WritePlaneFile(folder / "stack.ome.tif", pages);
    api::Image image;
    // This takes the other way into the plug-in, opening document 0 directly as one image with no
    // image set in between. The pixel size has to reach the image on this way too.
    plugin.As<api::MultipleDocumentFile>().OpenDocument(
        PathText(folder / "stack.ome.tif"), Variant(LONG{0}), hxicfFramesOnDemand, image);
    ASSERT_EQ(image.FrameCount(), 2);
    const api::SpatialCalib calibration = image.SpatialCalibration();
    // The image may come without a calibration; the assertion keeps the checks below from reading
    // an empty one.
    ASSERT_TRUE(calibration);
    EXPECT_EQ(calibration.Unit(), hxluMicrometer);
    EXPECT_EQ(calibration.ScaleX(), 0.5);
    EXPECT_EQ(calibration.ScaleY(), 0.25);
}

TEST_F(OmeSetTest, ReadsEveryPlaneOfABlockOfEachImage)
{
    // Two stage positions, each one block of both its time points.
    const api::ImageSet set = LoadTwoImages("blocks.ome.tif", 4, [](int i) {
        // The block names its first page and a count of 2, and leaves out the first indices. Its
        // second page must become time point 1, although no block names that plane by itself.
        return fmt::format("<Image ID=\"Image:{0}\"><Pixels DimensionOrder=\"XYZCT\" "
                           "SizeZ=\"1\" SizeC=\"1\" SizeT=\"2\"><TiffData IFD=\"{1}\" "
                           "PlaneCount=\"2\"><UUID FileName=\"blocks.ome.tif\">u</UUID>"
                           "</TiffData></Pixels></Image>",
                           i, 2 * i);
    });
    const api::Image image = ChannelImage(set, 0);
    ASSERT_EQ(image.FrameCount(), 4);
    // Frames run over the images first, then the time points.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(PixelBytes(image, frame), StoredSamples(smallPage, frame % 2 * 2 + frame / 2))
            << frame;
}

TEST_F(OmeSetTest, ShowsTheSamplesOfAnRgbPlaneAsOneChannel)
{
    // SizeC counts samples, not channels: three samples in one RGB channel make a single image,
    // whose pixels hold all three interleaved, as they are on the page.
    PlaneFile page{.width = 8, .height = 6, .samples = 3, .photometric = PHOTOMETRIC_RGB};
    page.description = OmeText("SizeZ=\"1\" SizeC=\"3\" SizeT=\"1\"",
                               "<Channel ID=\"Channel:0:0\" SamplesPerPixel=\"3\"/>"
                               "<TiffData IFD=\"0\" PlaneCount=\"1\"/>");
    WritePlaneFile(folder / "rgb.ome.tif", {page});
    const api::ImageSet set = Load(folder / "rgb.ome.tif");
    ASSERT_EQ(set.ImageCount(), 1);
    const api::Image image = ChannelImage(set, 0);
    EXPECT_EQ(image.FrameCount(), 1);
    EXPECT_EQ(PixelBytes(image, 0), StoredSamples(page, 0));
}

/// One sample of each pixel of interleaved samples.
Bytes SampleOf(const std::vector<std::uint8_t>& samples, int perPixel, int sample, int bytes)
{
    // Starts at the wanted sample of the first pixel and moves on a whole pixel at a time. With 4
    // samples of 2 bytes, sample 1 is bytes 2-3, 10-11, 18-19 and so on. The input must hold whole
    // pixels, or the last copy would run past its end, and perPixel * bytes must be above 0 for
    // the loop to advance.
    Bytes one;
    for (std::size_t at = std::size_t(sample * bytes); at < samples.size();
         at += std::size_t(perPixel * bytes))
        one.insert(one.end(), samples.begin() + std::ptrdiff_t(at),
                   samples.begin() + std::ptrdiff_t(at) + bytes);
    return one;
}

TEST_F(OmeSetTest, ShowsEachInterleavedGreySampleAsAChannelOfItsOwn)
{
    // A page with its interleaved samples, the number of such pages, and the Pixels element that
    // describes them. The rest of the document is the same for both cases.
    struct Case {
        const char* name;
        PlaneFile page;
        int sizeZ;
        std::string pixels;
    };
    const Case kCases[] = {
        // As tifffile writes axes ZYXS of 3 samples, min-is-black and contiguous: its imread
        // gives sample s of each pixel as index s of the last axis.
        {"tifffile",
         {.width = 4, .height = 2, .samples = 3},
         2,
         "<Pixels ID=\"Pixels:0\" DimensionOrder=\"XYCZT\" Type=\"uint8\" SizeX=\"4\" "
         "SizeY=\"2\" SizeC=\"3\" SizeZ=\"2\" SizeT=\"1\" Interleaved=\"true\"><Channel "
         "ID=\"Channel:0:0\" SamplesPerPixel=\"3\"><LightPath/></Channel><TiffData IFD=\"0\" "
         "PlaneCount=\"2\"/></Pixels>"},
        // Four 16-bit grey samples under one named channel, each plane named by its TiffData
        // and placed by its Plane.
        {"one channel of four",
         {.width = 5, .height = 3, .bits = 16, .samples = 4},
         2,
         "<Pixels DimensionOrder=\"XYCZT\" Type=\"uint16\" SizeX=\"5\" SizeY=\"3\" "
         "SizeC=\"4\" SizeZ=\"2\" SizeT=\"1\" Interleaved=\"true\"><Channel ID=\"Channel:0\" "
         "Name=\"Grey\" Color=\"65535\" SamplesPerPixel=\"4\"/><Plane TheC=\"0\" TheZ=\"0\" "
         "TheT=\"0\" PositionZ=\"1\"/><Plane TheC=\"0\" TheZ=\"1\" TheT=\"0\" "
         "PositionZ=\"3\"/><TiffData FirstC=\"0\" FirstT=\"0\" FirstZ=\"0\" IFD=\"0\" "
         "PlaneCount=\"1\"><UUID FileName=\"s.ome.tif\">urn:uuid:1</UUID></TiffData><TiffData "
         "FirstZ=\"1\" IFD=\"1\"><UUID FileName=\"s.ome.tif\">urn:uuid:1</UUID></TiffData>"
         "</Pixels>"},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        // One page per Z plane suffices, as the samples of all channels lie together on it.
        std::vector<PlaneFile> pages(std::size_t(test.sizeZ), test.page);
        pages[0].description = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME "
                               "UUID=\"urn:uuid:1\"><Image ID=\"Image:0\" Name=\"Image0\">" +
                               test.pixels + "</Image></OME>";
        WritePlaneFile(folder / "s.ome.tif", pages);
        const api::ImageSet set = Load(folder / "s.ome.tif");
        const int samples = test.page.samples;
        // Unlike RGB, grey samples are split: a Channel with SamplesPerPixel 4 becomes four
        // images, even though the document has a single Channel element.
        ASSERT_EQ(set.ImageCount(), samples);
        ASSERT_EQ(set.Length(hxsdChannel, {}), samples);
        for (int s = 0; s < samples; ++s) {
            const api::Image image = ChannelImage(set, s);
            ASSERT_EQ(image.FrameCount(), test.sizeZ);
            for (int z = 0; z < test.sizeZ; ++z)
                EXPECT_EQ(PixelBytes(image, z),
                          SampleOf(StoredSamples(test.page, z), samples, s, test.page.bits / 8))
                    << s << " " << z;
        }
    }
    // The channel that the Channel element describes is named and tinted by it: 0x0000FFFF is
    // blue in OME's RGBA. Every sample stands where the plane's Plane element says.
    const api::ImageSet set = Load(folder / "s.ome.tif");
    // The file on disk is the one the last case wrote, so the checks from here on hold only while
    // the named channel of four comes last in kCases.
    const api::ImageChannel channel = set.Channels().Item(0);
    EXPECT_EQ(channel.As<api::Channel>().Name(), u"Grey");
    EXPECT_EQ(channel.Tint(), 0xFF0000);
    // Sample 3 has no Plane of its own. The Plane for channel 0 at Z 1 speaks for the whole page,
    // so its position 3 counts for this channel as well.
    EXPECT_EQ(ChannelImage(set, 3).Frames({}).Item(1).Z(), 3);
}

// The host's driver asks the plug-in whether it reads a file, then has it open the file: what the
// question read serves again only while the file is as it was.
TEST_F(OmeSetTest, OpensAFileThatChangedSinceItWasAskedAboutAsItIsNow)
{
    const std::filesystem::path file = folder / "c.ome.tif";
    // Writes one page per channel. Another number of channels changes both the description and the
    // number of pages under the same path.
    const auto write = [&](int channels) {
        std::vector<PlaneFile> pages(std::size_t(channels), smallPage);
        pages[0].description =
            OmeText(fmt::format("SizeZ=\"1\" SizeC=\"{}\" SizeT=\"1\"", channels), "");
        WritePlaneFile(file, pages);
    };
    // The unchanged round shows that what CanOpen read may serve for the load; the changed round
    // rewrites the file between the question and the load, where the old two channels must not
    // come back.
    for (const bool changed : {false, true}) {
        write(2);
        bool canOpen = false;
        plugin.CanOpen(PathText(file), canOpen);
        ASSERT_TRUE(canOpen);
        if (changed)
            write(3);
        const api::ImageSet set = Load(file);
        EXPECT_EQ(set.Length(hxsdChannel), changed ? 3 : 2);
        EXPECT_EQ(PixelBytes(ChannelImage(set, 1), 0), StoredSamples(smallPage, 1));
    }
}

TEST_F(OmeSetTest, OffersAFileOfOneSetOfPlanesAsThatSetAlone)
{
    // Even one plane: the one set of a file is never offered as a document.
    PlaneFile page{.width = 8, .height = 6};
    page.description = OmeText("SizeZ=\"1\" SizeC=\"1\" SizeT=\"1\"", "");
    WritePlaneFile(folder / "one.ome.tif", {page});
    bool canOpen = false;
    plugin.CanOpen(PathText(folder / "one.ome.tif"), canOpen);
    EXPECT_TRUE(canOpen);
    Variant kinds, indices;
    // Starts as true so that the false expected below can only have been set by the call.
    bool has = true;
    plugin.As<api::MultipleDocumentFile>().GetDocumentInfo(PathText(folder / "one.ome.tif"), kinds,
                                                           indices, has);
    EXPECT_FALSE(has);
}

TEST_F(OmeSetTest, OpensAFileWhoseDescriptionCannotBeReadAsAPlainTiff)
{
    // Text that does not parse; an order that does not begin with "XY"; a block whose planes
    // cannot be counted, as its file is missing.
    const std::string kDescriptions[] = {
        "<?xml version=\"1.0\"?><OME><Image",
        OmeText("DimensionOrder=\"xyzct\" SizeZ=\"2\" SizeC=\"1\" SizeT=\"1\"", ""),
        OmeText("SizeZ=\"2\" SizeC=\"1\" SizeT=\"1\"",
                "<TiffData FirstZ=\"0\"><UUID FileName=\"gone.ome.tif\">u</UUID></TiffData>"),
    };
    // Two pages, so that the plain reading shows: the file opens as one image whose frames are the
    // pages in order, and the failed description neither hides a page nor refuses the file.
    for (const std::string& description : kDescriptions) {
        PlaneFile page{.width = 8, .height = 6};
        std::vector<PlaneFile> pages(2, page);
        pages[0].description = description;
        WritePlaneFile(folder / "plain.tif", pages);
        Variant kinds, indices;
        bool has = true;
        plugin.As<api::MultipleDocumentFile>().GetDocumentInfo(PathText(folder / "plain.tif"),
                                                               kinds, indices, has);
        EXPECT_FALSE(has) << description;
        const api::Image image = LoadOnlyImage(folder / "plain.tif");
        ASSERT_EQ(image.FrameCount(), 2) << description;
        EXPECT_EQ(PixelBytes(image, 1), StoredSamples(page, 1)) << description;
    }
}

TEST_F(OmeSetTest, ADescriptionThatClaimsMorePlanesThanItsFileHasBytesIsNoSet)
{
    // Each claimed channel, Z plane or time point costs the set an object, missing or not: two
    // billion of them would take minutes and gigabytes.
    for (const char* sizes : {"SizeZ=\"1\" SizeC=\"2000000000\" SizeT=\"1\"",
                              "SizeZ=\"1\" SizeC=\"1\" SizeT=\"2000000000\"",
                              "SizeZ=\"100000\" SizeC=\"1\" SizeT=\"1\""}) {
        // The file holds one small page. The description is set aside and the page opens as the
        // single frame of a plain image, without objects being made for the claimed planes.
        SCOPED_TRACE(sizes);
        PlaneFile page{.width = 8, .height = 6};
        page.description = OmeText(sizes, "<TiffData IFD=\"0\" PlaneCount=\"1\"/>");
        WritePlaneFile(folder / "claim.ome.tif", {page});
        ExpectSurvives([&] { EXPECT_EQ(LoadOnlyImage(folder / "claim.ome.tif").FrameCount(), 1); });
    }
    // A set whose planes are missing in part still opens.
    PlaneFile page{.width = 8, .height = 6};
    // Forty planes with one page is a modest claim: the description text alone is longer than 40
    // bytes. The set keeps its full length of 40, and the planes without a page do not shrink it.
    page.description =
        OmeText("SizeZ=\"40\" SizeC=\"1\" SizeT=\"1\"", "<TiffData IFD=\"0\" PlaneCount=\"1\"/>");
    WritePlaneFile(folder / "partial.ome.tif", {page});
    EXPECT_EQ(Load(folder / "partial.ome.tif").Length(hxsdZ, {}), 40);
}

TEST_F(OmeSetTest, SurvivesDamageToADescriptionOfEveryElement)
{
    // Three images of two Z planes each, with image i on pages 2i and 2i + 1. Together with the
    // document below they use many kinds of element at once, so that damage at any place in the
    // text strikes something the reader looks at.
    std::string images;
    for (int i = 0; i < 3; ++i)
        images += fmt::format(
            "<Image ID=\"Image:{0}\" Name=\"i{0}\"><AcquisitionDate>2020-01-0{1}T10:00:00Z"
            "</AcquisitionDate><Description>d</Description><LogicalChannel ID=\"L:{0}\">"
            "<DetectorRef>Detector:0</DetectorRef><ChannelComponent>0</ChannelComponent>"
            "</LogicalChannel><StageLabel Name=\"s\" X=\"1\" Y=\"2\" Z=\"3\"/>"
            "<ObjectiveSettings ID=\"Objective:0\" RefractiveIndex=\"1.5\"/><LightSource "
            "ID=\"LS\"><Laser Type=\"Dye\" Wavelength=\"488\"/></LightSource><ImagingEnvironment "
            "Temperature=\"37\"/><Pixels DimensionOrder=\"XYCZT\" SizeZ=\"2\" SizeC=\"1\" "
            "SizeT=\"1\" PhysicalSizeX=\"0.5\" PhysicalSizeY=\"0.5\" PhysicalSizeZ=\"1\" "
            "SignificantBits=\"12\"><Channel Name=\"c\" Color=\"-16776961\" "
            "EmissionWavelength=\"520\"><DetectorSettings Binning=\"2x2\" Gain=\"1\"/></Channel>"
            "<TiffData IFD=\"{2}\" FirstZ=\"0\" PlaneCount=\"2\"><UUID FileName=\"all.ome.tif\">"
            "urn:uuid:own</UUID></TiffData><Plane TheZ=\"0\" TheC=\"0\" TheT=\"0\" "
            "PositionZ=\"1\" ExposureTime=\"0.1\"/><Plane TheZ=\"1\" PositionZ=\"2\"/></Pixels>"
            "</Image>",
            i, i + 1, 2 * i);
    PlaneFile page{.width = 8, .height = 6, .bits = 16};
    std::vector<PlaneFile> pages(6, page);
    // The plate refers to images 0 and 1 through its well samples and leaves image 2 out. The
    // first sample belongs to both plate acquisitions, so the references overlap.
    pages[0].description = fmt::format(
        "<?xml version=\"1.0\"?><OME UUID=\"urn:uuid:own\"><Experimenter ID=\"E\"><FirstName>A"
        "</FirstName><LastName>B</LastName></Experimenter><Experiment ID=\"X\"><Description>r"
        "</Description><ExperimenterRef>E</ExperimenterRef></Experiment><Instrument><Microscope "
        "Manufacturer=\"M\" Model=\"X\"/><Detector ID=\"Detector:0\" Gain=\"2\"/><Objective "
        "ID=\"Objective:0\" LensNA=\"1.4\"/></Instrument><Screen Name=\"S\"><PlateRef "
        "ID=\"Plate:0\"/></Screen><Plate ID=\"Plate:0\" Name=\"P\" Rows=\"1\" Columns=\"2\">"
        "<Well ID=\"W\" Row=\"0\" Column=\"0\"><WellSample ID=\"WS:0\" Index=\"0\"><ImageRef "
        "ID=\"Image:0\"/></WellSample><WellSample ID=\"WS:1\"><ImageRef ID=\"Image:1\"/>"
        "</WellSample></Well><PlateAcquisition Name=\"A\"><WellSampleRef ID=\"WS:0\"/>"
        "</PlateAcquisition><PlateAcquisition Name=\"B\"><WellSampleRef ID=\"WS:0\"/>"
        "<WellSampleRef ID=\"WS:1\"/></PlateAcquisition></Plate>{}</OME>",
        images);
    WritePlaneFile(folder / "all.ome.tif", pages);
    const std::vector<Bytes> intact{ReadWholeFile(folder / "all.ome.tif")};
    const std::filesystem::path path = folder / "damaged.ome.tif";
    const auto documents = plugin.As<api::MultipleDocumentFile>();
    {
        // The undamaged file has to work first, or surviving the damage would say little. It
        // offers three documents; document 2 reads image 2, whose second plane is page 4 + 1 = 5.
        Variant kinds, indices;
        bool has = false;
        documents.GetDocumentInfo(PathText(folder / "all.ome.tif"), kinds, indices, has);
        EXPECT_EQ(HXU::ToVector<LONG>(kinds), (std::vector<LONG>{2, 2, 2}));
        api::ImageSet set;
        documents.OpenDocumentImageSets(PathText(folder / "all.ome.tif"), Variant(LONG{2}),
                                        hxicfFramesOnDemand, set);
        EXPECT_EQ(PixelBytes(ChannelImage(set, 0), 1), StoredSamples(page, 5));
    }
    // Asks for the documents and tries to open them both as sets and as single images. Index 3 is
    // one past the three documents of the whole file, so an index out of range is tried too. Each
    // step has its own AllowRefusal, so that a refusal of one still lets the next run.
    const auto readAll = [&] {
        AllowRefusal([&] {
            Variant kinds, indices;
            bool has = false;
            documents.GetDocumentInfo(PathText(path), kinds, indices, has);
            for (LONG d = 0; d < 4; ++d) {
                AllowRefusal([&] {
                    api::ImageSet set;
                    documents.OpenDocumentImageSets(PathText(path), Variant(d), hxicfFramesOnDemand,
                                                    set);
                    // The length comes from the damaged description and bounds the reads, one for
                    // each channel the set claims to have.
                    for (LONG c = 0; c < set.Length(hxsdChannel, {}); ++c)
                        AllowRefusal([&] { PixelBytes(ChannelImage(set, c)); });
                });
                AllowRefusal([&] {
                    api::Image image;
                    documents.OpenDocument(PathText(path), Variant(d), hxicfFramesOnDemand, image);
                    PixelBytes(image);
                });
            }
        });
    };
    // Here the damage can fall anywhere in the file, on the TIFF structure as well as on the text.
    // The whole all.ome.tif stays in the same folder, and the copy's blocks still name it.
    ExpectSurvivesDamage(intact, [&](const Bytes& bytes) {
        WriteWholeFile(path, bytes);
        readAll();
    });
    // A description damaged in pages that stay whole is read to its end.
    ExpectSurvivesDamage({BytesOf(pages[0].description)}, [&](const Bytes& text) {
        // Works on a copy, so damage does not add up from one round to the next. Writing the pages
        // anew keeps the TIFF structure in order around the damaged text, which therefore reaches
        // the description's reader instead of being stopped at the file's directory.
        std::vector<PlaneFile> damaged = pages;
        damaged[0].description.assign(text.begin(), text.end());
        WritePlaneFile(path, damaged);
        readAll();
    });
}

} // namespace
} // namespace hx::test
