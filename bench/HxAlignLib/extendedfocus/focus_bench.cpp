/*
 * Measures the time and memory of extended focus runs on synthetic stacks of 1024 by 1024 grey
 * frames. Each benchmark builds its stack and hands it to a new focus object before measuring
 * starts, so the measured lambdas hold only the calls that create the result images. Those images
 * are temporary and are closed within the run that made them.
 */
#include "bench/support/ratio.h"
#include "interfaces/HxAlignLib/extended_focus.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <cstdint>

namespace hx::bench {
namespace {

constexpr int kSide = 1024;
constexpr int kFrames = 32;

api::Engine Engine()
{
    return api::Engine::Create(CLSID_HxApplication);
}

/// A focus stack of 8-bit grey frames: one pattern whose contrast peaks in a different frame
/// across the image, as a tilted surface seen at several focus positions would.
api::Image Stack(int frames)
{
    const api::Image image =
        Engine().Images().Add(u"", kSide, kSide, frames, Variant(hxptGray8), hxicfTemporary);
    for (int k = 0; k < frames; ++k) {
        const api::ImageData view = image.CreateDataAccess(Variant::Missing(), -1, k);
        for (int y = 0; y < kSide; ++y) {
            auto* row = static_cast<std::uint8_t*>(view.RowPointer(y, hxdaWrite));
            for (int x = 0; x < kSide; ++x) {
                // x + y is at most 2046, so sharp runs from 0 to frames - 1 along the diagonal:
                // with 32 frames the pixel at (512, 512) gives 1024 * 32 / 2048 = 16.
                const int sharp = (x + y) * frames / (2 * kSide);
                const int blur = sharp > k ? sharp - k : k - sharp;
                // The amplitude falls from 7 in the sharpest frame to 1 at six or more frames
                // away, never to 0. The grey values stay within 56 of 128, that is 72 to 184, and
                // fit in a byte.
                const int amplitude = 7 - (blur < 6 ? blur : 6);
                row[x] = std::uint8_t(128 + amplitude * ((x * 7 + y * 13 + k * 3) % 17 - 8));
            }
        }
    }
    return image;
}

api::ExtendedFocus Focus(const api::Image& stack)
{
    const auto focus =
        Engine().CreateObject(u"HxAlignLib.HxExtendedFocus").As<api::ExtendedFocus>();
    focus.SetSourceImages(Variant(stack));
    return focus;
}

/// The defaults: one run serves the topography and then the composite.
void TopographyAndComposite(const api::ExtendedFocus& focus)
{
    focus.CreateTopoImage(hxicfTemporary).Close();
    focus.CreateBestFocusImage(hxicfTemporary).Close();
}

void AloneFocusDefaults(benchmark::State& state)
{
    const api::ExtendedFocus focus = Focus(Stack(kFrames));
    MeasureAlone(state, [&] { TopographyAndComposite(focus); });
}
HX_BENCHMARK(AloneFocusDefaults);

void AloneFocusWithoutLowFocusFill(benchmark::State& state)
{
    const api::ExtendedFocus focus = Focus(Stack(kFrames));
    focus.SetVarianceThreshold(0);
    MeasureAlone(state, [&] { TopographyAndComposite(focus); });
}
HX_BENCHMARK(AloneFocusWithoutLowFocusFill);

void AloneFocusMaximumIntensity(benchmark::State& state)
{
    const api::ExtendedFocus focus = Focus(Stack(kFrames));
    focus.SetFocusType(hxeftMaxIntensity);
    MeasureAlone(state, [&] { focus.CreateBestFocusImage(hxicfTemporary).Close(); });
}
HX_BENCHMARK(AloneFocusMaximumIntensity);

void FocusGrowthWithFrames(benchmark::State& state)
{
    const api::ExtendedFocus many = Focus(Stack(2 * kFrames));
    const api::ExtendedFocus few = Focus(Stack(kFrames));
    // With 64 frames against 32, 2.2 is a tenth above the doubling that linear work would show.
    Compare(
        state, {2.2, "half the frames"}, [&] { TopographyAndComposite(many); },
        [&] { TopographyAndComposite(few); });
}
HX_BENCHMARK(FocusGrowthWithFrames);

void FocusPeakMemory(benchmark::State& state)
{
    const api::Image stack = Stack(kFrames);
    const api::ExtendedFocus focus = Focus(stack);
    constexpr double kPlane = double(kSide) * kSide * sizeof(float);
    // A float plane takes 4 MiB, so the figure is 40 planes or 160 MiB: one for each of the 32
    // frames and eight more.
    MeasurePeakMemory(state, (kFrames + 8) * kPlane, [&] { TopographyAndComposite(focus); });
}
HX_BENCHMARK(FocusPeakMemory);

} // namespace
} // namespace hx::bench
