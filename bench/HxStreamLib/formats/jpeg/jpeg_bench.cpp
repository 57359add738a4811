/*
 * Times the reading and writing of a photograph as JPEG through the stream, against libjpeg used
 * directly, and measures the peak memory of both. The libjpeg writer also makes the file that the
 * reading benchmark uses, so both readers decode the same data.
 */
#include "bench/support/fresh_memory.h"
#include "bench/support/pictures.h"
#include "bench/support/ratio.h"
#include "platform/files/temporary.h"

#include <cstdio>

#include <jpeglib.h>

namespace hx::bench {
namespace {

using std::filesystem::path;

constexpr std::u16string_view kJpeg = u"HxStreamLib.HxStreamjpg";

void ReadWithLibjpeg(const path& file)
{
    FILE* in = fopen(file.c_str(), "rb");
    jpeg_error_mgr errors;
    jpeg_decompress_struct codec;
    // Set before the codec is created, because creating it can already report an error.
    codec.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&codec);
    jpeg_stdio_src(&codec, in);
    jpeg_read_header(&codec, TRUE);
    jpeg_start_decompress(&codec);
    // The output size is known only once decompression has started.
    const std::size_t rowBytes = codec.output_width * codec.output_components;
    const Memory pixels = FreshMemory(rowBytes * codec.output_height);
    // The library counts the rows it has delivered, and that count also places the next row in the
    // buffer.
    while (codec.output_scanline < codec.output_height) {
        JSAMPROW row = &pixels[codec.output_scanline * rowBytes];
        jpeg_read_scanlines(&codec, &row, 1);
    }
    jpeg_destroy_decompress(&codec);
    fclose(in);
}

/// With the stream's default settings.
void WriteWithLibjpeg(const path& file, const api::ImageData& data)
{
    FILE* out = fopen(file.c_str(), "wb");
    jpeg_error_mgr errors;
    jpeg_compress_struct codec;
    codec.err = jpeg_std_error(&errors);
    jpeg_create_compress(&codec);
    jpeg_stdio_dest(&codec, out);
    codec.image_width = data.Width();
    codec.image_height = data.Height();
    codec.input_components = 3;
    codec.in_color_space = JCS_RGB;
    // Needs the colour space set above, and resets the other parameters. Quality and smoothing
    // therefore have to follow it.
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, 95, FALSE);
    codec.smoothing_factor = 1;
    jpeg_start_compress(&codec, TRUE);
    while (codec.next_scanline < codec.image_height) {
        // Rows go straight from the image to the codec, without a buffer in between.
        auto row = static_cast<JSAMPROW>(data.RowPointer(codec.next_scanline, hxdaRead));
        jpeg_write_scanlines(&codec, &row, 1);
    }
    // Writes out what is still buffered, so it must come before the file is closed.
    jpeg_finish_compress(&codec);
    jpeg_destroy_compress(&codec);
    fclose(out);
}

void ReadJpeg(benchmark::State& state)
{
    const TemporaryFile file("bench", ".jpg");
    WriteWithLibjpeg(file.Path(), Picture(kPhotographSide).CreateDataAccess());
    const auto read = [&] { OpenStream(kJpeg, file.Path(), hxSTREAM_READ).Read().Close(); };
    Compare(state, {1.1, "libjpeg"}, read, [&] { ReadWithLibjpeg(file.Path()); });
    // Room for the decoded picture and a tenth more, but not for a second copy.
    MeasurePeakMemory(state, 1.1 * kPhotographBytes, read);
}
HX_BENCHMARK(ReadJpeg);

void WriteJpeg(benchmark::State& state)
{
    const TemporaryFile file("bench", ".jpg");
    const api::Image image = Picture(kPhotographSide);
    const auto write = [&] { OpenStream(kJpeg, file.Path(), hxSTREAM_WRITE).Write(image); };
    Compare(state, {1.1, "libjpeg"}, write,
            [&] { WriteWithLibjpeg(file.Path(), image.CreateDataAccess()); });
    // The picture exists already, so a tenth of its size is enough only if the stream doesn't copy
    // it whole.
    MeasurePeakMemory(state, 0.1 * kPhotographBytes, write);
}
HX_BENCHMARK(WriteJpeg);

} // namespace
} // namespace hx::bench
