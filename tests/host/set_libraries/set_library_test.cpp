/*
 * Writes small TIFF and LIF files into a scratch folder, opens them through the host's
 * `HxImageSetFiles` object and compares the pixels read back with the samples the file builders
 * wrote. The fixture writes one six-page TIFF before each test; a test that needs another layout
 * writes a file of its own beside it. Two tests damage a file after its set is open, so they rest
 * on pixels being read when they are asked for, not when the set is opened. The last one goes
 * round the set objects and lays an image straight over a stream.
 */
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/images.h"
#include "interfaces/host/set_location.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/set_files.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>
#include <tiffio.h>

#include <fstream>

namespace hx::test {
namespace {

/// 2 channels of 3 Z positions, 8-bit pages of 9 x 7, channel after channel.
struct TwoChannelFile {
    PlaneFile page{.width = 9, .height = 7, .bits = 8};
    std::string text = AcquisitionText({{.dye = "DAPI"}, {.dye = "FITC"}});
    // X and Y repeat the width and height of `page`, and Z the planes of one channel, so these
    // numbers have to change together.
    PrivateTag header = DimensionHeaderTag({{"X", 9, 1.0, "um"}, {"Y", 7, 1.0, "um"}, {"Z", 3}});

    // The 6 is 2 dyes times 3 Z positions; it has to follow `text` and `header` when either
    // changes. `page` is read at the call, so a test may alter it first.
    std::vector<PlaneFile> Pages() const { return DescribedPages(page, 6, text, header); }
};

class SetLibraryTest : public HostTest {
protected:
    // The members below are already initialised when this body runs, so the folder exists before
    // the file is written into it.
    SetLibraryTest() { WritePlaneFile(file, TwoChannelFile().Pages()); }

    // Not const, unlike its neighbours, because the reset test lets go of it.
    api::ImageSetFiles files = Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    // Has to stay declared before `file`, whose initialiser uses it.
    const ScratchFolder folder;
    const std::filesystem::path file = folder / "cells.tif";
};

TEST_F(SetLibraryTest, TheListedLibraryOpensTheSetAndItsImagesReadTheirPages)
{
    EXPECT_EQ(files.CanOpen(PathText(file)), u"HxImageSetFileTifLib.HxImageSetFileTif");
    const api::ImageSets sets = files.Open(PathText(file), hxicfHidden);
    ASSERT_EQ(sets.Count(), 1);
    const api::ImageSet set = sets.Item(LONG{0});
    EXPECT_EQ(set.ImageCount(), 2);
    EXPECT_EQ(set.FrameCount(), 6);
    EXPECT_TRUE(set.IsComplete());

    const TwoChannelFile layout;
    for (LONG channel = 0; channel < 2; ++channel) {
        for (LONG z = 0; z < 3; ++z) {
            const api::FrameSource plane =
                set.FrameSource(SetLocation({{hxsdChannel, channel}, {hxsdZ, z}}));
            // The pages lie channel after channel: channel 1 at Z 2 is page 1 * 3 + 2 = 5, the
            // last one.
            EXPECT_EQ(plane.FileFrame(), channel * 3 + z);
            EXPECT_EQ(plane.FilePath(), PathText(file));
            EXPECT_FALSE(plane.Image().Visible());
            EXPECT_EQ(PixelBytes(plane.Image(), plane.Frame()),
                      StoredSamples(layout.page, channel * 3 + z));
        }
    }
}

/// The entries of the log from `first` on that are written for the user.
std::vector<std::size_t> UserEntries(const api::ErrorLog& log, LONG first)
{
    // The entries are indices into the whole log, not offsets from `first`, so they can be handed
    // to `Severity`, `Code` and `Text` as they are.
    std::vector<std::size_t> entries;
    for (LONG i = first; i < log.Count(); ++i) {
        if (log.Audience(i) == hxlaUser)
            entries.push_back(std::size_t(i));
    }
    return entries;
}

// The LIF library refuses a scan without rows only when it loads it.
TEST_F(SetLibraryTest, ASetThatItsLibraryCannotLoadIsLeftOutAndTheUserIsTold)
{
    // A line scan over time has no rows.
    LifTestElement scan = LifStack("xt", "MemBlock_1", 4, 3, 1, 1);
    // With its second dimension under another id the element has none left for its rows, which is
    // what the message checked below complains of.
    scan.dimensions[1].id = 4;
    const LifTestElement plane = LifStack("xy", "MemBlock_2", 5, 2, 1, 1);
    const std::filesystem::path mixed = folder / "mixed.lif";
    // The scan that fails stands first, so the plane is kept only if opening goes on past a
    // failure.
    File(mixed, File::Mode::Create).Write(LifBytes({.elements = {scan, plane}}));

    const api::ErrorLog log = engine.ErrorLog();
    // Counted before the file is opened, so entries logged earlier are not taken for this file's.
    const LONG logged = log.Count();
    const api::ImageSets sets = files.Open(PathText(mixed), hxicfHidden);
    ASSERT_EQ(sets.Count(), 1);
    const api::ImageSet kept = sets.Item(LONG{0});
    EXPECT_EQ(kept.Name(), u"mixed - xy");
    EXPECT_EQ(PixelBytes(kept.FrameSource(SetLocation({})).Image(), 0), plane.data);

    const std::vector<std::size_t> told = UserEntries(log, logged);
    ASSERT_EQ(told.size(), 1u);
    const LONG entry = LONG(told[0]);
    constexpr HRESULT kSetOptionsNotSupported = 0x8C40CB33;
    EXPECT_EQ(std::tuple(log.Severity(entry), log.Code(entry)),
              std::tuple(hxlsWarning, HXU::ReportedCode(kSetOptionsNotSupported)));
    const std::string text = ToUtf8(log.Text(entry));
    // One line, with the library's message and what it added.
    EXPECT_EQ(text, "Image set \"mixed - xt\" of " + mixed.string() +
                        " was left out: The source file uses options of this file format which "
                        "are not supported by this application. The element has no X dimension "
                        "or none for its rows.");

    // When no set loads, the file is refused as the library refused the first.
    const std::filesystem::path alone = folder / "alone.lif";
    File(alone, File::Mode::Create).Write(LifBytes({.elements = {scan}}));
    // A fresh mark, since the first file has already left an entry for the user. This time the
    // caller gets the error itself, and the log gains none for the user.
    const LONG before = log.Count();
    EXPECT_REPORTED(kSetOptionsNotSupported, files.Open(PathText(alone), hxicfHidden));
    EXPECT_TRUE(UserEntries(log, before).empty());
}

// libtiff writes each directory after its pixels, so the cut takes the directory along.
TEST_F(SetLibraryTest, AFrameThatCannotBeReadFailsTheViewWithTheLibrarysCode)
{
    const api::ImageSets sets = files.Open(PathText(file), hxicfHidden);
    const api::ImageSet set = sets.Item(LONG{0});
    // Taken while the file is whole, so the failure below comes from reading pixels and not from
    // opening.
    const api::Image second = set.FrameSource(SetLocation({{hxsdChannel, 1}})).Image();
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    constexpr HRESULT kCorruptSetData = 0x8C40CB28;
    // Frame 2 of channel 1 is page 5, the last one written, so it lies in the half that was cut
    // off.
    EXPECT_REPORTED(kCorruptSetData, PixelBytes(second, 2));
    // Page 0 lies in the half that is left, so one unreadable page does not spoil the rest of the
    // set.
    const api::Image first = set.FrameSource(SetLocation({})).Image();
    EXPECT_EQ(PixelBytes(first, 0), StoredSamples(TwoChannelFile().page, 0));
}

TEST_F(SetLibraryTest, APlaneThatCannotBeDecodedFailsTheViewWithTheLibrarysCode)
{
    TwoChannelFile layout;
    // Set before `Pages` is called, which builds its pages from this one.
    layout.page.compression = COMPRESSION_LZW;
    const std::filesystem::path packed = folder / "packed.tif";
    WritePlaneFile(packed, layout.Pages());
    const api::ImageSets sets = files.Open(PathText(packed), hxicfHidden);
    const api::Image second =
        sets.Item(LONG{0}).FrameSource(SetLocation({{hxsdChannel, 1}})).Image();

    // Spoil the codes of the first strip of the last page.
    std::uint64_t strip = 0;
    {
        TIFF* tiff = TIFFOpen(packed.c_str(), "r");
        // Directories count from 0, so 5 is the last of the six pages.
        ASSERT_TRUE(tiff && TIFFSetDirectory(tiff, 5));
        const toff_t* offsets = nullptr;
        ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets));
        // The array belongs to the open TIFF, so the offset is copied out before `TIFFClose` frees
        // it.
        strip = offsets[0];
        TIFFClose(tiff);
    }
    std::fstream bytes(packed, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(std::streamoff(strip));
    // Overwrites in place: the length of the file and its directories stay as they were, and only
    // the decoding of this strip can fail.
    bytes.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    // Closing flushes the bytes to the file before the view reads it.
    bytes.close();

    constexpr HRESULT kSetReadFailed = 0x8C40CB23;
    EXPECT_REPORTED(kSetReadFailed, PixelBytes(second, 2));
    // Channel 1 at Z 1 is page 1 * 3 + 1 = 4. The same view still reads it after failing on its
    // neighbour.
    EXPECT_EQ(PixelBytes(second, 1), StoredSamples(layout.page, 4));
}

// The sanitizers find whatever such a reset would leave behind.
TEST_F(SetLibraryTest, AResetReleasesSetsWhoseImagesStillReadThroughTheLibrary)
{
    const api::ImageSets sets = files.Open(PathText(file), hxicfHidden);
    const api::Image first = sets.Item(LONG{0}).FrameSource(SetLocation({})).Image();
    EXPECT_EQ(PixelBytes(first, 0), StoredSamples(TwoChannelFile().page, 0));
    // The files object goes first, so the reset meets a set list and an image that the test alone
    // still holds.
    files = nullptr;
    engine.Reset();
    // The handle outlives the reset and still answers, but its list is empty.
    EXPECT_EQ(sets.Count(), 0);
}

TEST_F(SetLibraryTest, AnImageOverTheStorageOfAStreamReadsItsPages)
{
    const TwoChannelFile layout;
    const auto stream = engine.CreateObject(u"HxStream").As<api::Stream>();
    stream.Open(Variant(PathText(file)));
    // Size, pixel type and count have to match the file's pages, for here they are given by hand
    // instead of being read by a set library.
    const api::Image image = engine.Images().As<api::ImagesEx>().AddOverStorage(
        u"pages", 9, 7, 6, hxptGray8, hxicfHidden, stream.Get());
    for (int page = 0; page < 6; ++page)
        EXPECT_EQ(PixelBytes(image, page), StoredSamples(layout.page, page)) << page;
}

} // namespace
} // namespace hx::test
