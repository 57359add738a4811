/*
 * Measures how fast and in how much memory the plug-in opens and reads TIFF files, with plain
 * libtiff or the plug-in itself on a smaller file as the yardstick. Each benchmark first builds a
 * fixture, whose constructor writes a temporary file, and then passes Compare the plug-in's work
 * followed by the yardstick's, so writing the file is part of neither. Some benchmarks go through
 * a host engine and LoadedSet, others drive the source or reader classes directly. Where libtiff
 * reads pages in random order, it gets the same order vector as the plug-in.
 */
#include "bench/imagesets/HxImageSetFileTifLib/grey_pages.h"
#include "bench/imagesets/set_loading.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "imagesets/HxImageSetFileTifLib/plugin/tiff_source.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "platform/files/temporary.h"

#include <fmt/format.h>
#include <tiffio.h>

#include <cstring>
#include <functional>
#include <vector>

namespace hx::bench {
namespace {

using tifset::TiffSetSource;

constexpr char16_t kPlugin[] = u"HxImageSetFileTifLib.HxImageSetFileTif";
constexpr unsigned kShuffleSeed = 20;
constexpr std::uint32_t kSmallSide = 64;
// Two bytes a sample: 2 x 64 x 64 = 8,192 bytes a page.
constexpr std::size_t kSmallPlaneBytes = 2 * kSmallSide * kSmallSide;
// Names two channels, Ch0 and Ch1, between which ReadSetFrames expects the pages to be shared.
constexpr char kTwoChannels[] = "[Version Info]\r\n[Intensity Mapping]\r\n"
                                "Map Ch0: Range=    0 to 4095\r\nMap Ch1: Range=    0 to 4095\r\n";

/// Pages of 16-bit grey, the first with the acquisition description.
class PageFile {
public:
    // With rowsPerStrip equal to side a page is a single strip; ReadLargePlane passes 16 rows for
    // a side of 8,192 and so gets 512 strips.
    PageFile(int pages, std::uint32_t side, std::uint32_t rowsPerStrip, int compression,
             const std::function<void(TIFF*)>& tags = {})
        : file_("bench", ".tif")
    {
        WriteGreyPages(file_.Path(), {.pages = pages,
                                      .side = side,
                                      .rowsPerStrip = rowsPerStrip,
                                      .compression = compression,
                                      .description = kTwoChannels,
                                      .tags = tags});
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

private:
    TemporaryFile file_;
};

/// Opens the set through the host and views every frame of both channels, in a seeded random
/// order, as the host reads them.
void ReadSetFrames(const PageFile& file, const std::vector<int>& order)
{
    // Declared before the set, because the engine must outlive it. Both are made anew in each
    // call, so opening the file counts towards the time.
    const api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    LoadedSet set(engine, kPlugin, file.Path(), kHiddenOnDemand);
    std::vector<api::Image> channels;
    for (LONG c = 0; c < set.ChannelCount(); ++c)
        channels.push_back(set.ChannelImage(c));
    // Order entries run through channel 0 first, then channel 1. For 10,000 pages perChannel is
    // 5,000, and entry 7,321 is frame 2,321 of channel 1.
    const LONG perChannel = channels.front().FrameCount();
    for (const int each : order) {
        const api::ImageData view =
            channels[each / perChannel].CreateDataAccess(Variant::Missing(), -1, each % perChannel);
        benchmark::DoNotOptimize(view.RowPointer(0, hxdaRead));
    }
    set.Remove();
}

void ReadSetOfTenThousandPagesInRandomOrder(benchmark::State& state)
{
    const PageFile file(10000, kSmallSide, kSmallSide, COMPRESSION_NONE);
    const std::vector<int> order = ShuffledFrames(10000, kShuffleSeed);
    Compare(
        state, {2, "libtiff seeking each page by offset"}, [&] { ReadSetFrames(file, order); },
        [&] { ReadPagesWithLibtiff(file.Path(), order, kSmallPlaneBytes); });
}
HX_BENCHMARK(ReadSetOfTenThousandPagesInRandomOrder);

void ReadingSetFramesGrowsLinearly(benchmark::State& state)
{
    const PageFile large(10000, kSmallSide, kSmallSide, COMPRESSION_NONE);
    const PageFile small(2500, kSmallSide, kSmallSide, COMPRESSION_NONE);
    const std::vector<int> largeOrder = ShuffledFrames(10000, kShuffleSeed);
    const std::vector<int> smallOrder = ShuffledFrames(2500, kShuffleSeed);
    // The large file has four times the pages, so 4.5 leaves an eighth above strictly linear
    // growth.
    Compare(
        state, {4.5, "a quarter of the pages"}, [&] { ReadSetFrames(large, largeOrder); },
        [&] { ReadSetFrames(small, smallOrder); });
}
HX_BENCHMARK(ReadingSetFramesGrowsLinearly);

void OpenSetReadsNoPixels(benchmark::State& state)
{
    const PageFile file(10000, kSmallSide, kSmallSide, COMPRESSION_NONE);
    // Builds the source without an engine or plug-in object, so only the reading of the file's
    // structure is measured.
    const auto open = [&] {
        const auto source = std::make_shared<TiffSetSource>(file.Path());
        source->Build();
    };
    Compare(state, {0.5, "libtiff reading every directory"}, open, [&] {
        const TiffHandle in(TIFFOpen(file.Path().c_str(), "r"), TIFFClose);
        // TIFFOpen has already read the first directory; each call reads the next and returns 0
        // after the last, so the loop needs no body.
        while (TIFFReadDirectory(in.get())) {
        }
    });
    // The pixels come to 10,000 x 8,192 bytes, about 82 MB, so a build that kept them could not
    // stay within 16 MB.
    MeasurePeakMemory(state, 16e6, open);
}
HX_BENCHMARK(OpenSetReadsNoPixels);

/// Pages of 16 x 16 shared among channels that the description names, ten pages to a channel.
class ChannelPages {
public:
    explicit ChannelPages(int channels) : file_("bench", ".tif")
    {
        std::string text = "[Version Info]\r\n[Intensity Mapping]\r\n";
        // Map lines count channels from 0, while the dye lines below count from 1. Two channels
        // give Ch0 and Ch1 here, then Channel 1 and Channel 2 there.
        for (int c = 0; c < channels; ++c)
            text += fmt::format("Map Ch{}: Range=    0 to  4095\r\n", c);
        text += "[Acquisition Parameters]\r\n";
        for (int c = 1; c <= channels; ++c)
            text += fmt::format("Channel {} Dye=Dye {}\r\n", c, c);
        WriteGreyPages(
            file_.Path(),
            {.pages = 10 * channels, .side = 16, .rowsPerStrip = 16, .description = text});
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

private:
    TemporaryFile file_;
};

/// Opens and loads the set as the host does, making an image over its frames for each channel.
void OpenAndLoad(const std::filesystem::path& path)
{
    const api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    // The temporary lives to the end of this statement, so the set is removed and released before
    // the engine goes out of scope.
    LoadedSet(engine, kPlugin, path, kHiddenOnDemand).Remove();
}

void OpeningASetGrowsLinearlyInItsChannels(benchmark::State& state)
{
    const ChannelPages large(1000);
    const ChannelPages small(100);
    Compare(
        state, kLinearGrowth, [&] { OpenAndLoad(large.Path()); },
        [&] { OpenAndLoad(small.Path()); });
}
HX_BENCHMARK(OpeningASetGrowsLinearlyInItsChannels);

// Reads one page of 8,192 x 8,192 samples, 128 MiB of pixels, straight through the reader class.
// Both sides allocate their plane inside the measured work, so that each bears the cost of fresh
// memory.
void ReadLargePlane(benchmark::State& state, int compression)
{
    constexpr std::uint32_t kSide = 8192;
    constexpr std::size_t kBytes = std::size_t{2} * kSide * kSide;
    const PageFile file(1, kSide, 16, compression);
    const auto ours = [&] {
        tifset::CHxBigTiffReader reader;
        reader.Open(file.Path());
        const Memory plane = FreshMemory(kBytes);
        // The layout comes from the reader itself, so the file must be open by now.
        reader.ReadPlane({plane.get(), kBytes}, 0, reader.Layout());
    };
    Compare(state, {1.1, "libtiff decoding each strip"}, ours, [&] {
        const TiffHandle in(TIFFOpen(file.Path().c_str(), "r"), TIFFClose);
        const Memory plane = FreshMemory(kBytes);
        // The decoded size of a full strip, here 16 x 8,192 x 2 = 262,144 bytes. Since 16 divides
        // 8,192 no strip is short, and strip 3 lands at byte 786,432 whatever its compressed size.
        const tmsize_t stripBytes = TIFFStripSize(in.get());
        for (std::uint32_t strip = 0; strip < TIFFNumberOfStrips(in.get()); ++strip)
            TIFFReadEncodedStrip(in.get(), strip, plane.get() + strip * stripBytes, stripBytes);
    });
    // The plane itself counts towards the peak, which leaves about 6.7 MB for everything else; a
    // second copy of the plane would not fit.
    MeasurePeakMemory(state, 1.05 * kBytes, ours);
}

void ReadLargeUncompressedPlane(benchmark::State& state)
{
    ReadLargePlane(state, COMPRESSION_NONE);
}
HX_BENCHMARK(ReadLargeUncompressedPlane);

void ReadLargeLzwPlane(benchmark::State& state)
{
    ReadLargePlane(state, COMPRESSION_LZW);
}
HX_BENCHMARK(ReadLargeLzwPlane);

/// Pages without the acquisition description, each with the private tags of a frame.
class TaggedPages {
public:
    explicit TaggedPages(int pages) : file_("bench", ".tif")
    {
        static char name[] = "Private";
        // TIFF_VARIABLE2 with the pass-count flag set makes TIFFSetField take a 32-bit count
        // before the data pointer.
        const TIFFFieldInfo fields[] = {
            {50289, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, name},
            {50290, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, name},
            {50295, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, name},
            {50296, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 1, 1, name},
        };
        const TiffHandle out(TIFFOpen(file_.Path().c_str(), "w"), TIFFClose);
        // The vector starts zeroed, so a zero byte follows the four letters although memcpy copies
        // none.
        std::vector<std::uint8_t> record(2504);
        record[0] = 5;
        record[24] = 1;
        std::memcpy(&record[28], "site", 4);
        std::vector<std::uint16_t> pixels(kSmallSide * kSmallSide);
        for (int page = 0; page < pages; ++page) {
            // Repeated for every page because TIFFWriteDirectory starts a fresh directory, which
            // drops the merged definitions along with the tag values.
            TIFFMergeFieldInfo(out.get(), fields, 4);
            TIFFSetField(out.get(), TIFFTAG_IMAGEWIDTH, kSmallSide);
            TIFFSetField(out.get(), TIFFTAG_IMAGELENGTH, kSmallSide);
            TIFFSetField(out.get(), TIFFTAG_BITSPERSAMPLE, 16);
            TIFFSetField(out.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(out.get(), TIFFTAG_ROWSPERSTRIP, kSmallSide);
            // Values differ from page to page: page 2 gets 3 and 5, then 2, then 36528.
            const double xy[] = {page * 1.5, page * 2.5};
            const double z = page;
            const double time = 36526 + page;
            TIFFSetField(out.get(), 50289, 2, xy);
            TIFFSetField(out.get(), 50290, 1, &z);
            TIFFSetField(out.get(), 50295, 1, &time);
            // The count goes through variadic arguments, so it must be cast to exactly the 32 bits
            // libtiff reads.
            TIFFSetField(out.get(), 50296, std::uint32_t(record.size()), record.data());
            TIFFWriteEncodedStrip(out.get(), 0, pixels.data(), tmsize_t(pixels.size() * 2));
            TIFFWriteDirectory(out.get());
        }
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

private:
    TemporaryFile file_;
};

void LoadMetadataOfTwoThousandPages(benchmark::State& state)
{
    const TaggedPages file(2000);
    const api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    // The engine is shared by all runs, unlike in OpenAndLoad, so its creation is not measured.
    const auto ours = [&] { LoadedSet(engine, kPlugin, file.Path(), kHiddenOnDemand).Remove(); };
    const auto peer = [&] {
        const TiffHandle in(TIFFOpen(file.Path().c_str(), "r"), TIFFClose);
        std::vector<std::uint64_t> offsets;
        // The offset is taken before moving on, since TIFFOpen leaves the first directory current;
        // a plain while loop would miss that page.
        do
            offsets.push_back(TIFFCurrentDirOffset(in.get()));
        while (TIFFReadDirectory(in.get()));
        for (const std::uint64_t offset : offsets) {
            TIFFSetSubDirectory(in.get(), offset);
            // These tags are not registered on this handle. libtiff then describes unknown tags
            // itself, as a 32-bit count and a pointer to values that the handle owns.
            for (const std::uint32_t tag : {50289u, 50290u, 50295u, 50296u}) {
                std::uint32_t count = 0;
                void* values = nullptr;
                TIFFGetField(in.get(), tag, &count, &values);
                benchmark::DoNotOptimize(values);
            }
        }
    };
    Compare(state, {2, "libtiff fetching the tags of each page"}, ours, peer);
}
HX_BENCHMARK(LoadMetadataOfTwoThousandPages);

} // namespace
} // namespace hx::bench
