/*
 * Checks that aligning two views by FFT recovers shifts known beforehand. Both frames are painted
 * from one noise function of the place, the second reading it at an offset, so the offset is the
 * expected shift. Settings go in by SetParameter first, AlignPair then returns a status, and the
 * shifts with their ranks are read from Results.
 */
#include "HxAlignLib/alignment/fft_settings.h"
#include "HxAlignLib/frame/image_views.h"
#include "HxAlignLib/frame/operator_context.h"
#include "tests/support/host.h"
#include "tests/support/images.h"
#include "tests/support/place_hash.h"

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
    return double(PlaceHash(x, y) % 2001) - 1000.0;
}

class FftPair : public HostTest {
protected:
    FftPair()
    {
        context_.SetHostEngine(engine);
        const std::int16_t tiling = FftSettings::kTilingPreset;
        fft_.SetParameter(FftSettings::kPreset, &tiling);
    }

    /// Two tiles of 64 x 64 whose second starts (dx, dy) into the first.
    align::Shift ShiftOfTiles(int dx, int dy)
    {
        // Pixel (0, 0) of the second tile shows what the first has at (dx, dy). For (40, 0) the
        // tiles share only 24 columns: 0 to 23 of the second are 40 to 63 of the first.
        const api::Image tiles = PaintImage(hxptGrayFloat, 64, 64, 2, [&](const SamplePlace& p) {
            return p.frame == 0 ? Ground(p.x, p.y) : Ground(p.x + dx, p.y + dy);
        });
        const api::ImageData first = align::AccessImageData(tiles, ViewMode::Read, 0);
        const api::ImageData second = align::AccessImageData(tiles, ViewMode::Read, 1);
        EXPECT_EQ(fft_.AlignPair(first, second, false, false, true, 1), 0);
        return fft_.Results().shifts.at(0);
    }

    // The context must be declared before the algorithm, which is constructed from it; members are
    // initialised in the order of their declaration.
    align::OperatorContext context_;
    FftAlgorithm fft_{context_};
};

TEST_F(FftPair, TilingPresetFindsOverlapsBeyondHalfATileWithoutWrapping)
{
    // Without padding a shift of 40 in 64 would wrap round to -24.
    const struct {
        // Three of these exceed half a tile, 32, along one axis. Wrapped round at 64, 36 would
        // come out as -28 and -38 as 26.
        int dx;
        int dy;
    } kShifts[] = {{5, 3}, {-7, 2}, {20, 0}, {40, 0}, {0, 36}, {-38, 5}, {12, -30}};
    for (const auto& s : kShifts)
        EXPECT_EQ(ShiftOfTiles(s.dx, s.dy), (align::Shift{s.dx, s.dy})) << s.dx << "," << s.dy;
}

TEST_F(FftPair, SeveralPeaksAreFilteredToLocalMaximaAndRankedByHeight)
{
    align::OperatorContext context;
    context.SetHostEngine(engine);
    FftAlgorithm fft(context);
    const std::int16_t alignment = FftSettings::kAlignmentPreset;
    // The preset goes in before the single peak parameters, so that whatever it sets too ends with
    // the values given below.
    fft.SetParameter(FftSettings::kPreset, &alignment);
    const double threshold = 0.5;
    const std::int16_t on = 1;
    // SetParameter takes the address of a value, so the variable's type matters: the threshold is
    // a double, the switch and the filter's sides are 16-bit integers.
    const std::int16_t size = 5;
    fft.SetParameter(FftSettings::kPeakThreshold, &threshold);
    fft.SetParameter(FftSettings::kPeakFilter, &on);
    fft.SetParameter(FftSettings::kPeakFilterWidth, &size);
    fft.SetParameter(FftSettings::kPeakFilterHeight, &size);

    // The second frame holds the first twice: shifted by (6, -4) at full and by (-9, 7) at half
    // strength.
    const api::Image frames = PaintImage(hxptGrayFloat, 64, 64, 2, [&](const SamplePlace& p) {
        // The weights 1 and 0.6 make the two peaks differ in height, which fixes their order. They
        // lie 15 columns and 11 rows apart, too far for a window of 5 x 5 to cover both.
        return p.frame == 0 ? Ground(p.x, p.y)
                            : Ground(p.x + 6, p.y - 4) + 0.6 * Ground(p.x - 9, p.y + 7);
    });
    ASSERT_EQ(fft.AlignPair(align::AccessImageData(frames, ViewMode::Read, 0),
                            align::AccessImageData(frames, ViewMode::Read, 1), false, false, true,
                            1),
              0);
    const auto& found = fft.Results();
    // Stops the test here unless there are two shifts, as the lines below index both; shiftRanks
    // runs parallel to shifts.
    ASSERT_EQ(found.shifts.size(), 2u);
    EXPECT_EQ(found.shifts[0], (align::Shift{6, -4}));
    EXPECT_EQ(found.shifts[1], (align::Shift{-9, 7}));
    EXPECT_GT(found.shiftRanks[0], found.shiftRanks[1]);
}

TEST_F(FftPair, RefusesWindowsOfOtherSizes)
{
    const api::Image a = NoiseImage(hxptGray8, 64, 64);
    // Only the width differs, 60 against 64, which is enough for a refusal. It comes back as a
    // status, not as an exception.
    const api::Image b = NoiseImage(hxptGray8, 60, 64);
    EXPECT_EQ(fft_.AlignPair(align::AccessImageData(a, ViewMode::Read, 0),
                             align::AccessImageData(b, ViewMode::Read, 0), false, false, true, 1),
              align::status::kBadArgument);
}

} // namespace
} // namespace hx::test
