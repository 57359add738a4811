/*
 * Times the JPEG 2000 stream against OpenJPEG called directly, once for reading and once for
 * writing, on one RGB picture of 8 bits a sample. Compare gets the stream's closure first and the
 * library's second, with a ratio and the name of the peer. The picture is made before either
 * closure runs, so its cost stays out of both.
 */
#include "bench/support/pictures.h"
#include "bench/support/ratio.h"
#include "platform/files/temporary.h"

#include <openjpeg.h>

namespace hx::bench {
namespace {

using std::filesystem::path;

constexpr std::u16string_view kJp2 = u"HxStreamLib.HxStreamJP2";
constexpr int kSide = kPhotographSide;

/// Stops at the planes, which the stream also has to interleave.
void ReadWithOpenJpeg(const path& file)
{
    opj_stream_t* in = opj_stream_create_default_file_stream(file.c_str(), true);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* image = nullptr;
    // The order is OpenJPEG's own: the header call creates the image that the decode then fills,
    // and && stops at the first failure.
    Require(opj_setup_decoder(codec, &parameters) && opj_read_header(in, codec, &image) &&
                opj_decode(codec, in, image) && opj_end_decompress(codec, in),
            E_FAIL);
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(in);
}

opj_image_t* PlanesOf(const api::ImageData& data)
{
    opj_image_cmptparm_t layout{};
    // A step of 1 both ways means that no plane is subsampled. The fields left at zero make the
    // samples unsigned and start them at the origin.
    layout.dx = layout.dy = 1;
    layout.w = layout.h = kSide;
    layout.prec = 8;
    opj_image_cmptparm_t layouts[] = {layout, layout, layout};
    opj_image_t* image = opj_image_create(3, layouts, OPJ_CLRSPC_SRGB);
    // The encoder takes the picture's extent from the image itself, and opj_image_create sets only
    // the planes' sizes.
    image->x1 = image->y1 = kSide;
    for (int y = 0; y < kSide; ++y) {
        const auto* row = static_cast<const BYTE*>(data.RowPointer(y, hxdaRead));
        // The row is interleaved, the planes are not: i = 7 is the second sample of pixel 2, so it
        // goes to comps[1] at y * kSide + 2.
        for (int i = 0; i < 3 * kSide; ++i)
            image->comps[i % 3].data[y * kSide + i / 3] = row[i];
    }
    return image;
}

void WriteWithOpenJpeg(const path& file, const api::ImageData& data)
{
    opj_image_t* image = PlanesOf(data);
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // Turns on the transform across the three components, which needs planes of equal size, as
    // PlanesOf makes them.
    parameters.tcp_mct = 1;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_stream_t* out = opj_stream_create_default_file_stream(file.c_str(), false);
    Require(opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, out) &&
                opj_encode(codec, out) && opj_end_compress(codec, out),
            E_FAIL);
    // This also closes the file.
    opj_stream_destroy(out);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
}

void ReadJpeg2000(benchmark::State& state)
{
    const TemporaryFile file("bench", ".jp2");
    OpenStream(kJp2, file.Path(), hxSTREAM_WRITE).Write(Picture(kSide));
    Compare(
        state, {1.2, "OpenJPEG"},
        [&] { OpenStream(kJp2, file.Path(), hxSTREAM_READ).Read().Close(); },
        [&] { ReadWithOpenJpeg(file.Path()); });
}
HX_BENCHMARK(ReadJpeg2000);

void WriteJpeg2000(benchmark::State& state)
{
    const TemporaryFile file("bench", ".jp2");
    const api::Image image = Picture(kSide);
    Compare(
        state, {1.2, "OpenJPEG"},
        [&] { OpenStream(kJp2, file.Path(), hxSTREAM_WRITE).Write(image); },
        [&] { WriteWithOpenJpeg(file.Path(), image.CreateDataAccess()); });
}
HX_BENCHMARK(WriteJpeg2000);

} // namespace
} // namespace hx::bench
