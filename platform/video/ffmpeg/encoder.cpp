/*
 * Compresses frames of grey or RGB bytes through libavcodec, one packet for each frame. Encode
 * copies the bytes into given_, converts them into converted_ in the codec's pixel format, and
 * sends that. The codec is set up without reordering, and Encode relies on getting its packet at
 * once.
 */
#include "platform/base/error.h"
#include "platform/video/ffmpeg/ffmpeg.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace hx::video::ffmpeg {
namespace {

/// From 1, the finest, to 31. Left to themselves the lossy codecs aim at a very low bit rate.
constexpr int kQuantizer = 3;
/// MPEG-4 keeps its time base in 16 bits.
constexpr int kLargestTimeBase = 65535;
constexpr int kColorBitCount = 24;

const AVCodec* FindEncoder(const Compressor& compressor)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(compressor.encoder);
    Require(codec, AVIERR_NOCOMPRESSOR, "The compressor is not installed.");
    return codec;
}

class Encoder final : public FrameEncoder {
public:
    Encoder(const Compressor& compressor, const EncoderSettings& settings)
        : code_(compressor.code), codec_(Own(avcodec_alloc_context3(FindEncoder(compressor))))
    {
        const double rate = std::clamp<double>(settings.framesPerSecond, 1, kLargestTimeBase);
        codec_->width = settings.width;
        codec_->height = settings.height;
        codec_->pix_fmt =
            av_get_pix_fmt(settings.isGrey ? compressor.greyFormat : compressor.colorFormat);
        // The length of one frame as a fraction: 25 frames a second give 1/25, and 12.5 give 2/25.
        codec_->time_base = av_d2q(1 / rate, kLargestTimeBase);
        codec_->gop_size = codec_->keyint_min = settings.keyFrameInterval;
        // B-frames would wait for later frames, and Encode could not fetch a packet right after
        // each send.
        codec_->max_b_frames = 0;
        // Selects a fixed quality instead of a bit rate. The quality is in lambda units, here 3 *
        // 118 = 354.
        codec_->flags |= AV_CODEC_FLAG_QSCALE;
        codec_->global_quality = kQuantizer * FF_QP2LAMBDA;
        Require(avcodec_open2(codec_.get(), nullptr, nullptr) >= 0, AVIERR_NOCOMPRESSOR,
                "The compressor does not take frames of this size.");

        given_ = NewFrame(settings.width, settings.height,
                          settings.isGrey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_RGB24);
        rowBytes_ = settings.width * (settings.isGrey ? 1 : 3);
        converted_ = NewFrame(settings.width, settings.height, codec_->pix_fmt);
    }

    FrameFormat Format() const override
    {
        // The codec may set the depth and the extra data when it is opened, so both are read from
        // it afterwards. A depth of 0 becomes 24.
        const int bits = codec_->bits_per_coded_sample;
        return {
            .width = codec_->width,
            .height = codec_->height,
            .bitCount = static_cast<std::uint16_t>(bits > 0 ? bits : kColorBitCount),
            .compression = code_,
            .extra = Bytes(codec_->extradata, codec_->extradata + codec_->extradata_size),
        };
    }

    Chunk Encode(ByteSpan pixels) override
    {
        // The rows of given_ may be padded, while those of the input are not, so each side has its
        // own stride.
        av_image_copy_plane(given_->data[0], given_->linesize[0], pixels.data(), rowBytes_,
                            rowBytes_, given_->height);
        // The codec may still hold a reference to the last frame; converted_ then gets a new
        // buffer instead of changing that one.
        CheckResult(av_frame_make_writable(converted_.get()), E_OUTOFMEMORY);
        converter_.Convert(*given_, *converted_, AVIERR_CANTCOMPRESS);
        converted_->pts = framesDone_++;
        converted_->quality = codec_->global_quality;
        CheckResult(avcodec_send_frame(codec_.get(), converted_.get()), AVIERR_CANTCOMPRESS);
        // Releases the last packet, and with it the data of the Chunk returned before.
        CheckResult(avcodec_receive_packet(codec_.get(), packet_.get()), AVIERR_CANTCOMPRESS);
        return {{packet_->data, std::size_t(packet_->size)},
                (packet_->flags & AV_PKT_FLAG_KEY) != 0};
    }

private:
    const FourCc code_;
    const Owned<AVCodecContext> codec_;
    const Owned<AVPacket> packet_ = Own(av_packet_alloc());
    Owned<AVFrame> given_;
    Owned<AVFrame> converted_;
    Converter converter_;
    int rowBytes_ = 0;
    std::int64_t framesDone_ = 0;
};

} // namespace

std::unique_ptr<FrameEncoder> NewEncoder(const Compressor& compressor,
                                         const EncoderSettings& settings)
{
    return std::make_unique<Encoder>(compressor, settings);
}

} // namespace hx::video::ffmpeg
