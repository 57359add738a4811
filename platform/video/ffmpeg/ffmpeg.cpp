/*
 * Holds what the decoder and the encoder share, which is error checks, frame buffers and pixel
 * conversion, and exports the function by which the program reaches the module. That function
 * returns one Module, which passes requests on to the two factories.
 */
#include "platform/video/ffmpeg/ffmpeg.h"

#include "platform/base/error.h"

namespace hx::video::ffmpeg {
namespace {

/// The fast paths round coarsely, and differently on each kind of processor.
constexpr int kScalerFlags = SWS_BICUBIC | SWS_BITEXACT | SWS_ACCURATE_RND;

class Module final : public Codecs {
public:
    /// Failures reach the caller as errors, and have no business on its console.
    Module() { av_log_set_level(AV_LOG_QUIET); }

    std::unique_ptr<FrameDecoder> NewDecoder(const FrameFormat& format,
                                             const Palette& palette) const override
    {
        return ffmpeg::NewDecoder(format, palette);
    }

    std::unique_ptr<FrameEncoder> NewEncoder(const Compressor& compressor,
                                             const EncoderSettings& settings) const override
    {
        return ffmpeg::NewEncoder(compressor, settings);
    }
};

/// The scaler knows only what the pixel format implies.
void UseColorsOf(const AVFrame& source, SwsContext* scaler)
{
    int *from, *to;
    int fromFull, toFull, brightness, contrast, saturation;
    // Fails for conversions that have no such settings, and the scaler then stays as it was made.
    if (sws_getColorspaceDetails(scaler, &from, &fromFull, &to, &toFull, &brightness, &contrast,
                                 &saturation) < 0)
        return;
    // The matrix comes from the frame, and the range is full if either the scaler's own setting or
    // the frame says so. The target's settings and the rest go back unchanged.
    sws_setColorspaceDetails(scaler, sws_getCoefficients(source.colorspace),
                             fromFull || source.color_range == AVCOL_RANGE_JPEG, to, toFull,
                             brightness, contrast, saturation);
}

} // namespace

void CheckResult(int result, HRESULT code)
{
    if (result >= 0)
        return;
    char reason[AV_ERROR_MAX_STRING_SIZE];
    Throw(code, av_make_error_string(reason, sizeof reason, result));
}

Owned<AVFrame> NewFrame(int width, int height, AVPixelFormat format)
{
    Owned<AVFrame> frame = Own(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    // Needs the size and format set above. The 0 lets FFmpeg choose the alignment.
    CheckResult(av_frame_get_buffer(frame.get(), 0), E_OUTOFMEMORY);
    return frame;
}

void Converter::Convert(const AVFrame& source, AVFrame& target, HRESULT failure)
{
    const Task task{source.width,      source.height,      source.format,
                    source.colorspace, source.color_range, target.format};
    // A scaler is kept for as long as the frames are alike. The target's size is not compared, so
    // for one converter it has to follow from the source's.
    if (!scaler_ || task != task_) {
        scaler_.reset(sws_getContext(source.width, source.height, AVPixelFormat(source.format),
                                     target.width, target.height, AVPixelFormat(target.format),
                                     kScalerFlags, nullptr, nullptr, nullptr));
        Require(scaler_, failure, "The pixels of the movie cannot be converted.");
        UseColorsOf(source, scaler_.get());
        task_ = task;
    }
    CheckResult(sws_scale(scaler_.get(), source.data, source.linesize, 0, source.height,
                          target.data, target.linesize),
                failure);
}

} // namespace hx::video::ffmpeg

const hx::video::Codecs* HxVideoCodecs()
{
    // Made on the first call and kept until the program ends, so the caller does not own it.
    static const hx::video::ffmpeg::Module module;
    return &module;
}
