#include "bench/support/ratio.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <cstring>
#include <memory>

namespace hx::bench {
namespace {

api::Image NewImage(int side, int frames)
{
    const api::Images images = api::Engine::Create(CLSID_HxApplication).Images();
    return images.Add(u"", side, side, frames, hxptGray8, hxicfTemporary);
}

/// A new frame filled row by row, as a reader does, against memory that nobody clears.
void FillNewFrame(benchmark::State& state)
{
    constexpr int kSide = 8192;
    const auto throughView = [] {
        const api::ImageData view = NewImage(kSide, 1).CreateDataAccess();
        for (int y = 0; y < kSide; ++y)
            std::memset(view.RowPointer(y, hxdaWrite), y, kSide);
    };
    const auto plainMemory = [] {
        const auto memory = std::make_unique_for_overwrite<BYTE[]>(kSide * kSide);
        for (int y = 0; y < kSide; ++y)
            std::memset(&memory[y * kSide], y, kSide);
        benchmark::DoNotOptimize(memory.get());
    };
    Compare(state, {1, "memory from new"}, throughView, plainMemory);
}
HX_BENCHMARK(FillNewFrame);

/// Opening a view costs the same whatever the size of its frame.
void OpenViewsOfLargeFrame(benchmark::State& state)
{
    const auto open = [](const api::Image& image) {
        for (int i = 0; i < 10'000; ++i)
            image.CreateDataAccess().RowPointer(0, hxdaRead);
    };
    const api::Image large = NewImage(8192, 1);
    const api::Image small = NewImage(16, 1);
    Compare(
        state, {1.2, "views of 16 x 16"}, [&] { open(large); }, [&] { open(small); });
}
HX_BENCHMARK(OpenViewsOfLargeFrame);

/// Ten times the frames, each appended, written and described, take about ten times as long.
void GrowthOfAppendingFrames(benchmark::State& state)
{
    const auto grow = [](int frames) {
        const api::Image image = NewImage(16, 1);
        for (int frame = 1; frame < frames; ++frame) {
            image.AppendFrames();
            image.CreateDataAccess(Variant(), hxiiAllChannels, frame).RowPointer(0, hxdaWrite);
            image.Frame(frame).SetZ(frame);
        }
    };
    Compare(
        state, kLinearGrowth, [&] { grow(100'000); }, [&] { grow(10'000); });
}
HX_BENCHMARK(GrowthOfAppendingFrames);

} // namespace
} // namespace hx::bench
