// Sets of every source library saved as set files and opened again: through `hx convert` where the
// command takes the source, and through the host's driver, which the command saves with.

#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/set_files.h"
#include "tests/support/folders.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/samples.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

namespace hx::test {
namespace {

namespace fs = std::filesystem;

/// A millisecond, as dates count it.
constexpr double kMillisecond = 1.0 / 86400000;

std::string TextOf(const fs::path& path)
{
    const Bytes bytes = ReadWholeFile(path);
    return {bytes.begin(), bytes.end()};
}

/// The document without what a save changes of it: the paths of the set file and of the frames,
/// and the time of the save.
std::string WithoutPathsAndSaveTime(std::string text)
{
    // The space before the attribute is part of the pattern, so "name" does not match the end of a
    // longer attribute's name, and <a name="x" id="1"> becomes <a id="1">. Names are dropped from
    // the text altogether, so a changed channel name is found by ExpectEqualChannels and not here.
    for (const char* attribute : {"modifiedDate", "fullPath", "filePath", "name"})
        text = std::regex_replace(text, std::regex(fmt::format(R"( {}="[^"]*")", attribute)), "");
    return text;
}

/// The first line where two documents differ, with its number; empty where they are the same.
std::string FirstDifferentLine(const std::string& a, const std::string& b)
{
    std::istringstream first(a);
    std::istringstream second(b);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        // Both streams are read before either result is tested, which keeps them on the same line
        // number.
        const bool moreA = bool(std::getline(first, lineA));
        const bool moreB = bool(std::getline(second, lineB));
        if (!moreA && !moreB)
            return "";
        // The end of one document has to count as a difference by itself: an extra empty line in
        // the other would equal the empty string left at the end.
        if (!moreA || !moreB || lineA != lineB) {
            // The following line of each document goes into the message as context. At the end of
            // a document it stays empty.
            std::string nextA, nextB;
            std::getline(first, nextA);
            std::getline(second, nextB);
            return fmt::format("line {}: {} {} | {} {}", line, lineA, nextA, lineB, nextB);
        }
    }
}

// Each round trip opens a source, saves it as a set file, opens that file and compares the two
// sets object by object. It then saves the set that was read once more and compares the two
// documents as text. The first comparison finds what a save loses, the second what changes when a
// saved set is saved again.
class SetRoundTripTest : public HostTest {
protected:
    api::ImageSets Open(const fs::path& source) const
    {
        // The path is made absolute first, so what the host opens does not depend on how it
        // resolves a relative path. The source may be a file or a folder of frames.
        return files.Open(PathText(fs::absolute(source)), hxicfHidden);
    }

    /// Saves the source's sets with `hx convert`, or where the command does not take the source as
    /// a set, through the driver.
    fs::path SaveAsTheCommandDoes(const fs::path& source, const api::ImageSets& sets,
                                  const std::string& name, bool withCommand) const
    {
        // The name keeps the set files of several round trips apart, as those of one test share
        // the folder.
        const fs::path saved = folder / (name + ".xml");
        if (withCommand) {
            const ProgramResult result = Hx({"convert", source, saved});
            // An ASSERT cannot be used in a function that returns a value, so a failed command is
            // only noted here and the caller looks for the file itself.
            EXPECT_EQ(result.exitCode, 0) << result.errors;
        } else {
            files.Save(Variant(sets), PathText(saved), u"TIF", kWholeSets);
        }
        return saved;
    }

    void ExpectRoundTrip(const fs::path& source, const std::string& name, bool withCommand = true)
    {
        SCOPED_TRACE(name);
        const api::ImageSets original = Open(source);
        const fs::path saved = SaveAsTheCommandDoes(source, original, name, withCommand);
        if (!fs::exists(saved))
            return;
        const api::ImageSets read = Open(saved);
        // The counts must agree before the loop, which takes the sets of both files by the same
        // index.
        ASSERT_EQ(read.Count(), original.Count());
        for (LONG s = 0; s < original.Count(); ++s)
            ExpectEqualSets(original.Item(Variant(s)), read.Item(Variant(s)));
        // A saved set saved again gives the same document but for its paths and its date.
        const fs::path again = folder / (name + "-again.xml");
        // This save goes through the driver even where the first went through the command, so
        // equal documents also show that both write the same thing. A value that the first save
        // lost is missing from both texts and shows only in ExpectEqualSets.
        files.Save(Variant(read), PathText(again), u"TIF", kWholeSets);
        EXPECT_EQ(FirstDifferentLine(WithoutPathsAndSaveTime(TextOf(again)),
                                     WithoutPathsAndSaveTime(TextOf(saved))),
                  "");
    }

    // The first set is the expected one. An ASSERT ends only the function it stands in: unequal
    // lengths stop the whole comparison of this set, while one that fails in a helper such as
    // ExpectEqualCalibrations still lets the channels, times and planes be compared.
    static void ExpectEqualSets(const api::ImageSet& a, const api::ImageSet& b)
    {
        SCOPED_TRACE(ToUtf8(a.Name()));
        for (const hxSetDimension d : {hxsdChannel, hxsdZ, hxsdScanPosition, hxsdSite, hxsdTime})
            ASSERT_EQ(b.Length(d), a.Length(d)) << d;
        ExpectEqualCalibrations(a, b);
        ExpectEqualChannels(a, b);
        const api::TimePoints times = a.TimePoints();
        ASSERT_EQ(b.TimePoints().Count(), times.Count());
        // Times are in days, so the millisecond allowed here is about 1.16e-8. The counts were
        // compared first because the loop indexes both lists.
        for (LONG t = 0; t < times.Count(); ++t)
            EXPECT_NEAR(b.TimePoints().Item(t).Time(), times.Item(t).Time(), kMillisecond) << t;
        const api::FrameSources planes = a.FrameSources();
        ASSERT_EQ(b.FrameSources().Count(), planes.Count());
        PlaneDifferences differences;
        // The partner of a plane is looked up by its location in the set, not by its index, so the
        // two sets may list their planes in different orders. A location that the second set lacks
        // is left to CompareFrames to note.
        for (LONG p = 0; p < planes.Count(); ++p)
            CompareFrames(planes.Item(p), b.FrameSource(planes.Item(p).Location()), p, differences);
        // One failure is added for each property and not for each plane, after all planes have
        // been compared.
        for (const auto& [property, found] : differences.found)
            ADD_FAILURE() << property << " differs in " << found.first << " of " << planes.Count()
                          << " planes; " << found.second;
    }

    /// The set's own calibration, else its images': a library may calibrate either.
    static api::SpatialCalib CalibrationOf(const api::ImageSet& set)
    {
        if (const api::SpatialCalib own = set.SpatialCalibration())
            return own;
        const api::FrameSources planes = set.FrameSources();
        // A set without planes gives an empty image here and so an empty calibration, which the
        // caller compares as "not calibrated".
        const api::Image first = planes.Count() > 0 ? planes.Item(0).Image() : api::Image();
        return first ? first.SpatialCalibration() : api::SpatialCalib();
    }

    static void ExpectEqualCalibrations(const api::ImageSet& a, const api::ImageSet& b)
    {
        const api::SpatialCalib expected = CalibrationOf(a);
        const api::SpatialCalib actual = CalibrationOf(b);
        // Either both sets are calibrated or neither is. Two uncalibrated sets are equal, and the
        // function ends before it reads a scale from an empty object.
        ASSERT_EQ(bool(actual), bool(expected));
        if (!expected)
            return;
        // The tolerance is relative, a millionth of the scale: 0.65 may come back off by
        // 0.00000065. The unit has to be the same exactly.
        EXPECT_NEAR(actual.ScaleX(), expected.ScaleX(), 1e-6 * expected.ScaleX());
        EXPECT_NEAR(actual.ScaleY(), expected.ScaleY(), 1e-6 * expected.ScaleY());
        EXPECT_EQ(actual.Unit(), expected.Unit());
    }

    static void ExpectEqualChannels(const api::ImageSet& a, const api::ImageSet& b)
    {
        const api::ImageChannels channels = a.Channels();
        ASSERT_EQ(b.Channels().Count(), channels.Count());
        for (LONG c = 0; c < channels.Count(); ++c) {
            EXPECT_EQ(b.Channels().Item(c).As<api::Channel>().Name(),
                      channels.Item(c).As<api::Channel>().Name());
            EXPECT_EQ(b.Channels().Item(c).Tint(), channels.Item(c).Tint()) << c;
        }
    }

    /// What differs between the planes of two sets: for each property, how many planes and the
    /// first of them, so that a fault shows once however many planes it touches.
    struct PlaneDifferences {
        // The key is the property. The value holds the number of planes that differ and the text
        // for the first of them.
        std::map<std::string, std::pair<int, std::string>> found;

        void Note(bool same, const std::string& property, LONG plane, const std::string& values)
        {
            if (same)
                return;
            // The lookup creates an entry of count 0 and empty text at the first difference, so
            // the text is set only then. If Z differs in all of 12 planes, the entry ends as 12
            // with the values of plane 0.
            auto& [count, first] = found[property];
            if (count++ == 0)
                first = fmt::format("plane {}: {}", plane, values);
        }
    };

    /// The pixels of a plane, and where and when its frame was taken.
    static void CompareFrames(const api::FrameSource& a, const api::FrameSource& b, LONG plane,
                              PlaneDifferences& differences)
    {
        // A plane without a partner is noted under "place" and again under "image". The function
        // then returns, so its other properties add nothing to their counts.
        differences.Note(bool(b), "place", plane, "missing");
        const api::Image imageA = a.Image();
        const api::Image imageB = b ? b.Image() : api::Image();
        differences.Note(imageA && imageB, "image", plane, "missing");
        if (!imageA || !imageB)
            return;
        // The expected value is passed before the actual one, but the message puts the actual one
        // first: "2 for 1" means that 2 was read where the source has 1.
        const auto note = [&](bool same, const char* property, auto expected, auto actual) {
            differences.Note(same, property, plane, fmt::format("{} for {}", actual, expected));
        };
        note(imageB.PixelType().ColorClass() == imageA.PixelType().ColorClass(), "colours",
             int(imageA.PixelType().ColorClass()), int(imageB.PixelType().ColorClass()));
        // Each side is read at its own frame number, since a plane may lie at another place in its
        // saved file than in the source. The message leaves out the bytes.
        differences.Note(PixelBytes(imageB, b.Frame()) == PixelBytes(imageA, a.Frame()), "pixels",
                         plane, "differ");
        const api::Frame frameA = imageA.Frame(a.Frame());
        const api::Frame frameB = imageB.Frame(b.Frame());
        // A frame that had no Z of its own may be given its place in the set's Z range.
        note(!frameA.HasZ() || (frameB.HasZ() && std::abs(frameB.Z() - frameA.Z()) <=
                                                     1e-9 * std::max(1.0, std::abs(frameA.Z()))),
             "Z", frameA.HasZ() ? frameA.Z() : NAN, frameB.HasZ() ? frameB.Z() : NAN);
        // Unlike Z, X and Y must come back exactly, and a frame without a position must not gain
        // one. The message shows X, with NaN for no position, so two equal numbers in it mean that
        // Y differs.
        note(frameB.HasXY() == frameA.HasXY() &&
                 (!frameA.HasXY() || (frameB.X() == frameA.X() && frameB.Y() == frameA.Y())),
             "XY", frameA.HasXY() ? frameA.X() : NAN, frameB.HasXY() ? frameB.X() : NAN);
        note(std::abs(frameB.Time() - frameA.Time()) <= kMillisecond, "time", frameA.Time(),
             frameB.Time());
        CompareAttributes(imageA.Attributes(), imageB.Attributes(), "image", plane, differences);
        CompareAttributes(frameA.Attributes(), frameB.Attributes(), "frame", plane, differences);
    }

    /// Every attribute that the source gives, with its value as text.
    static void CompareAttributes(const api::Attributes& a, const api::Attributes& b,
                                  const char* of, LONG plane, PlaneDifferences& differences)
    {
        // The loop runs over the keys of the source alone, so attributes that a save adds are not
        // counted as differences.
        for (LONG i = 0; i < a.Count(); ++i) {
            const std::u16string key = a.Key(i);
            const auto text = [&](const api::Attributes& attributes) -> std::string {
                // An absent attribute reads as "none" and one that gives no text as "?", so losing
                // a value is told apart from holding one that cannot be shown.
                if (!attributes.HasValue(key))
                    return "none";
                std::string value = "?";
                // The assignment happens only once the conversion has succeeded. Otherwise "?"
                // stays, and two such values compare as equal.
                ToHResult([&] { value = ToUtf8(attributes.Value(key).As<std::u16string>()); });
                return value;
            };
            const std::string expected = text(a);
            const std::string actual = text(b);
            differences.Note(actual == expected, fmt::format("{} attribute {}", of, ToUtf8(key)),
                             plane, fmt::format("{} for {}", actual, expected));
        }
    }

    static constexpr LONG kWholeSets = 0x100000;
    // Google Test builds a new fixture for each test, so each has its own folder. Members are
    // destroyed in reverse order, so the driver below is released before the folder.
    const ScratchFolder folder;
    const api::ImageSetFiles files =
        Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
};

TEST_F(SetRoundTripTest, FramesOfFilesOfOthersKeepWhatTheirImagesSay)
{
    // Frames that lie in TIFF files of another writer, whose set calibrates its images, places
    // and times its frames and gives its images attributes that the files do not hold.
    const fs::path frames = folder / "frames";
    fs::create_directories(frames);
    for (int i = 1; i <= 3; ++i)
        WritePlaneFile(frames / fmt::format("f_{}.tif", i), {{.width = 8, .height = 6}});
    const api::ImageSets sets = Open(frames);
    const api::ImageSet set = sets.Item(Variant(LONG{0}));
    const api::FrameSources planes = set.FrameSources();
    ASSERT_EQ(planes.Count(), 3);
    const api::SpatialCalib calibration = CalibratedNoiseStack().calibration;
    for (LONG p = 0; p < planes.Count(); ++p) {
        // The values are set on the images of the open set and the TIFF files are not rewritten,
        // so the save has to take them from these objects.
        const api::Image image = planes.Item(p).Image();
        image.SetSpatialCalibration(calibration);
        // One attribute is a number and the other a string, so both kinds of value have to survive
        // the save.
        image.Attributes().SetValue(u"CaptureExposure", u"", Variant(3.5));
        image.Attributes().SetValue(u"CaptureDeviceModel", u"", Variant(std::u16string(u"cam")));
        const api::Frame frame = image.Frame(planes.Item(p).Frame());
        // X, Z and the time differ from plane to plane, so values given to the wrong plane would
        // show. X grows by 1, Z by 0.25 and the time by 1/86400 of a day, which is one second. The
        // long fractions matter for X and Y, which CompareFrames compares exactly.
        frame.SetX(-57494.55 + p);
        frame.SetY(-33984.15);
        frame.SetZ(101.15 + 0.25 * p);
        frame.SetTime(46385.60265753472 + p / 86400.0);
    }
    const fs::path saved = folder / "frames.xml";
    // The driver saves here because the command would open the folder afresh and find none of the
    // values set above.
    files.Save(Variant(sets), PathText(saved), u"TIF", kWholeSets);
    const api::ImageSets read = Open(saved);
    ASSERT_EQ(read.Count(), 1);
    ExpectEqualSets(set, read.Item(Variant(LONG{0})));
    // The scale is also checked against a fixed number, since two sets that both lack a
    // calibration would pass the comparison above.
    const api::SpatialCalib back = CalibrationOf(read.Item(Variant(LONG{0})));
    ASSERT_TRUE(back);
    EXPECT_EQ(back.ScaleY(), 0.25);
}

TEST_F(SetRoundTripTest, SetsOfDeltaVisionDigitalMicrographLifAndMicroManagerFiles)
{
    SKIP_WITHOUT_SAMPLES();
    const std::pair<const char*, const char*> kSamples[] = {
        {"dv/cells.dv", "dv"},
        {"dm/rgb.dm3", "rgb"},
        {"lif/frame-order-combined.lif", "lif"},
        {"ome-tiff/181003_multi_pos_time_course_1_MMStack.ome.tif", "mm"},
    };
    for (const auto& [sample, name] : kSamples) {
        SCOPED_TRACE(sample);
        ExpectRoundTrip(Sample(sample), name);
    }
}

TEST_F(SetRoundTripTest, FolderOfPaletteSemFrames)
{
    SKIP_WITHOUT_SAMPLES();
    const fs::path frames = folder / "sem";
    fs::create_directories(frames);
    // The three frames are copies of one sample, so their pixels are the same and cannot show
    // planes that changed places.
    for (int i = 1; i <= 3; ++i)
        fs::copy_file(Sample("sem/zeiss-1k.tif"), frames / fmt::format("z_{}.tif", i));
    ExpectRoundTrip(frames, "sem");
}

TEST_F(SetRoundTripTest, OmeTiffOfEveryDimensionOrder)
{
    // Two channels of three Z positions at two time points, as tifffile lays out each order.
    const PlaneFile page{.width = 4, .height = 2};
    // These are the six possible orders of Z, C and T after XY. The order decides which plane a
    // page is: page 3, counted from 0, is the first Z of the second channel in XYZCT, but the
    // second Z of the second channel in XYCZT.
    for (const char* order : {"XYZCT", "XYZTC", "XYCZT", "XYCTZ", "XYTZC", "XYTCZ"}) {
        // Two channels, three Z positions and two time points make 2 x 3 x 2 = 12 pages. Only the
        // first carries the description, whose single TiffData element covers all 12.
        std::vector<PlaneFile> pages(12, page);
        pages[0].description = fmt::format(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME xmlns=\"http://www.openmicroscopy."
            "org/Schemas/OME/2016-06\" UUID=\"urn:uuid:1\"><Image ID=\"Image:0\" Name=\"cells\">"
            "<Pixels ID=\"Pixels:0\" DimensionOrder=\"{}\" Type=\"uint8\" SizeX=\"4\" "
            "SizeY=\"2\" SizeC=\"2\" SizeT=\"2\" SizeZ=\"3\" PhysicalSizeX=\"0.65\" "
            "PhysicalSizeY=\"0.65\"><Channel ID=\"Channel:0:0\" Name=\"DAPI\" "
            "SamplesPerPixel=\"1\"/><Channel ID=\"Channel:0:1\" Name=\"GFP\" "
            "SamplesPerPixel=\"1\"/><TiffData IFD=\"0\" PlaneCount=\"12\"/></Pixels></Image>"
            "</OME>",
            order);
        const fs::path file = folder / fmt::format("{}.ome.tif", order);
        WritePlaneFile(file, pages);
        ExpectRoundTrip(file, order);
    }
}

TEST_F(SetRoundTripTest, MasterFileOfAnOmeTiffSetOfSeveralFiles)
{
    SKIP_WITHOUT_SAMPLES();
    // Whole folders are copied, as the other files of a set lie beside the one that is opened.
    // Without options fs::copy takes the files directly in a folder but not its subfolders.
    for (const char* kind : {"master", "companion"})
        fs::copy(Sample("ome-multifile") / kind, folder / kind);
    ExpectRoundTrip(folder / "master/multifile-Z1.ome.tiff", "master");
    ExpectRoundTrip(folder / "companion/multifile-Z1.ome.tiff", "companion");
}

TEST_F(SetRoundTripTest, OmeTiffSamples)
{
    SKIP_WITHOUT_SAMPLES();
    // The samples are opened where they lie, and the saved sets go to the scratch folder.
    for (const char* name : {"minimal", "channels", "z-series", "multi-channel-z-series"})
        ExpectRoundTrip(Sample(fmt::format("ome-tiff/{}.ome.tif", name)), name);
}

TEST_F(SetRoundTripTest, DescribedTiffWithAThumbnailAndAPageOfAnotherSize)
{
    const ThreeChannelSet described;
    const std::vector<PlaneFile> pages = described.PagesWithAThumbnailAndAnOddPage();
    WritePlaneFile(folder / "pages.tif", pages);
    // The expected set is the one that opening the source gives, so a page that opening leaves out
    // is not missed after the save.
    ExpectRoundTrip(folder / "pages.tif", "pages");
}

TEST_F(SetRoundTripTest, DescribedTiffWithoutADimensionHeader)
{
    std::vector<PlaneFile> pages = ThreeChannelSet().Pages();
    // Only the first page loses its tags. The round trip compares the saved set with what was
    // opened, so it would pass even if opening had dropped pages; the count of 30 below rules that
    // out.
    pages[0].tags.clear();
    WritePlaneFile(folder / "headless.tif", pages);
    // Every page is a plane, so that the saved set keeps them all.
    EXPECT_EQ(Open(folder / "headless.tif").Item(Variant(LONG{0})).FrameSources().Count(), 30);
    ExpectRoundTrip(folder / "headless.tif", "headless");
}

} // namespace
} // namespace hx::test
