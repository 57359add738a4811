// The tiling of mosaics cut from one picture: measuring, composing, and how both grow.

#include "bench/support/ratio.h"
#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/tiling.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <cstdint>

namespace hx::bench {
namespace {

constexpr int kSide = 512;
/// The overlap at which the tiles are cut and measured.
constexpr int kCutOverlap = 50;
/// The overlap of the tiles that are composed: a tenth of a tile.
constexpr int kComposedOverlap = 51;

api::Engine Engine()
{
    return api::Engine::Create(CLSID_HxApplication);
}

/// Noise that repeats nowhere, the same as the peers' script makes.
std::uint8_t PictureAt(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t h = (x * 73856093u) ^ (y * 19349663u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return std::uint8_t(h);
}

/// columns x rows 8-bit tiles of one picture, row by row, each `overlap` into its neighbours.
api::Image Tiles(int columns, int rows, int overlap)
{
    const int count = columns * rows;
    const int step = kSide - overlap;
    const api::Image image =
        Engine().Images().Add(u"", kSide, kSide, count, Variant(hxptGray8), hxicfTemporary);
    for (int k = 0; k < count; ++k) {
        const api::ImageData view = image.CreateDataAccess(Variant::Missing(), -1, k);
        const auto left = std::uint32_t((k % columns) * step);
        const auto top = std::uint32_t((k / columns) * step);
        for (int y = 0; y < kSide; ++y) {
            auto* row = static_cast<std::uint8_t*>(view.RowPointer(y, hxdaWrite));
            for (int x = 0; x < kSide; ++x)
                row[x] = PictureAt(left + std::uint32_t(x), top + std::uint32_t(y));
        }
    }
    return image;
}

api::Tiling NewTiling(const api::Image& tiles, int columns, int rows)
{
    const auto tiling = Engine().CreateObject(u"HxAlignLib.HxTiling").As<api::Tiling>();
    tiling.SetSourceForTiling(Variant(tiles));
    tiling.SetTilingLayout(columns, rows);
    return tiling;
}

/// Every pair measured by correlation of Laplace-filtered strips.
api::Tiling Measuring(int columns, int rows)
{
    const api::Tiling tiling = NewTiling(Tiles(columns, rows, kCutOverlap), columns, rows);
    tiling.TilingMethodFFT().SetOverlapX(float(kCutOverlap));
    tiling.TilingMethodFFT().SetOverlapY(float(kCutOverlap));
    tiling.TilingMethodFFT().SetPrefilter(hxtpfLaplace3);
    tiling.SetDoGlobalOptimization(false);
    return tiling;
}

void Measure(const api::Tiling& tiling)
{
    // A changed setting makes the calculation run again.
    tiling.SetDoGlobalOptimization(false);
    tiling.CalculateTiling();
}

/// Tiles at their offsets on a regular grid, stitched by `method`.
api::Tiling Composing(int columns, int rows, hxTileStitchingMethod method)
{
    const api::Tiling tiling = NewTiling(Tiles(columns, rows, kComposedOverlap), columns, rows);
    std::vector<LONG> offsets;
    for (int k = 0; k < columns * rows; ++k) {
        offsets.push_back((k % columns) * (kSide - kComposedOverlap));
        offsets.push_back((k / columns) * (kSide - kComposedOverlap));
    }
    tiling.SetTilingOffsets(HXU::MakeArray(offsets));
    tiling.SetStitchingMethod(method);
    return tiling;
}

void Compose(const api::Tiling& tiling)
{
    tiling.CreateTiledImage(hxicfTemporary).Close();
}

void AloneCalculateTiling(benchmark::State& state)
{
    const api::Tiling tiling = Measuring(10, 10);
    MeasureAlone(state, [&] { Measure(tiling); });
}
HX_BENCHMARK(AloneCalculateTiling);

void CalculateTilingGrowth(benchmark::State& state)
{
    const api::Tiling many = Measuring(20, 20);
    const api::Tiling few = Measuring(10, 10);
    Compare(
        state, {4.5, "10 x 10 tiles"}, [&] { Measure(many); }, [&] { Measure(few); });
}
HX_BENCHMARK(CalculateTilingGrowth);

void AloneTiledImageNone(benchmark::State& state)
{
    const api::Tiling tiling = Composing(10, 10, hxtsmNone);
    MeasureAlone(state, [&] { Compose(tiling); });
}
HX_BENCHMARK(AloneTiledImageNone);

void AloneTiledImageGradient(benchmark::State& state)
{
    const api::Tiling tiling = Composing(10, 10, hxtsmGradient);
    MeasureAlone(state, [&] { Compose(tiling); });
}
HX_BENCHMARK(AloneTiledImageGradient);

void TiledImageGrowth(benchmark::State& state)
{
    const auto method = hxTileStitchingMethod(state.range(0));
    const api::Tiling many = Composing(20, 20, method);
    const api::Tiling few = Composing(10, 10, method);
    Compare(
        state, {4.5, "10 x 10 tiles"}, [&] { Compose(many); }, [&] { Compose(few); });
}
HX_BENCHMARK(TiledImageGrowth)->Arg(hxtsmNone)->Arg(hxtsmGradient)->Arg(hxtsmTrim);

void TiledImagePeakMemory(benchmark::State& state)
{
    const api::Tiling tiling = Composing(10, 10, hxtsmGradient);
    constexpr double kComposedSide = 9.0 * (kSide - kComposedOverlap) + kSide;
    constexpr double kMegabyte = 1024.0 * 1024.0;
    const double limit = kComposedSide * kComposedSide + 4.0 * kSide * kSide + 16 * kMegabyte;
    MeasurePeakMemory(state, limit, [&] { Compose(tiling); });
}
HX_BENCHMARK(TiledImagePeakMemory);

} // namespace
} // namespace hx::bench
