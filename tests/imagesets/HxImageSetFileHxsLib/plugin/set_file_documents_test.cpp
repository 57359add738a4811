/*
 * Drives the set file plugin through the host's interfaces over small XML documents and checks
 * what it lists, opens, describes, saves and refuses. The fixture writes the TIFF frame files
 * first; a test then writes its document into the same folder, makes a plugin and hands it the
 * path. Expected pixels come from FrameSamples, and other expected values repeat literals of the
 * documents, so a document and its checks have to change together. What a test saves is read again
 * and compared with what went in. A few calls go to the raw interface so that the returned HRESULT
 * itself can be compared.
 */
#include "common/errors/codes.h"
#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "interfaces/host/set_resolutions.h"
#include "interfaces/host/set_templates.h"
#include "platform/automation/bstr.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "tests/imagesets/HxImageSetFileHxsLib/plugin/set_document.h"
#include "tests/imagesets/plugin_fixture.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <regex>

namespace hx::test {
namespace {

constexpr std::u16string_view kPlugin = u"HxImageSetFileHxsLib.HxImageSetFileHxs";

/// Two sets, the second of one frame, after a comment.
constexpr std::string_view kTwoSets = R"(<?xml version="1.0" encoding="UTF-8"?>
<ImageSets fileID="Tervane Image Sets" fileVersion="1">
<!-- the first document is a stack -->
<ImageSet name="stack" frameCount="2" dimensionCount="1">
 <Dimensions><Dimension dimType="ZPositions" dimLength="2"/></Dimensions>
 <ImageData>
  <SourceData><Location dimIndex="0" location="0"/><FrameSource filePath="c0.tif" fileFrame="0"
   xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/></SourceData>
  <SourceData><Location dimIndex="0" location="1"/><FrameSource filePath="c0.tif" fileFrame="1"
   xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/></SourceData>
 </ImageData>
</ImageSet>
<ImageSet name="single" frameCount="1" dimensionCount="1" experimenter="Bo">
 <Dimensions/>
 <ImageData>
  <SourceData><FrameSource filePath="c1.tif" fileFrame="5"
   xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/></SourceData>
 </ImageData>
</ImageSet>
</ImageSets>
)";

// Holds a set to the numbers of kTwoLevelSet, so the same call serves the set as first opened and
// the set read back from a save. An ASSERT in here returns from this helper only: the calling test
// runs on, although it is marked as failed.
void ExpectLevels(const api::ImageSet& set)
{
    // The levels are not a dimension of their own in the host's model. They hang as an object on
    // the custom value of the first user dimension and are queried from there.
    const Variant value = set.UserPositions(1).CustomValue();
    const auto levels = api::SetResolutions::TryQuery(ObjectOf(value));
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels.NativeWidth(), 74);
    EXPECT_EQ(levels.NativeHeight(), 29);
    EXPECT_EQ(levels.Unit(), hxluMicrometer);
    ASSERT_EQ(levels.Count(), 2);
    const api::ScanPositions tiles = levels.Item(0).ScanPositions();
    EXPECT_EQ(levels.Item(0).XExtent(), 74);
    EXPECT_EQ(tiles.XNumber(), 2);
    Variant x;
    Variant y;
    tiles.Locations(x, y);
    // Both tiles are 37 wide and the level is 74 wide, so the second tile starts at 37, where the
    // first one ends.
    EXPECT_EQ(HXU::ToVector<double>(x), (std::vector<double>{0, 37}));
    EXPECT_EQ(levels.Item(1).YResolution(), 0.5);
    // The set counts the fields of its levels once, at the native size.
    EXPECT_EQ(set.SizeFrames(), 1);
    // One byte a pixel at the native size: 74 x 29 = 2146. Adding up the three frame sources of 37
    // x 29 would give 3219 instead.
    EXPECT_EQ(set.SizeBytes(), 74 * 29);
}

// The constructor writes the frame files before a test body runs. The documents name them by
// relative paths such as "c0.tif", so they have to lie in the folder that Write puts the documents
// into.
struct SetFileDocumentsTest : SetPluginTest {
    SetFileDocumentsTest() : SetPluginTest(kPlugin) { WriteFrameFiles(folder.Path()); }

    // Writing under a name used before replaces the file, which the tests that loop over several
    // texts rely on.
    std::filesystem::path Write(std::string_view text, const std::string& name) const
    {
        return WriteFile(name, BytesOf(text));
    }
};

// The indices found by the probe are what the open calls take: 0 is the set "stack" and 1 the set
// "single". Both ways of opening are covered, as an image set and as an image.
TEST_F(SetFileDocumentsTest, ListsTheSetsOfAFileAsDocumentsAndOpensEachByItsIndex)
{
    const std::filesystem::path path = Write(kTwoSets, "two.xml");
    const api::ImageSetFile plugin = NewPlugin();
    const auto documents = plugin.As<api::MultipleDocumentFile>();
    Variant kinds;
    Variant indices;
    bool has = false;
    // Probes again and again find the same documents.
    for (int probe = 0; probe < 2; ++probe) {
        documents.GetDocumentInfo(PathText(path), kinds, indices, has);
        ASSERT_TRUE(has);
        const std::vector<LONG> kindList = HXU::ToVector<LONG>(kinds);
        // The set of two frames is of kind 2 and the set of one frame of kind 1. Kinds and indices
        // are parallel arrays with one entry for each document.
        EXPECT_EQ(kindList, (std::vector<LONG>{2, 1}));
        EXPECT_EQ(HXU::ToVector<LONG>(indices), (std::vector<LONG>{0, 1}));
    }
    // The comment before the sets does not count.
    api::ImageSet single;
    documents.OpenDocumentImageSets(PathText(path), Variant(LONG{1}), hxicfFramesOnDemand, single);
    EXPECT_EQ(single.Name(), u"single");
    EXPECT_EQ(single.Experimenter(), u"Bo");
    // The set "single" declares no dimensions, so an empty location names its one frame.
    const api::Image image = single.FrameSource(SetLocation({})).Image();
    // The source is directory 5 of c1.tif, which is Z position 2 at time point 1, as 2 + 3 x 1 =
    // 5. The frame number in the file is therefore not the frame's place in the set.
    EXPECT_EQ(PixelBytes(image, 0), Bytes(FrameSamples(1, 5)));
    api::Image first;
    documents.OpenDocument(PathText(path), Variant(LONG{0}), hxicfFramesOnDemand, first);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.FrameCount(), 2);
    // Frame 1 of the image is the source at Z location 1, which the document takes from directory
    // 1 of c0.tif.
    EXPECT_EQ(PixelBytes(first, 1), Bytes(FrameSamples(0, 1)));
    // The image is shown unless the caller keeps it hidden.
    EXPECT_TRUE(first.Visible());
    // Opens the same document once more with one flag added, so a difference in visibility can
    // come from that flag alone.
    api::Image hidden;
    documents.OpenDocument(PathText(path), Variant(LONG{0}), hxicfFramesOnDemand | hxicfHidden,
                           hidden);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden.Visible());
    // Past the documents the answer is a plain E_FAIL.
    for (const LONG index : {2, -1}) {
        // With two documents, 2 is the first index past the end and -1 lies before the start. The
        // raw call is used because the code must be E_FAIL itself, not a code passed through
        // HXU::ReportedCode as other refusals here are. The out pointer must stay null, so there
        // is nothing to release.
        IHxImageSet* none = nullptr;
        EXPECT_EQ(documents.Raw()->OpenDocumentImageSets(Bstr(PathText(path)).Get(), Variant(index),
                                                         0, &none),
                  E_FAIL);
        EXPECT_EQ(none, nullptr);
    }
}

// One set with real dimensions opens as a set in the ordinary way, so the probe answers that there
// is nothing to choose from. The second text turns the Z length of 3 into the least 32-bit value,
// which must lead to the same answer and not to an error.
TEST_F(SetFileDocumentsTest, AFileOfOnePlainSetHasNoDocuments)
{
    // Nor has one whose dimension is of the least length that a file can give.
    const std::string least = std::regex_replace(
        SetDocumentText({}), std::regex(R"(dimLength="3")"), R"(dimLength="-2147483648")");
    for (const std::string& text : {SetDocumentText({}), least}) {
        const std::filesystem::path path = Write(text, "cells.xml");
        Variant kinds;
        Variant indices;
        // Starts as true, so the check below passes only if the call writes false.
        bool has = true;
        NewPlugin().As<api::MultipleDocumentFile>().GetDocumentInfo(PathText(path), kinds, indices,
                                                                    has);
        EXPECT_FALSE(has);
    }
}

// The attributes belong to the plugin object and change with each set it reads, so the order of
// the calls in this test matters: each check depends on which set was read just before it.
TEST_F(SetFileDocumentsTest, TellsTheAttributesOfTheLastSetRead)
{
    const api::ImageSetFile plugin = NewPlugin();
    api::ImageSets sets;
    plugin.Open(PathText(Write(kTwoSets, "two.xml")), sets);
    const auto file = plugin.As<api::ImageSetFile2>();
    Variant value;
    // The document spells this attribute "experimenter", so names are matched without regard to
    // case. The value is that of "single", the second and last set of the file.
    file.GetFileAttribute(u"EXPERIMENTER", value);
    EXPECT_EQ(As<std::u16string>(value), u"Bo");
    // An attribute that the set does not have gives an empty value and no error.
    file.GetFileAttribute(u"colour", value);
    EXPECT_EQ(value.Type(), VT_EMPTY);
    file.Reserved();
    // A document read alone is the set read last, though the file goes on.
    api::ImageSet first;
    // Before this call the last set read was "single". Opening document 0 has to move the
    // attributes back to "stack", which shows that reading stops after the wanted set.
    plugin.As<api::MultipleDocumentFile>().OpenDocumentImageSets(
        PathText(folder / "two.xml"), Variant(LONG{0}), hxicfFramesOnDemand, first);
    file.GetFileAttribute(u"name", value);
    EXPECT_EQ(As<std::u16string>(value), u"stack");
    // A probe reads every set, and the file's last is the set read last; a probe that fails
    // reads none.
    const api::ImageSetFile prober = NewPlugin();
    // A second plugin object starts without any set read, so what it answers can only come from
    // its own probes.
    const auto probed = prober.As<api::ImageSetFile2>();
    bool canOpen = false;
    prober.CanOpen(PathText(folder / "two.xml"), canOpen);
    EXPECT_TRUE(canOpen);
    probed.GetFileAttribute(u"Name", value);
    EXPECT_EQ(As<std::u16string>(value), u"single");
    VARIANT_BOOL answer = VARIANT_TRUE;
    // The root element is not the one of a set file, so the probe reports an invalid source path.
    // The name found after it is still "single", from the probe before.
    EXPECT_EQ(prober.Raw()->CanOpen(Bstr(PathText(Write("<Other/>", "other.xml"))).Get(), &answer),
              HXU::ReportedCode(imagesets::kInvalidSourcePath));
    probed.GetFileAttribute(u"name", value);
    EXPECT_EQ(As<std::u16string>(value), u"single");
}

// A description is an XML file that lies beside an image and holds all of a set except its frames.
// The test saves one, reads it into an empty set, then reads an edited one into the set that it
// came from, and last offers it to a collection of two sets.
TEST_F(SetFileDocumentsTest, ADescriptionSavedBesideAFileDescribesTheSameSetsAgain)
{
    const api::ImageSetFile plugin = NewPlugin();
    api::ImageSets sets;
    plugin.Open(PathText(Write(SetDocumentText({}), "cells.xml")), sets);
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    const auto info = plugin.As<api::ImageSetFileInfo>();
    // This path only names the image. No file is written there, and the description goes to the
    // same path with ".xml" added.
    const std::filesystem::path image = folder / "cells.tif";
    info.SaveInfo(Variant(ComPtr<IUnknown>(set.Raw())), PathText(image));
    const std::string text = std::string(AsText(ReadWholeFile(folder / "cells.tif.xml")));
    EXPECT_THAT(text, testing::HasSubstr("fullPath=\"" + image.string() + "\""));
    // The list of frame sources is left out, since the description is about the image beside it
    // and not about the files of the set.
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("ImageData")));

    const api::ImageSet blank = engine.CreateObject(u"HxImageSetLib.HxImageSets", nullptr, u"x")
                                    .As<api::ImageSets>()
                                    .Add(u"blank");
    // Marks the set as changed first, so that the check after OpenInfo shows that the call clears
    // the mark.
    blank.SetModified(true);
    info.OpenInfo(Variant(ComPtr<IUnknown>(blank.Raw())), PathText(image));
    // The set holds what the file holds, and no change of its own.
    EXPECT_FALSE(blank.Modified());
    EXPECT_EQ(blank.Description(), u"two stains");
    EXPECT_EQ(blank.Channels().Count(), 2);
    EXPECT_EQ(blank.Channels().Item(1).As<api::Channel>().Name(), u"RFP");
    EXPECT_EQ(blank.TimePoints().Count(), 2);

    // A set that has its own file keeps it, its frames and its lists; the description changes what
    // it says of them.
    std::string edited = text;
    // The 10 is the length of name="GFP" with its quotes. The new text has the same length and
    // changes only the name of the first channel, so every other value must stay as it was.
    edited.replace(edited.find(R"(name="GFP")"), 10, R"(name="YFP")");
    WriteWholeFile(folder / "cells.tif.xml", BytesOf(edited));
    // Taken before OpenInfo, since the comparisons below need the state that the set had as opened
    // from cells.xml.
    const std::u16string file = set.FileName();
    const LONG frames = set.SizeFrames();
    info.OpenInfo(Variant(ComPtr<IUnknown>(set.Raw())), PathText(image));
    EXPECT_EQ(set.FileName(), file);
    EXPECT_EQ(set.SizeFrames(), frames);
    EXPECT_EQ(set.Channels().Count(), 2);
    EXPECT_EQ(set.Channels().Item(0).As<api::Channel>().Name(), u"YFP");
    EXPECT_EQ(set.TimePoints().Count(), 2);
    // Times are in days, so 1.5 seconds is 1.5 / 86400.
    EXPECT_DOUBLE_EQ(set.TimePoints().Item(1).Time(), 1.5 / 86400);
    EXPECT_EQ(set.UserPositions(1).Count(), 1);
    // Loading needs the frame sources themselves, so it shows that they survived the description,
    // which has none. The 12 frames are 2 channels x 3 Z positions x 2 time points.
    plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), hxicfFramesOnDemand);
    EXPECT_EQ(set.LoadedFrames(), 12);
    // A description of one set does not describe two.
    const auto two =
        engine.CreateObject(u"HxImageSetLib.HxImageSets", nullptr, u"y").As<api::ImageSets>();
    two.Add(u"a");
    two.Add(u"b");
    EXPECT_ERROR(HXU::ReportedCode(E_INVALIDARG),
                 info.OpenInfo(Variant(ComPtr<IUnknown>(two.Raw())), PathText(image)));
}

// Fills a template with a value in each of several parts (texts, channels, Z positions, time
// phases), saves the collection and compares the parts after reading it into a new collection.
TEST_F(SetFileDocumentsTest, TemplatesSavedAsASetFileOpenAsTheSameTemplates)
{
    const auto templates = engine.CreateObject(u"HxImageSetLib.HxImageSetTemplates", nullptr, u"t")
                               .As<api::ImageSetTemplates>();
    const api::ImageSetTemplate model = templates.Add(u"two colours");
    model.SetDescription(u"for fixed cells");
    model.SetExperimenter(u"Ann");
    model.ChannelSet().Channels().Add(u"DAPI", 0).SetEmissionWavelength(461);
    model.ZPositions().SetPlaneCount(7);
    model.TimePhases().Add(u"warm up").SetNumberToAcquire(3);
    const std::filesystem::path path = folder / "templates.xml";
    const auto info = NewPlugin().As<api::ImageSetFileInfo>();
    info.SaveTemplates(Variant(ComPtr<IUnknown>(templates.Raw())), PathText(path));
    // Templates are written in the same kind of file as sets, but without the count of dimensions
    // that a set carries.
    EXPECT_THAT(std::string(AsText(ReadWholeFile(path))),
                testing::Not(testing::HasSubstr("dimensionCount")));

    api::ImageSetTemplates read;
    info.OpenTemplates(PathText(path), read);
    ASSERT_EQ(read.Count(), 1);
    const api::ImageSetTemplate back = read.Item(0);
    EXPECT_EQ(back.Name(), u"two colours");
    EXPECT_EQ(back.Description(), u"for fixed cells");
    EXPECT_EQ(back.Experimenter(), u"Ann");
    // Dates keep whole milliseconds.
    EXPECT_NEAR(back.CreationDate(), model.CreationDate(), 0.001 / 86400);
    EXPECT_EQ(back.ChannelSet().Channels().Item(0).EmissionWavelength(), 461);
    EXPECT_EQ(back.ZPositions().PlaneCount(), 7);
    EXPECT_EQ(back.TimePhases().Item(0).NumberToAcquire(), 3);
}

// The first ExpectLevels checks the reader alone, the second the writer and the reader together.
// If only the second fails, the save has lost something.
TEST_F(SetFileDocumentsTest, ResolutionLevelsReachTheHostAndASaveKeepsThem)
{
    const std::filesystem::path path = Write(kTwoLevelSet, "levels.xml");
    const api::ImageSetFile plugin = NewPlugin();
    Variant kinds;
    Variant indices;
    bool has = false;
    plugin.As<api::MultipleDocumentFile>().GetDocumentInfo(PathText(path), kinds, indices, has);
    // Levels whose fields fill them are one image.
    ASSERT_TRUE(has);
    // The two dimensions have 2 x 2 = 4 places and three of them have a frame, one for each tile
    // of the two levels. The document still counts as a single image and not as a set of several
    // frames.
    EXPECT_EQ(HXU::ToVector<LONG>(kinds), (std::vector<LONG>{1}));
    api::ImageSets sets;
    plugin.Open(PathText(path), sets);
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    ExpectLevels(set);

    // The save goes into the same folder as the source, where the frame files lie as well, and a
    // new plugin reads it so that nothing kept by the first one can help.
    const std::filesystem::path saved = folder / "saved.xml";
    plugin.Save(Variant(ComPtr<IUnknown>(set.Raw())), PathText(saved), Variant(), 0x100000);
    api::ImageSets again;
    NewPlugin().Open(PathText(saved), again);
    ExpectLevels(again.Item(Variant(again.Count() - 1)));
}

TEST_F(SetFileDocumentsTest, WavelengthsAndTheGeometryOfLevelsKeepEveryDigitThroughASave)
{
    // A level of more than a million pixels, whose extent in six digits would no longer match its
    // tiles, tiles placed at stage positions, a scale with a fraction, and a wavelength that a
    // sweep computed.
    constexpr std::string_view kDocument = R"(<ImageSets fileID="Tervane Image Sets">
<ImageSet name="mosaic">
 <Dimensions><Dimension dimType="ScanPositions" dimLength="2"/>
  <Dimension dimType="UserDefined1" dimLength="2"/></Dimensions>
 <Channels><ImageChannel name="sweep" emissionWavelength="549.9999815583578"/></Channels>
 <Resolutions nativeWidth="1234567" nativeHeight="29" xUnitsPerPixel="0.5" yUnitsPerPixel="0.5">
  <Resolution xResolution="1" yResolution="1" xPosition="-57494.55" yPosition="0"
   xExtent="1234567" yExtent="29">
   <ScanPositions scanType="1" xNumber="2" yNumber="1" xExtent="617284" yExtent="29">
    <ScanLocation locationIndex="0" xPosition="-57494.55" yPosition="0"/>
    <ScanLocation locationIndex="1" xPosition="1176789.45" yPosition="0"/>
   </ScanPositions>
  </Resolution>
  <Resolution xResolution="2.000450247636200" yResolution="2">
   <ScanPositions scanType="0" xNumber="1" yNumber="1" xExtent="617284" yExtent="15">
    <ScanLocation locationIndex="0" xPosition="0" yPosition="0"/>
   </ScanPositions>
  </Resolution>
 </Resolutions>
 <ImageData>
  <SourceData><Location dimIndex="0" location="0"/><Location dimIndex="1" location="0"/>
   <FrameSource filePath="c0.tif" fileFrame="0" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/></SourceData>
  <SourceData><Location dimIndex="0" location="1"/><Location dimIndex="1" location="0"/>
   <FrameSource filePath="c0.tif" fileFrame="1" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/></SourceData>
  <SourceData><Location dimIndex="0" location="0"/><Location dimIndex="1" location="1"/>
   <FrameSource filePath="c0.tif" fileFrame="2" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/></SourceData>
 </ImageData>
</ImageSet>
</ImageSets>
)";
    // At six digits the extent 1234567 would be written as 1.23457e+06, which reads back as
    // 1234570. Two tiles of 617284 reach only 1234568, so the level would no longer be covered and
    // the saved file would be refused on opening.
    std::filesystem::path path = Write(kDocument, "mosaic.xml");
    // The first round checks the document above and saves it; the second opens that save and
    // checks it again. The values are compared exactly, so one lost digit in the first save fails
    // the second round.
    for (const char* name : {"saved.xml", "again.xml"}) {
        SCOPED_TRACE(name);
        api::ImageSets sets;
        NewPlugin().Open(PathText(path), sets);
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        EXPECT_EQ(set.Channels().Item(0).EmissionWavelength(), 549.9999815583578);
        const auto levels =
            api::SetResolutions::TryQuery(ObjectOf(set.UserPositions(1).CustomValue()));
        ASSERT_TRUE(levels);
        ASSERT_EQ(levels.Count(), 2);
        EXPECT_EQ(levels.Item(0).XExtent(), 1234567);
        EXPECT_EQ(levels.Item(0).XPosition(), -57494.55);
        // The document ends this number in two zeros, which do not change the value that is read.
        EXPECT_EQ(levels.Item(1).XResolution(), 2.0004502476362);
        Variant x;
        Variant y;
        levels.Item(0).ScanPositions().Locations(x, y);
        EXPECT_EQ(HXU::ToVector<double>(x), (std::vector<double>{-57494.55, 1176789.45}));
        // Moves on to the new file before saving, so that the next round opens what this round
        // wrote.
        path = folder / name;
        NewPlugin().Save(Variant(ComPtr<IUnknown>(set.Raw())), PathText(path), Variant(), 0x100000);
    }
}

/// A resolution level of 1400 x 1000 covered by tiles of 512 x 512, whose grid is `grid`.
std::string LevelGridDocument(std::string_view grid, int locations)
{
    // All places lie in one row, 512 apart, even for a grid of two rows: with six of them the last
    // is at 2560, past the width of 1400. That document is accepted, so for a regular grid it is
    // the number of places that counts here.
    std::string tiles;
    for (int i = 0; i < locations; ++i)
        tiles += fmt::format(R"(<ScanLocation locationIndex="{}" xPosition="{}" yPosition="0"/>)",
                             i, 512 * i);
    return fmt::format(R"(<ImageSets fileID="Tervane Image Sets">
<ImageSet name="slide">
 <Dimensions><Dimension dimType="ScanPositions" dimLength="2"/></Dimensions>
 <Resolutions nativeWidth="1400" nativeHeight="1000">
  <Resolution xResolution="1" yResolution="1" xPosition="0" yPosition="0" xExtent="1400"
   yExtent="1000"><ScanPositions {}>{}</ScanPositions></Resolution>
 </Resolutions>
</ImageSet>
</ImageSets>
)",
                       grid, tiles);
}

// A level has to be covered by its grid with no column or row to spare: the tiles before the last
// must end short of the edge and the last must reach it. The number of places must fit as well.
TEST_F(SetFileDocumentsTest, RefusesResolutionLevelsThatTheirTilesDoNotCover)
{
    const HRESULT corrupt = HXU::ReportedCode(imagesets::kCorruptSetHeader);
    // Each case is a grid, the number of its places and the result. Three columns by two rows need
    // six places, so five are refused; one row of 512 leaves 488 of the 1000 lines bare; 2 x 700
    // by 2 x 500 fits exactly; of four columns the last would start at 1536, past 1400. Scan type
    // 17 places its tiles one by one, so its grid numbers are not held against the level.
    const std::tuple<std::string_view, int, HRESULT> cases[] = {
        // 2 x 512 + 1 <= 1400 <= 1536 and 513 <= 1000 <= 1024: the last tiles reach past it.
        {R"(scanType="1" xNumber="3" yNumber="2" xExtent="512" yExtent="512")", 6, S_OK},
        {R"(scanType="1" xNumber="3" yNumber="2" xExtent="512" yExtent="512")", 5, corrupt},
        {R"(scanType="16" xNumber="3" yNumber="1" xExtent="512" yExtent="512")", 3, corrupt},
        {R"(scanType="1" xNumber="2" yNumber="2" xExtent="700" yExtent="500")", 4, S_OK},
        {R"(scanType="1" xNumber="4" yNumber="2" xExtent="512" yExtent="512")", 8, corrupt},
        // A scan type that the host does not know leaves the grid incomplete.
        {R"(scanType="20" xNumber="3" yNumber="2" xExtent="512" yExtent="512")", 6, corrupt},
        {R"(scanType="1" yNumber="2" xExtent="512" yExtent="512")", 6, corrupt},
        {R"(scanType="1" xNumber="-2147483648" yNumber="2" xExtent="512" yExtent="512")", 6,
         corrupt},
        // One image must have the level's size, and a place.
        {R"(scanType="0" xNumber="1" yNumber="1" xExtent="1400" yExtent="1000")", 1, S_OK},
        {R"(scanType="0" xNumber="1" yNumber="1" xExtent="1400" yExtent="999")", 1, corrupt},
        {R"(scanType="0" xNumber="1" yNumber="1" xExtent="1400" yExtent="1000")", 0, corrupt},
        {R"(scanType="17" xNumber="9" yNumber="9" xExtent="1" yExtent="1")", 0, S_OK},
    };
    for (const auto& [grid, locations, expected] : cases) {
        const std::filesystem::path path = Write(LevelGridDocument(grid, locations), "grid.xml");
        // The raw call returns its code for accepted and refused documents alike. It hands out a
        // plain interface pointer, which has to be released by hand when there is one.
        IHxImageSets* sets = nullptr;
        EXPECT_EQ(NewPlugin().Raw()->Open(Bstr(PathText(path)).Get(), &sets), expected)
            << grid << " with " << locations;
        if (sets)
            sets->Release();
    }
}

// Uses the one-image grid that the test above accepts. The document declares no user dimension,
// yet the levels are still found on the custom value of the first one.
TEST_F(SetFileDocumentsTest, ALevelOfOneImageInOnePlaceIsNoLongerASingleTile)
{
    const auto path =
        Write(LevelGridDocument(
                  R"(scanType="0" xNumber="1" yNumber="1" xExtent="1400" yExtent="1000")", 1),
              "one.xml");
    api::ImageSets sets;
    NewPlugin().Open(PathText(path), sets);
    const Variant value = sets.Item(Variant(LONG{0})).UserPositions(1).CustomValue();
    const auto levels = api::SetResolutions::TryQuery(ObjectOf(value));
    ASSERT_TRUE(levels);
    // Scan type 0, a grid of 1 x 1 and one given place do not add up to a single tile: once the
    // place is read, the level no longer reports itself as one.
    EXPECT_FALSE(levels.Item(0).SingleTile());
}

} // namespace
} // namespace hx::test
