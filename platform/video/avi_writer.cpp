/*
 * Turns frames that a caller gives row by row into samples of an AVI file. The settings choose one
 * of two paths at construction: without a compressor a frame becomes a bitmap with padded rows,
 * bottom row first; with one it becomes a tight top-down frame, and the encoder's chunk is
 * written. Both paths fill the same buffer anew for each frame. The text, if there is one, is
 * written before the first frame.
 */
#include "platform/video/avi_writer.h"

#include "platform/base/numeric.h"
#include "platform/video/picture_rows.h"

#include <algorithm>

namespace hx::video {
namespace {

constexpr int kColorBitCount = 24;
constexpr std::uint32_t kUsualRate = 30;
constexpr std::uint32_t kRateScale = 10000;
constexpr std::int32_t kDefaultQuality = -1;
constexpr std::size_t kVideoNumber = 0;
constexpr std::size_t kInfoNumber = 1;

bool IsGrey(const MoviePixels& pixels)
{
    return pixels.bitCount != kColorBitCount && !pixels.palette;
}

std::unique_ptr<FrameEncoder> EncoderFor(const MovieSettings& settings)
{
    if (settings.compressor == 0)
        return nullptr;
    const MoviePixels& pixels = settings.pixels;
    const auto compressor =
        std::ranges::find(Compressors(), settings.compressor, &Compressor::code);
    // Checked before the iterator is dereferenced and before the codec module is loaded. Frames of
    // 1 or 4 bits end here.
    Require(compressor != Compressors().end() && CanCompress(pixels.bitCount), AVIERR_NOCOMPRESSOR,
            "There is no such compressor for these frames.");
    const double rate = settings.framesPerSecond > 0 ? settings.framesPerSecond : kUsualRate;
    return LoadCodecs().NewEncoder(*compressor, {pixels.width, pixels.height, IsGrey(pixels), rate,
                                                 settings.keyFrameInterval});
}

FrameFormat BitmapFormat(const MoviePixels& pixels)
{
    FrameFormat format{pixels.width, pixels.height, static_cast<std::uint16_t>(pixels.bitCount)};
    if (pixels.bitCount == kColorBitCount)
        return format;
    // 4 bits give 16 entries, and a grey ramp of 16 steps rises by 255 / 15 = 17, from 0x000000
    // over 0x111111 to 0xFFFFFF.
    format.colorsUsed = 1 << pixels.bitCount;
    const Palette palette = pixels.palette.value_or(GreyRamp(format.colorsUsed));
    ByteWriter table;
    for (const std::uint32_t color : std::span(palette).first(format.colorsUsed))
        table.U32(color);
    format.extra = table.Release();
    return format;
}

std::vector<StreamDescription> StreamsOf(const MovieSettings& settings, const FrameFormat& format)
{
    // The rate is stored as a fraction: 12.5 frames a second become 125000 / 10000. A positive
    // rate too small for that scale is raised to 1 below, so that it does not become 0.
    const auto scaled = Saturate<std::uint32_t>(settings.framesPerSecond * kRateScale);
    const bool hasRate = settings.framesPerSecond > 0;
    const std::uint32_t scale = hasRate ? kRateScale : 1;
    const std::uint32_t rate = hasRate ? std::max(scaled, 1u) : kUsualRate;

    std::vector<StreamDescription> streams{{
        .handler = settings.compressor,
        .scale = scale,
        .rate = rate,
        .quality = kDefaultQuality,
        .name = "Video",
        .chunkKind = settings.compressor != 0 ? "dc" : "db",
        .format = EncodeFrameFormat(format),
    }};
    // Comes second, so that its place in the list agrees with kInfoNumber.
    if (!settings.info.empty()) {
        streams.push_back({
            .type = kTextStream,
            .scale = scale,
            .rate = rate,
            .name = "Info",
            .chunkKind = "tx",
            .format = ByteWriter().U32(settings.info.size()).Release(),
        });
    }
    return streams;
}

} // namespace

// The members are initialised in the order of their declaration, and each needs the ones before
// it: the format comes from the encoder, and the muxer's streams from the format.
AviWriter::AviWriter(File& file, const MovieSettings& settings)
    : pixels_(settings.pixels),
      encoder_(EncoderFor(settings)),
      format_(encoder_ ? encoder_->Format() : BitmapFormat(pixels_)),
      muxer_(file, StreamsOf(settings, format_), pixels_.width, pixels_.height)
{
    // The same condition as in StreamsOf, since otherwise the sample would belong to a stream that
    // was not described.
    if (!settings.info.empty())
        muxer_.WriteSample(kInfoNumber, AsBytes(settings.info), true);
}

void AviWriter::WriteFrame(const RowSource& rowAt)
{
    if (encoder_)
        WriteCompressed(rowAt);
    else
        WriteBitmap(rowAt);
}

void AviWriter::WriteBitmap(const RowSource& rowAt)
{
    const std::size_t stride = format_.RowBytes();
    frame_.resize(stride * pixels_.height);
    for (int y = 0; y < pixels_.height; ++y) {
        const ByteSpan row = rowAt(y);
        // Of 4 rows, row 0 lands at 3 * stride. Only the bytes that the row has are written, so it
        // may be shorter than the stride but not longer.
        const auto target =
            std::span(frame_).subspan((pixels_.height - 1 - y) * stride, row.size());
        // Exchanging red and blue is the same in both directions.
        if (pixels_.bitCount == kColorBitCount)
            ConvertRowToRgb(PixelLayout::Bgr, nullptr, row.data(), target);
        else
            std::ranges::copy(row, target.begin());
    }
    muxer_.WriteSample(kVideoNumber, frame_, true);
}

void AviWriter::WriteCompressed(const RowSource& rowAt)
{
    // Indices with a palette are spread to RGB below and so count as colour: 5 pixels take 15
    // bytes, but 5 if they are grey.
    const std::size_t stride = std::size_t(pixels_.width) * (IsGrey(pixels_) ? 1 : 3);
    frame_.resize(stride * pixels_.height);
    for (int y = 0; y < pixels_.height; ++y) {
        const ByteSpan row = rowAt(y);
        const auto target = std::span(frame_).subspan(y * stride, stride);
        if (pixels_.palette)
            ConvertRowToRgb(PixelLayout::Indexed, &*pixels_.palette, row.data(), target);
        else
            std::ranges::copy(row, target.begin());
    }
    // The chunk's data last only until the next frame, so they are written at once.
    const FrameEncoder::Chunk chunk = encoder_->Encode(frame_);
    muxer_.WriteSample(kVideoNumber, chunk.data, chunk.isKey);
}

} // namespace hx::video
