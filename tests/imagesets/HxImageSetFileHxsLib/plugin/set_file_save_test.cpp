/*
 * Saves image sets through the set file plug-in and checks both the XML it writes and the set that
 * another plug-in object reads from that XML. A test typically writes a set document over frame
 * files in a scratch folder, opens it on demand, saves it under a new name and compares the sets
 * or the text. Some tests save a second time from the first result, so that a value which drifts a
 * little at each pass is caught. The refusal tests check the error code as well as the folder: no
 * new file may appear, and a frame file may not change by a byte.
 */
#include "common/errors/codes.h"
#include "common/tiff/private_tags.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "interfaces/host/set_region.h"
#include "platform/automation/bstr.h"
#include "platform/automation/error_info.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/xml/xml.h"
#include "tests/imagesets/HxImageSetFileHxsLib/plugin/set_document.h"
#include "tests/imagesets/plugin_fixture.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <regex>

namespace hx::test {
namespace {

constexpr std::u16string_view kPlugin = u"HxImageSetFileHxsLib.HxImageSetFileHxs";
constexpr LONG kOnDemand = hxicfFramesOnDemand;
// Flag for Save that writes the set whole; the narrowed save further down passes 0 instead and
// gets just the active region.
constexpr LONG kWholeSets = 0x100000;

struct SetFileSaveTest : SetPluginTest {
    // The frame files must exist before a test opens a document, because the documents name them
    // by relative paths such as c1.tif.
    SetFileSaveTest() : SetPluginTest(kPlugin) { WriteFrameFiles(folder.Path()); }

    /// The set of a document, loaded on demand by a plug-in of its own.
    api::ImageSet Opened(const std::filesystem::path& path) const
    {
        // A plug-in made for this one call holds nothing from an earlier open, so what a test sees
        // in the set comes from the file at the path.
        const api::ImageSetFile plugin = NewPlugin();
        api::ImageSets sets;
        plugin.Open(PathText(path), sets);
        // Takes the last set of the collection, which is index 0 when the document holds one set.
        // The plug-in that opened the set also loads it.
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), kOnDemand);
        return set;
    }

    std::filesystem::path HandSetFile(const HandSet& set = {}) const
    {
        // The name is fixed, so a second call in the same test replaces the document that the
        // first one wrote.
        return WriteFile("cells.xml", BytesOf(SetDocumentText(set)));
    }

    static void Save(const api::ImageSet& set, const std::filesystem::path& path, LONG flags)
    {
        // The saving plug-in is not the one that opened the set, so a save cannot lean on anything
        // that the reader kept for itself.
        const auto plugin = api::ImageSetFile::Create(kPlugin);
        plugin.Save(Variant(ComPtr<IUnknown>(set.Raw())), PathText(path), Variant(), flags);
    }

    static std::string TextOf(const std::filesystem::path& path)
    {
        // The bytes are taken as they are, without decoding, so the tests can compare the exact
        // spelling of attributes, non-ASCII units included.
        const Bytes bytes = ReadWholeFile(path);
        return {bytes.begin(), bytes.end()};
    }
};

// Compares what a saved set says of itself, then its channels, time points and pixels. An ASSERT
// that fails here leaves this function only, and the calling test goes on.
void ExpectEqualSets(const api::ImageSet& saved, const api::ImageSet& read)
{
    EXPECT_EQ(read.Name(), saved.Name());
    EXPECT_EQ(read.Description(), saved.Description());
    EXPECT_EQ(read.Experimenter(), saved.Experimenter());
    for (const hxSetDimension d : {hxsdChannel, hxsdZ, hxsdScanPosition, hxsdSite, hxsdTime})
        EXPECT_EQ(read.Length(d), saved.Length(d)) << d;
    EXPECT_DOUBLE_EQ(read.CreationDate(), saved.CreationDate());
    EXPECT_EQ(read.ActiveDimension(), saved.ActiveDimension());
    EXPECT_EQ(read.CurrentLocation().Index(hxsdZ), saved.CurrentLocation().Index(hxsdZ));
    const api::ImageChannels channels = saved.Channels();
    // The counts must agree before the loop runs, since it uses the indexes of the saved set on
    // the set that was read.
    ASSERT_EQ(read.Channels().Count(), channels.Count());
    for (LONG c = 0; c < channels.Count(); ++c) {
        const api::ImageChannel a = channels.Item(c);
        const api::ImageChannel b = read.Channels().Item(c);
        EXPECT_EQ(b.As<api::Channel>().Name(), a.As<api::Channel>().Name());
        EXPECT_EQ(b.As<api::Channel>().Description(), a.As<api::Channel>().Description());
        EXPECT_EQ(b.EmissionWavelength(), a.EmissionWavelength());
        EXPECT_EQ(b.ExcitationWavelength(), a.ExcitationWavelength());
        EXPECT_EQ(b.Tint(), a.Tint());
    }
    EXPECT_EQ(read.ZPositions().ZType(), saved.ZPositions().ZType());
    EXPECT_EQ(read.ZPositions().PlaneCount(), saved.ZPositions().PlaneCount());
    const api::TimePoints times = saved.TimePoints();
    ASSERT_EQ(read.TimePoints().Count(), times.Count());
    for (LONG t = 0; t < times.Count(); ++t) {
        // Times pass through text on their way to the file and back, so they may differ in their
        // last bits; the names must match exactly.
        EXPECT_NEAR(read.TimePoints().Item(t).Time(), times.Item(t).Time(), 1e-9) << t;
        EXPECT_EQ(read.TimePoints().Item(t).Name(), times.Item(t).Name()) << t;
    }
    // One location per channel is enough, as the image of a frame source carries the planes and
    // times of its channel: two planes at two times make four frames.
    for (LONG c = 0; c < saved.Length(hxsdChannel); ++c) {
        const api::Image a = saved.FrameSource(SetLocation({{hxsdChannel, c}})).Image();
        const api::Image b = read.FrameSource(SetLocation({{hxsdChannel, c}})).Image();
        ASSERT_EQ(b.FrameCount(), a.FrameCount());
        for (LONG f = 0; f < a.FrameCount(); ++f)
            EXPECT_EQ(PixelBytes(b, f), PixelBytes(a, f)) << c << " " << f;
    }
}

/// The document without the time of its save.
std::string WithoutSaveTime(const std::string& text)
{
    // The pattern ends at the first closing quote, so the attributes that follow on the same
    // element stay. Each occurrence in the text is removed, not just the first.
    return std::regex_replace(text, std::regex(R"(modifiedDate="[^"]*")"), "");
}

TEST_F(SetFileSaveTest, ASavedSetReadsBackEqualAndSavesAgainToTheSameBytes)
{
    const api::ImageSet set = Opened(HandSetFile());
    const std::filesystem::path saved = folder / "saved.xml";
    Save(set, saved, kWholeSets);
    const api::ImageSet read = Opened(saved);
    ExpectEqualSets(set, read);
    // Frames below the set file's folder are named relative to it.
    EXPECT_THAT(TextOf(saved), testing::HasSubstr(R"(filePath="c1.tif")"));
    // The text must begin with the declaration itself, without a byte order mark, and the root
    // element must follow it with no line break between.
    EXPECT_TRUE(TextOf(saved).starts_with(R"(<?xml version="1.0" encoding="UTF-8"?><ImageSets)"));

    const std::filesystem::path again = folder / "again.xml";
    // Saves the set that was read back, not the first one, so the comparison covers a full round
    // of writing, reading and writing.
    Save(read, again, kWholeSets);
    std::string first = WithoutSaveTime(TextOf(saved));
    std::string second = WithoutSaveTime(TextOf(again));
    // Only the set file's own path differs.
    first = std::regex_replace(first, std::regex("saved.xml"), "");
    second = std::regex_replace(second, std::regex("again.xml"), "");
    EXPECT_EQ(second, first);
}

TEST_F(SetFileSaveTest, ASaveWritesTheDatesAndLevelsThatItRead)
{
    // Levels below the values that the frames span, and times whose parse falls a hair short of
    // their millisecond.
    WritePlaneFile(
        folder / "f.tif",
        {{.bits = 32,
          .format = SAMPLEFORMAT_IEEEFP,
          .tags = {NumberTag(hxttFLOATRANGETAG, TIFF_DOUBLE, std::vector{20.0, 39.0})}}});
    std::string text =
        SetDocumentText({.frameSourceAttributes = R"(filePath="f.tif" fileFrame="0" xSize="37" )"
                                                  R"(ySize="29" dataType="2" interpretation="1" )"
                                                  R"(bitDepth="32")"});
    // The range tag in f.tif says 20 to 39. Finding 0 and 19 in the saved text therefore shows
    // that the levels come from the document and were not taken anew from the file.
    text = std::regex_replace(text, std::regex(R"(blackLevel="3" whiteLevel="200")"),
                              R"(blackLevel="0" whiteLevel="19")");
    text = std::regex_replace(text, std::regex("2000-01-01T12:00:00Z"), "2026-03-02T10:00:00Z");
    // Parsed as a fraction of a day, 8.271 s can come out as 8.2709999; a writer that cut the rest
    // off instead of rounding would write 00:00:08.270Z.
    text = std::regex_replace(text, std::regex("00:00:01.500Z"), "00:00:08.271Z");
    std::filesystem::path path = WriteFile("cells.xml", BytesOf(text));
    // The second pass opens what the first one wrote, so a loss of one millisecond per save would
    // show here even if it first appeared on rereading the plug-in's own output.
    for (const char* name : {"saved.xml", "again.xml"}) {
        const std::filesystem::path saved = folder / name;
        Save(Opened(path), saved, kWholeSets);
        const std::string written = TextOf(saved);
        EXPECT_THAT(written, testing::HasSubstr(R"(blackLevel="0" whiteLevel="19")")) << name;
        EXPECT_THAT(written, testing::HasSubstr(R"(creationDate="2026-03-02T10:00:00Z")")) << name;
        // One time point has a full date and another a bare time of day, and each must be written
        // in the form in which it was read.
        EXPECT_THAT(written, testing::HasSubstr(R"(timePointTime="2026-03-02T10:00:00Z")"));
        EXPECT_THAT(written, testing::HasSubstr(R"(timePointTime="00:00:08.271Z")")) << name;
        path = saved;
    }
}

TEST_F(SetFileSaveTest, APixelSizeKeepsItsUnitThroughASave)
{
    // A diffraction pattern is calibrated in 1/nm, which the table of units does not list.
    const struct {
        const char* unit;
        // Of these units only um has a code of its own; the other three share the custom code and
        // are told apart by their text.
        hxLengthUnit code;
        // What the calibration reports, which need not be the spelling in the file: um is shown
        // with the micro sign, and Unknown as an empty text, yet the saved file must say um and
        // Unknown again.
        std::u16string_view abbreviation;
    } kUnits[] = {
        {"um", hxluMicrometer, u"µm"},
        {"1/nm", hxluCustom, u"1/nm"},
        {"µn", hxluCustom, u"µn"},
        {"Unknown", hxluCustom, u""},
    };
    for (const auto& unit : kUnits) {
        SCOPED_TRACE(unit.unit);
        const std::string text =
            std::regex_replace(SetDocumentText({}), std::regex(R"(unitPixelSize="um")"),
                               fmt::format(R"(unitPixelSize="{}")", unit.unit));
        std::filesystem::path path = WriteFile("cells.xml", BytesOf(text));
        for (const char* name : {"saved.xml", "again.xml"}) {
            const api::ImageSet set = Opened(path);
            const api::SpatialCalib calibration = set.SpatialCalibration();
            // Stops the test here if the set has no calibration, since the lines below call into
            // it.
            ASSERT_TRUE(calibration);
            EXPECT_EQ(calibration.Unit(), unit.code);
            EXPECT_EQ(calibration.UnitAbbrev(), unit.abbreviation);
            // The number stays 0.25 for every unit in the table: a change of unit must not rescale
            // the pixel size.
            EXPECT_EQ(calibration.ScaleY(), 0.25);
            path = folder / name;
            Save(set, path, kWholeSets);
            EXPECT_THAT(TextOf(path),
                        testing::HasSubstr(fmt::format(R"(unitPixelSize="{}")", unit.unit)));
        }
    }
}

TEST_F(SetFileSaveTest, TheCommandLineGivesACopyTheUnitOfItsSource)
{
    // The unit of the set is the one that the commands measure in.
    const std::string text = std::regex_replace(
        SetDocumentText({}), std::regex(R"(unitPixelSize="um")"), R"(unitPixelSize="1/nm")");
    const std::filesystem::path source = WriteFile("cells.xml", BytesOf(text));
    const std::filesystem::path copy = folder / "copy.xml";
    Output({"convert", source.string(), copy.string()});
    // The source is checked along with the copy, so a failure for both points to the info command
    // and a failure for the copy alone to the conversion.
    for (const std::filesystem::path& path : {source, copy})
        EXPECT_THAT(Output({"info", path.string()}), testing::HasSubstr("    unit: 1/nm\n"))
            << path;
}

TEST_F(SetFileSaveTest, AMissingFrameKeepsItsPlaceThroughASave)
{
    const api::ImageSet set = Opened(HandSetFile({.missingFrame = 4}));
    const std::filesystem::path saved = folder / "saved.xml";
    Save(set, saved, kWholeSets);
    // Pixels are compared frame by frame, so a save that closed the gap and moved the later frames
    // up by one would fail at the frames after it.
    ExpectEqualSets(set, Opened(saved));
}

TEST_F(SetFileSaveTest, ASaveStampsTheDatesOfTheSet)
{
    const api::ImageSet set = Opened(HandSetFile());
    set.SetDates(0, -1, 0);
    // The save changes the set in memory too, which is why the dates are read from the set itself
    // below and not only from the file.
    Save(set, folder / "saved.xml", kWholeSets);
    // Automation dates count days, so a date left at one of the small values given to SetDates
    // fails this check.
    EXPECT_GT(set.CreationDate(), 46000.0);
    // Exact equality holds only if both dates come from a single reading of the clock.
    EXPECT_EQ(set.ModifiedDate(), set.CreationDate());
    const std::string text = TextOf(folder / "saved.xml");
    EXPECT_THAT(text, testing::HasSubstr("creationDate="));
    // A start date that is not set is left out of the file altogether, not written as some
    // placeholder.
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("startDate=")));
}

TEST_F(SetFileSaveTest, ANarrowedSaveKeepsWhatTheActiveRegionHolds)
{
    const api::ImageSet set = Opened(HandSetFile());
    const api::RegionSections sections = set.ActiveRegion().Sections();
    // Both ends of a section are included: 1 to 2 keeps two planes, and 1 to 1 keeps one channel.
    // Time gets no section and keeps its two points.
    sections.Set(hxsdZ, 1, 2);
    sections.Set(hxsdChannel, 1, 1);
    const std::filesystem::path saved = folder / "narrowed.xml";
    Save(set, saved, 0);
    const std::string text = TextOf(saved);
    // Z 1..2 of 0..8 over 3 planes runs from 4 to 8; the current Z 2 is the second kept.
    EXPECT_THAT(text, testing::HasSubstr(R"(zRangeStart="4" zRangeEnd="8" numberOfPlanes="2")"));
    const api::ImageSet read = Opened(saved);
    EXPECT_EQ(read.Length(hxsdChannel), 1);
    EXPECT_EQ(read.Length(hxsdZ), 2);
    EXPECT_EQ(read.Length(hxsdTime), 2);
    EXPECT_EQ(read.CurrentLocation().Index(hxsdZ), 1);
    EXPECT_EQ(read.Channels().Count(), 1);
    // The kept channel is numbered anew: channel 1 of the source is channel 0 of the saved file,
    // and its name has to move with it.
    EXPECT_EQ(read.Channels().Item(0).As<api::Channel>().Name(), u"RFP");
    const api::Image image = read.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
    ASSERT_EQ(image.FrameCount(), 4);
    // Frame (z, t) of the saved part is frame (z + 1, t) of channel 1.
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(PixelBytes(image, f), Bytes(FrameSamples(1, f % 2 + 1 + 3 * (f / 2)))) << f;
}

TEST_F(SetFileSaveTest, RefusesToSaveFramesThatLieOnlyInMemory)
{
    // Saved without their pixels, they would open again as black.
    const api::ImageSet set = MakeImageSet({NoiseImage(hxptGray8, 4, 3, 2)});
    const std::filesystem::path path = folder / "memory.xml";
    EXPECT_REPORTED(imagesets::kSetWriteFailed, Save(set, path, kWholeSets));
    // A refused save must leave nothing behind, not even an empty or partly written file.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The file name is split into two literals because a hexadecimal escape takes in every hex digit
// that follows it and would otherwise swallow the 1.
TEST_F(SetFileSaveTest, RefusesToSaveAFrameFileWhoseNameXmlCannotHold)
{
    // Written without its control character, the name would be that of another file or of none.
    std::filesystem::rename(folder / "c1.tif", folder / "c\x01"
                                                        "1.tif");
    // The document spells the character as a numeric reference, which the reader accepts. The set
    // therefore opens, and the refusal has to come from the save.
    const std::string text =
        std::regex_replace(SetDocumentText({}), std::regex(R"(c1\.tif)"), "c&#1;1.tif");
    const api::ImageSet set = Opened(WriteFile("cells.xml", BytesOf(text)));
    const std::filesystem::path path = folder / "saved.xml";
    EXPECT_REPORTED(imagesets::kSetWriteFailed, Save(set, path, kWholeSets));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SetFileSaveTest, RefusesToSaveOverAFileThatHoldsFramesOfTheSet)
{
    const api::ImageSet set = Opened(HandSetFile());
    const Bytes frames = ReadWholeFile(folder / "c1.tif");
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink(folder / "c1.tif", folder / "sub" / "link.xml");
    // The same file under three names: its own, one that goes through a subfolder and back, and a
    // link with another extension. Comparing the paths as text would catch only the first.
    for (const std::filesystem::path& path :
         {folder / "c1.tif", folder / "sub" / ".." / "c1.tif", folder / "sub" / "link.xml"}) {
        EXPECT_REPORTED(imagesets::kInvalidDestinationPath, Save(set, path, kWholeSets)) << path;
        EXPECT_EQ(ReadWholeFile(folder / "c1.tif"), frames) << path;
    }
    // Another file of the folder may be replaced.
    WriteFile("old.xml", BytesOf("old"));
    Save(set, folder / "old.xml", kWholeSets);
    // Opening the replaced file shows that the set took the place of the old text.
    EXPECT_EQ(Opened(folder / "old.xml").Length(hxsdZ), 3);
}

TEST_F(SetFileSaveTest, RefusesToSaveWhatIsNoSet)
{
    const auto plugin = api::ImageSetFile::Create(kPlugin);
    const auto info = plugin.As<api::ImageSetFileInfo>();
    const std::filesystem::path path = folder / "none.xml";
    const Bstr name(PathText(path));
    const auto empty = engine.CreateObject(u"HxImageSetLib.HxImageSets", nullptr, u"Empty");
    const auto noTemplates =
        engine.CreateObject(u"HxImageSetLib.HxImageSetTemplates", nullptr, u"None");
    // GetErrorInfo hands over the thread's error object and clears it, so each call tells only of
    // the plug-in call just before it and leaves a clean state for the next. The reference
    // received belongs to the caller and is released here.
    const auto errorInfoLeft = [] {
        IErrorInfo* left = nullptr;
        const bool found = GetErrorInfo(0, &left) == S_OK;
        if (left)
            left->Release();
        return found;
    };
    // Nothing at all, a plain number, and a proper collection that holds no set. The raw
    // interfaces are called so that the returned codes can be compared directly.
    for (const Variant& value : {Variant(), Variant(LONG{3}), Variant(empty)}) {
        EXPECT_EQ(plugin.Raw()->Save(value, name.Get(), Variant(), 0), E_INVALIDARG);
        EXPECT_TRUE(errorInfoLeft());
        // The description and template members refuse plainly, with no error information.
        EXPECT_EQ(info.Raw()->SaveInfo(value, name.Get()), E_INVALIDARG);
        EXPECT_FALSE(errorInfoLeft());
        EXPECT_EQ(info.Raw()->SaveTemplates(value, name.Get()), E_INVALIDARG);
        EXPECT_FALSE(errorInfoLeft());
    }
    // A collection of the right kind is refused as well when it holds no template.
    EXPECT_EQ(info.Raw()->SaveTemplates(Variant(noTemplates), name.Get()), E_INVALIDARG);
    EXPECT_FALSE(errorInfoLeft());
    EXPECT_FALSE(std::filesystem::exists(path));
    // Looks also for a file whose name was given the extension a second time.
    EXPECT_FALSE(std::filesystem::exists(folder / "none.xml.xml"));
}

} // namespace
} // namespace hx::test
