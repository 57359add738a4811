/*
 * Checks how OME-XML elements are turned into the records that describe a document, by parsing
 * short snippets and comparing the filled fields. Pixels are read into three places at once: a
 * read state, an optional document and the current image. A FileTable stands in for the disk,
 * telling how many directories a named TIFF has and recording which files were asked for.
 * Instruments add to the state, channels to a list, and light sources and environments to an
 * image. Readers return 0 or an error code, and several tests rely on fields read before an error
 * being kept.
 */
#include "imagesets/HxImageSetFileTifLib/ome/image_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/instrument_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/calibration.h"
#include "tests/imagesets/HxImageSetFileTifLib/ome/ome_test_host.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace hx::tifset {
namespace {

using test::FileTable;
using test::Xml;

// Holds everything one read fills in, so that a test can look at each part or pass the same
// records to a second read.
struct PixelsRead {
    HRESULT status = 0;
    OmeReadState state;
    OmeDocument document;
    OmeImage image;
    FileTable files;
};

// Reads one Pixels element into fresh records. Without the document the reader gets a null
// pointer, which limits it to the sizes and the dimension order.
PixelsRead ReadPixels(std::string_view pixels, bool withDocument = true)
{
    PixelsRead read;
    // File names in the XML are relative; they are looked up below this folder, so "many.tif"
    // becomes "/data/many.tif".
    read.document.Folder = "/data";
    const XmlDocument xml = Xml(pixels);
    read.status = ReadOmePixels(read.state, read.files, xml.Root(),
                                withDocument ? &read.document : nullptr, read.image);
    return read;
}

TEST(OmeXmlAccess, MatchesNamesInAnyCaseAndReadsNumbersAsFarAsTheyGo)
{
    const XmlDocument xml =
        Xml("<a SIZEZ='12abc' sizec='abc' SizeT=' -3'>text<!-- c --><b/>x<B/></a>");
    std::vector<std::int32_t> numbers;
    ForEachOmeAttribute(xml.Root(), [&](std::string_view name, std::string_view value) {
        EXPECT_TRUE(OmeNameIs(name, "sizez") || OmeNameIs(name, "SizeC") ||
                    OmeNameIs(name, "sizeT"));
        numbers.push_back(OmeInt(value));
    });
    // Digits are read up to the first character that does not fit: '12abc' gives 12, 'abc' has
    // none and gives 0, and the blank before -3 is skipped.
    EXPECT_THAT(numbers, testing::ElementsAre(12, 0, -3));
    int children = 0;
    ForEachOmeChild(xml.Root(), [&](std::string_view name, const XmlNode&) {
        EXPECT_TRUE(OmeNameIs(name, "b"));
        return ++children == 2 ? HRESULT{52} : HRESULT{0};
    });
    // The text and the comment inside the element are not passed on as children; just b and B are.
    EXPECT_EQ(children, 2);
    // Names have to match in full length: a name that is merely the beginning of the other is not
    // equal to it.
    EXPECT_FALSE(OmeNameIs(u"SizeZ", u"SizeZZ"));
    EXPECT_DOUBLE_EQ(OmeReal(" 2.5e1um"), 25.0);
}

TEST(OmePixels, ReadsTheDimensionOrderAfterXY)
{
    struct Case {
        const char* order;
        HRESULT status;
        std::int32_t z, c, t;
    };
    // Each number is the letter's place after XY, so XYCZT gives C 0, Z 1, T 2. A repeated letter
    // keeps its last place, and one that never occurs stays at -1. Lower case is refused before
    // any place is stored, whereas the surplus Q fails only after Z, C and T were stored.
    const Case kCases[] = {
        {"XYZCT", 0, 0, 1, 2},
        {"XYCZT", 0, 1, 0, 2},
        {"XYZZT", 0, 1, -1, 2},
        {"XY", 0, -1, -1, -1},
        {"xyzct", imagesets::kSetOptionsNotSupported, -1, -1, -1},
        {"XYZCTQ", imagesets::kCorruptSetHeader, 0, 1, 2},
    };
    for (const Case& c : kCases) {
        const PixelsRead read =
            ReadPixels(fmt::format("<Pixels DimensionOrder='{}' SizeZ='3'/>", c.order));
        EXPECT_EQ(read.status, c.status) << c.order;
        EXPECT_EQ(read.state.ZOrder, c.z) << c.order;
        EXPECT_EQ(read.state.COrder, c.c) << c.order;
        EXPECT_EQ(read.state.TOrder, c.t) << c.order;
        // The document's order is compared only for reads that succeed; after a failure just the
        // state is checked.
        if (c.status == 0) {
            EXPECT_EQ(read.document.ZOrder, c.z) << c.order;
        }
    }
    // Attributes are read in the order written, and a bad dimension order ends the read, so the
    // SizeC behind it is never reached and keeps its -1.
    EXPECT_EQ(ReadPixels("<Pixels SizeZ='4' DimensionOrder='YX' SizeC='2'/>").image.SizeC, -1);
}

TEST(OmePixels, FirstLookReadsOnlySizesAndOrder)
{
    // The snippet also holds a plane, a TiffData block and physical sizes. The read has to pass
    // over them without touching the missing document, and still succeed.
    const PixelsRead read =
        ReadPixels("<Pixels DimensionOrder='XYCZT' SizeZ='5' SizeC='2' SizeT='3' "
                   "SignificantBits='12' PhysicalSizeX='1' PhysicalSizeY='1'>"
                   "<Plane TheZ='1'/><TiffData IFD='0'><UUID/></TiffData>"
                   "</Pixels>",
                   false);
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.image.SizeZ, 5);
    EXPECT_EQ(read.image.SizeC, 2);
    EXPECT_EQ(read.image.SizeT, 3);
    EXPECT_EQ(read.image.SignificantBits, 12);
    EXPECT_EQ(read.state.COrder, 0);
    EXPECT_TRUE(read.document.Planes.empty());
    EXPECT_TRUE(read.document.TiffDataList.empty());
}

TEST(OmePixels, CompletesTiffDataAndIgnoresBlocksThatSayNothing)
{
    // Five blocks, of which the second is dropped because it has no attributes, leaving four. The
    // last names a file that the table does not know, which sets the status checked first below.
    const PixelsRead read =
        ReadPixels("<Pixels DimensionOrder='XYZCT'>"
                   "<TiffData IFD='3' FirstZ='1'/>" // no UUID: a plane of the file being read
                   "<TiffData><UUID FileName='a.tif'>u</UUID></TiffData>" // no attribute: ignored
                   "<TiffData IFD='5' PlaneCount='0'><UUID FileName='b.tif'>u</UUID></TiffData>"
                   "<TiffData PlaneCount='4' FirstC='1'><!-- --></TiffData>"
                   "<TiffData FirstZ='2'><UUID FileName='many.tif'/></TiffData>"
                   "</Pixels>");
    EXPECT_EQ(read.status, imagesets::kCannotOpenSetFile);
    ASSERT_EQ(read.document.TiffDataList.size(), 4u);
    const auto& blocks = read.document.TiffDataList;
    // A File of -1 means that the block names no other file. With an IFD but no PlaneCount, the
    // block stands for one plane.
    EXPECT_EQ(blocks[0].File, -1);
    EXPECT_EQ(blocks[0].IFD, 3);
    EXPECT_EQ(blocks[0].FirstZ, 1);
    EXPECT_EQ(blocks[0].PlaneCount, 1);
    // The file list starts with b.tif: the dropped block did not enter a.tif either. The assertion
    // comes first because the next line relies on the file being in the list.
    ASSERT_EQ(blocks[1].File, 0);
    EXPECT_EQ(read.document.Files[0].FileName, u"b.tif");
    EXPECT_EQ(blocks[1].IFD, 5);
    // A PlaneCount of 0 is treated like a missing one and becomes 1, since the block has an IFD.
    EXPECT_EQ(blocks[1].PlaneCount, 1);
    // With a plane count but no IFD the directory stays open at -1, and no file has to be counted.
    EXPECT_EQ(blocks[2].IFD, -1);
    EXPECT_EQ(blocks[2].PlaneCount, 4);
    EXPECT_EQ(blocks[2].FirstC, 1);
    EXPECT_EQ(blocks[2].File, -1);
    // A block without IFD and PlaneCount counts the directories of its file, which is missing.
    EXPECT_EQ(read.files.counted, std::vector<std::filesystem::path>{"/data/many.tif"});
    // The blocks of all images share one list, and an image refers to its own by start and count.
    // The block whose file was missing is included, which makes four.
    EXPECT_EQ(read.image.FirstTiffData, 0);
    EXPECT_EQ(read.image.TiffDataCount, 4);
}

TEST(OmePixels, TakesPlaneCountsFromTheNamedFileItself)
{
    // A block with neither IFD nor PlaneCount takes its count from the file. A file with a single
    // directory gives IFD 0 and one plane; a file with six leaves the IFD at -1 and gives six
    // planes.
    for (const auto& [directories, ifd, planes] : {std::tuple{1, 0, 1}, std::tuple{6, -1, 6}}) {
        PixelsRead read;
        read.document.Folder = "/data";
        read.files.directories["/data/many.tif"] = directories;
        const XmlDocument xml =
            Xml("<Pixels><TiffData FirstZ='0'><UUID FileName='many.tif'/></TiffData>"
                "<TiffData FirstZ='1'><UUID FileName='many.tif'/></TiffData></Pixels>");
        EXPECT_EQ(ReadOmePixels(read.state, read.files, xml.Root(), &read.document, read.image), 0);
        ASSERT_EQ(read.document.TiffDataList.size(), 2u);
        // Both blocks name the same file, yet its directories are counted once and the result is
        // used again.
        EXPECT_EQ(read.files.counted.size(), 1u);
        for (const OmeTiffData& block : read.document.TiffDataList) {
            EXPECT_EQ(block.IFD, ifd);
            EXPECT_EQ(block.PlaneCount, planes);
        }
    }
    // Files of one element, each counted once for its own blocks.
    PixelsRead unlike;
    unlike.document.Folder = "/data";
    unlike.files.directories["/data/many.tif"] = 6;
    unlike.files.directories["/data/one.tif"] = 1;
    // The file with one directory stands between two blocks of the file with six. Were the last
    // count simply carried over, the third block would get 1 plane instead of 6.
    const XmlDocument xml =
        Xml("<Pixels><TiffData FirstC='0'><UUID FileName='many.tif'/></TiffData>"
            "<TiffData FirstC='1'><UUID FileName='one.tif'/></TiffData>"
            "<TiffData FirstC='2'><UUID FileName='many.tif'/></TiffData></Pixels>");
    EXPECT_EQ(ReadOmePixels(unlike.state, unlike.files, xml.Root(), &unlike.document, unlike.image),
              0);
    const std::vector<OmeTiffData>& blocks = unlike.document.TiffDataList;
    ASSERT_EQ(blocks.size(), 3u);
    for (const auto& [k, ifd, planes] : {std::tuple{0, -1, 6}, {1, 0, 1}, {2, -1, 6}}) {
        EXPECT_EQ(blocks[k].IFD, ifd) << k;
        EXPECT_EQ(blocks[k].PlaneCount, planes) << k;
    }
    EXPECT_EQ(unlike.files.counted,
              (std::vector<std::filesystem::path>{"/data/many.tif", "/data/one.tif"}));

    const PixelsRead missing = ReadPixels("<Pixels><TiffData FirstZ='0'><UUID FileName='gone.tif'/>"
                                          "</TiffData><Plane/></Pixels>");
    // The block is entered before its file is found missing, so it remains in the list, but the
    // error ends the read and the Plane behind it is not taken in.
    EXPECT_EQ(missing.status, imagesets::kCannotOpenSetFile);
    EXPECT_EQ(missing.document.TiffDataList.size(), 1u);
    EXPECT_TRUE(missing.document.Planes.empty());
}

TEST(OmePixels, ReadsPlanesWithTheirPositionsAndTheZRange)
{
    const PixelsRead read =
        ReadPixels("<Pixels DimensionOrder='XYZCT' PhysicalSizeZ='2' TimeIncrement='0.5'>"
                   "<Plane TheZ='0' thec='1' TheT='2' PositionZ='5' ExposureTime='0.1'/>"
                   "<Plane PositionX='3' PositionY='4' PositionZ='7'/>"
                   "<Plane PositionX='9'/><Plane/></Pixels>");
    // Even a Plane without attributes gets an entry, with indices of -1, so that the list keeps
    // one entry for each element.
    ASSERT_EQ(read.document.Planes.size(), 4u);
    const OmePlane& first = read.document.Planes[0];
    EXPECT_EQ(first.TheC, 1);
    EXPECT_EQ(first.TheT, 2);
    // Z and XY are flagged separately: the first plane has a Z position and no place on the stage.
    EXPECT_TRUE(first.HasPositionZ);
    EXPECT_FALSE(first.HasPositionXY);
    EXPECT_DOUBLE_EQ(first.ExposureTime, 0.1);
    EXPECT_TRUE(read.document.Planes[1].HasPositionXY);
    EXPECT_EQ(read.document.Planes[3].TheZ, -1);
    // The range of the planes' positions, which need not hold 0.
    EXPECT_DOUBLE_EQ(read.document.MinPositionZ, 5.0);
    EXPECT_DOUBLE_EQ(read.document.MaxPositionZ, 7.0);
    EXPECT_TRUE(read.image.HasStagePosition);
    // X and Y are followed separately and the last value given wins. The third plane moves X from
    // 3 to 9 but has no Y, so Y stays at the second plane's 4.
    EXPECT_DOUBLE_EQ(read.image.StageX, 9.0);
    EXPECT_DOUBLE_EQ(read.image.StageY, 4.0);
    EXPECT_DOUBLE_EQ(read.document.PhysicalSizeZ, 2.0);
    EXPECT_DOUBLE_EQ(read.document.TimeIncrement, 0.5);
    // Increments are stored in seconds: 5000 ms are 5 s, and 5000 min are 5000 * 60 = 300000 s.
    // The unit is written before the value here.
    for (const auto& [unit, seconds] :
         {std::pair{"ms", 5.0}, std::pair{"min", 300'000.0}, std::pair{"s", 5000.0}}) {
        const std::string pixels =
            fmt::format("<Pixels TimeIncrementUnit='{}' TimeIncrement='5000'/>", unit);
        EXPECT_DOUBLE_EQ(ReadPixels(pixels).document.TimeIncrement, seconds) << unit;
    }
    EXPECT_EQ(ReadPixels("<Pixels><Plane PositionZ='-2'/><Plane PositionZ='3'/></Pixels>")
                  .document.MinPositionZ,
              -2.0);
}

TEST(OmePixels, CalibratesInTheUnitTheFileNames)
{
    struct Case {
        const char* attributes;
        bool calibrated;
        std::int32_t unit;
        const char16_t* unitName;
        double sizeX, sizeY;
    };
    // Without a unit the sizes are in micrometres. Units the host has no code for become a custom
    // unit under their own name, and case matters: 'Mm' is not taken for 'mm'. The calibration has
    // one unit, that of X, so a Y size is converted: 500 nm become 0.5 beside micrometres, and
    // 0.0005 mm become 500 beside nanometres. Both sizes have to be present, finite and above
    // zero, otherwise there is no calibration at all.
    const Case kCases[] = {
        {"PhysicalSizeX='0.5' PhysicalSizeY='0.25'", true, hxluMicrometer, u"", 0.5, 0.25},
        {"PhysicalSizeX='0.5' PhysicalSizeY='0.25' PhysicalSizeXUnit='nm'", true, hxluNanometer,
         u"", 0.5, 0.25},
        {"PhysicalSizeX='0.5' PhysicalSizeY='0.25' PhysicalSizeXUnit='pc'", true, hxluCustom, u"pc",
         0.5, 0.25},
        {"PhysicalSizeX='0.5' PhysicalSizeY='0.25' PhysicalSizeXUnit='Mm'", true, hxluCustom, u"Mm",
         0.5, 0.25},
        // A Y size in a unit of its own is given in the X size's.
        {"PhysicalSizeX='0.25' PhysicalSizeY='500' PhysicalSizeYUnit='nm'", true, hxluMicrometer,
         u"", 0.25, 0.5},
        {"PhysicalSizeX='250' PhysicalSizeXUnit='nm' PhysicalSizeY='0.0005' "
         "PhysicalSizeYUnit='mm'",
         true, hxluNanometer, u"", 250, 500},
        {"PhysicalSizeX='0.5'", false, hxluMicrometer, u"", 0, 0},
        // A size of no length states none.
        {"PhysicalSizeX='0' PhysicalSizeY='0.25'", false, hxluMicrometer, u"", 0, 0},
        {"PhysicalSizeX='-0.5' PhysicalSizeY='0.25'", false, hxluMicrometer, u"", 0, 0},
        {"PhysicalSizeX='0.5' PhysicalSizeY='NaN'", false, hxluMicrometer, u"", 0, 0},
        {"PhysicalSizeX='INF' PhysicalSizeY='0.25'", false, hxluMicrometer, u"", 0, 0},
    };
    for (const Case& c : kCases) {
        const PixelsRead read = ReadPixels(fmt::format("<Pixels {}/>", c.attributes));
        EXPECT_EQ(read.document.HasCalibration, c.calibrated) << c.attributes;
        EXPECT_EQ(read.document.CalibrationUnit.code, c.unit) << c.attributes;
        EXPECT_EQ(read.document.CalibrationUnit.name, c.unitName);
        // The sizes are compared only where a calibration is expected; the zeros in the other
        // cases are just placeholders.
        if (c.calibrated) {
            EXPECT_DOUBLE_EQ(read.document.PixelSizeX, c.sizeX) << c.attributes;
            EXPECT_DOUBLE_EQ(read.document.PixelSizeY, c.sizeY) << c.attributes;
        }
    }
    // A second Pixels element read into the same document does not replace the calibration: the
    // first one found is kept.
    PixelsRead twice = ReadPixels("<Pixels PhysicalSizeX='1' PhysicalSizeY='1'/>");
    const XmlDocument second = Xml("<Pixels PhysicalSizeX='2' PhysicalSizeY='2'/>");
    ReadOmePixels(twice.state, twice.files, second.Root(), &twice.document, twice.image);
    EXPECT_DOUBLE_EQ(twice.document.PixelSizeX, 1.0);
}

TEST(OmeChannel, ReadsTintsWavelengthsAndBinning)
{
    struct Case {
        const char* attributes;
        std::int32_t tint;
        double emission;
        std::int32_t binX, binY;
    };
    // OME packs a colour as RGBA in a signed number, while the tint has red in its lowest byte. So
    // -16776961 is 0xFF0000FF, opaque red, and becomes 0x0000FF; 65535 is 0x0000FFFF, opaque blue,
    // and becomes 0xFF0000. A file's -1 is white, 0xFFFFFF, and must not be confused with the tint
    // of -1 that means no colour was given. Wavelengths of zero or less are stored as 0.
    const Case kCases[] = {
        {"Color='-16776961' EmissionWavelength='520.5'", 0x0000FF, 520.5, 0, 0},
        {"Color='16711935' EmissionWavelength='0'", 0x00FF00, 0.0, 0, 0},
        {"Color='65535' EmissionWavelength='-5'", 0xFF0000, 0.0, 0, 0},
        {"Color='-1'", 0xFFFFFF, 0.0, 0, 0},
        {"", -1, 0.0, 0, 0},
    };
    for (const Case& c : kCases) {
        std::vector<OmeChannel> channels;
        ReadOmeChannel(Xml(fmt::format("<Channel {}/>", c.attributes)).Root(), channels);
        ASSERT_EQ(channels.size(), 1u);
        EXPECT_EQ(channels[0].Color, c.tint) << c.attributes;
        EXPECT_DOUBLE_EQ(channels[0].EmissionWavelength, c.emission) << c.attributes;
    }
    // Binning needs two positive numbers with a small x between them. If either part is missing or
    // zero, both are set to 0, so "0x1" does not leave a binning of 0 by 1.
    const std::pair<const char*, std::array<std::int32_t, 2>> kBinnings[] = {
        {"2x2", {2, 2}},   {"10x5", {10, 5}}, {"2X2", {0, 0}},
        {"Other", {0, 0}}, {"x2", {0, 0}},    {"0x1", {0, 0}},
    };
    for (const auto& [text, binning] : kBinnings) {
        std::vector<OmeChannel> channels;
        ReadOmeChannel(Xml(fmt::format("<Channel Name='GFP' SamplesPerPixel='3'><LightPath/>"
                                       "<DetectorSettings ID='Detector:0' Gain='-1.5' "
                                       "Binning='{}'/></Channel>",
                                       text))
                           .Root(),
                       channels);
        EXPECT_EQ(channels[0].BinningX, binning[0]) << text;
        EXPECT_EQ(channels[0].BinningY, binning[1]) << text;
        EXPECT_EQ(channels[0].Name, u"GFP");
        EXPECT_EQ(channels[0].SamplesPerPixel, 3);
        EXPECT_EQ(channels[0].DetectorRef, u"Detector:0");
        // A negative gain is kept as it is, unlike a negative wavelength.
        EXPECT_DOUBLE_EQ(channels[0].DetectorGain, -1.5);
    }
}

TEST(OmeImage, ReadsItsIndexDatesAndChildrenUntilOneFails)
{
    // The index is the number after the last colon, so "a:b:7" gives 7. Without a colon, or with
    // nothing in front of it, the index is -1.
    const std::pair<const char*, std::int32_t> kIds[] = {
        {"Image:0", 0}, {"Image0", -1}, {":5", -1}, {"a:b:7", 7}};
    for (const auto& [id, index] : kIds) {
        OmeReadState state;
        FileTable files;
        OmeDocument document;
        OmeImage image;
        ReadOmeImage(state, files, Xml(fmt::format("<Image ID='{}'/>", id)).Root(), document,
                     image);
        // The reader adds the image to the document itself; at() would throw if it had not.
        EXPECT_EQ(document.Images.at(0).Index, index) << id;
    }
    OmeReadState state;
    FileTable files;
    OmeDocument document;
    OmeImage image;
    // Element names match in any case, so "description" and "PIXELS" are recognised. The lower
    // case dimension order makes Pixels fail, and the reader hands that error on without looking
    // at the children after it.
    const XmlDocument xml =
        Xml("<Image Name='cells'><AcquisitionDate>2010-03-02T15:08:59</AcquisitionDate>"
            "<CreationDate>bad</CreationDate><description>first</description>"
            "<ObjectiveSettings ID='Objective:1' RefractiveIndex='1.5' Medium='Oil'/>"
            "<LogicalChannel ID='L'><DetectorRef ID='D'/><ChannelComponent/></LogicalChannel>"
            "<StageLabel Name='A1' X='1' Y='2' Z='3'/>"
            "<PIXELS DimensionOrder='xy'/><Description>after</Description></Image>");
    EXPECT_EQ(ReadOmeImage(state, files, xml.Root(), document, image),
              imagesets::kSetOptionsNotSupported);
    // The image is added to the document in spite of the error, with everything read up to that
    // point.
    ASSERT_EQ(document.Images.size(), 1u);
    const OmeImage& read = document.Images[0];
    EXPECT_EQ(read.Name, u"cells");
    // The Description after the failing Pixels was not reached, otherwise it would have replaced
    // this text.
    EXPECT_EQ(read.Description, u"first");
    // Dates are day numbers counted from 30 December 1899: 2 March 2010 is day 40239, and 15:08:59
    // is 54539 of 86400 seconds, or 0.631238.
    EXPECT_DOUBLE_EQ(read.AcquisitionDate, 40239.63123842593);
    // A date that cannot be read gives -1 and is no error. The creation date belongs to the
    // document, the acquisition date to the image.
    EXPECT_DOUBLE_EQ(document.CreationDate, -1.0);
    EXPECT_EQ(read.ObjectiveRef, u"Objective:1");
    EXPECT_DOUBLE_EQ(read.RefractiveIndex, 1.5);
    EXPECT_EQ(read.Medium, u"Oil");
    EXPECT_EQ(read.StageLabelName, u"A1");
    // The stage label supplies the position here, as no plane was read.
    EXPECT_TRUE(read.HasStagePosition && read.HasStageZ);
    EXPECT_DOUBLE_EQ(read.StageZ, 3.0);
    ASSERT_EQ(state.LogicalChannels.size(), 1u);
    // The ID of the DetectorRef child does not reach this field, which stays empty.
    EXPECT_EQ(state.LogicalChannels[0].DetectorRef, u"");
    EXPECT_EQ(state.LogicalChannels[0].ChannelComponent, 0);
}

TEST(OmeInstrument, ReadsTheComponentsOfEveryInstrumentIntoOneList)
{
    OmeReadState state;
    for (const char* text :
         {"<Instrument><Microscope Manufacturer='M' Model='X'/><Detector ID='d:0' Gain='-3.5'/>"
          "<Objective ID='o:0' NominalMagnification='63' CalibratedMagnification='62.5'/>"
          "<LightSource ID='ignored'/></Instrument>",
          "<Instrument><Microscope Model='Y' type='Inverted'/><detector ID='d:1' Zoom='2x'/>"
          "</Instrument>"})
        ReadOmeInstrument(state, Xml(text).Root());
    EXPECT_EQ(state.MicroscopeManufacturer, u"M");
    EXPECT_EQ(state.MicroscopeModel, u"Y");
    EXPECT_EQ(state.MicroscopeType, u"Inverted");
    ASSERT_EQ(state.Detectors.size(), 2u);
    // Detector settings from an instrument are kept as text, so "2x" survives with its suffix,
    // whereas an objective's magnification is stored as a number.
    EXPECT_EQ(state.Detectors[0].Gain, u"-3.5");
    EXPECT_EQ(state.Detectors[1].Zoom, u"2x");
    ASSERT_EQ(state.Objectives.size(), 1u);
    EXPECT_EQ(state.Objectives[0].NominalMagnification, 63.0);
    EXPECT_EQ(state.Objectives[0].LensNA, 0.0);
}

TEST(OmeInstrument, KeepsTheLastLightSourceAndEnvironmentOfAnImage)
{
    OmeImage image;
    ReadOmeLightSource(Xml("<LightSource ID='a'><laser Type='Dye' LaserMedium='Rhodamine' "
                           "Wavelength='561'/></LightSource>")
                           .Root(),
                       image);
    // The kind is the name of the child element in the spelling of the file, and the type, medium
    // and wavelength come from that child's attributes.
    EXPECT_EQ(image.LightSource.Kind, u"laser");
    EXPECT_EQ(image.LightSource.LaserMedium, u"Rhodamine");
    EXPECT_EQ(image.LightSource.Wavelength, u"561");
    // Only a laser has a wavelength; a later source replaces the earlier whole.
    ReadOmeLightSource(Xml("<LightSource Intensity='3'><Arc Type='Xe' Wavelength='500'/>"
                           "</LightSource>")
                           .Root(),
                       image);
    // The second source has no ID, and the first one's 'a' must not shine through.
    EXPECT_EQ(image.LightSource.ID, u"");
    EXPECT_EQ(image.LightSource.Kind, u"Arc");
    EXPECT_EQ(image.LightSource.Type, u"Xe");
    // The Arc element does have a Wavelength of 500, which is passed over because of its kind.
    EXPECT_EQ(image.LightSource.Wavelength, u"");
    EXPECT_EQ(image.LightSource.Intensity, u"3");
    ReadOmeImagingEnvironment(Xml("<ImagingEnvironment Temperature='37.0C' O2Percent='5'/>").Root(),
                              image);
    // Kept as text together with its unit; no number is made of it.
    EXPECT_EQ(image.ImagingEnvironment.Temperature, u"37.0C");
    EXPECT_EQ(image.ImagingEnvironment.O2Percent, u"5");
}

} // namespace
} // namespace hx::tifset
