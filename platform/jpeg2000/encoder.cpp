#include "platform/jpeg2000/encoder.h"

#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/jpeg2000/codec_session.h"

#include <algorithm>

namespace hx::jpeg2000 {
namespace {

/// The peak signal-to-noise ratio that a quality aims at, in decibels: from plainly blurred to
/// errors below one level in 256.
float TargetDecibels(int quality)
{
    constexpr float kLowestDecibels = 20;
    constexpr float kDecibelsPerStep = 0.35f;
    return kLowestDecibels + kDecibelsPerStep * float(quality);
}

/// Tiles of about this side, so that a cancel is seen between tiles and no more than a band of
/// rows is held at once. An image that fits one is coded as one tile.
constexpr std::int32_t kTileSide = 1024;

/// Tiles of nearly equal size, so that none at the edge is a sliver.
struct TileGrid {
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;

    explicit TileGrid(const ImageFormat& format)
        : columns(CeilDiv(format.width, kTileSide)),
          rows(CeilDiv(format.height, kTileSide)),
          width(CeilDiv(format.width, columns)),
          height(CeilDiv(format.height, rows))
    {
    }

    static std::int32_t CeilDiv(std::int32_t a, std::int32_t b) { return (a + b - 1) / b; }
};

opj_cparameters_t ParametersFor(const ImageFormat& format, const TileGrid& tiles,
                                std::optional<int> quality)
{
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_mct = format.channels == 3;
    if (tiles.columns * tiles.rows > 1) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = tiles.width;
        parameters.cp_tdy = tiles.height;
    }
    // Each further resolution halves a tile, which must not vanish; the last tile of a row or
    // column is the smallest.
    const std::int32_t smallest =
        std::min({tiles.width, tiles.height, format.width - (tiles.columns - 1) * tiles.width,
                  format.height - (tiles.rows - 1) * tiles.height});
    parameters.numresolution =
        std::min(parameters.numresolution, int(std::bit_width(unsigned(smallest))));
    if (quality) {
        parameters.irreversible = 1;
        parameters.cp_fixed_quality = 1;
        parameters.tcp_distoratio[0] = TargetDecibels(*quality);
    } else {
        parameters.cp_disto_alloc = 1;
    }
    return parameters;
}

ImagePtr CreateImage(const ImageFormat& format)
{
    opj_image_cmptparm_t component{};
    component.dx = component.dy = 1;
    component.w = format.width;
    component.h = format.height;
    component.prec = format.bits;
    std::vector components(format.channels, component);

    // The samples are given tile by tile, so the image holds none.
    ImagePtr image(opj_image_tile_create(components.size(), components.data(),
                                         format.channels == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    Require(image, E_OUTOFMEMORY);
    image->x1 = format.width;
    image->y1 = format.height;
    return image;
}

/// Rows of the image, taken a band of tiles at a time and handed to the codec tile by tile, each
/// component after the other as the codec wants them. A sample with more bits than the format has
/// would spoil its neighbours too, so it is clipped.
class TileWriter {
public:
    TileWriter(const ImageFormat& format, const TileGrid& tiles)
        : format_(format),
          tiles_(tiles),
          band_(format.RowBytes() * tiles.height),
          tile_(format.SampleBytes() * format.channels * tiles.width * tiles.height)
    {
    }

    void TakeBand(std::int32_t bandRow, const RowSource& rowAt)
    {
        top_ = bandRow * tiles_.height;
        rows_ = std::min(tiles_.height, format_.height - top_);
        for (std::int32_t y = 0; y < rows_; ++y) {
            const ByteSpan row = rowAt(top_ + y);
            Require(row.size() >= format_.RowBytes(), E_INVALIDARG);
            std::copy_n(row.data(), format_.RowBytes(), &band_[y * format_.RowBytes()]);
        }
    }

    /// The samples of a tile of the band, for opj_write_tile.
    MutableByteSpan Tile(std::int32_t column)
    {
        const std::int32_t left = column * tiles_.width;
        const std::int32_t width = std::min(tiles_.width, format_.width - left);
        const std::size_t bytes = format_.SampleBytes() * format_.channels * width * rows_;
        if (format_.SampleBytes() == 1)
            Split<std::uint8_t>(left, width);
        else
            Split<std::uint16_t>(left, width);
        return {tile_.data(), bytes};
    }

private:
    template <class Sample>
    void Split(std::int32_t left, std::int32_t width)
    {
        const std::size_t pixelBytes = format_.channels * sizeof(Sample);
        const Sample largest = static_cast<Sample>((1u << format_.bits) - 1);
        Sample* out = reinterpret_cast<Sample*>(tile_.data());
        for (std::int32_t channel = 0; channel < format_.channels; ++channel) {
            for (std::int32_t y = 0; y < rows_; ++y) {
                const std::uint8_t* in =
                    &band_[y * format_.RowBytes() + left * pixelBytes + channel * sizeof(Sample)];
                for (std::int32_t x = 0; x < width; ++x, in += pixelBytes)
                    *out++ = std::min(Load<Sample>(in), largest);
            }
        }
    }

    const ImageFormat format_;
    const TileGrid tiles_;
    std::vector<std::uint8_t> band_;
    std::vector<std::uint8_t> tile_;
    std::int32_t top_ = 0;
    std::int32_t rows_ = 0;
};

} // namespace

void WriteJp2(File& file, const ImageFormat& format, const EncoderOptions& options,
              const RowSource& rowAt)
{
    Require(format.width > 0 && format.height > 0 && format.bits >= 1 && format.bits <= 16 &&
                (format.channels == 1 || format.channels == 3),
            E_INVALIDARG);
    const TileGrid tiles(format);
    const ImagePtr image = CreateImage(format);
    const std::size_t start = FormatJp2Header(format, options.resolution, 0).size();
    const CodecSession session(
        [&](std::uint64_t offset, MutableByteSpan bytes) { file.WriteAt(start + offset, bytes); });
    opj_cparameters_t parameters = ParametersFor(format, tiles, options.quality);
    session.Check(opj_setup_encoder(session.Codec(), &parameters, image.get()));
    session.Check(opj_start_compress(session.Codec(), image.get(), session.Stream()));

    TileWriter writer(format, tiles);
    for (std::int32_t bandRow = 0; bandRow < tiles.rows; ++bandRow) {
        writer.TakeBand(bandRow, rowAt);
        for (std::int32_t column = 0; column < tiles.columns; ++column) {
            if (options.betweenTiles)
                options.betweenTiles();
            const MutableByteSpan tile = writer.Tile(column);
            session.Check(opj_write_tile(session.Codec(), bandRow * tiles.columns + column,
                                         tile.data(), Narrow<OPJ_UINT32>(tile.size()),
                                         session.Stream()));
        }
    }
    session.Check(opj_end_compress(session.Codec(), session.Stream()));
    file.WriteAt(0, FormatJp2Header(format, options.resolution, file.Size() - start));
}

} // namespace hx::jpeg2000
