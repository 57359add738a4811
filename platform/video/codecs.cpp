/*
 * Lists the compressors that movies can be written with, and loads the module that does the
 * compressing when it is first needed.
 */
#include "platform/video/codecs.h"

#include "platform/base/library_folder.h"
#include "platform/com/shared_library.h"

namespace hx::video {
namespace {

constexpr Compressor kCompressors[] = {
    {MakeFourCc("MJPG"), u"Motion JPEG", "mjpeg", "yuvj420p", "yuvj422p"},
    {MakeFourCc("FFV1"), u"FFV1 (lossless)", "ffv1", "gray", "bgr0"},
    {MakeFourCc("HFYU"), u"Huffyuv (lossless)", "huffyuv", "rgb24", "rgb24"},
    {MakeFourCc("MSVC"), u"Video 1", "msvideo1", "rgb555le", "rgb555le"},
    {MakeFourCc("cvid"), u"Cinepak", "cinepak", "rgb24", "rgb24"},
    {MakeFourCc("FMP4"), u"MPEG-4", "mpeg4", "yuv420p", "yuv420p"},
};

} // namespace

const Codecs& LoadCodecs()
{
    // Both statics are set on the first call, the module before the function looked up in it. If
    // either throws, the next call tries again.
    static const SharedLibrary module(LibraryFolder() / "libhx_video_codecs.so");
    static const Codecs* codecs = module.Function<decltype(HxVideoCodecs)>("HxVideoCodecs")();
    return *codecs;
}

std::span<const Compressor> Compressors()
{
    return kCompressors;
}

bool CanCompress(int bitCount)
{
    return bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

} // namespace hx::video
