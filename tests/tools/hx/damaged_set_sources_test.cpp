// Damaged set sources of every kind, read as `hx info` and `hx dump` read them: through the host's
// list of set libraries, which tries each in turn, and then through the sets and images it gives.

#include "common/values/arrays.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/image_storage.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/safe_array.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/imagesets/HxImageSetFileDvLib/dv_builder.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/host.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <fmt/format.h>

#include <array>

namespace hx::test {
namespace {

namespace fs = std::filesystem;

/// What a user names, and the one of its files that is damaged.
struct SetSource {
    // Path handed to the list of set libraries. It may be a folder, or a neighbour of the damaged
    // file, so damage can sit in a file that the user did not name.
    fs::path opened;
    // Overwritten in place with each damaged variant, so it has to lie in the scratch folder and
    // not among the samples.
    fs::path damaged;
};

void WriteText(const fs::path& path, std::string_view text)
{
    File(path, File::Mode::Create).Write(AsBytes(text));
}

// Fixture whose tests build or copy an intact source into the scratch folder and then hand it to
// one of the two damage loops. Sets go through `files`, pyramids through a stream of their own;
// both paths meet in ReadCorners, which asks for pixels.
class DamagedSetSourcesTest : public HostTest {
protected:
    // Reads the intact bytes once, before the first variant is written, so damage does not pile up
    // from one variant to the next. The file is left as the last variant wrote it, so a test that
    // still needs it whole must use it before this call.
    void ExpectSurvivesDamageOf(const SetSource& source)
    {
        ExpectSurvivesDamage({ReadWholeFile(source.damaged)}, [&](const Bytes& bytes) {
            // The File is a temporary that ends with this statement, before the next one opens the
            // same path for reading.
            File(source.damaged, File::Mode::Create).Write(bytes);
            ReadAsTheCommandsDo(source.opened);
        });
    }

    /// A pyramid is no set: the commands read its levels through the stream that reads them.
    void ExpectPyramidSurvivesDamage(const fs::path& file)
    {
        ExpectSurvivesDamage({ReadWholeFile(file)}, [&](const Bytes& bytes) {
            File(file, File::Mode::Create).Write(bytes);
            ReadPyramidAsTheCommandsDo(file);
        });
    }

    // Creates a new stream at each call, so nothing the stream keeps from one damaged variant
    // reaches the next. The set libraries are not asked at all.
    void ReadPyramidAsTheCommandsDo(const fs::path& file) const
    {
        const auto stream = Create<api::Stream>(u"HxVLIFilesLib.HxStreamVLITIF");
        stream.Open(PathText(file));
        ReadCorners(stream.Read(hxicfHidden));
    }

    /// Describes every set, and reads a corner of each of the first planes at every level.
    void ReadAsTheCommandsDo(const fs::path& source) const
    {
        // Open stands outside AllowRefusal: its error leaves this method and is the caller's to
        // accept. Errors of a single set are handled inside the loop, so the sets after it are
        // still read.
        const api::ImageSets sets = files.Open(PathText(source), hxicfHidden);
        for (LONG i = 0; i < sets.Count(); ++i)
            AllowRefusal([&] { ReadSet(sets.Item(Variant(i))); });
    }

    // Declared before `files` and therefore destroyed after it: the list of libraries is released
    // while the folder still exists.
    ScratchFolder folder;
    // One list serves all reads of a test, so what it keeps after a damaged variant is still there
    // for the next one.
    const api::ImageSetFiles files =
        Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");

    /// The corner of at most 32 x 32 pixels at each level, as `hx dump --region` reads it.
    static void ReadCorners(const api::Image& image)
    {
        // The levels come as one flat array with this many numbers for each, the first being the
        // scale. With 18 numbers the loop takes those at 6 and 12; with 17 it takes just the one
        // at 6, as the last group is incomplete.
        constexpr std::size_t kNumbersPerLevel = 6;
        // Full size is put in by hand, so the loop below starts at the second group, and an image
        // that reports no levels is still read once.
        std::vector<double> scales = {1};
        const std::vector<double> levels = HXU::ToVector<double>(
            image.As<api::ImageEx>().DoCommand(hxiscfResolutionLevels, Variant()));
        for (std::size_t i = kNumbersPerLevel; i + kNumbersPerLevel <= levels.size();
             i += kNumbersPerLevel)
            scales.push_back(levels[i]);
        // Each scale is tried on its own, so a level that is refused does not hide the ones after
        // it.
        for (const double scale : scales) {
            AllowRefusal([&] {
                // Left, top, right and bottom, the last two inclusive: an image of 100 x 20 gives
                // {0, 0, 31, 19}. The same four numbers are passed at every scale.
                const std::array<LONG, 4> corner = {0, 0, std::min(image.Width(), 32) - 1,
                                                    std::min(image.Height(), 32) - 1};
                const std::array<double, 2> ratio = {scale, scale};
                const api::ImageData view = image.As<api::ImageEx>().CreateScaledDataAccess(
                    Variant(image.PixelType()), hxiiAllChannels, 0,
                    Variant(SafeArray::From(corner)), Variant(SafeArray::From(ratio)), 0,
                    hxvfReadOnly);
                // The pointers are dropped; asking for each row is the point, since an error may
                // show at a single row.
                for (LONG y = 0; y < view.Height(); ++y)
                    view.RowPointer(y, hxdaRead);
            });
        }
    }

private:
    // The values are dropped, as the calls themselves are under test. An error in the descriptive
    // calls ends the whole set before its planes, whereas each plane further down is guarded by
    // itself.
    static void ReadSet(const api::ImageSet& set)
    {
        set.Name();
        set.Description();
        set.StartDate();
        const api::ImageChannels channels = set.Channels();
        for (LONG c = 0; c < channels.Count(); ++c)
            channels.Item(c).As<api::Channel>().Name();
        // Asked for all five dimensions, whether or not the set has them.
        for (const hxSetDimension dimension :
             {hxsdChannel, hxsdZ, hxsdTime, hxsdScanPosition, hxsdSite})
            set.Length(dimension);
        set.ZPositions().Range();
        const api::TimePoints points = set.TimePoints();
        for (LONG t = 0; t < points.Count(); ++t)
            points.Item(t).Time();
        // A set may have no calibration, and then the unit is not asked for.
        if (const api::SpatialCalib calibration = set.SpatialCalibration())
            calibration.UnitAbbrev();

        // The whole read is repeated for each damaged variant, so this bounds its cost: of 12
        // planes 4 are read, of 3 planes all 3.
        constexpr LONG kPlanesRead = 4;
        const api::FrameSources planes = set.FrameSources();
        for (LONG p = 0; p < std::min(planes.Count(), kPlanesRead); ++p)
            AllowRefusal([&] { ReadCorners(planes.Item(p).Image()); });
    }
};

TEST_F(DamagedSetSourcesTest, EveryBrokenSampleEndsInASetOrAnError)
{
    SKIP_WITHOUT_SAMPLES();
    // These samples are damaged already and are read where they lie, without being written. Each
    // goes through both readers, and the separate guards let the pyramid stream try a file that
    // the set libraries refused.
    for (const auto& entry : fs::directory_iterator(Sample("broken"))) {
        SCOPED_TRACE(entry.path());
        ExpectSurvives([&] {
            AllowRefusal([&] { ReadAsTheCommandsDo(entry.path()); });
            AllowRefusal([&] { ReadPyramidAsTheCommandsDo(entry.path()); });
        });
    }
}

TEST_F(DamagedSetSourcesTest, Lif)
{
    const fs::path file = folder / "cells.lif";
    File(file, File::Mode::Create)
        .Write(LifBytes({.elements = {LifStack("stack", "MemBlock_1", 4, 3, 2, 2)}}));
    ExpectSurvivesDamageOf({file, file});
}

TEST_F(DamagedSetSourcesTest, DeltaVision)
{
    const fs::path file = folder / "cells.dv";
    File(file, File::Mode::Create).Write(FileOf({.sequence = 1}));
    ExpectSurvivesDamageOf({file, file});
}

TEST_F(DamagedSetSourcesTest, DigitalMicrographFiles)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char* name : {"image.dm3", "sequence.dm4"}) {
        SCOPED_TRACE(name);
        // Copied first, because the damage is written into the very file that is named.
        fs::copy_file(Sample("dm") / name, folder / name);
        ExpectSurvivesDamageOf({folder / name, folder / name});
    }
}

TEST_F(DamagedSetSourcesTest, OmeXmlInATiffAndBesideIt)
{
    SKIP_WITHOUT_SAMPLES();
    fs::copy_file(Sample("ome-tiff/minimal.ome.tif"), folder / "minimal.ome.tif");
    ExpectSurvivesDamageOf({folder / "minimal.ome.tif", folder / "minimal.ome.tif"});
    for (const char* kind : {"companion", "master"})
        fs::copy(Sample("ome-multifile") / kind, folder / kind);
    // A plane file is opened while the companion beside it is damaged, so the damage is met in a
    // second file.
    ExpectSurvivesDamageOf(
        {folder / "companion/multifile-Z2.ome.tiff", folder / "companion/multifile.companion.ome"});
    // The first file of a set without a companion holds the description of them all.
    const fs::path master = folder / "master/multifile-Z1.ome.tiff";
    // Opens the third file and damages the first, which the opened one depends on for its
    // description.
    ExpectSurvivesDamageOf({folder / "master/multifile-Z3.ome.tiff", master});
}

TEST_F(DamagedSetSourcesTest, FolderOfNumberedImages)
{
    for (int i = 1; i <= 3; ++i)
        WritePlaneFile(folder / fmt::format("{}.tif", i), {{.width = 8, .height = 6}});
    // The folder itself is opened, and the damaged image has an intact neighbour on either side.
    ExpectSurvivesDamageOf({folder.Path(), folder / "2.tif"});
}

TEST_F(DamagedSetSourcesTest, SetFileAndItsDocument)
{
    const fs::path dv = folder / "cells.dv";
    File(dv, File::Mode::Create).Write(FileOf({}));
    const fs::path document = folder / "cells.xml";
    // Needs the intact source, so it runs before any damage. After it just the document is
    // damaged, and what it refers to stays whole.
    files.Save(Variant(files.Open(PathText(dv), hxicfHidden)), PathText(document), u"TIF", 0);
    ExpectSurvivesDamageOf({document, document});
}

TEST_F(DamagedSetSourcesTest, TilesWithSemSidecars)
{
    for (const int z : {100, 120, 140}) {
        const std::string stem = fmt::format("S_1_{}", z);
        WritePlaneFile(folder / (stem + ".tif"), {{.width = 8, .height = 6}});
        // Shares the stem of its tile, as S_1_100.txt beside S_1_100.tif, and its DataSize agrees
        // with the 8 x 6 pixels written above.
        WriteText(folder / (stem + ".txt"),
                  "[SemImageFile]\r\nInstructName=S-4800\r\nPixelSize=12.5\r\n"
                  "Magnification=1500\r\nStagePositionX=40\r\nStagePositionY=3\r\n"
                  "DataSize=8x6\r\nDate=2016/03/07\r\nTime=10:00:00\r\n");
    }
    // The tiles are the Z planes of one set, which the side-cars place and calibrate.
    const fs::path first = folder / "S_1_100.tif";
    // Checked while all is intact: if the three tiles did not join, opening the first would not
    // lead to the side-car of the second, and the damage below would go unread.
    ASSERT_EQ(files.Open(PathText(first), hxicfHidden).Item(Variant(LONG{0})).Length(hxsdZ), 3);
    ExpectSurvivesDamageOf({first, folder / "S_1_120.txt"});
}

TEST_F(DamagedSetSourcesTest, PyramidsAndSlides)
{
    // Two levels each, the second half the size of the first. One is tiled with LZW, the other has
    // a tile size of 0 and a JPEG 2000 scheme.
    const vli::test::PyramidSpec kPyramids[] = {
        {.widths = {64, 32}, .heights = {48, 24}, .compression = COMPRESSION_LZW, .tile = 16},
        {.widths = {40, 20}, .heights = {30, 15}, .tile = 0, .jpeg2000Scheme = 33005},
    };
    for (const vli::test::PyramidSpec& spec : kPyramids) {
        // The address gives the index, 0 or 1, for the name. This needs `spec` to be a reference
        // into the array; a copy would have an unrelated address.
        const fs::path file = folder / fmt::format("pyramid{}.tif", &spec - kPyramids);
        vli::test::WritePyramid(file, spec);
        ExpectPyramidSurvivesDamage(file);
    }
    // The slide library reads what the pyramid's stream leaves to it.
    const fs::path slide = folder / "slide.tif";
    vli::test::WritePyramid(slide, {.widths = {128, 64},
                                    .heights = {96, 48},
                                    .tile = 32,
                                    .description = "Objective Power=20",
                                    .software = "MedScan"});
    // Unlike the pyramids above, the slide is opened through the list of set libraries.
    ExpectSurvivesDamageOf({slide, slide});
}

} // namespace
} // namespace hx::test
