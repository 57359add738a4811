/*
 * Times the reading and opening of DeltaVision files, through the file class directly and through
 * the plug-in in an engine. A synthetic file of two wavelengths is written first, outside the
 * timed work, and each benchmark then passes Compare the work, a limit and a reference. Loading is
 * held against a plain read of the same file, while opening is held against a file of about a
 * tenth of the pixels, where the cost should hardly change. The last benchmark uses files of many
 * sections to see that describing them grows linearly.
 */
#include "bench/imagesets/set_loading.h"
#include "bench/support/deltavision_files.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "imagesets/HxImageSetFileDvLib/file/dv_set_file.h"
#include "platform/base/byte_writer.h"
#include "platform/files/temporary.h"

namespace hx::bench {
namespace {

using namespace hx::imagesets;

constexpr int kSide = 1024;
constexpr int kWaves = 2;
constexpr int kZs = 50;

/// 16-bit planes of two wavelengths, all Z positions of the first before those of the second.
class DvStackFile {
public:
    explicit DvStackFile(ByteOrder order, int height = kSide) : file_("bench", ".dv")
    {
        const std::int32_t sections = kWaves * kZs;
        ByteWriter header(order);
        // Four integers take 16 bytes and the zeros fill the header up to 1,024, where the pixels
        // start. The patches below overwrite bytes in that range, so the filling must come first.
        header.I32(kSide).I32(height).I32(sections).I32(6).Zeros(1024 - 16);
        header.Patch<std::uint16_t>(96, 0xC0A0).Patch<std::int16_t>(196, kWaves);
        header.Patch<std::int16_t>(180, 1);
        File out(file_.Path(), File::Mode::Update);
        out.Write(header.Data());
        // The 2ULL makes the product 64 bits wide: 2 x 1024 x 1024 x 100 is 209,715,200 bytes at
        // full height. Every byte is 1, so a sample is 257 in either byte order.
        out.Write(Bytes(2ULL * kSide * height * sections, 1));
        out.Close();
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

    void Load() const
    {
        // The file is opened anew in each call, so the timed load includes reading the header.
        const std::shared_ptr<DvSetFile> dv = DvSetFile::Open(Path());
        const HXU::DvPlaneOrder& order = dv->Order();
        for (int wave = 0; wave < order.Waves(); ++wave) {
            const std::size_t plane = dv->Header().PlaneBytes();
            // The memory lasts for one wavelength: 50 planes of 2 MiB make 100 MiB, released
            // before the next wavelength is read.
            const Memory frames = FreshMemory(plane * order.FramesPerWave());
            // SectionOf turns a wavelength and a frame into the section's place in the file, and
            // the plane goes to its own slot, frame x plane bytes from the start.
            for (int frame = 0; frame < order.FramesPerWave(); ++frame)
                dv->ReadPlane(order.SectionOf(wave, frame), {frames.get() + frame * plane, plane});
        }
    }

    void ReadPlainly() const
    {
        // The size includes the 1,024 bytes of header, and the file is read whole in one call,
        // with no planes or order to work out.
        const std::uint64_t size = File(Path()).Size();
        const Memory pixels = FreshMemory(size);
        File(Path()).Read({pixels.get(), size});
    }

private:
    TemporaryFile file_;
};

void LoadThroughPlugin(const std::filesystem::path& path, LONG flags)
{
    LoadSetThroughPlugin(u"HxImageSetFileDvLib.HxImageSetFileDv", path, flags);
}

void LoadDvSetAtOnce(benchmark::State& state)
{
    const DvStackFile file(ByteOrder::Little);
    Compare(
        state, {1.3, "a plain read of the file"}, [&] { LoadThroughPlugin(file.Path(), 0); },
        [&] { file.ReadPlainly(); });
}
HX_BENCHMARK(LoadDvSetAtOnce);

void ReadDvSetThroughStorages(benchmark::State& state)
{
    const DvStackFile file(ByteOrder::Little);
    Compare(
        state, {1.3, "a plain read of the file"},
        [&] { LoadThroughPlugin(file.Path(), hxicfFramesOnDemand); }, [&] { file.ReadPlainly(); });
}
HX_BENCHMARK(ReadDvSetThroughStorages);

void LoadDvStack(benchmark::State& state)
{
    const DvStackFile file(ByteOrder::Little);
    Compare(
        state, {1.3, "a plain read of the file"}, [&] { file.Load(); },
        [&] { file.ReadPlainly(); });
}
HX_BENCHMARK(LoadDvStack);

void LoadByteReversedDvStack(benchmark::State& state)
{
    // Big-endian samples need their two bytes swapped on a little-endian machine, hence the wider
    // limit of 1.5 where the other loads have 1.3.
    const DvStackFile file(ByteOrder::Big);
    Compare(
        state, {1.5, "a plain read of the file"}, [&] { file.Load(); },
        [&] { file.ReadPlainly(); });
}
HX_BENCHMARK(LoadByteReversedDvStack);

void OpenDvReadsNoPixels(benchmark::State& state)
{
    // The integer division gives 102 rows against 1,024. An open that read pixels would cost about
    // ten times as much for the large file, far beyond 1.2.
    const DvStackFile small(ByteOrder::Little, kSide / 10);
    const DvStackFile large(ByteOrder::Little);
    Compare(
        state, {1.2, "opening a tenth of the pixels"}, [&] { DvSetFile::Open(large.Path()); },
        [&] { DvSetFile::Open(small.Path()); });
}
HX_BENCHMARK(OpenDvReadsNoPixels);

void OpenDvSetReadsNoPixels(benchmark::State& state)
{
    constexpr std::u16string_view kPlugin = u"HxImageSetFileDvLib.HxImageSetFileDv";
    // The same pair of heights as in OpenDvReadsNoPixels, but the timed work is that of opening
    // the sets through the plug-in.
    const DvStackFile small(ByteOrder::Little, kSide / 10);
    const DvStackFile large(ByteOrder::Little);
    Compare(
        state, {1.2, "opening a tenth of the pixels"},
        [&] { OpenSetsThroughPlugin(kPlugin, large.Path()); },
        [&] { OpenSetsThroughPlugin(kPlugin, small.Path()); });
}
HX_BENCHMARK(OpenDvSetReadsNoPixels);

/// What describing a file takes: its set opened and loaded on demand through the plug-in.
void DescribeThroughPlugin(const std::filesystem::path& path)
{
    // The engine is new in each call, so its creation is part of both sides, and nothing kept from
    // an earlier call can shorten this one.
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    LoadedSet loaded(engine, u"HxImageSetFileDvLib.HxImageSetFileDv", path, kHiddenOnDemand);
    benchmark::DoNotOptimize(loaded.ChannelImage(0).FrameCount());
    loaded.Remove();
}

/// Every frame of the set's image has its time and its time point.
void DescribeManyDvSections(benchmark::State& state)
{
    // Ten times the sections, so work that searched all sections for each frame would grow about a
    // hundredfold and stand out against linear growth.
    const TemporaryFile few = ManySectionsDv(20000);
    const TemporaryFile many = ManySectionsDv(200000);
    Compare(
        state, kLinearGrowth, [&] { DescribeThroughPlugin(many.Path()); },
        [&] { DescribeThroughPlugin(few.Path()); });
}
HX_BENCHMARK(DescribeManyDvSections);

} // namespace
} // namespace hx::bench
