/*
 * Checks where an image's title, dates, calibrations and attributes come from: the header, an XMP
 * packet, a text file beside the image, or the date of the file itself. Most tests put values into
 * the format's metadata, in its onOpen hook or after Open(), and look at what Read() hands to the
 * image. The date parser and the sidecar reader are also called directly. What the header gives
 * goes first, and the other sources fill the gaps or add to it.
 */
#include "HxStreamLib/core/sidecar_text.h"
#include "HxStreamLib/core/xmp.h"
#include "HxStreamLib/file_properties/file_prop_info.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/frame.h"
#include "platform/text/encoding.h"
#include "tests/HxStreamLib/core/formula_stream.h"

#include <utime.h>

namespace hx::test {
namespace {

using namespace hx::stream;

// A DATE counts in days, so this tolerance is a fraction of a day.
constexpr double kMillisecond = 1.0 / 86'400'000;

constexpr DATE At(int day, int hour, int minute, double second)
{
    return day + ((hour * 60 + minute) * 60 + second) / 86400;
}

// Days since 30 December 1899.
constexpr int kSeptember7th2005 = 38602;
constexpr int kMarch21st2015 = 42084;

struct FileMetadata : FormulaTest {
    void PutBeside(const char* name, std::string_view text) const
    {
        WriteWholeFile(folder / name, AsBytes(text));
    }
};

TEST(XmpDate, IsTheMomentInUtc)
{
    // The offset is taken off the local time: 15:01:43+02:00 is 13:01:43 in UTC, and
    // 15:01:43.5-0930 runs past midnight to 00:31:43.5 of the next day. A text without a zone
    // counts as UTC already.
    const std::pair<std::string_view, DATE> kDates[] = {
        {"2005-09-07T15:01:43Z", At(kSeptember7th2005, 15, 1, 43)},
        {"20050907T150143", At(kSeptember7th2005, 15, 1, 43)},
        {"2005-09-07T15:01:43+02:00", At(kSeptember7th2005, 13, 1, 43)},
        {"20050907T150143.5-0930", At(kSeptember7th2005 + 1, 0, 31, 43.5)},
    };
    for (const auto& [text, date] : kDates)
        EXPECT_NEAR(ParseXmpDate(text).value_or(0), date, kMillisecond / 10) << text;
    // Refused are a date without a time, a time without seconds, a day that the month does not
    // have, and a sign with no offset after it.
    for (const auto* text :
         {"2005-09-07", "2005-09-07T15:01", "2005-02-30T15:01:43", "20050907T150143+"})
        EXPECT_EQ(ParseXmpDate(text), std::nullopt) << text;
}

TEST_F(FileMetadata, XmpFillsInWhatTheHeaderLeftEmpty)
{
    // The packet holds several traps: a tag in capitals, an escaped ampersand, a second title in
    // the same list, a second creator in a later description, and an empty dc:rights that must not
    // hide the filled one further down. The first text that is not empty wins.
    const std::string packet = R"(<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>
<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF>
 <rdf:Description rdf:about=''>
  <DC:TITLE><rdf:Alt><rdf:li xml:lang='x-default'>Cells &amp; dyes</rdf:li><rdf:li>Zellen</rdf:li></rdf:Alt></DC:TITLE>
  <dc:creator><rdf:Seq><rdf:li>Ada</rdf:li></rdf:Seq></dc:creator>
  <dc:description><rdf:Alt><rdf:li>from the packet</rdf:li></rdf:Alt></dc:description>
  <dc:rights/>
 </rdf:Description>
 <rdf:Description>
  <dc:creator><rdf:Seq><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>
  <dc:rights><rdf:Alt><rdf:li>free</rdf:li></rdf:Alt></dc:rights>
  <xap:ModifyDate>2005-09-07T12:00:00</xap:ModifyDate>
 </rdf:Description>
</rdf:RDF></x:xmpmeta>
<?xpacket end='w'?>)";
    Open();
    format->Metadata().comments = u"from the header";
    // The spaces that pad the packet are not part of what the image keeps, as the comparison with
    // the bare packet shows.
    format->Metadata().xmpPacket = packet + std::string(2048, ' ');
    const api::Image image = stream.Read();
    EXPECT_EQ(image.Title(), u"Cells & dyes");
    EXPECT_EQ(image.Artist(), u"Ada");
    EXPECT_EQ(image.Description(), u"from the header");
    EXPECT_EQ(image.Get(u"Copyright").As<std::u16string>(), u"free");
    EXPECT_EQ(image.Date(hxiiWholeImage), kSeptember7th2005 + 0.5);
    EXPECT_EQ(image.Attributes().Value(u"XMPPacket").As<std::u16string>(), FromUtf8(packet));
    EXPECT_EQ(stream.Title(), u"Cells & dyes");
}

TEST_F(FileMetadata, XmpOfAnotherWriterGivesItsTexts)
{
    // As exiftool writes it: a byte-order mark in the header, a description for each namespace,
    // and the date under the prefix "xmp", which is not read.
    const std::string packet = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                               R"(
<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>
<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>

 <rdf:Description rdf:about=''
  xmlns:dc='http://purl.org/dc/elements/1.1/'>
  <dc:creator>
   <rdf:Seq>
    <rdf:li>Ada Lovelace</rdf:li>
   </rdf:Seq>
  </dc:creator>
  <dc:description>
   <rdf:Alt>
    <rdf:li xml:lang='x-default'>Stained nuclei</rdf:li>
   </rdf:Alt>
  </dc:description>
  <dc:rights>
   <rdf:Alt>
    <rdf:li xml:lang='x-default'>CC BY 4.0</rdf:li>
   </rdf:Alt>
  </dc:rights>
  <dc:title>
   <rdf:Alt>
    <rdf:li xml:lang='x-default'>Cells &amp; dyes</rdf:li>
   </rdf:Alt>
  </dc:title>
 </rdf:Description>

 <rdf:Description rdf:about=''
  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>
  <xmp:ModifyDate>2005-09-07T15:01:43+02:00</xmp:ModifyDate>
 </rdf:Description>
</rdf:RDF>
</x:xmpmeta>
<?xpacket end='w'?>)";
    Open();
    // A date from the header stays; without one the image would take that of the file.
    format->Metadata().acquisitionDate = kMarch21st2015;
    format->Metadata().xmpPacket = packet;
    const api::Image image = stream.Read();
    EXPECT_EQ(image.Title(), u"Cells & dyes");
    EXPECT_EQ(image.Artist(), u"Ada Lovelace");
    EXPECT_EQ(image.Description(), u"Stained nuclei");
    EXPECT_EQ(image.Get(u"Copyright").As<std::u16string>(), u"CC BY 4.0");
    EXPECT_EQ(image.Date(hxiiWholeImage), kMarch21st2015);
}

TEST_F(FileMetadata, AMalformedPacketIsOnlyKept)
{
    Open();
    // A packet that breaks off inside a tag is still kept as an attribute and does not make Read()
    // fail. The short text after it is not kept at all.
    format->Metadata().xmpPacket = "<x:xmpmeta><rdf:RDF";
    EXPECT_TRUE(stream.Read().Attributes().HasValue(u"XMPPacket"));
    format->Metadata().xmpPacket = "<x:short>";
    EXPECT_FALSE(stream.Read().Attributes().HasValue(u"XMPPacket"));
}

TEST_F(FileMetadata, WithoutADateTheImageGetsThatOfTheFile)
{
    // Noon in UTC: 13033 days from 1970 to 7 September 2005 make 1126051200 seconds, and 43200
    // more reach 12:00. It must be set before Open(), and comes out as the day plus 0.5.
    const utimbuf noon{.modtime = 1126094400};
    utime(file.c_str(), &noon);
    Open();
    EXPECT_EQ(stream.Read().Date(hxiiWholeImage), kSeptember7th2005 + 0.5);
}

TEST_F(FileMetadata, ASemKeyFileGivesPixelSizeDateValuesAndStage)
{
    format->onOpen = [&] { format->ReadSemMetadata(); };
    // Both ways of writing the date must give the same day.
    for (const std::string date : {"2015-03-21", "03/21/2015"}) {
        // The key file is found although its name is in capitals and that of the image is not.
        PutBeside("CELLS.TXT", "[SemImageFile]\r\nPixelSize=5\r\nDate=" + date +
                                   "\r\nTime=14:05:09\r\nMagnification=5000\r\n"
                                   "EmissionCurrent=0\r\nStagePositionY=-1.5\r\n");
        Open();
        const api::Image image = stream.Read();
        // The size of 5 in the key file comes out as 0.005 micrometers, so it is taken as
        // nanometers.
        EXPECT_EQ(image.SpatialCalibration().ScaleY(), 0.005);
        EXPECT_EQ(image.SpatialCalibration().Unit(), hxluMicrometer);
        EXPECT_NEAR(image.Date(hxiiWholeImage), At(kMarch21st2015, 14, 5, 9), kMillisecond);
        EXPECT_EQ(image.Attributes().Value(u"Magnification").As<double>(), 5000);
        // A current of zero is left out instead of being stored as a value.
        EXPECT_FALSE(image.Attributes().HasValue(u"EmissionCurrent"));
        EXPECT_EQ(image.Frame(0).Y(), -1.5);
    }

    // A negative size gives no calibration. A day that does not exist counts as no date, so the
    // image gets that of the file, which was written during this test.
    PutBeside("CELLS.TXT", "[SemImageFile]\nPixelSize=-2\nDate=2015-02-30\n");
    Open();
    const api::Image image = stream.Read();
    EXPECT_FALSE(image.SpatialCalibration());
    EXPECT_GT(image.Date(hxiiWholeImage), kMarch21st2015 + 1);
}

TEST_F(FileMetadata, ASidecarGivesAttributesUnderTheNamesOfTheConfiguration)
{
    PutBeside("config.xml", R"(<FilePropertyConfig><Name>Test</Name><Description/><Count>1</Count>
<FilePropertyCollection collectionType="TextID"><Name>Camera</Name><Description/><Count>2</Count>
 <FilePropertyInfo propertyType="String"><Name>Operator's note</Name><Description/>
  <Identifier>Note</Identifier><FilePropertySupport>Normal</FilePropertySupport>
  <Property>description</Property><IsImageProperty>1</IsImageProperty></FilePropertyInfo>
 <FilePropertyInfo propertyType="String"><Name>Gain</Name><Description/>
  <Identifier>Gain</Identifier><FilePropertySupport>Normal</FilePropertySupport>
  <Property>FrameGain</Property><IsImageProperty>0</IsImageProperty></FilePropertyInfo>
</FilePropertyCollection></FilePropertyConfig>)");
    // Each line meets a different rule. Note goes to the description under its configured name,
    // and Gain to the frame, being no image property. Exposure is not configured and is named
    // after its section and key. Empty has no value and is dropped. The line without an equals
    // sign ends the section, so Lost is ignored until [Stage] starts a new one. That leaves two
    // attributes on the image.
    PutBeside("cells.txt", "[Camera]\nNote=warm\nGain=2\nExposure=5 ms\nEmpty=\nend\nLost=1\n"
                           "[Stage]\nX=7\n");
    CHxStreamFilePropInfo configuration;
    ASSERT_TRUE(configuration.LoadConfig(folder / "config.xml"));
    // The image's name has one character more than cells.txt, which is found all the same.
    StreamState state{.openedPath = folder / "cellsX.tif", .metadata = {.comments = u"first"}};
    const api::Image image = NewImage(hxptGray8, 1, 1);
    ReadSidecarText(state, configuration, image);

    EXPECT_EQ(image.Description(), u"first\r\nOperator's note = warm");
    EXPECT_EQ(image.Frame(0).Attributes().Value(u"FrameGain").As<std::u16string>(), u"2");
    EXPECT_EQ(image.Attributes().Value(u"Camera Exposure").As<std::u16string>(), u"5 ms");
    EXPECT_TRUE(image.Attributes().HasValue(u"Stage X"));
    EXPECT_EQ(image.Attributes().Count(), 2);

    // With more than one frame the same text file adds no attributes.
    state.layout.frames = 2;
    const api::Image sequence = NewImage(hxptGray8, 1, 1, 2);
    ReadSidecarText(state, configuration, sequence);
    EXPECT_EQ(sequence.Attributes().Count(), 0);
}

TEST_F(FileMetadata, AUnitThatHasNoCodeKeepsItsName)
{
    Open();
    StreamCalibrations& calibrations = format->Calibrations();
    const api::SpatialCalib calibration = calibrations.GetSpatialCalibration();
    EXPECT_EQ(calibration.Name(), u"cells");
    const std::pair<std::u16string_view, hxLengthUnit> kUnits[] = {
        {u"Microns", hxluMicrometer}, {u"\u00B5m", hxluMicrometer}, {u"in", hxluInch},
        {u"dm", hxluCustom},          {u"mils", hxluCustom},        {u"pixels", hxluCustom},
    };
    // The calibration was fetched once, before the loop, and follows each call. The result tells
    // whether the unit has a code; if not, the unit becomes custom and its text is kept as the
    // name.
    for (const auto& [text, unit] : kUnits) {
        EXPECT_EQ(calibrations.ParseLengthUnit(text), unit != hxluCustom);
        EXPECT_EQ(calibration.Unit(), unit);
    }
    EXPECT_EQ(calibration.UnitName(), u"pixels");
    // Pixels have no length, so there are 0 of them per meter, a value that a caller must not
    // divide by.
    EXPECT_EQ(calibrations.UnitsPerMeter(), 0);
    calibrations.ParseLengthUnit(u"mm");
    EXPECT_EQ(calibrations.UnitsPerMeter(), 1000);
}

TEST_F(FileMetadata, ImagesShareEqualCalibrationsUnlessTheCallerWantsNone)
{
    double size = 0.5;
    // The hook captures `size` by reference, so a later change of it takes effect at the next
    // Open().
    format->onOpen = [&] { format->Calibrations().SetPixelSize(size, size, u"um"); };
    const auto read = [&] {
        Open();
        return stream.Read();
    };
    const api::Image first = read();
    EXPECT_TRUE(read().SpatialCalibration() == first.SpatialCalibration());
    size = 2;
    EXPECT_EQ(read().SpatialCalibration().ScaleX(), 2);
    // The new size must not be written into the calibration that the first image still holds.
    EXPECT_EQ(first.SpatialCalibration().ScaleX(), 0.5);
    stream.SetFlags(hxsfNoSpatialCalibration);
    EXPECT_FALSE(read().SpatialCalibration());
}

} // namespace
} // namespace hx::test
