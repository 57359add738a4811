#include "HxAlignLib/alignment/fft_settings.h"
#include "HxAlignLib/frame/image_views.h"
#include "HxAlignLib/frame/operator_context.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cstdint>

namespace hx::test {
namespace {

using align::FftAlgorithm;
using align::FftSettings;
using align::ViewMode;

/// Noise of the place alone, so that a tile is a window of it and its correlation peaks sharply.
double Ground(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return double(h % 2001) - 1000.0;
}

class TilingPreset : public HostTest {
protected:
    TilingPreset()
    {
        context_.SetHostEngine(engine);
        const std::int16_t tiling = FftSettings::kTilingPreset;
        fft_.SetParameter(FftSettings::kPreset, &tiling);
    }

    /// Two tiles of 64 x 64 whose second starts (dx, dy) into the first.
    align::Shift ShiftOfTiles(int dx, int dy)
    {
        const api::Image tiles = PaintImage(hxptGrayFloat, 64, 64, 2, [&](const SamplePlace& p) {
            return p.frame == 0 ? Ground(p.x, p.y) : Ground(p.x + dx, p.y + dy);
        });
        const api::ImageData first = align::AccessImageData(tiles, ViewMode::Read, 0);
        const api::ImageData second = align::AccessImageData(tiles, ViewMode::Read, 1);
        EXPECT_EQ(fft_.AlignPair(first, second, false, false, true, 1), 0);
        return fft_.Results().shifts.at(0);
    }

    align::OperatorContext context_;
    FftAlgorithm fft_{context_};
};

TEST_F(TilingPreset, FindsOverlapsBeyondHalfATileWithoutWrapping)
{
    // Without padding a shift of 40 in 64 would wrap round to -24.
    const struct {
        int dx;
        int dy;
    } kShifts[] = {{5, 3}, {-7, 2}, {20, 0}, {40, 0}, {0, 36}, {-38, 5}, {12, -30}};
    for (const auto& s : kShifts)
        EXPECT_EQ(ShiftOfTiles(s.dx, s.dy), (align::Shift{s.dx, s.dy})) << s.dx << "," << s.dy;
}

TEST_F(TilingPreset, RefusesTilesOfOtherSizes)
{
    const api::Image a = NoiseImage(hxptGray8, 64, 64);
    const api::Image b = NoiseImage(hxptGray8, 60, 64);
    EXPECT_EQ(fft_.AlignPair(align::AccessImageData(a, ViewMode::Read, 0),
                             align::AccessImageData(b, ViewMode::Read, 0), false, false, true, 1),
              align::status::kBadArgument);
}

} // namespace
} // namespace hx::test
