/*
 * Times the reading of an AVI movie through the stream, as a whole and by frame list, against
 * FFmpeg decoding the same file. It also compares the time with that for a quarter of the frames,
 * and measures the memory used when frames are loaded on demand. Each benchmark first writes its
 * own movie to a temporary file, outside the timing.
 */
#include "bench/support/pictures.h"
#include "bench/support/ratio.h"
#include "platform/files/temporary.h"
#include "platform/video/video_types.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace hx::bench {
namespace {

constexpr std::u16string_view kAvi = u"HxStreamLib.HxStreamavi";
constexpr int kSide = 320;
constexpr int kFrames = 1000;
// One frame as RGB with a byte per channel: 307,200 bytes.
constexpr int kFrameBytes = 3 * kSide * kSide;

// A movie file that exists for as long as the object. The constructor can use the file although it
// is declared last, because members are initialised before the body runs.
struct Movie {
    explicit Movie(int frames)
    {
        const api::Stream stream = Open(hxSTREAM_WRITE);
        // Chosen before the write that uses it.
        stream.SetCompression(video::MakeFourCc("FMP4"));
        stream.Write(Picture(kSide, frames));
    }

    api::Stream Open(hxfmFileMode mode = hxSTREAM_READ) const
    {
        return OpenStream(kAvi, file.Path(), mode);
    }

    // Leaves both optional arguments out and receives the frames in the image passed last, which
    // is closed again so that passes don't pile up.
    void ReadFrames() const
    {
        api::Image image;
        Open().ReadFrames(Variant::Missing(), Variant::Missing(), hxlfNoFlags, image);
        image.Close();
    }

    const TemporaryFile file{"bench", ".avi"};
};

/// To the same RGB values. Every frame goes into the same buffer, whereas the stream has to keep
/// them all.
void DecodeWithFFmpeg(const Movie& movie)
{
    AVFormatContext* file = nullptr;
    Require(avformat_open_input(&file, movie.file.Path().c_str(), nullptr, nullptr) == 0, E_FAIL);
    // The movie is written from pictures alone, so its first stream is the video.
    const AVCodecParameters* parameters = file->streams[0]->codecpar;
    AVCodecContext* codec = avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id));
    avcodec_parameters_to_context(codec, parameters);
    Require(avcodec_open2(codec, nullptr, nullptr) == 0, E_FAIL);
    // Keeps the size and only converts the colours. The flags ask for exact rounding, since the
    // values are to match those of the stream.
    SwsContext* scaler =
        sws_getContext(kSide, kSide, AV_PIX_FMT_YUV420P, kSide, kSide, AV_PIX_FMT_RGB24,
                       SWS_BICUBIC | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Starts without a buffer. The scaler allocates one for the first frame.
    AVFrame* rgb = av_frame_alloc();
    for (; av_read_frame(file, packet) == 0; av_packet_unref(packet)) {
        // Expects a frame straight after each packet. A codec that held frames back would have
        // none ready yet, and the check would fail.
        Require(avcodec_send_packet(codec, packet) == 0 &&
                    avcodec_receive_frame(codec, frame) == 0 &&
                    sws_scale_frame(scaler, rgb, frame) >= 0,
                E_FAIL);
    }
    av_frame_free(&rgb);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    avcodec_free_context(&codec);
    avformat_close_input(&file);
}

void ReadMovie(benchmark::State& state)
{
    const Movie movie(kFrames);
    Compare(
        state, {1.5, "FFmpeg"}, [&] { movie.Open().Read().Close(); },
        [&] { DecodeWithFFmpeg(movie); });
}
HX_BENCHMARK(ReadMovie);

void ReadMovieByFrameList(benchmark::State& state)
{
    const Movie movie(kFrames);
    Compare(
        state, {1.5, "FFmpeg"}, [&] { movie.ReadFrames(); }, [&] { DecodeWithFFmpeg(movie); });
}
HX_BENCHMARK(ReadMovieByFrameList);

void GrowthOfReadingMovie(benchmark::State& state)
{
    const Movie movie(kFrames);
    const Movie quarter(kFrames / 4);
    // Four times the frames should take about four times as long, so 4.5 leaves a little room for
    // noise.
    Compare(
        state, {4.5, "a quarter of the frames"}, [&] { movie.ReadFrames(); },
        [&] { quarter.ReadFrames(); });
}
HX_BENCHMARK(GrowthOfReadingMovie);

void MemoryOfMovieOnDemand(benchmark::State& state)
{
    const Movie movie(kFrames);
    // Room for 16 frames, 4,915,200 bytes, where the whole movie would take 307,200,000.
    MeasurePeakMemory(state, 16 * kFrameBytes, [&] {
        const api::Image image = movie.Open().Read(hxicfNeverLoadWhole);
        // Each access is a temporary that is gone before the next frame is asked for, so the loop
        // itself holds on to no pixels.
        for (int frame = 0; frame < kFrames; ++frame)
            image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, frame)
                .RowPointer(0, hxdaRead);
        image.Close();
    });
}
HX_BENCHMARK(MemoryOfMovieOnDemand);

} // namespace
} // namespace hx::bench
