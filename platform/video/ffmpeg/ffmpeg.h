#pragma once

// Owners for FFmpeg's objects, and what the decoder and the encoder share.

#include "platform/video/codecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace hx::video::ffmpeg {

struct Free {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

template <class T>
using Owned = std::unique_ptr<T, Free>;

/// Takes the result of an allocation.
template <class T>
Owned<T> Own(T* object)
{
    if (!object)
        throw std::bad_alloc();
    return Owned<T>(object);
}

/// Throws `code` with FFmpeg's reason if the result is one of its errors.
void CheckResult(int result, HRESULT code);

/// With the padding that FFmpeg's vector code needs.
Owned<AVFrame> NewFrame(int width, int height, AVPixelFormat format);

/// Changes the pixel format of frames.
class Converter {
public:
    /// Whatever fails is `failure`.
    void Convert(const AVFrame& source, AVFrame& target, HRESULT failure);

private:
    using Task = std::array<int, 6>;

    Owned<SwsContext> scaler_;
    Task task_{};
};

std::unique_ptr<FrameDecoder> NewDecoder(const FrameFormat& format, const Palette& palette);
std::unique_ptr<FrameEncoder> NewEncoder(const Compressor& compressor,
                                         const EncoderSettings& settings);

} // namespace hx::video::ffmpeg
