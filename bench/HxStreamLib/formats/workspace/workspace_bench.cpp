/*
 * Times 24 frames written and read as a workspace against the same frames in one TIFF file. Both
 * sides go through streams of the same library, so the ratio is about the two layouts and not
 * about a foreign codec. Files holds the picture and both paths, and each benchmark runs
 * uncompressed and with LZW.
 */
#include "bench/support/pictures.h"
#include "bench/support/ratio.h"
#include "platform/files/temporary.h"

namespace hx::bench {
namespace {

constexpr std::u16string_view kWorkspace = u"HxStreamLib.HxStreamlmw";
constexpr std::u16string_view kTiff = u"HxStreamLib.HxStreamtif";
constexpr int kSide = 1024;
constexpr int kFrames = 24;

/// The same frames as a workspace and as one TIFF file. The argument is their compression.
struct Files {
    // range() is the value registered with Arg, so a benchmark that builds this must be registered
    // with one.
    explicit Files(const benchmark::State& state) : compression(static_cast<LONG>(state.range())) {}

    void Write(std::u16string_view format, const TemporaryFile& file) const
    {
        const api::Stream stream = OpenStream(format, file.Path(), hxSTREAM_WRITE);
        stream.SetCompression(compression);
        stream.Write(image);
    }

    const LONG compression;
    const api::Image image = Picture(kSide, kFrames);
    const TemporaryFile workspace{"bench", ".lmw"};
    const TemporaryFile tiff{"bench", ".tif"};
};

void WriteWorkspace(benchmark::State& state)
{
    const Files files(state);
    Compare(
        state, {2, "one TIFF file"}, [&] { files.Write(kWorkspace, files.workspace); },
        [&] { files.Write(kTiff, files.tiff); });
}
HX_BENCHMARK(WriteWorkspace)->ArgName("compression")->Arg(hxscNone)->Arg(hxscLZW);

void ReadWorkspace(benchmark::State& state)
{
    const Files files(state);
    // Both files are written before the timing and with the same compression, so the closures only
    // read.
    files.Write(kWorkspace, files.workspace);
    files.Write(kTiff, files.tiff);
    Compare(
        state, {2, "one TIFF file"},
        [&] { OpenStream(kWorkspace, files.workspace.Path(), hxSTREAM_READ).Read().Close(); },
        [&] { OpenStream(kTiff, files.tiff.Path(), hxSTREAM_READ).Read().Close(); });
}
HX_BENCHMARK(ReadWorkspace)->ArgName("compression")->Arg(hxscNone)->Arg(hxscLZW);

} // namespace
} // namespace hx::bench
