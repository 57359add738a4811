// Folders of numbered image files, opened and viewed through the plug-in, against the bare
// libraries doing the least that the same files ask.

#include "HxStreamLib/formats/jpeg/jpeg_codec.h"
#include "HxStreamLib/formats/png/png_codec.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/files/temporary.h"

#include <fmt/format.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <vector>

namespace hx::bench {
namespace {

using Handle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

/// `count` numbered TIFF files of 64 x 64 8-bit grey.
TemporaryFolder TiffFolder(int count)
{
    // Writes uncompressed files with a single strip of all 64 rows. The tags must be set before
    // the strip is written, because libtiff sizes the strip from them.
    TemporaryFolder folder("bench");
    std::vector<std::uint8_t> pixels(64 * 64);
    for (int i = 0; i < count; ++i) {
        // Padding to five digits makes the order by name the order by number, up to 99999 files.
        const std::filesystem::path path = folder.Path() / fmt::format("f{:05}.tif", i + 1);
        // Closing at the end of each round is what writes the TIFF directory, so a file is
        // complete before the next one begins.
        const Handle out(TIFFOpen(path.c_str(), "w"), TIFFClose);
        TIFFSetField(out.get(), TIFFTAG_IMAGEWIDTH, 64);
        TIFFSetField(out.get(), TIFFTAG_IMAGELENGTH, 64);
        TIFFSetField(out.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(out.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out.get(), TIFFTAG_ROWSPERSTRIP, 64);
        // Varies the first pixel from file to file. The value wraps after 256 files, so files 1
        // and 257 are the same.
        pixels[0] = std::uint8_t(i);
        TIFFWriteEncodedStrip(out.get(), 0, pixels.data(), tmsize_t(pixels.size()));
    }
    return folder;
}

constexpr int kSide = 1024;

// Combines column, row and channel by exclusive or and keeps the low 8 bits. Byte 6160 belongs to
// pixel 2053, which is column 5 of row 2, channel 1: 5 ^ 2 ^ 85 = 82.
std::vector<std::uint8_t> RgbPattern()
{
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t((i / 3 % kSide) ^ (i / 3 / kSide) ^ (i % 3 * 85));
    return pixels;
}

/// `count` numbered RGB files of 1024 x 1024, JPEG or PNG.
TemporaryFolder ColourFolder(int count, bool jpeg)
{
    // Encodes one picture and copies it under the other names, which saves encoding the same
    // pixels `count` times. All files therefore have identical content.
    TemporaryFolder folder("bench");
    const std::vector<std::uint8_t> pixels = RgbPattern();
    const std::size_t rowBytes = std::size_t(kSide) * 3;
    const std::filesystem::path first = folder.Path() / (jpeg ? "a00001.jpg" : "a00001.png");
    if (jpeg) {
        stream::JpegEncoder encoder(first);
        encoder.Begin({kSide, kSide, 3}, 90, 0);
        for (int y = 0; y < kSide; ++y)
            encoder.WriteRow(ByteSpan(pixels).subspan(y * rowBytes, rowBytes));
        // The file has to be finished before the loop below copies it, or the copies would be cut
        // short.
        encoder.Finish();
    } else {
        stream::PngEncoder encoder(first);
        encoder.Begin({kSide, kSide, 3, 8}, 6);
        for (int y = 0; y < kSide; ++y)
            encoder.WriteRow(ByteSpan(pixels).subspan(y * rowBytes, rowBytes));
        encoder.Finish();
    }
    // Starts at 2 because the encoded file already has number 1.
    for (int i = 2; i <= count; ++i) {
        std::filesystem::copy_file(first, folder.Path() /
                                              fmt::format("a{:05}{}", i, jpeg ? ".jpg" : ".png"));
    }
    return folder;
}

// Opens a folder through the plug-in on construction and holds what viewing needs. The members are
// initialised in the order of declaration, so engine and plug-in exist when the constructor's body
// connects them.
struct OpenedFolder {
    api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    api::ImageSetFile plugin = api::ImageSetFile::Create(u"HxImageSetFileTifLib.HxImageSetFileTif");
    api::ImageSets sets;
    api::ImageSet set;

    explicit OpenedFolder(const std::filesystem::path& folder)
    {
        plugin.SetParent(engine);
        plugin.Open(PathText(folder), sets);
        // Takes the last set of the collection that Open was given.
        set = sets.Item(Variant(sets.Count() - 1));
    }
    // The body runs before the members are destroyed, so `sets` and `set` are still usable here.
    // The removal is part of what a benchmark times when it constructs an OpenedFolder inside its
    // callable.
    ~OpenedFolder() { sets.Remove(Variant(set.Raw())); }
};

void ViewEveryFrame(const std::filesystem::path& folder)
{
    const OpenedFolder opened(folder);
    // Loads the set with its frames on demand, so that the loop below asks for them one at a time.
    opened.plugin.LoadImageSet(Variant(opened.set.Raw()), hxicfFramesOnDemand | hxicfHidden);
    const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    const api::Image image = opened.set.FrameSource(location).Image();
    for (LONG frame = 0; frame < image.FrameCount(); ++frame) {
        // The view goes out of scope in each round, so the loop never holds more than one.
        const api::ImageData view = image.CreateDataAccess(Variant::Missing(), -1, frame);
        benchmark::DoNotOptimize(view.RowPointer(0, hxdaRead));
    }
}

void ReadSizesWithLibtiff(const std::filesystem::path& folder)
{
    for (const std::filesystem::path& path : ListFiles(folder)) {
        // Opening for reading already parses the first directory, so the two sizes come without
        // any pixels being decoded.
        const Handle in(TIFFOpen(path.c_str(), "r"), TIFFClose);
        std::uint32_t width = 0, height = 0;
        TIFFGetField(in.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(in.get(), TIFFTAG_IMAGELENGTH, &height);
        benchmark::DoNotOptimize(width + height);
    }
}

void DecodeWithLibjpeg(const std::filesystem::path& folder)
{
    // One buffer serves all files. It fits 1024 x 1024 RGB and nothing larger, which matches what
    // ColourFolder writes.
    const Memory frame = FreshMemory(std::size_t(kSide) * kSide * 3);
    for (const std::filesystem::path& path : ListFiles(folder)) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct codec;
        jpeg_error_mgr errors;
        // The error manager must be in place before the decompressor is created, since creating it
        // can already report errors.
        codec.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&codec);
        jpeg_stdio_src(&codec, file);
        jpeg_read_header(&codec, TRUE);
        jpeg_start_decompress(&codec);
        while (codec.output_scanline < codec.output_height) {
            // libjpeg advances output_scanline as it delivers rows, so the target is worked out
            // anew before each call. Row 2 goes to byte 2 x 3072 = 6144.
            JSAMPROW row = frame.get() + std::size_t(codec.output_scanline) * kSide * 3;
            jpeg_read_scanlines(&codec, &row, 1);
        }
        // libjpeg accepts this only once all rows have been read, which the loop has ensured.
        jpeg_finish_decompress(&codec);
        jpeg_destroy_decompress(&codec);
        std::fclose(file);
    }
}

void DecodeWithLibpng(const std::filesystem::path& folder)
{
    const Memory frame = FreshMemory(std::size_t(kSide) * kSide * 3);
    for (const std::filesystem::path& path : ListFiles(folder)) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_read_info(png, info);
        // The files are 8-bit RGB, so without any transformation a row is 3072 bytes. The height
        // is taken from kSide and not from the file's header.
        for (int y = 0; y < kSide; ++y)
            png_read_row(png, frame.get() + std::size_t(y) * kSide * 3, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
    }
}

void OpenFolderOfTwoThousandTiffFiles(benchmark::State& state)
{
    // The folder is written before the timing starts, and both sides go over the same 2000 files.
    const TemporaryFolder folder = TiffFolder(2000);
    Compare(
        state, {2, "libtiff reading each file's size"},
        [&] { const OpenedFolder opened(folder.Path()); },
        [&] { ReadSizesWithLibtiff(folder.Path()); });
}
HX_BENCHMARK(OpenFolderOfTwoThousandTiffFiles);

void OpeningFoldersGrowsLinearly(benchmark::State& state)
{
    const TemporaryFolder large = TiffFolder(20000);
    const TemporaryFolder small = TiffFolder(2000);
    // Ten times the files should cost about ten times as long; comparing each file with all others
    // would cost about a hundred times.
    Compare(
        state, kLinearGrowth, [&] { const OpenedFolder opened(large.Path()); },
        [&] { const OpenedFolder opened(small.Path()); });
}
HX_BENCHMARK(OpeningFoldersGrowsLinearly);

void ViewFramesOfJpegFiles(benchmark::State& state)
{
    // Each file decodes to 3 MiB, so either side produces about 600 MiB of pixels in one pass.
    const TemporaryFolder folder = ColourFolder(200, true);
    Compare(
        state, {1.15, "libjpeg decoding each file"}, [&] { ViewEveryFrame(folder.Path()); },
        [&] { DecodeWithLibjpeg(folder.Path()); });
}
HX_BENCHMARK(ViewFramesOfJpegFiles);

void ViewFramesOfPngFiles(benchmark::State& state)
{
    // The same picture and number of files as for JPEG; only the codec differs.
    const TemporaryFolder folder = ColourFolder(200, false);
    Compare(
        state, {1.15, "libpng decoding each file"}, [&] { ViewEveryFrame(folder.Path()); },
        [&] { DecodeWithLibpng(folder.Path()); });
}
HX_BENCHMARK(ViewFramesOfPngFiles);

} // namespace
} // namespace hx::bench
