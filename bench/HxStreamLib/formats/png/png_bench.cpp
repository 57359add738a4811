/*
 * Times the PNG stream against libpng used directly, on one photograph and on a thousand tiny
 * files, where the cost per file outweighs the decoding. Files to be read are written by libpng
 * beforehand, so both readers decode the same bytes. The two photograph benchmarks also hand the
 * stream's closure to MeasurePeakMemory, with a figure in proportion to the picture's bytes.
 */
#include "bench/support/fresh_memory.h"
#include "bench/support/pictures.h"
#include "bench/support/ratio.h"
#include "platform/files/paths.h"
#include "platform/files/temporary.h"

#include <fmt/format.h>
#include <png.h>

namespace hx::bench {
namespace {

using std::filesystem::path;

constexpr std::u16string_view kPng = u"HxStreamLib.HxStreampng";

void ReadWithLibpng(const path& file)
{
    FILE* in = fopen(file.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    png_read_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const std::size_t height = png_get_image_height(png, info);
    // One block takes the whole picture, its rows packed without padding, so row y begins at y *
    // rowBytes.
    const Memory pixels = FreshMemory(rowBytes * height);
    for (std::size_t y = 0; y < height; ++y)
        png_read_row(png, &pixels[y * rowBytes], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(in);
}

void WriteWithLibpng(const path& file, const api::ImageData& data)
{
    FILE* out = fopen(file.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    // Unfiltered rows at zlib's fastest level fix how much work this side does. Changing either
    // changes what the ratio in WritePng means.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, data.Width(), data.Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < data.Height(); ++y)
        png_write_row(png, static_cast<const BYTE*>(data.RowPointer(y, hxdaRead)));
    // Writes the closing chunk. The null says that no metadata follows the pixels.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(out);
}

void ReadPng(benchmark::State& state)
{
    const TemporaryFile file("bench", ".png");
    WriteWithLibpng(file.Path(), Picture(kPhotographSide).CreateDataAccess());
    // The same closure is timed and then measured for memory, so both figures are about the same
    // work.
    const auto read = [&] { OpenStream(kPng, file.Path(), hxSTREAM_READ).Read().Close(); };
    Compare(state, {1.1, "libpng"}, read, [&] { ReadWithLibpng(file.Path()); });
    MeasurePeakMemory(state, 1.1 * kPhotographBytes, read);
}
HX_BENCHMARK(ReadPng);

void WritePng(benchmark::State& state)
{
    const TemporaryFile file("bench", ".png");
    const api::Image image = Picture(kPhotographSide);
    const auto write = [&] { OpenStream(kPng, file.Path(), hxSTREAM_WRITE).Write(image); };
    Compare(state, {1.1, "libpng"}, write,
            [&] { WriteWithLibpng(file.Path(), image.CreateDataAccess()); });
    // A tenth of the picture leaves no room for a second copy of the pixels, so the rows have to
    // go out in pieces.
    MeasurePeakMemory(state, 0.1 * kPhotographBytes, write);
}
HX_BENCHMARK(WritePng);

void CompareOnTinyFiles(benchmark::State& state, const std::function<void(const path&)>& read)
{
    const TemporaryFolder folder("bench");
    // 16 x 16 x 3 = 768 bytes of pixels, small enough for opening and closing to dominate.
    const api::Image image = Picture(16);
    std::vector<path> files;
    // emplace_back returns the new path, so one expression names the file, keeps it for the timed
    // loops and writes it.
    for (int i = 0; i < 1000; ++i)
        WriteWithLibpng(files.emplace_back(folder.Path() / fmt::format("{}.png", i)),
                        image.CreateDataAccess());
    Compare(
        state, {3, "libpng"}, [&] { std::ranges::for_each(files, read); },
        [&] { std::ranges::for_each(files, ReadWithLibpng); });
}

/// What the stream and the host add to each file.
void ReadTinyPngs(benchmark::State& state)
{
    CompareOnTinyFiles(
        state, [](const path& file) { OpenStream(kPng, file, hxSTREAM_READ).Read().Close(); });
}
HX_BENCHMARK(ReadTinyPngs);

/// And what the dispatcher adds, which finds, creates and closes a format object for each.
void ReadTinyPngsThroughHxStream(benchmark::State& state)
{
    // One dispatcher serves all the files, so creating it is not timed. It closes each file before
    // it opens the next.
    const api::Stream stream = api::Stream::Create(CLSID_HxStream);
    CompareOnTinyFiles(state, [&](const path& file) {
        stream.Open(PathText(file));
        stream.Read().Close();
        stream.Close();
    });
}
HX_BENCHMARK(ReadTinyPngsThroughHxStream);

} // namespace
} // namespace hx::bench
