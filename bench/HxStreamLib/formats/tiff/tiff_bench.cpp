/*
 * Times the TIFF stream against libtiff, against a plain read of the file, and against itself on a
 * quarter of the pages. Stack makes the 16-bit pages in the host, Write and Read pass them through
 * the stream, and the two functions named after libtiff do the same with the library alone. The
 * growth benchmarks allow a ratio of 5 for 4 times the pages: linear cost fits, quadratic cost
 * would come to 16.
 */
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/files/temporary.h"

#include <tiffio.h>

#include <random>

namespace hx::bench {
namespace {

namespace fs = std::filesystem;

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

/// A 16-bit gradient under a camera's noise, so that it compresses as a micrograph does.
api::Image Stack(int side, int frames)
{
    const api::Image image =
        api::Engine::Create(CLSID_HxApplication).Images().Add(u"", side, side, frames, hxptGray16);
    // The default seed gives the same noise in each run, so the compressed sizes repeat.
    std::minstd_rand noise;
    for (int frame = 0; frame < frames; ++frame) {
        const api::ImageData data = image.CreateDataAccess(image, hxiiAllChannels, frame);
        // Row 0's pointer serves the whole frame, which relies on rows that follow one another
        // without padding.
        auto* samples = static_cast<std::uint16_t*>(data.RowPointer(0, hxdaWrite));
        // With a side of 1024, i = 2050 is x = 2, y = 2 and gives 4 to 19. The largest value is
        // 1023 + 1023 + 15 = 2061, well within 16 bits.
        for (int i = 0; i < side * side; ++i)
            samples[i] = static_cast<std::uint16_t>(i % side + i / side + noise() % 16);
    }
    return image;
}

api::Stream Open(const fs::path& file, hxfmFileMode mode)
{
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStreamtif");
    stream.Open(PathText(file), mode);
    return stream;
}

void Read(const fs::path& file)
{
    Open(file, hxSTREAM_READ).Read().Close();
}

void Write(const fs::path& file, const api::Image& image, LONG compression)
{
    // The timed closures write to one path again and again. Removing the file first lets no run
    // depend on what the last one left.
    RemoveFile(file);
    const api::Stream stream = Open(file, hxSTREAM_WRITE);
    // Set between opening and writing, since the stream must exist first and the pixels go out in
    // the next call.
    stream.SetCompression(compression);
    stream.Write(image);
}

void ReadWithLibtiff(const fs::path& file, const api::Image& like)
{
    // Room for all the frames at 2 bytes a sample. `like` gives the sizes only, its pixels are not
    // read.
    const Memory pixels =
        FreshMemory(std::size_t{2} * like.Width() * like.Height() * like.FrameCount());
    std::uint8_t* next = pixels.get();
    TIFFSetWarningHandler(nullptr);
    const TiffHandle tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
    // TIFFOpen has already read the first directory, so the loop handles that page before it asks
    // for the next.
    do {
        // A size of -1 asks for the whole strip, and the call returns the decoded bytes, so `next`
        // moves to where the following strip belongs.
        for (std::uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff.get()); ++strip)
            next += TIFFReadEncodedStrip(tiff.get(), strip, next, -1);
    } while (TIFFReadDirectory(tiff.get()));
}

void WriteWithLibtiff(const fs::path& file, const api::Image& image, int scheme)
{
    RemoveFile(file);
    TIFFSetWarningHandler(nullptr);
    const TiffHandle tiff(TIFFOpen(file.c_str(), "w"), TIFFClose);
    // The width stands for the height too, so the frames must be square, as Stack makes them.
    const std::uint32_t side = image.Width();
    for (int frame = 0; frame < image.FrameCount(); ++frame) {
        // TIFFWriteDirectory starts an empty directory, so the tags are set again for each frame.
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, side);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, scheme);
        // libtiff works this out from the size of a row, so the width and the bits must be set
        // before.
        const std::uint32_t rows = TIFFDefaultStripSize(tiff.get(), 0);
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, rows);
        const api::ImageData data = image.CreateDataAccess(image, hxiiAllChannels, frame);
        // A strip is handed over from its first row's pointer, so its rows must be contiguous. The
        // last strip may be shorter, hence the smaller of `rows` and what is left.
        for (std::uint32_t y = 0; y < side; y += rows) {
            TIFFWriteEncodedStrip(tiff.get(), y / rows, data.RowPointer(y, hxdaRead),
                                  2 * side * std::min(rows, side - y));
        }
        TIFFWriteDirectory(tiff.get());
    }
}

void ReadTiffStack(benchmark::State& state)
{
    const TemporaryFile file("tif");
    Write(file.Path(), Stack(1024, 200), hxscNone);
    Compare(
        state, {1.25, "read into fresh memory"}, [&] { Read(file.Path()); },
        [&] {
            // The peer takes the whole file, directories included, in one read and parses nothing.
            const File source(file.Path());
            const Memory bytes = FreshMemory(source.Size());
            source.ReadAt(0, MutableByteSpan(bytes.get(), source.Size()));
        });
}
HX_BENCHMARK(ReadTiffStack);

template <LONG kCompression>
void ReadTiff(benchmark::State& state)
{
    const TemporaryFile file("tif");
    const api::Image image = Stack(1024, 10);
    Write(file.Path(), image, kCompression);
    Compare(
        state, {1.1, "libtiff"}, [&] { Read(file.Path()); },
        [&] { ReadWithLibtiff(file.Path(), image); });
}
HX_BENCHMARK(ReadTiff<hxscLZW>);
HX_BENCHMARK(ReadTiff<hxscZIP>);

template <LONG kCompression>
void WriteTiff(benchmark::State& state)
{
    const TemporaryFile file("tif");
    const api::Image image = Stack(1024, 10);
    // Whatever is not LZW becomes Deflate, which is right for the two instantiations below.
    const int scheme = kCompression == hxscLZW ? COMPRESSION_LZW : COMPRESSION_DEFLATE;
    Compare(
        state, {1.1, "libtiff"}, [&] { Write(file.Path(), image, kCompression); },
        [&] { WriteWithLibtiff(file.Path(), image, scheme); });
}
HX_BENCHMARK(WriteTiff<hxscLZW>);
HX_BENCHMARK(WriteTiff<hxscZIP>);

void ReadTiffOf20000Pages(benchmark::State& state)
{
    const TemporaryFile file("tif");
    // A page is only 64 x 64 x 2 = 8192 bytes, so the handling of directories weighs heavily.
    const api::Image image = Stack(64, 20'000);
    Write(file.Path(), image, hxscNone);
    Compare(
        state, {2, "libtiff"}, [&] { Read(file.Path()); },
        [&] { ReadWithLibtiff(file.Path(), image); });
}
HX_BENCHMARK(ReadTiffOf20000Pages);

void GrowthOfReadingPages(benchmark::State& state)
{
    const TemporaryFile many("tif"), few("tif");
    Write(many.Path(), Stack(64, 20'000), hxscNone);
    Write(few.Path(), Stack(64, 5'000), hxscNone);
    Compare(
        state, {5, "5,000 pages"}, [&] { Read(many.Path()); }, [&] { Read(few.Path()); });
}
HX_BENCHMARK(GrowthOfReadingPages);

void GrowthOfWritingPages(benchmark::State& state)
{
    const TemporaryFile manyFile("tif"), fewFile("tif");
    // Both stacks are built before the timing, so the closures hold only the writes.
    const api::Image many = Stack(64, 20'000), few = Stack(64, 5'000);
    Compare(
        state, {5, "5,000 pages"}, [&] { Write(manyFile.Path(), many, hxscNone); },
        [&] { Write(fewFile.Path(), few, hxscNone); });
}
HX_BENCHMARK(GrowthOfWritingPages);

} // namespace
} // namespace hx::bench
