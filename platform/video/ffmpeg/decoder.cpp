/*
 * Decodes the chunks of a video stream through libavcodec. Decode sends a chunk, then moves what
 * the codec gives into frame_. LastPicture shows that frame as it is or converts it, so a Decode
 * that returned true has to come first. The pictures point into frames and palettes held here,
 * which is why they end with the next call.
 */
#include "platform/base/numeric.h"
#include "platform/video/ffmpeg/ffmpeg.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace hx::video::ffmpeg {
namespace {

constexpr Palette kGreyRamp = GreyRamp();
/// Twice 8K by 8K. A header that claims more is not believed.
constexpr std::int64_t kMostPixels = std::int64_t{1} << 27;

const AVCodec* FindDecoder(FourCc compression)
{
    const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
    // An unknown code gives the identifier of no codec, for which no decoder is found, so the one
    // check covers both.
    const AVCodec* codec = avcodec_find_decoder(av_codec_get_id(tags, compression));
    Require(codec, AVIERR_NOCOMPRESSOR, "There is no codec for the movie.");
    return codec;
}

bool IsGreyFormat(AVPixelFormat format)
{
    // The second component would be alpha.
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
    return description && description->nb_components <= 2;
}

Picture ViewOf(const AVFrame& frame, PixelLayout layout, const Palette* palette = nullptr)
{
    return {frame.width, frame.height, layout, frame.data[0], frame.linesize[0], palette};
}

class Decoder final : public FrameDecoder {
public:
    Decoder(const FrameFormat& format, const Palette& palette)
        : codec_(Own(avcodec_alloc_context3(FindDecoder(format.compression)))),
          filePalette_(palette)
    {
        codec_->width = format.width;
        codec_->height = std::abs(format.height);
        codec_->codec_tag = format.compression;
        codec_->bits_per_coded_sample = format.bitCount;
        codec_->max_pixels = kMostPixels;
        if (!format.extra.empty())
            SetExtraData(format.extra);
        CheckResult(avcodec_open2(codec_.get(), nullptr, nullptr), AVIERR_NOCOMPRESSOR);
    }

    bool Decode(ByteSpan chunk) override
    {
        // An empty chunk starts or continues draining. Further null packets are refused, which is
        // ignored, and Receive gives one held picture a call. After that the codec takes chunks
        // again only once Restart has flushed it.
        if (!chunk.empty())
            Send(chunk);
        else
            avcodec_send_packet(codec_.get(), nullptr);

        bool received = Receive();
        // A chunk is one frame. The decoder would take no other while more of this one is left.
        while (received && !chunk.empty() && Receive()) {
        }
        return received;
    }

    void Restart() override
    {
        avcodec_flush_buffers(codec_.get());
        needsPalette_ = true;
    }

    Picture LastPicture() override
    {
        const auto format = static_cast<AVPixelFormat>(frame_->format);
        switch (format) {
        case AV_PIX_FMT_PAL8:
            // The frame's second plane holds the 256 entries. They are copied because the picture
            // refers to a Palette.
            std::memcpy(palette_.data(), frame_->data[1], sizeof palette_);
            return ViewOf(*frame_, PixelLayout::Indexed, &palette_);
        case AV_PIX_FMT_RGB555LE:
            return ViewOf(*frame_, PixelLayout::Rgb555);
        default:
            return IsGreyFormat(format)
                       ? ViewOf(FrameIn(AV_PIX_FMT_GRAY8), PixelLayout::Indexed, &kGreyRamp)
                       : ViewOf(FrameIn(AV_PIX_FMT_RGB24), PixelLayout::Rgb);
        }
    }

private:
    void SetExtraData(ByteSpan extra)
    {
        // The codec context frees this copy, so it has to come from FFmpeg's allocator. The zeroed
        // padding is there because bit readers may read past the end.
        void* copy = av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        Require(copy, E_OUTOFMEMORY);
        codec_->extradata =
            static_cast<std::uint8_t*>(std::memcpy(copy, extra.data(), extra.size()));
        codec_->extradata_size = Narrow<int>(extra.size());
    }

    void Send(ByteSpan chunk)
    {
        // av_new_packet would overwrite the fields without freeing the last chunk's buffer.
        av_packet_unref(packet_.get());
        CheckResult(av_new_packet(packet_.get(), Narrow<int>(chunk.size())), E_OUTOFMEMORY);
        std::ranges::copy(chunk, packet_->data);
        // The exchange stands first, so the flag is cleared whatever the depth. The table goes
        // with the first chunk after a start or restart; later chunks rely on the codec to keep
        // it.
        if (std::exchange(needsPalette_, false) && codec_->bits_per_coded_sample <= 8) {
            void* table =
                av_packet_new_side_data(packet_.get(), AV_PKT_DATA_PALETTE, sizeof filePalette_);
            Require(table, E_OUTOFMEMORY);
            std::memcpy(table, filePalette_.data(), sizeof filePalette_);
        }
        CheckResult(avcodec_send_packet(codec_.get(), packet_.get()), AVIERR_FILEREAD);
    }

    bool Receive()
    {
        const int result = avcodec_receive_frame(codec_.get(), incoming_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return false;
        CheckResult(result, AVIERR_FILEREAD);
        // avcodec_receive_frame clears the frame it is given even if nothing comes. With a second
        // frame to receive into, the last picture outlives an empty result.
        std::swap(frame_, incoming_);
        return true;
    }

    const AVFrame& FrameIn(AVPixelFormat format)
    {
        if (frame_->format == format)
            return *frame_;
        // The buffer is reused while size and format stay the same.
        if (!converted_ || converted_->format != format || converted_->width != frame_->width ||
            converted_->height != frame_->height)
            converted_ = NewFrame(frame_->width, frame_->height, format);
        converter_.Convert(*frame_, *converted_, AVIERR_FILEREAD);
        return *converted_;
    }

    const Owned<AVCodecContext> codec_;
    const Owned<AVPacket> packet_ = Own(av_packet_alloc());
    Owned<AVFrame> frame_ = Own(av_frame_alloc());
    Owned<AVFrame> incoming_ = Own(av_frame_alloc());
    Owned<AVFrame> converted_;
    Converter converter_;

    const Palette filePalette_;
    bool needsPalette_ = true;
    Palette palette_{};
};

} // namespace

std::unique_ptr<FrameDecoder> NewDecoder(const FrameFormat& format, const Palette& palette)
{
    return std::make_unique<Decoder>(format, palette);
}

} // namespace hx::video::ffmpeg
