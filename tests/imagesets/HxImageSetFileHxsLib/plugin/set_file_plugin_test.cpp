/*
 * Drives the image set plugin through the host's interfaces with set documents written as text and
 * small TIFF files beside them. A typical test builds a document with SetDocumentText, alters a
 * piece of it, writes it to the fixture's folder, opens it with a new plugin and loads the set
 * either on demand or at once. Opening yields the set's description and frame places; loading
 * yields one image for each channel, which the tests then compare with the samples written to the
 * frame files. A plugin loads only sets of the file it opened last, so each test keeps the plugin
 * and its set together. Failures are checked by their code, by the images left in the engine and
 * by whether a later load still works.
 */
#include "common/errors/codes.h"
#include "common/tiff/private_tags.h"
#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
#include "interfaces/HxImageSetFileHxsLib/hxs.h"
#include "interfaces/HxImageSetFileHxsLib/library.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/bstr.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "tests/imagesets/HxImageSetFileHxsLib/plugin/set_document.h"
#include "tests/imagesets/plugin_fixture.h"
#include "tests/imagesets/plugin_module.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"
#include "tests/tools/hx/hx_program.h"

#include <gmock/gmock.h>

#include <limits>

#include <functional>

namespace hx::test {
namespace {

using namespace imagesets;

constexpr std::u16string_view kPlugin = u"HxImageSetFileHxsLib.HxImageSetFileHxs";
// Passed to Load to put off reading pixels until an image is asked for them. The tests pass 0
// instead to have the frames read during the load.
constexpr LONG kOnDemand = hxicfFramesOnDemand;

struct SetFilePluginTest : SetPluginTest {
    SetFilePluginTest() : SetPluginTest(kPlugin) { WriteFrameFiles(folder.Path()); }

    // Tests that need two set files side by side must pass names of their own, since the default
    // puts each document at the same path.
    std::filesystem::path Write(const std::string& text,
                                const std::string& name = "cells.xml") const
    {
        return WriteFile(name, BytesOf(text));
    }

    // Gives only the channel's place and leaves Z and time out of the location. The result is
    // empty while the set is not loaded, which the tests of failed loads rely on.
    static api::Image ImageOf(const api::ImageSet& set, LONG channel)
    {
        return set.FrameSource(SetLocation({{hxsdChannel, channel}})).Image();
    }

    // Calls the raw interface rather than the wrapper, so that the plain result code can be
    // compared, S_OK included. A call that succeeds hands over a reference to the collection,
    // which has to be released here because no wrapper holds it.
    static HRESULT OpenFailure(const api::ImageSetFile& plugin, const std::filesystem::path& path)
    {
        IHxImageSets* sets = nullptr;
        const HRESULT code = plugin.Raw()->Open(Bstr(PathText(path)).Get(), &sets);
        if (sets)
            sets->Release();
        return code;
    }
};

TEST_F(SetFilePluginTest, DescribesAHandWrittenSetAsItsTablesSay)
{
    const std::filesystem::path path = Write(SetDocumentText({}));
    const api::ImageSet set = Open(NewPlugin(), path);
    EXPECT_EQ(set.Name(), u"cells");
    EXPECT_EQ(set.Description(), u"two stains");
    EXPECT_EQ(set.Experimenter(), u"Ann");
    EXPECT_EQ(set.FileName(), PathText(path));
    EXPECT_EQ(set.Length(hxsdChannel), 2);
    EXPECT_EQ(set.Length(hxsdZ), 3);
    EXPECT_EQ(set.Length(hxsdTime), 2);
    // Two channels by three Z planes by two time points give 12 frames. At one byte a sample, the
    // size in bytes is 12 times the area of a frame.
    EXPECT_EQ(set.FrameCount(), 12);
    EXPECT_EQ(set.SizeFrames(), 12);
    EXPECT_EQ(set.SizeBytes(), 12 * kFrameWidth * kFrameHeight);
    // Dates are in UTC; the start was given two hours east.
    EXPECT_DOUBLE_EQ(set.CreationDate(), 36526.5);
    // Dates count days, and 36526 is 1 January 2000, so the half is noon. The document's 14:00 at
    // +02:00 becomes 12:00 in UTC, the same moment as the creation date.
    EXPECT_DOUBLE_EQ(set.StartDate(), 36526.5);
    // -1 stands for a date that the document does not give, and the next test expects the same
    // value for one that cannot be used.
    EXPECT_EQ(set.ModifiedDate(), -1.0);
    // "activeDimension" names Z third, as the host counts.
    EXPECT_EQ(set.ActiveDimension(), 2);
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 2);
    const Variant navigation = set.NavigationRange(hxsdZ);
    const HXU::ArrayArgument<LONG> range(navigation, 2);
    // The range holds the first and last places, counted from 0, so 1 to 2 leaves out the first of
    // the three planes.
    EXPECT_EQ(range[0], 1);
    EXPECT_EQ(range[1], 2);

    const api::ImageChannels channels = set.Channels();
    ASSERT_EQ(channels.Count(), 2);
    EXPECT_EQ(channels.Item(0).As<api::Channel>().Name(), u"GFP");
    EXPECT_EQ(channels.Item(0).As<api::Channel>().Description(), u"green");
    EXPECT_EQ(channels.Item(0).EmissionWavelength(), 510);
    EXPECT_EQ(channels.Item(0).Tint(), 65280);
    EXPECT_EQ(channels.Item(1).ExcitationWavelength(), 555);
    EXPECT_EQ(set.ZPositions().ZType(), hxztZStack);
    EXPECT_EQ(set.ZPositions().PlaneCount(), 3);
    const api::TimePoints times = set.TimePoints();
    ASSERT_EQ(times.Count(), 2);
    EXPECT_DOUBLE_EQ(times.Item(0).Time(), 36526.5);
    // The second time point is 1.5 seconds, divided by the 86400 seconds of a day because times
    // count in days as dates do.
    EXPECT_DOUBLE_EQ(times.Item(1).Time(), 1.5 / 86400);
    EXPECT_EQ(set.UserPositions(1).Count(), 1);
    EXPECT_EQ(set.UserPositions(1).UserFlags(), 3);
    // Each frame is declared with its file.
    const api::FrameSource source =
        set.FrameSource(SetLocation({{hxsdChannel, 1}, {hxsdZ, 2}, {hxsdTime, 1}}));
    EXPECT_EQ(ToPath(source.FilePath()), folder / "c1.tif");
    // Z runs fastest within a channel's file: time 1 times three planes, plus Z 2, is frame 5.
    EXPECT_EQ(source.FileFrame(), 5);
}

TEST_F(SetFilePluginTest, ADateWhoseZoneMovesItOutOfTheCalendarIsNone)
{
    // In 32-bit minutes the offset would wrap round to one that moves the date 4,000 years on.
    std::string text = SetDocumentText({});
    const std::string start = R"(startDate="2000-01-01T14:00:00+02:00")";
    // 35791394 hours and 20 minutes are 2147483660 minutes, 13 more than a signed 32-bit number
    // holds. Wrapped, they would be -2147483636 minutes, about 4,083 years, and subtracting that
    // would give a later date that looks valid.
    text.replace(text.find(start), start.size(), R"(startDate="2000-01-01T14:00:00+35791394:20")");
    const api::ImageSet set = Open(NewPlugin(), Write(text));
    EXPECT_EQ(set.StartDate(), -1.0);
    EXPECT_DOUBLE_EQ(set.CreationDate(), 36526.5);
}

TEST_F(SetFilePluginTest, TheLoadedBytesOfFramesTooLargeToCountStopAtTheLargestCount)
{
    const api::ImageSetFile plugin = NewPlugin();
    // Each frame claims 2^30 by 2^30 pixels of one byte, which is 2^60 bytes. Twelve of them pass
    // 2^63, so a plain 64-bit sum would overflow; the count has to stop at its maximum. The load
    // must be on demand, since c0.tif holds no frame of that size.
    const api::ImageSet set = Open(
        plugin, Write(SetDocumentText({.frameSourceAttributes =
                                           R"(filePath="c0.tif" fileFrame="0" )"
                                           R"(xSize="1073741824" ySize="1073741824" )"
                                           R"(dataType="1" interpretation="1" bitDepth="8")"})));
    Load(plugin, set, kOnDemand);
    EXPECT_EQ(set.LoadedBytes(), std::numeric_limits<LONGLONG>::max());
}

TEST_F(SetFilePluginTest, LoadsEveryFrameInItsPlaceOnDemandOrAtOnce)
{
    // The frame left out stays empty, and the frames after it keep their places.
    for (const int missing : {-1, 4}) {
        const std::filesystem::path path = Write(SetDocumentText({.missingFrame = missing}));
        for (const LONG flags : {kOnDemand, LONG{0}}) {
            const api::ImageSetFile plugin = NewPlugin();
            const api::ImageSet set = Open(plugin, path);
            Load(plugin, set, flags);
            EXPECT_EQ(set.LoadedFrames(), 12);
            EXPECT_EQ(set.LoadedBytes(), 12 * kFrameWidth * kFrameHeight);
            for (LONG c = 0; c < 2; ++c) {
                const api::Image image = ImageOf(set, c);
                ASSERT_EQ(image.FrameCount(), 6);
                for (int f = 0; f < 6; ++f) {
                    const bool gone = c == 1 && f == missing;
                    const Bytes expected =
                        gone ? Bytes(kFrameWidth * kFrameHeight) : FrameSamples(int(c), f);
                    EXPECT_EQ(PixelBytes(image, f), expected) << missing << flags << c << f;
                }
            }
        }
    }
}

TEST_F(SetFilePluginTest, ALoadAtOnceShowsOneProgressOverEveryFrameAndStopsWhenCancelled)
{
    const api::ImageSetFile plugin = NewPlugin();
    const std::filesystem::path path = Write(SetDocumentText({}));
    {
        // The block ends this recorder's life before the cancelling one is made, so the two do not
        // both follow the first load.
        const ProgressRecorder progress;
        Load(plugin, Open(plugin, path), 0);
        EXPECT_EQ(progress.Count(hxpeStarted), 1);
        EXPECT_EQ(progress.Count(hxpeStopped), 1);
        // The frames of both channels, one step each, never going back.
        EXPECT_EQ(progress.Count(hxpeStepped), 12);
        double last = 0;
        for (const ProgressRecorder::Report& report : progress.Reports())
            if (report.event == hxpeStepped) {
                // Starting from 0 and requiring a strict rise means that the first step must
                // already report some progress, and that a bar starting again for the second
                // channel would fail.
                EXPECT_GT(report.fraction, last);
                last = report.fraction;
            }
        EXPECT_DOUBLE_EQ(last, 1.0);
    }
    int steps = 0;
    const ProgressRecorder cancelling([&](const ProgressRecorder::Report& report) {
        // Only step reports raise the counter, because the event is tested first. The answer is
        // true just once, at the third step, so the recorder does not cancel the on-demand load
        // further down while it is still alive.
        return report.event == hxpeStepped && ++steps == 3;
    });
    EXPECT_ERROR(E_ABORT, Load(plugin, Open(plugin, path), 0));
    // A cancelled load must still close the progress it started, or the host would be left showing
    // it.
    EXPECT_EQ(cancelling.Count(hxpeStarted), cancelling.Count(hxpeStopped));
    // Loaded on demand, a set shows no progress.
    const ProgressRecorder none;
    Load(plugin, Open(plugin, path), kOnDemand);
    EXPECT_EQ(none.Count(hxpeStarted), 0);
}

TEST_F(SetFilePluginTest, NamesCalibratesAndSpacesTheImages)
{
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(SetDocumentText({})));
    Load(plugin, set, 0);
    const api::Image image = ImageOf(set, 1);
    // The image's name joins the set's name and the channel's with an underscore, while the title
    // is the channel's name alone.
    EXPECT_EQ(image.Name(), u"cells_RFP");
    EXPECT_EQ(image.Title(), u"RFP");
    EXPECT_EQ(image.Description(), u"Image for channel 'RFP' for set 'cells'");
    EXPECT_EQ(image.SpatialCalibration().ScaleX(), 0.5);
    EXPECT_EQ(image.SpatialCalibration().ScaleY(), 0.25);
    EXPECT_EQ(image.SpatialCalibration().Unit(), hxluMicrometer);
    EXPECT_EQ(ImageOf(set, 0).DisplayChannels().As<api::DisplayTint>().Tint(), 65280);
    // The set's channel has display settings of its own for the image's pixels; the set file's
    // settings go to both, so that a save writes them again.
    const api::ImageChannel channel = set.Channels().Item(1);
    const Variant type = channel.DisplayType();
    EXPECT_EQ(api::PixelType::TryQuery(ObjectOf(type)).TypeCode(), hxptGray8);
    // Goes over the image's own range and the one on the set's channel, so settings that reach
    // only one of the two fail here.
    for (const api::DisplayRange& display :
         {image.DisplayRange(), channel.DisplayChannels().Item(0)}) {
        EXPECT_EQ(display.Brightness(), 40);
        EXPECT_EQ(display.Contrast(), 60);
        EXPECT_EQ(display.Gamma(), 1.5);
        EXPECT_EQ(display.Black(), 3);
        EXPECT_EQ(display.White(), 200);
    }
    // Z runs from 0 to 8 over three planes, at each time point.
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(image.Frame(f).Z(), (f % 3) * 4.0) << f;
}

TEST_F(SetFilePluginTest, ANumberBeyondADoubleIsNone)
{
    // A double ends near 1.8e308, so 1e400 and 1e999 would read as infinity. Such a number is
    // treated as not given, and the document as a whole still opens and loads.
    std::string text = SetDocumentText({});
    for (const auto& [given, taken] :
         {std::pair<std::string, std::string>{R"(emissionWavelength="510")",
                                              R"(emissionWavelength="1e400")"},
          {R"(excitationWavelength="555")", R"(excitationWavelength="-1e400")"},
          {R"(xPixelSize="0.5")", R"(xPixelSize="1e999")"}})
        text.replace(text.find(given), given.size(), taken);
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(text));
    EXPECT_EQ(set.Channels().Item(0).EmissionWavelength(), 0);
    EXPECT_EQ(set.Channels().Item(1).ExcitationWavelength(), 0);
    Load(plugin, set, kOnDemand);
    // The Y pixel size is still good here, but without a usable X size the image gets no
    // calibration at all.
    EXPECT_FALSE(ImageOf(set, 0).SpatialCalibration());
}

TEST_F(SetFilePluginTest, ASetIsLoadedOnceAndAFailedLoadCanBeTriedAgain)
{
    const std::filesystem::path path = Write(SetDocumentText({}));
    for (const LONG flags : {kOnDemand, LONG{0}}) {
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, path);
        // Counted after Open and before Load, so the difference is what loading alone creates: one
        // image for each of the two channels, and nothing more from the second load.
        const LONG before = engine.Images().Count();
        Load(plugin, set, flags);
        const api::Image first = ImageOf(set, 0);
        Load(plugin, set, flags);
        EXPECT_EQ(engine.Images().Count(), before + 2) << flags;
        // Compares the objects themselves rather than their contents, since a reload that made an
        // equal copy would also pass a comparison of pixels.
        EXPECT_EQ(api::Unknown(ImageOf(set, 0).Raw()), api::Unknown(first.Raw())) << flags;
    }
    // The second channel's file is gone: the load fails, places nothing and leaves no image,
    // not even the first channel's, which was whole.
    const std::filesystem::path red = folder / "c1.tif";
    std::filesystem::rename(red, folder / "moved.tif");
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, path);
    const LONG before = engine.Images().Count();
    EXPECT_ERROR(HXU::ReportedCode(kCannotOpenSetFile), Load(plugin, set, 0));
    EXPECT_FALSE(ImageOf(set, 0));
    EXPECT_EQ(set.LoadedFrames(), 0);
    EXPECT_EQ(engine.Images().Count(), before);
    std::filesystem::rename(folder / "moved.tif", red);
    // The same plugin and set are used again, without a new Open, so the failed attempt must have
    // left the set fit to load.
    Load(plugin, set, 0);
    EXPECT_EQ(PixelBytes(ImageOf(set, 1), 5), Bytes(FrameSamples(1, 5)));
}

TEST_F(SetFilePluginTest, AFrameFileThatIsGoneOrChangedIsNamedInTheFailureAndLeftAlone)
{
    const std::filesystem::path path = Write(SetDocumentText({}));
    const std::filesystem::path red = folder / "c1.tif";
    const std::string name = ToUtf8(PathText(red));
    // The changes run in order on the same file, and each one that writes replaces what the one
    // before left there. The reason is matched as a part of the program's output; where it ends
    // after the file's name, the wording that follows is left open.
    const struct {
        const char* change;
        std::function<void()> make;
        std::string reason;
    } kChanges[] = {
        {"gone", [&] { std::filesystem::remove(red); },
         "the frame file \"" + name + "\" is missing"},
        {"smaller",
         [&] { WritePlaneFile(red, std::vector<PlaneFile>(6, {.width = 5, .height = 4})); },
         "frame 0 of \"" + name +
             "\" is 5 x 4 pixels of 1 x 1 bytes, where the set file gives "
             "37 x 29 of 1 x 1"},
        {"shorter",
         [&] { WritePlaneFile(red, std::vector<PlaneFile>(2, {.width = 37, .height = 29})); },
         "the frame file \"" + name + "\" has no frame 2"},
        {"no TIFF", [&] { WriteFile("c1.tif", BytesOf("text")); }, "\"" + name + "\": "},
        {"damaged",
         [&] {
             WritePlaneFile(red,
                            std::vector<PlaneFile>(6, {.compression = COMPRESSION_ADOBE_DEFLATE}));
             // The first page's compressed rows, which libtiff writes before its directory.
             Bytes bytes = ReadWholeFile(red);
             // A classic TIFF header takes the first 8 bytes, so the fill starts at the compressed
             // data and leaves the header and the directory readable. Bytes of 0xFF are no valid
             // zlib header, so the file opens and the failure comes when frame 0 is decompressed.
             std::fill(bytes.begin() + 8, bytes.begin() + 24, 0xFF);
             WriteFile("c1.tif", bytes);
         },
         "frame 0 of \"" + name + "\": "},
    };
    for (const auto& change : kChanges) {
        SCOPED_TRACE(change.change);
        change.make();
        // Taken after the change and before the dump, so that the last check shows whether the
        // program itself wrote to the file. A removed file compares as empty both times, which
        // also shows that it was not made again.
        const Bytes before = FileExists(red) ? ReadWholeFile(red) : Bytes();
        const ProgramResult result = Hx({"dump", path.string(), "-"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.errors, testing::HasSubstr(change.reason));
        EXPECT_EQ(FileExists(red) ? ReadWholeFile(red) : Bytes(), before);
    }
}

TEST_F(SetFilePluginTest, TakesEachChannelsImageFromWhereTheSetStandsNow)
{
    std::string text = SetDocumentText({});
    const std::string later = R"(filePath="c0.tif" fileFrame="5" xSize="37")";
    ASSERT_NE(text.find(later), std::string::npos);
    // Frame 5 of c0.tif belongs to Z 2 at the second time point. Only that frame is declared 40
    // wide, so the width of the image tells which frame it was taken from.
    text.replace(text.find(later), later.size(), R"(filePath="c0.tif" fileFrame="5" xSize="40")");
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(text));
    // The file stands at Z 2 of the first time point; the host moves on to the second.
    set.SetCurrentLocation(SetLocation({{hxsdZ, 2}, {hxsdTime, 1}}));
    // Loading on demand keeps the declared width of 40 from being compared with the real page,
    // which would fail a load at once.
    Load(plugin, set, kOnDemand);
    EXPECT_EQ(ImageOf(set, 0).Width(), 40);
    EXPECT_EQ(ImageOf(set, 1).Width(), 37);
}

TEST_F(SetFilePluginTest, AFrameThatItsFileDoesNotHoldFailsTheLoadOnDemandAsAtOnce)
{
    std::string text = SetDocumentText({});
    const std::string last = R"(filePath="c0.tif" fileFrame="5")";
    ASSERT_NE(text.find(last), std::string::npos);
    text.replace(text.find(last), last.size(), R"(filePath="c0.tif" fileFrame="9")");
    const std::filesystem::path beyond = Write(text, "beyond.xml");
    const std::filesystem::path whole = Write(SetDocumentText({}));
    for (const LONG flags : {kOnDemand, LONG{0}}) {
        const api::ImageSetFile first = NewPlugin();
        // The frame file is there but lacks the page, so the blame falls on the set file's header.
        // A frame file that cannot be found gives a different code below. On demand fails too, so
        // the pages are looked up before pixels are asked for.
        EXPECT_ERROR(HXU::ReportedCode(kCorruptSetHeader), Load(first, Open(first, beyond), flags));
        std::filesystem::rename(folder / "c0.tif", folder / "moved.tif");
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, whole);
        EXPECT_ERROR(HXU::ReportedCode(kCannotOpenSetFile), Load(plugin, set, flags));
        EXPECT_FALSE(ImageOf(set, 0)) << flags;
        EXPECT_EQ(set.LoadedFrames(), 0);
        // Puts the file back for the next pass, whose first load needs c0.tif to be present to
        // fail for the missing page and not for the missing file.
        std::filesystem::rename(folder / "moved.tif", folder / "c0.tif");
    }
}

TEST_F(SetFilePluginTest, TheValuesThatFloatingPointFramesSpanAreTheImagesAndTheirChannels)
{
    // The range tag gives -2 to 6 as the span of the values, which is what the image and its
    // channel must report. The document points each of its 12 frames at this one page.
    const PlaneFile page{
        .bits = 32,
        .format = SAMPLEFORMAT_IEEEFP,
        .tags = {NumberTag(hxttFLOATRANGETAG, TIFF_DOUBLE, std::vector{-2.0, 6.0})}};
    WritePlaneFile(folder / "f.tif", {page});
    const std::string source = R"(filePath="f.tif" fileFrame="0" xSize="37" ySize="29" )"
                               R"(dataType="2" interpretation="1" bitDepth="32")";
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set =
        Open(plugin, Write(SetDocumentText({.frameSourceAttributes = source})));
    Load(plugin, set, kOnDemand);
    // Four bytes a sample.
    EXPECT_EQ(set.LoadedBytes(), 12 * kFrameWidth * kFrameHeight * 4);
    const api::Image image = ImageOf(set, 0);
    EXPECT_EQ(image.RangeMinimum(), -2);
    EXPECT_EQ(image.RangeMaximum(), 6);
    const api::ImageChannel channel = set.Channels().Item(0);
    const Variant shown = channel.DisplayType();
    EXPECT_EQ(api::PixelType::TryQuery(ObjectOf(shown)).SampleClass(), hxpsFloat);
    // The channel's settings span the frames' values, not all that a float can hold.
    EXPECT_EQ(channel.DisplayChannels().Item(0).Black(), -2);
    EXPECT_EQ(channel.DisplayChannels().Item(0).White(), 6);
}

TEST_F(SetFilePluginTest, AZRangeOfOneValueOrOverOnePlanePlacesNoPlane)
{
    // The first case makes the range run from 0 to 0; the second leaves a single plane, with no
    // gap over which to spread the range. Neither gives a spacing, so the frames must say that
    // they have no Z rather than all lie at 0.
    const std::pair<std::string, std::string> cases[] = {
        {R"(zRangeEnd="8")", R"(zRangeEnd="0")"},
        {R"(numberOfPlanes="3")", R"(numberOfPlanes="1")"},
    };
    for (const auto& [from, to] : cases) {
        std::string text = SetDocumentText({});
        ASSERT_NE(text.find(from), std::string::npos);
        text.replace(text.find(from), from.size(), to);
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(text));
        Load(plugin, set, 0);
        const api::Image image = ImageOf(set, 1);
        for (int f = 0; f < 6; ++f)
            EXPECT_FALSE(image.Frame(f).HasZ()) << to << f;
    }
}

TEST_F(SetFilePluginTest, NamesTheChannelsByNumberWhereTheSetNamesTooFewOfThem)
{
    std::string text = SetDocumentText({});
    // An ASSERT inside a lambda leaves only the lambda. A text that is not found marks the test as
    // failed, but the lines after the call still run.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // A name that begins with a digit, and one image channel named for two.
    replace(R"(name="cells")", R"(name="7cells")");
    const std::size_t red = text.find(R"(<ImageChannel name="RFP")");
    ASSERT_NE(red, std::string::npos);
    // Cuts from the start of the element through its closing mark; the 2 is the length of that
    // mark.
    text.erase(red, text.find("/>", red) + 2 - red);
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(text));
    Load(plugin, set, 0);
    for (int c = 0; c < 2; ++c) {
        const api::Image image = ImageOf(set, c);
        // With one name for two channels, neither channel is named from the document: the first
        // becomes "Channel 1" although GFP is still listed. The labels count from 1, the places
        // from 0.
        const std::u16string label = c == 0 ? u"Channel 1" : u"Channel 2";
        // The image's name gets an underscore in front because it would otherwise begin with a
        // digit. The description keeps the set's name as it was given.
        EXPECT_EQ(image.Name(), u"_7cells_" + label);
        EXPECT_EQ(image.Title(), label);
        EXPECT_EQ(image.Description(), u"Image for channel '" + label + u"' for set '7cells'");
    }
}

TEST_F(SetFilePluginTest, AChannelWithoutANameTitlesItsImageWithNone)
{
    std::string text = SetDocumentText({});
    const std::string red = R"(name="RFP")";
    ASSERT_NE(text.find(red), std::string::npos);
    // An empty name is still a name, so the set has enough of them and no number takes its place,
    // unlike in the test above.
    text.replace(text.find(red), red.size(), R"(name="")");
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(text));
    Load(plugin, set, kOnDemand);
    const api::Image image = ImageOf(set, 1);
    // The separator stays even with nothing after it, while the description drops its part about
    // the channel.
    EXPECT_EQ(image.Name(), u"cells_");
    EXPECT_EQ(image.Title(), u"");
    EXPECT_EQ(image.Description(), u"Image for set 'cells'");
}

TEST_F(SetFilePluginTest, ASetWithoutFramesIsRefusedWhenLoadedAndMakesNoImage)
{
    std::string text = SetDocumentText({});
    // The frames go, and the locations that only they would hold.
    const auto erase = [&](const std::string& from, const std::string& to) {
        const std::size_t start = text.find(from);
        ASSERT_NE(start, std::string::npos) << from;
        // Removes text up to the end mark but not the mark itself, so the closing tags stay and
        // the document remains well formed.
        text.erase(start, text.find(to, start) - start);
    };
    erase("<SourceData>", "</ImageData>");
    erase("<CurrentLocation>", "</ImageSet>");
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(text));
    // The same set is loaded both ways in turn, so the second refusal also shows that the first
    // left nothing behind that would pass for a loaded set.
    for (const LONG flags : {kOnDemand, LONG{0}}) {
        const LONG before = engine.Images().Count();
        EXPECT_ERROR(HXU::ReportedCode(kCorruptSetData), Load(plugin, set, flags));
        EXPECT_EQ(engine.Images().Count(), before);
        EXPECT_EQ(set.LoadedFrames(), 0);
    }
}

TEST_F(SetFilePluginTest, RefusesDocumentsThatAreNoSetFilesOrOfAnotherVersion)
{
    const auto code = [](HRESULT raised) { return HXU::ReportedCode(raised); };
    // The case with both a foreign identifier and an old version shows that the identifier is
    // judged first: it gives the header's code and not the one for obsolete files. A version newer
    // than known is accepted, as is a root with no attributes, while another root element means
    // that the file is no set file at all.
    const std::pair<HandSet, HRESULT> cases[] = {
        {{.rootAttributes = R"(fileID="tervane image sets")"}, code(kCorruptSetHeader)},
        {{.rootAttributes = R"(fileVersion="0.5")"}, code(kObsoleteSetFile)},
        {{.rootAttributes = R"(fileVersion="abc")"}, code(kCorruptSetHeader)},
        {{.rootAttributes = R"(fileID="Other" fileVersion="0.5")"}, code(kCorruptSetHeader)},
        {{.rootAttributes = R"(fileVersion="99")"}, S_OK},
        {{.rootAttributes = ""}, S_OK},
        {{.rootName = "Sets"}, code(kInvalidSourcePath)},
    };
    for (const auto& [set, expected] : cases) {
        bool result = false;
        const std::filesystem::path path = Write(SetDocumentText(set));
        EXPECT_EQ(CanOpenFailure(NewPlugin(), path, result), expected) << set.rootAttributes;
        // CanOpen reports through both its code and its answer, and the two must agree. Open must
        // then refuse with the very same code.
        EXPECT_EQ(result, expected == S_OK);
        EXPECT_EQ(OpenFailure(NewPlugin(), path), expected) << set.rootAttributes;
    }
    // Starts as true so that the check below fails unless the call really writes false.
    bool result = true;
    EXPECT_EQ(CanOpenFailure(NewPlugin(), folder / "c0.tif", result), code(kInvalidSourcePath));
    EXPECT_FALSE(result);
    EXPECT_EQ(CanOpenFailure(NewPlugin(), folder / "none.xml", result), code(kInvalidSourcePath));
}

TEST_F(SetFilePluginTest, RefusesSetsWhoseFramesCannotBePlaced)
{
    const std::string source = R"(filePath="c0.tif" xSize="37" ySize="29" )";
    // The three places of Z are 0 to 2, so 3 is the first one beyond them. 2147483646 is one less
    // than the largest signed 32-bit number, so a count one higher still fits and the refusal
    // cannot rest on overflow alone.
    const HandSet cases[] = {
        {.setAttributes = R"(dimensionCount="0")"},
        {.setAttributes = R"(frameCount="0")"},
        {.frameSourceAttributes = source + R"(fileFrame="0" bitDepth="24")"},
        {.frameSourceAttributes = source + R"(bitDepth="8")"},
        {.zLocation = R"(<Location dimIndex="1" location="-5"/>)"},
        {.zLocation = R"(<Location dimIndex="7" location="1"/>)"},
        {.zLocation = R"(<Location dimIndex="1" location="2000000000"/>)"},
        // Beyond the three places that the document gives Z, however far.
        {.zLocation = R"(<Location dimIndex="1" location="3"/>)"},
        {.zLocation = R"(<Location dimIndex="1" location="2147483646"/>)"},
    };
    for (const HandSet& set : cases)
        EXPECT_EQ(OpenFailure(NewPlugin(), Write(SetDocumentText(set))),
                  HXU::ReportedCode(kCorruptSetHeader))
            << set.setAttributes << set.frameSourceAttributes << set.zLocation;
}

TEST_F(SetFilePluginTest, FramesOfAnotherShapeThanTheSetsFailTheirReads)
{
    const std::string source = R"(filePath="c0.tif" fileFrame="0" xSize="40" ySize="29" )"
                               R"(dataType="1" interpretation="1" bitDepth="8")";
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set =
        Open(plugin, Write(SetDocumentText({.frameSourceAttributes = source})));
    // On demand, the load succeeds because the declared 40 by 29 is not yet compared with the
    // page, which is 37 wide. The mismatch shows only when the pixels are read.
    Load(plugin, set, kOnDemand);
    EXPECT_ERROR(HXU::ReportedCode(kCorruptSetData), PixelBytes(ImageOf(set, 0), 0));
    // Opens the file anew to get a set that is not loaded, as a second load of the first set would
    // do nothing. At once, the same mismatch fails the load itself.
    const api::ImageSet again = Open(plugin, folder / "cells.xml");
    EXPECT_ERROR(HXU::ReportedCode(kCorruptSetData), Load(plugin, again, 0));
}

TEST_F(SetFilePluginTest, LoadsOnlySetsOfTheFileItOpenedLast)
{
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet first = Open(plugin, Write(SetDocumentText({}), "first.xml"));
    const api::ImageSet second = Open(plugin, Write(SetDocumentText({}), "second.xml"));
    // Opening the second file made the first set foreign to this plugin, although its document is
    // still on disk and has the same contents.
    EXPECT_ERROR(HXU::ReportedCode(kForeignImageSet), Load(plugin, first, kOnDemand));
    Load(plugin, second, kOnDemand);
    EXPECT_EQ(PixelBytes(ImageOf(second, 1), 3), Bytes(FrameSamples(1, 3)));
    // An Open that fails leaves the file opened last as it was.
    const api::ImageSet third = Open(plugin, Write(SetDocumentText({}), "third.xml"));
    EXPECT_EQ(OpenFailure(plugin, Write("not a set file", "broken.xml")),
              HXU::ReportedCode(kInvalidSourcePath));
    Load(plugin, third, kOnDemand);
    EXPECT_EQ(PixelBytes(ImageOf(third, 1), 3), Bytes(FrameSamples(1, 3)));
}

TEST_F(SetFilePluginTest, ASetThatCannotBeReadCostsOnlyItselfAndTellsWhy)
{
    // Cuts out one whole set element, closing tag included, so that sound and damaged sets can be
    // joined under one root. The space in the search keeps it from matching a longer element name
    // that begins the same way.
    const auto setElement = [](const std::string& text) {
        const std::size_t start = text.find("<ImageSet ");
        const std::size_t end = text.find("</ImageSet>") + std::string_view("</ImageSet>").size();
        return text.substr(start, end - start);
    };
    const std::string good = SetDocumentText({});
    const std::string head = good.substr(0, good.find("<ImageSet "));
    // 11 is the length of the closing tag, so the tail starts right after it and the joined
    // elements fit between head and tail.
    const std::string tail = good.substr(good.find("</ImageSet>") + 11);
    const auto files =
        engine.CreateObject(u"HxImageSetFilesLib.HxImageSetFiles").As<api::ImageSetFiles>();
    const api::ErrorLog log = engine.ErrorLog();
    // Damage to a frame's place, and to the set's header, which fails before the set is named.
    const std::string damages[] = {
        setElement(SetDocumentText({.zLocation = R"(<Location dimIndex="1" location="3"/>)"})),
        setElement(SetDocumentText({.setAttributes = R"(dimensionCount="0" frameCount="12")"}))};
    for (const std::string& bad : damages)
        for (const bool badFirst : {true, false}) {
            SCOPED_TRACE(bad.substr(0, 120) + (badFirst ? " first" : " last"));
            const std::filesystem::path path =
                Write(head + (badFirst ? bad + setElement(good) : setElement(good) + bad) + tail);
            const api::ImageSetFile plugin = NewPlugin();
            api::ImageSets sets;
            plugin.Open(PathText(path), sets);
            // The engine's collection, which holds the sets of every file opened so far.
            const LONG first = sets.Count() - 2;
            ASSERT_GE(first, 0);
            const api::ImageSet damaged = sets.Item(Variant(LONG{first + (badFirst ? 0 : 1)}));
            const api::ImageSet sound = sets.Item(Variant(LONG{first + (badFirst ? 1 : 0)}));
            // The damaged set is there to be picked, and it is loading it that gives the reason.
            // The sound set is loaded next with the same plugin, so that failure must not spoil
            // the opened file.
            EXPECT_ERROR(HXU::ReportedCode(kCorruptSetHeader), Load(plugin, damaged, kOnDemand));
            Load(plugin, sound, kOnDemand);
            EXPECT_EQ(PixelBytes(ImageOf(sound, 1), 3), Bytes(FrameSamples(1, 3)));

            // The host's driver gives the set that reads and tells the user of the other.
            log.Clear();
            const api::ImageSets opened = files.Open(PathText(path), hxicfHidden);
            EXPECT_EQ(opened.Count(), 1);
            ASSERT_EQ(log.Count(), 1);
            EXPECT_EQ(log.Code(0), HXU::ReportedCode(kCorruptSetHeader));
        }
    // A file of which no set reads is refused for the reason of its first.
    EXPECT_EQ(OpenFailure(NewPlugin(), Write(head + damages[0] + damages[1] + tail)),
              HXU::ReportedCode(kCorruptSetHeader));
}

TEST_F(SetFilePluginTest, SurvivesDamagedSetFiles)
{
    ExpectSurvivesDamage({BytesOf(SetDocumentText({}))}, [&](const Bytes& bytes) {
        const std::filesystem::path path = folder / "damaged.xml";
        // The file object is a temporary that ends with this statement, so the file is closed
        // before the plugin opens it.
        File(path, File::Mode::Create).Write(bytes);
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, path);
        Load(plugin, set, kOnDemand);
        // Takes the number of channels from the set, since damage may have changed it, and passes
        // over places with no source or image. Reading a frame matters because the load on demand
        // has not yet read any pixels.
        for (LONG c = 0; c < set.Length(hxsdChannel); ++c)
            if (const api::FrameSource source = set.FrameSource(SetLocation({{hxsdChannel, c}})))
                if (const api::Image image = source.Image())
                    PixelBytes(image, 0);
    });
}

TEST(SetFileModuleTest, RegistersItsClassUnderItsApplicationIdentifier)
{
    ExpectRegisteredPlugin(CLSID_HxImageSetFileHxs, u"HxImageSetFileHxsLib", kPlugin);
    const std::u16string id = HXU::GuidText(CLSID_HxImageSetFileHxs);
    // The class's own identifier, written as text, also serves as its application identifier, so
    // both sides of the comparison come from the same value.
    EXPECT_EQ(Registry::System().Root()->ValueAt(u"CLSID\\" + id, u"AppID"), id);
}

TEST_F(SetFilePluginTest, StaysLoadedWhileAStorageLives)
{
    ExpectLoadedWhileAStorageLives(engine, LIBID_HxImageSetFileHxsLib, kPlugin,
                                   Write(SetDocumentText({})));
}

} // namespace
} // namespace hx::test
