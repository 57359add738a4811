/*
 * Times the reading of one large 16-bit frame through the common stream code, against a plain read
 * of the same file into fresh memory, and measures its peak memory. A minimal stream supplies only
 * the steps for opening, reading and closing.
 */
#include "HxStreamLib/core/stream_common.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/files/temporary.h"

namespace hx::bench {
namespace {

constexpr int kSide = 8192;
// Two bytes for each sample, 134,217,728 in all.
constexpr std::size_t kFrameBytes = std::size_t{2} * kSide * kSide;

/// A format that has nothing to decode, so that all of its cost is the stream's.
class RawStream final : public stream::CHxStreamCommon<IHxStream> {
public:
    RawStream() : CHxStreamCommon({}) {}

private:
    void OpenFile(hxfmFileMode) override
    {
        file_ = File(Path());
        // Has to agree with the size of the file that RawFile writes.
        DescribeFile({kSide, kSide, 1, 1, stream::DataType::UnsignedShort});
    }

    void CloseFile() noexcept override { file_ = {}; }
    void ReadFrameData(stream::FrameTarget& target) override { target.ReadRaw(file_, 0); }

    File file_;
};

// Written once and then shared. It holds exactly one frame and no header, which is why reading
// starts at offset 0.
const std::filesystem::path& RawFile()
{
    static const TemporaryFile file = [] {
        TemporaryFile made("bench");
        WriteWholeFile(made.Path(), Bytes(kFrameBytes, 1));
        return made;
    }();
    return file.Path();
}

void ReadThroughStream()
{
    const api::Stream stream = static_cast<IHxStream*>(Make<RawStream>().Get());
    stream.Open(PathText(RawFile()));
    stream.Read().Close();
}

void ReadWholeFrame(benchmark::State& state)
{
    Compare(state, {1.25, "read into fresh memory"}, ReadThroughStream, [] {
        const Memory pixels = FreshMemory(kFrameBytes);
        File(RawFile()).Read({pixels.get(), kFrameBytes});
    });
    // About 215 million bytes, which is less than two frames, so a second copy of the frame
    // wouldn't fit.
    MeasurePeakMemory(state, 1.1 * kFrameBytes + (64 << 20), ReadThroughStream);
}
HX_BENCHMARK(ReadWholeFrame);

} // namespace
} // namespace hx::bench
