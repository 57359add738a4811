// The writer's document against one typed by hand from the format's tables, and against the
// format's schema.

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileHxsLib/document/user_data.h"
#include "imagesets/HxImageSetFileHxsLib/writer/set_file_writer.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "interfaces/host/set_region.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/imagesets/plugin_fixture.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"
#include "tests/support/process.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <regex>

namespace hx::test {
namespace {

using namespace imagesets;

constexpr std::u16string_view kPlugin = u"HxImageSetFileHxsLib.HxImageSetFileHxs";

// One line of the expected document: its indentation as a number of tabs, and its text without the
// line break. An empty text may still have tabs, as {2, ""} gives a line of two tabs, so blank
// lines are compared down to their whitespace.
struct Line {
    int tabs;
    std::string_view text;
};

/// A set of 2 channels x 3 Z positions x 2 time points, typed by hand from the format's tables and
/// layout rules: the layout is in the tabs that begin each line, and every line ends in CR LF.
/// "FULLPATH" and "FOLDER" stand for the set file's path and folder.
constexpr Line kGoldenLines[] = {
    {0,
     R"(<ImageSets fileID="Tervane Image Sets" fileVersion="1" fullPath="FULLPATH" name="cells" description="two stains">)"},
    {0, ""},
    {0, ""},
    {2,
     R"(<ImageSet name="cells" description="two stains" experimenter="Ann" dimensionCount="3" imageCount="2" frameCount="12" isComplete="true" isCompact="false" isEmpty="false" creationDate="2000-01-01T12:00:00Z" modifiedDate="2000-01-02T00:00:00Z" startDate="2000-01-01T12:30:00.250Z" activeDimension="ZPositions" frameRate="0" wrapType="None" hasThumbnail="false" xPixelSize="0.5" yPixelSize="0.25" unitPixelSize="um">)"},
    {3, "<Dimensions>"},
    {4, R"(<Dimension dimType="Channels" dimLength="2"/>)"},
    {4, R"(<Dimension dimType="ZPositions" dimLength="3"/>)"},
    {4, R"(<Dimension dimType="TimePoints" dimLength="2"/>)"},
    {3, "</Dimensions>"},
    {0, ""},
    {3, "<Channels>"},
    {4,
     R"(<ImageChannel name="GFP" description="green" userFlags="1" emissionWavelength="510" excitationWavelength="488" tint="65280" xOffset="0" yOffset="1.5" xBinning="1" yBinning="2" acquire="1" acquireFrequency="1" displayFlags="0" brightness="40" contrast="60" gamma="1.5" blackLevel="3" whiteLevel="200"/>)"},
    {4,
     R"(<ImageChannel name="RFP" description="red" userFlags="0" excitationWavelength="555" displayWavelength="600" tint="255" zOffset="0.25" acquire="0" acquireFrequency="2" displayFlags="4" brightness="50" contrast="50" gamma="1" blackLevel="10" whiteLevel="250"/>)"},
    {3, "</Channels>"},
    {0, ""},
    {3,
     R"(<ScanPositions name="grid" description="" coordinateType="Cartesian" scanType="0" xNumber="1" yNumber="1" xSpacing="0" ySpacing="0" xExtent="37" yExtent="29"/>)"},
    {0, ""},
    {3,
     R"(<ZPositions name="focus" description="" zType="ZStack" zRangeStart="0" zRangeEnd="8" numberOfPlanes="3"/>)"},
    // What follows the one element without children: its parent's indentation.
    {2, ""},
    {3, "<Sites>"},
    {4,
     R"(<Site name="A1" description="first well" xPosition="1.5" yPosition="-2" zPosition="0.125"/>)"},
    {4, R"(<Site name="A2" description="" xPosition="1e+05" yPosition="2.5e-07" zPosition="0"/>)"},
    {3, "</Sites>"},
    {0, ""},
    {3, "<TimePoints>"},
    {4,
     R"(<TimePoint name="t0" description="" timePointTime="2000-01-01T12:00:00Z" timePointPhase="growth"/>)"},
    {4,
     R"(<TimePoint name="t1" description="" timePointTime="00:00:01.500Z" timePointPhase="growth"/>)"},
    {3, "</TimePoints>"},
    {0, ""},
    {3, "<TimePhases>"},
    {4,
     R"(<TimePhase name="growth" description="" numberToAcquire="2" numberAcquired="2" intervalMS="1500" channelIndex="0"/>)"},
    {3, "</TimePhases>"},
    {0, ""},
    {3, "<ActiveRegion>"},
    {4, R"(<SetSection dimType="Channels" sectionLocation="0" sectionExtent="2"/>)"},
    {4, R"(<SetSection dimType="ZPositions" sectionLocation="0" sectionExtent="3"/>)"},
    {4, R"(<SetSection dimType="ScanPositions" sectionLocation="0" sectionExtent="1"/>)"},
    {4, R"(<SetSection dimType="Sites" sectionLocation="0" sectionExtent="1"/>)"},
    {4, R"(<SetSection dimType="TimePoints" sectionLocation="0" sectionExtent="2"/>)"},
    {4, R"(<SetSection dimType="UserDefined1" sectionLocation="0" sectionExtent="1"/>)"},
    {4, R"(<SetSection dimType="UserDefined2" sectionLocation="0" sectionExtent="1"/>)"},
    {3, "</ActiveRegion>"},
    {0, ""},
    {3, "<CurrentLocation>"},
    {4, R"(<Location dimIndex="0" dimName="Channels" location="0"/>)"},
    {4, R"(<Location dimIndex="1" dimName="ZPositions" location="2"/>)"},
    {4, R"(<Location dimIndex="2" dimName="TimePoints" location="1"/>)"},
    {3, "</CurrentLocation>"},
    {0, ""},
    {3, "<ImageData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="0"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="0"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="0"/>)"},
    {5,
     R"(<FrameSource filePath="c0.tif" fileFrame="0" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="0"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="1"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="0"/>)"},
    {5,
     R"(<FrameSource filePath="c0.tif" fileFrame="1" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="0"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="2"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="0"/>)"},
    {5,
     R"(<FrameSource filePath="c0.tif" fileFrame="2" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="0"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="0"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="1"/>)"},
    {5,
     R"(<FrameSource filePath="c0.tif" fileFrame="3" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="0"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="1"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="1"/>)"},
    {5,
     R"(<FrameSource filePath="c0.tif" fileFrame="4" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="0"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="2"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="1"/>)"},
    {5,
     R"(<FrameSource filePath="c0.tif" fileFrame="5" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="1"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="0"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="0"/>)"},
    {5,
     R"(<FrameSource filePath="c1.tif" fileFrame="0" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="1"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="1"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="0"/>)"},
    {5,
     R"(<FrameSource filePath="c1.tif" fileFrame="1" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="1"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="2"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="0"/>)"},
    {5,
     R"(<FrameSource filePath="c1.tif" fileFrame="2" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="1"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="0"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="1"/>)"},
    {5,
     R"(<FrameSource filePath="c1.tif" fileFrame="3" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="1"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="1"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="1"/>)"},
    {5,
     R"(<FrameSource filePath="c1.tif" fileFrame="4" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {4, "<SourceData>"},
    {5, R"(<Location dimIndex="0" dimName="Channels" location="1"/>)"},
    {5, R"(<Location dimIndex="1" dimName="ZPositions" location="2"/>)"},
    {5, R"(<Location dimIndex="2" dimName="TimePoints" location="1"/>)"},
    {5,
     R"(<FrameSource filePath="c1.tif" fileFrame="5" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/>)"},
    {4, "</SourceData>"},
    {3, "</ImageData>"},
    {0, ""},
    {3, "<TIFFtag305 vType=\"8\" length=\"6\">YQBiAA\t\t\t</TIFFtag305>"},
    {2, "</ImageSet>"},
    {0, ""},
    {0, ""},
    {0, "</ImageSets>"},
};

/// The golden document of a set file at `path`.
std::string GoldenText(const std::filesystem::path& path)
{
    // The line break goes in front of each line but the first, so the text ends directly after the
    // closing tag of ImageSets. The test for an empty text finds the first line only because that
    // line has text of its own.
    std::string text;
    for (const Line& line : kGoldenLines) {
        if (!text.empty())
            text += "\r\n";
        text += std::string(std::size_t(line.tabs), '\t') + std::string(line.text);
    }
    // The full path depends on the test's folder, so it is filled in here. The caller must pass
    // the same path that it gives to the writer, or the fullPath attributes differ.
    return std::regex_replace(text, std::regex("FULLPATH"), ToUtf8(PathText(path)));
}

/// The document without the time of its save, which every save stamps.
std::string WithoutSaveTime(const std::string& text)
{
    // The pattern takes the space before the attribute with it, so creationDate and startDate end
    // up one space apart. Comparisons apply this to both texts, because the golden one has a fixed
    // date that no save would repeat.
    return std::regex_replace(text, std::regex(R"( modifiedDate="[^"]*")"), "");
}

// Kept apart from the golden lines because the root element follows it without a line break, while
// those lines are joined with CR LF.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Sets up the two frame files that the golden document names, and offers the way there and back:
// OpenGoldenSet turns the text into a host set, WrittenWithUserData turns a set into text, and
// SchemaErrors checks such a text. The tests change the set in between, or save it in another way.
struct SetDocumentTest : SetPluginTest {
    SetDocumentTest() : SetPluginTest(kPlugin)
    {
        // Six planes are three Z positions at two time points, with Z running fastest: Z 0 of the
        // second time point is frame 3. The pattern offsets 0 and 10 make the pixels of the two
        // channels differ, so a test can tell when a channel got the other one's frames.
        for (int c = 0; c < 2; ++c)
            WritePlaneFile(folder / fmt::format("c{}.tif", c),
                           std::vector<PlaneFile>(6, PlaneFile{.patternOffset = c * 10}));
    }

    std::filesystem::path WriteText(const std::string& text, const std::string& name) const
    {
        return WriteFile(name, BytesOf(text));
    }

    /// The set of the golden document, its frames read on demand.
    api::ImageSet OpenGoldenSet() const
    {
        // The path is needed before the file exists, as the document states its own full path.
        const std::filesystem::path path = folder / "cells.xml";
        WriteText(std::string(kDeclaration) + GoldenText(path), "cells.xml");
        const api::ImageSetFile plugin = NewPlugin();
        api::ImageSets sets;
        plugin.Open(PathText(path), sets);
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        // Opening alone gives the description; this call connects the set with its frames. The set
        // is returned and used after this plug-in object and the collection have gone out of
        // scope.
        plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), hxicfFramesOnDemand);
        return set;
    }

    /// The document of a set, with a text value that the host adds while it is saved, as the
    /// plug-in's stream face does.
    std::string WrittenWithUserData(const api::ImageSet& set, const std::filesystem::path& path,
                                    bool wholeSet = true)
    {
        // The writer and the event handler share this window: the writer gets its address below,
        // and the handler adds an element through it when the saving event arrives. It is declared
        // before both and so outlives them.
        UserDataWindow window;
        const auto sink = MakeSink([&](LONG code, const VARIANT&) {
            // The item may send other events too; the user data belongs into the document at the
            // saving event only.
            if (code != hxiseSaving)
                return;
            // Four bytes, which become the six characters YQBiAA, base64 without its padding. The
            // golden line of TIFFtag305 therefore has length 6, the encoded length and not the
            // number of bytes.
            const Bytes text = {'a', 0, 'b', 0};
            XmlNode tag = window.WriteUserData(UserDataElementName(305), UserDataVarType(2),
                                               EncodedUserDataLength(text.size()));
            tag.AppendText(FromUtf8(EncodeUserData(text)));
            // Puts the three tabs between the encoded text and the closing tag that the golden
            // line shows there.
            window.AppendCurrentIndent(tag);
        });
        // Events of a set are received through its object manager item. The handler has to be
        // connected before the document is written, or the saving event passes unheard and the
        // TIFFtag305 element is absent.
        const api::ObjMgrItem item = engine.ItemOf(set);
        const LONGLONG cookie = item.Advise(sink.Get());
        const SetWriting writing{
            .engine = engine, .wholeSet = wholeSet, .frames = &frames, .userData = &window};
        // The null first argument means that a single set is written, not a collection. The
        // document is made into text in the same expression, while the handler is still connected
        // and the window is alive.
        const std::string text = WriteSetDocument(nullptr, set, path, writing).Serialize();
        item.Unadvise(cookie);
        return text;
    }

    /// xmllint's complaints about the document; empty when it follows the format's schema.
    std::string SchemaErrors(const std::string& text, const std::string& name) const
    {
        // The schema is read from the source tree, while the document is first written to a file
        // of the given name, since xmllint works on files. The option --noout keeps it from
        // printing the document back. Its error output is returned, so a failing test shows the
        // complaints themselves.
        const std::filesystem::path schema =
            SourceFolder() / "tests/imagesets/HxImageSetFileHxsLib/writer/set_file.xsd";
        const ProgramResult result =
            RunProgram("/usr/bin/xmllint",
                       {"--noout", "--schema", schema.string(), WriteText(text, name).string()});
        return result.exitCode == 0 ? std::string() : result.errors;
    }
    // Handed to the writer by address in each SetWriting, so it has to live as long as the writing
    // does; as a member it serves all the saves of one test.
    FrameFileReader frames;
};

TEST_F(SetDocumentTest, WritesASetCharacterForCharacterAsTheFormatLaysItOut)
{
    // The same path that OpenGoldenSet read from, so that fullPath and the relative frame paths
    // come out as in the golden text. As the set was itself read from that text, a value lost by
    // either the reader or the writer shows up here.
    const std::filesystem::path path = folder / "cells.xml";
    const std::string written = WrittenWithUserData(OpenGoldenSet(), path);
    // Must hold before the next step, which cuts the declaration off by its length.
    ASSERT_TRUE(written.starts_with(kDeclaration));
    EXPECT_EQ(WithoutSaveTime(written.substr(kDeclaration.size())),
              WithoutSaveTime(GoldenText(path)));
}

TEST_F(SetDocumentTest, EveryKindOfDocumentFollowsTheFormatsSchema)
{
    // The golden text is checked first: if the hand-typed document and the schema disagree, this
    // shows it apart from any mistake of the writer. Then come a whole set, a narrowed set, and
    // the two kinds of description files.
    const api::ImageSet set = OpenGoldenSet();
    EXPECT_EQ(
        SchemaErrors(std::string(kDeclaration) + GoldenText(folder / "cells.xml"), "golden.xml"),
        "");
    EXPECT_EQ(SchemaErrors(WrittenWithUserData(set, folder / "set.xml"), "set.xml"), "");

    // Narrowed to the second and third plane of the first channel.
    const api::RegionSections sections = set.ActiveRegion().Sections();
    // The arguments are the first index and the number of indexes: 1 and 2 keep planes 1 and 2,
    // and 0 and 1 keep channel 0. The region takes effect because the save below passes false for
    // wholeSet.
    sections.Set(hxsdZ, 1, 2);
    sections.Set(hxsdChannel, 0, 1);
    EXPECT_EQ(SchemaErrors(WrittenWithUserData(set, folder / "part.xml", false), "part.xml"), "");

    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSetFileInfo info = plugin.As<api::ImageSetFileInfo>();
    const Variant sets(ComPtr<IUnknown>(set.Raw()));
    // Attached only now, because the two documents written above do send the saving event. What it
    // records comes from SaveInfo and SaveTemplates.
    NotificationRecorder recorder(set.Raw());
    // The name is given without an extension and the file is read back as info.xml, so this call
    // has to add the extension. SaveTemplates gets its full name.
    info.SaveInfo(sets, PathText(folder / "info"));
    info.SaveTemplates(sets, PathText(folder / "templates.xml"));
    for (const char* name : {"info.xml", "templates.xml"}) {
        const Bytes bytes = ReadWholeFile(folder / name);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(SchemaErrors(text, name), "") << name;
        // Descriptions alone: no frames, and nothing of the followers.
        EXPECT_THAT(text, testing::Not(testing::HasSubstr("<ImageData"))) << name;
    }
    // Without the saving event, a follower has no moment at which to add user data to a file that
    // holds descriptions only.
    for (const NotificationRecorder::Notification& sent : recorder.Take())
        EXPECT_NE(sent.code, hxiseSaving);
}

TEST_F(SetDocumentTest, TextsOfCharactersThatXmlCannotHoldAreSavedWithoutThem)
{
    // A DeltaVision title may hold any byte, and a text of the host half of a surrogate pair.
    const api::ImageSet set = OpenGoldenSet();
    // Only the characters that XML forbids go: 0x01, 0x1b and the lone surrogate 0xD800. The [31m
    // after the escape character is plain text and stays. Tab, CR and LF are allowed, but a parser
    // turns them into spaces when they stand literally in an attribute, so they come back intact
    // only if they are saved as character references.
    set.SetDescription(u"ctrl\x01\x1b[31m\tend\r\n\xD800.");
    set.Channels().Item(0).As<api::Channel>().SetName(u"GFP\x07\xFFFF");
    const std::filesystem::path path = folder / "control.xml";
    const std::string text = WrittenWithUserData(set, path);
    // xmllint refuses a character reference to a character that XML cannot hold.
    EXPECT_EQ(SchemaErrors(text, "control.xml"), "");

    // Opened but not loaded, as the set's description and the channel names are there after Open.
    api::ImageSets sets;
    NewPlugin().Open(PathText(path), sets);
    const api::ImageSet read = sets.Item(Variant(sets.Count() - 1));
    EXPECT_EQ(read.Description(), u"ctrl[31m\tend\r\n.");
    EXPECT_EQ(read.Channels().Item(0).As<api::Channel>().Name(), u"GFP");
}

TEST_F(SetDocumentTest, ANarrowedZRangeRunsFromTheFirstToTheLastPlaneKept)
{
    const api::ImageSet set = OpenGoldenSet();
    // Eleven planes over a range from 0 to 10 lie one unit apart, so plane n is at position n and
    // the expected ranges can be read as plane indexes. Location 2 with extent 3 keeps planes 2, 3
    // and 4, hence a range from 2 to 4.
    set.ZPositions().SetRange(HXU::MakeArray(std::vector<double>{0, 10}));
    set.ZPositions().SetPlaneCount(11);
    const api::RegionSection section = set.ActiveRegion().Sections().Item(hxsdZ);
    // Each case gives a location, an extent, a list of planes and the expected attributes. An
    // empty list means that location and extent alone choose the planes. For 3 and 7 the count is
    // 2, the planes kept, and not the five that the range spans.
    const std::tuple<LONG, LONG, std::vector<LONG>, std::string_view> cases[] = {
        {2, 3, {}, R"(zRangeStart="2" zRangeEnd="4" numberOfPlanes="3")"},
        {0, 0, {3, 7}, R"(zRangeStart="3" zRangeEnd="7" numberOfPlanes="2")"},
        // Listed in another order than the planes, which are written in theirs.
        {0, 0, {7, 3}, R"(zRangeStart="3" zRangeEnd="7" numberOfPlanes="2")"},
        // One plane kept is where it lies.
        {5, 1, {}, R"(zRangeStart="5" zRangeEnd="5" numberOfPlanes="1")"},
    };
    for (const auto& [location, extent, values, expected] : cases) {
        // Set comes before the list in each turn, and it also has to end the list of the turn
        // before: the last case follows one that listed 7 and 3, yet expects plane 5 alone.
        set.ActiveRegion().Sections().Set(hxsdZ, location, extent);
        if (!values.empty())
            section.SetValues(HXU::MakeArray(values));
        EXPECT_THAT(WrittenWithUserData(set, folder / "part.xml", false),
                    testing::HasSubstr(expected));
    }
}

TEST_F(SetDocumentTest, ChannelsListedOutOfOrderKeepTheirFramesThroughANarrowedSave)
{
    // The list names both channels, so the narrowed save drops nothing and only the order is at
    // stake. Channel 1 is also made the current one, as its index would have to change if the
    // channels were written in list order.
    const api::ImageSet set = OpenGoldenSet();
    set.ActiveRegion()
        .Sections()
        .Item(hxsdChannel)
        .SetValues(HXU::MakeArray(std::vector<LONG>{1, 0}));
    const api::ImageSetLocations current = set.CurrentLocation();
    current.SetIndex(hxsdChannel, 1);
    set.SetCurrentLocation(current);
    // The text is stored at the path the writer was told, beside c0.tif and c1.tif, so the
    // relative frame paths still lead to them when the file is opened again.
    const std::filesystem::path path = folder / "listed.xml";
    WriteText(WrittenWithUserData(set, path, false), "listed.xml");

    const api::ImageSetFile plugin = NewPlugin();
    api::ImageSets sets;
    plugin.Open(PathText(path), sets);
    const api::ImageSet read = sets.Item(Variant(sets.Count() - 1));
    plugin.LoadImageSet(Variant(ComPtr<IUnknown>(read.Raw())), hxicfFramesOnDemand);
    // Name, current location and pixels are checked together, because each could be moved without
    // the others. If the channels were saved as listed, RFP would be channel 0.
    EXPECT_EQ(read.CurrentLocation().Index(hxsdChannel), 1);
    ASSERT_EQ(read.Channels().Count(), 2);
    EXPECT_EQ(read.Channels().Item(1).As<api::Channel>().Name(), u"RFP");
    // The location fixes the channel alone, so the image has the six frames of three Z positions
    // at two time points. They must be those of c1.tif, written with offset 10; the frames of
    // c0.tif have offset 0.
    const api::Image image = read.FrameSource(SetLocation({{hxsdChannel, 1}})).Image();
    ASSERT_EQ(image.FrameCount(), 6);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(PixelBytes(image, f), Bytes(StoredSamples(PlaneFile{.patternOffset = 10}, f)))
            << f;
}

TEST_F(SetDocumentTest, FramesThatOnlyImagesHoldAreSavedWithoutAFileAndTheSetOpensAgain)
{
    // The images are made in memory and have no file to name, which the document expresses by an
    // empty filePath and frame -1. The two pixel types let the check below pick the 16-bit channel
    // by its bitDepth.
    const api::ImageSet set =
        MakeImageSet({NewImage(hxptGray8, 4, 3, 2), NewImage(hxptGray16, 4, 3, 2)});
    const std::filesystem::path path = folder / "memory.xml";
    // No user data window is given here, and no handler is connected, so the document consists of
    // the set alone.
    const SetWriting writing{.engine = engine, .wholeSet = true, .frames = &frames};
    WriteText(WriteSetDocument(nullptr, set, path, writing).Serialize(), "memory.xml");
    const Bytes bytes = ReadWholeFile(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_THAT(
        text,
        testing::HasSubstr(
            R"(<FrameSource filePath="" fileFrame="-1" xSize="4" ySize="3" dataType="1" interpretation="1" bitDepth="16"/>)"));

    const api::ImageSetFile plugin = NewPlugin();
    api::ImageSets sets;
    plugin.Open(PathText(path), sets);
    // Its description is read; no file holds its frames, so the host is given none.
    const api::ImageSet read = sets.Item(Variant(sets.Count() - 1));
    EXPECT_EQ(read.Name(), set.Name());
}

TEST_F(SetDocumentTest, SavesWhateverADamagedCopyOfTheDocumentOpensAs)
{
    const std::filesystem::path path = folder / "damaged.xml";
    const std::string golden = std::string(kDeclaration) + GoldenText(path);
    // Each damaged copy goes the whole way through open, load and save. The handler compares no
    // results, since a damaged document may open as a set with other values; what counts is that
    // the plug-in gets through it. The save goes to another file than the one just opened.
    ExpectSurvivesDamage({BytesOf(golden)}, [&](const Bytes& bytes) {
        File(path, File::Mode::Create).Write(bytes);
        const api::ImageSetFile plugin = NewPlugin();
        api::ImageSets sets;
        plugin.Open(PathText(path), sets);
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), hxicfFramesOnDemand);
        plugin.Save(Variant(ComPtr<IUnknown>(set.Raw())), PathText(folder / "again.xml"), Variant(),
                    0);
    });
}

TEST_F(SetDocumentTest, ASaveThatFailsLeavesTheFileAsItWas)
{
    const api::ImageSet set = OpenGoldenSet();
    // A channel without frames has no image to take its display from.
    set.Channels().Add(u"CFP", 0);
    // The content is not a set file at all, only a mark that shows whether anything touched the
    // file.
    const std::filesystem::path path = WriteText("kept", "kept.xml");
    const api::ImageSetFile plugin = NewPlugin();
    // Called on the raw interface so that the result code itself can be compared.
    EXPECT_EQ(plugin.Raw()->Save(Variant(ComPtr<IUnknown>(set.Raw())), Bstr(PathText(path)).Get(),
                                 Variant(), 0x100000),
              E_POINTER);
    // A save that opened or emptied the target before its document was complete would leave
    // something other than these four bytes.
    EXPECT_EQ(ReadWholeFile(path), BytesOf("kept"));
}

TEST_F(SetDocumentTest, ACollectionIsWrittenAsItsSetsUnderItsOwnName)
{
    const std::filesystem::path path = folder / "cells.xml";
    WriteText(std::string(kDeclaration) + GoldenText(path), "cells.xml");
    // The collection is created with a name of its own, since that name is what the root element
    // has to show. The other tests use a default collection and write a single set from it.
    auto sets =
        engine.CreateObject(u"HxImageSetLib.HxImageSets", engine, u"run").As<api::ImageSets>();
    NewPlugin().Open(PathText(path), sets);
    ASSERT_EQ(sets.Count(), 1);
    const SetWriting writing{.engine = engine, .wholeSet = true, .frames = &frames};
    // The same set is written twice with the same options and path: first as a single set, then as
    // the only member of the collection, with the null argument changing places. Any difference
    // therefore comes from the kind of document.
    const std::string alone = WithoutSaveTime(
        WriteSetDocument(nullptr, sets.Item(Variant(LONG{0})), path, writing).Serialize());
    const std::string collection =
        WithoutSaveTime(WriteSetDocument(sets, nullptr, path, writing).Serialize());
    // A single set lends its name and description to the root element; a collection puts its own
    // name there and an empty description. The pattern includes the closing bracket, so it fits
    // the root, where description comes last, and not the ImageSet element, where experimenter
    // follows. All the rest has to be identical.
    EXPECT_EQ(collection,
              std::regex_replace(alone, std::regex(R"(name="cells" description="two stains">)"),
                                 R"(name="run" description="">)",
                                 std::regex_constants::format_first_only));
}

} // namespace
} // namespace hx::test
