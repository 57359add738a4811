/*
 * Drives the tiling object through its public interface and compares where it places tiles, and
 * the picture it composes from them, with values worked out beforehand. Sources are painted from
 * formulas or seeded noise with frames cut at known offsets, so a correct measurement has to give
 * those offsets back, moved to the origin. A typical run sets the source, then the grid, then
 * overlaps or explicit offsets, calculates, and reads offsets, shifts, state or a composed image.
 * The fixture keeps no data of its own; the tests share one constant texture, built on first use.
 */
#include "common/errors/codes.h"
#include "common/values/arrays.h"
#include "common/values/records.h"
#include "interfaces/HxAlignLib/tiling.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/set_location.h"
#include "platform/base/hresult.h"
#include "tests/HxAlignLib/tiling/classes/tile_offsets.h"
#include "tests/support/errors.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cmath>

namespace hx::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Expected for a source of one frame, both when it is set and again when a calculation is asked of
// it.
constexpr HRESULT kTooFewFrames = 0x8400007D;
// Expected when columns times rows is not the frame count, and also when the product fits but the
// columns and rows are negative.
constexpr HRESULT kTilesDoNotFillGrid = 0x8400007E;

/// A picture whose every pixel differs from its neighbours, so that a misplaced tile shows.
double Picture(int x, int y)
{
    // The remainder keeps values within 0 to 250, so they fit 8-bit samples unclamped. Picture(40,
    // 30) is 280 + 390 + 1200 % 11 = 671, which leaves 169.
    return double((x * 7 + y * 13 + (x * y) % 11) % 251);
}

/// Smooth texture with sharp blobs, as a micrograph has: box-blurred noise of a fixed seed.
class Texture {
public:
    // Noise is static and works from the parameters alone, so it does not depend on the order in
    // which the members are initialised. Blur reads the members and therefore has to wait for the
    // body.
    Texture(int width, int height) : width_(width), height_(height), values_(Noise(width, height))
    {
        // Two passes of a 3 x 3 box let each value draw on the 5 x 5 noise samples around it, the
        // near ones weighted more, which is smoother than one pass but still keeps fine detail to
        // correlate.
        for (int pass = 0; pass < 2; ++pass)
            Blur(1);
    }

    // There is no bounds check: x must lie in [0, width) and y in [0, height), so tiles have to be
    // cut wholly inside the texture.
    double At(int x, int y) const
    {
        return values_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    }

private:
    static std::vector<double> Noise(int width, int height)
    {
        std::vector<double> values(std::size_t(width) * std::size_t(height));
        // The seed is fixed and the arithmetic is 32-bit unsigned, which wraps by definition, so
        // every run paints the same texture.
        std::uint32_t state = 12345;
        for (double& v : values) {
            state = state * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods. The first step turns 12345 into 87628868, whose top byte is 5, so the noise
            // starts with 5.
            v = double(state >> 24);
        }
        return values;
    }

    void Blur(int radius)
    {
        // The results go to a second buffer, since writing in place would feed samples that are
        // already blurred into the neighbours still to come.
        std::vector<double> out(values_.size());
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                double sum = 0.0;
                int count = 0;
                for (int dy = -radius; dy <= radius; ++dy) {
                    for (int dx = -radius; dx <= radius; ++dx) {
                        const int u = x + dx;
                        const int v = y + dy;
                        // Neighbours outside the picture are left out rather than taken as zero,
                        // and the divisor counts only those used: 9 inside, 6 along an edge and 4
                        // in a corner for radius 1. The borders so keep their brightness.
                        if (u < 0 || v < 0 || u >= width_ || v >= height_)
                            continue;
                        sum += values_[std::size_t(v) * std::size_t(width_) + std::size_t(u)];
                        ++count;
                    }
                }
                out[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = sum / count;
            }
        }
        values_ = std::move(out);
    }

    int width_;
    int height_;
    // Row by row, width_ * height_ values, with (x, y) at y * width_ + x.
    std::vector<double> values_;
};

// The shared texture is three of these on a side, 576 pixels, so a tile's offset in it may reach
// 384 at most each way.
constexpr int kTextureTile = 192;

// Fixture whose helpers build sources and tilings afresh for each call and hold no state. Inside
// the tests the plain name means this class, which is why the object under test is written
// api::Tiling.
class Tiling : public HostTest {
protected:
    api::Tiling NewTiling() const { return Create<api::Tiling>(u"HxAlignLib.HxTiling"); }

    /// Tiles of one picture, row by row, each at its offset in it.
    api::Image TilesOf(int width, int height, const std::vector<Offset>& at,
                       const Variant& type = Variant(hxptGray8)) const
    {
        // The painter is called with places inside a frame, and adding the frame's offset turns
        // them into places in the picture. With frame 4 cut at (30, 20), its pixel (0, 0) shows
        // Picture(30, 20), so composing the frames at the same offsets must give the picture back.
        return PaintImage(type, width, height, int(at.size()), [&](const SamplePlace& p) {
            return Picture(p.x + at[std::size_t(p.frame)].x, p.y + at[std::size_t(p.frame)].y);
        });
    }

    /// 192-pixel tiles of one textured picture, each at its offset in it, with a little noise of
    /// its own, but for a blank frame of one value.
    static api::Image TexturedTiles(const std::vector<Offset>& cut, int blankFrame = -1)
    {
        // Built once and shared by all calls, so mosaics of different tests show the same texture.
        // The farthest tile that the tests cut ends at 532, inside the 576 pixels.
        static const Texture texture(3 * kTextureTile, 3 * kTextureTile);
        return PaintImage(Variant(hxptGray8), kTextureTile, kTextureTile, int(cut.size()),
                          [&](const SamplePlace& p) {
                              // Returns before the noise is added, so the frame is truly of one
                              // value and offers a correlation nothing at all.
                              if (p.frame == blankFrame)
                                  return 20.0;
                              const Offset at = cut[std::size_t(p.frame)];
                              // The noise is a hash of the place in the tile and of the frame, so
                              // it is the same in every run, yet two tiles differ where they show
                              // the same spot of the texture. Matching strips are thus similar but
                              // not identical.
                              std::uint32_t h = std::uint32_t(p.x) * 73856093u ^
                                                std::uint32_t(p.y) * 19349663u ^
                                                std::uint32_t(p.frame) * 83492791u;
                              h = (h ^ (h >> 13)) * 0x5bd1e995u;
                              // The remainder is 0 to 10, so the noise runs from -5 to 5 in whole
                              // steps.
                              const double noise = double((h ^ (h >> 15)) % 11) - 5.0;
                              return texture.At(p.x + at.x, p.y + at.y) + noise;
                          });
    }

    /// A 3 x 3 mosaic measured by correlation with expected overlaps of 32 pixels.
    api::Tiling Correlating(const std::vector<Offset>& cut) const
    {
        // Global optimisation and the Laplace3 prefilter stay at their defaults; tests that want
        // each pair's own shift must switch the former off before calculating.
        const api::Tiling tiling = NewTiling();
        tiling.SetSourceForTiling(Variant(TexturedTiles(cut)));
        tiling.SetTilingLayout(3, 3);
        tiling.TilingMethodFFT().SetOverlapX(32.0f);
        tiling.TilingMethodFFT().SetOverlapY(32.0f);
        return tiling;
    }

    static Variant PointsOf(const std::vector<Offset>& offsets)
    {
        Variant value;
        // The vector's memory is read directly as records of two LONGs, which holds only while
        // Offset consists of x and y in that order and nothing else.
        HXU::CreateRecordArray(value, HXU::kLongPoint, offsets.data(), offsets.size(), true);
        return value;
    }

    static LONG State(const api::Tiling& tiling)
    {
        // Without an argument the call gives the flags together. Reading them can fail, as it does
        // for offsets whose tiles reach beyond 32 bits.
        return tiling.As<api::TilingEx>().TilingState();
    }
};

TEST_F(Tiling, StartsWithItsDefaultsAndKeepsSettingsByTheirRules)
{
    const api::Tiling tiling = NewTiling();
    EXPECT_EQ(tiling.TilingMethod(), hxTilingMethodFFT);
    EXPECT_EQ(tiling.StitchingMethod(), hxtsmGradient);
    EXPECT_TRUE(tiling.DoGlobalOptimization());
    EXPECT_EQ(tiling.OptimizationCoverage(), 1.0);
    EXPECT_EQ(tiling.SearchRadiusPercent(), 0.0);
    EXPECT_EQ(tiling.TilingColumns(), 0);
    EXPECT_EQ(State(tiling), 0);

    // Only the four low bits are kept, so 0x1F comes back as 0xF.
    tiling.SetTilingOrder(hxTilingOrder(0x1F));
    EXPECT_EQ(tiling.TilingOrder(), 0xF);
    tiling.SetTilingOrder(hxTilingOrder(hxtoZigZag | hxtoVertical));
    EXPECT_EQ(tiling.TilingOrder(), 9);
    // Settings treat values out of range differently: an unknown stitching method becomes
    // trimming, while an unknown tiling method is accepted with S_OK and leaves the old one in
    // place.
    tiling.SetStitchingMethod(hxTileStitchingMethod(7));
    EXPECT_EQ(tiling.StitchingMethod(), hxtsmTrim);
    EXPECT_EQ(tiling.Get()->put_TilingMethod(hxTilingMethod(3)), S_OK);
    EXPECT_EQ(tiling.TilingMethod(), hxTilingMethodFFT);
    tiling.SetSearchRadiusPercent(0.1);
    // The percentage passes through a 32-bit float, so 0.1 comes back as the nearest float widened
    // to double and would not equal 0.1.
    EXPECT_EQ(tiling.SearchRadiusPercent(), 0.10000000149011612);
    VARIANT_BOOL global = 0;
    // A VARIANT_BOOL of 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE. It counts as
    // true and is read back as -1, so callers who compare with VARIANT_TRUE get the right answer.
    tiling.Get()->put_DoGlobalOptimization(1);
    tiling.Get()->get_DoGlobalOptimization(&global);
    EXPECT_EQ(global, VARIANT_TRUE);
    // The layout keeps 16 bits, the column property 32.
    tiling.SetTilingLayout(70000, 3);
    // 70000 - 65536 = 4464 is what is left in 16 bits.
    EXPECT_EQ(tiling.TilingColumns(), 4464);
    tiling.SetTilingColumns(70000);
    EXPECT_EQ(tiling.TilingColumns(), 70000);
    EXPECT_EQ(tiling.Get()->get_TilingColumns(nullptr), E_INVALIDARG);
    EXPECT_EQ(tiling.As<api::TilingEx>().Get()->put_TilingState(hxtsAllFlags, hxtsNoFlags),
              E_INVALIDARG);
    tiling.SetBackgroundColor(Variant(7.5));
    EXPECT_EQ(tiling.BackgroundColor().As<double>(), 7.5);
}

TEST_F(Tiling, MethodSettingsReachTheEngineWithTheirSignsAndWidths)
{
    const api::Tiling tiling = NewTiling();
    const api::TileAlgFFT fft = tiling.TilingMethodFFT();
    EXPECT_EQ(fft.Prefilter(), hxtpfLaplace3);
    EXPECT_EQ(fft.OverlapX(), 16.0f);
    EXPECT_EQ(fft.OverlapY(), 16.0f);
    EXPECT_EQ(fft.CorrelationMethod(), hxCorrelationFFTFull);
    fft.SetCorrelationMethod(hxCorrelationFFTPhase);
    // Both values are taken without an error but change nothing, so the phase correlation set just
    // before must still be there.
    for (const LONG refused : {3, 0}) {
        EXPECT_EQ(fft.Get()->put_CorrelationMethod(hxCorrelationFFTMethod(refused)), S_OK);
        EXPECT_EQ(fft.CorrelationMethod(), hxCorrelationFFTPhase);
    }
    // Only the low 16 bits pass.
    fft.SetCorrelationMethod(hxCorrelationFFTMethod(65537));
    // 65537 is 0x10001, whose low 16 bits are 1, the full correlation.
    EXPECT_EQ(fft.CorrelationMethod(), hxCorrelationFFTFull);
    fft.SetOverlapX(16.9f);
    EXPECT_EQ(fft.OverlapX(), 16.9f);
    // Overlaps that are no number are refused, and the last one kept.
    for (const float refused : {std::nanf(""), INFINITY, -INFINITY}) {
        // Calls through the raw pointer hand back the result code itself, where the wrapper's call
        // would raise the failure.
        EXPECT_EQ(fft.Get()->put_OverlapX(refused), E_INVALIDARG);
        EXPECT_EQ(fft.Get()->put_OverlapY(refused), E_INVALIDARG);
        EXPECT_EQ(tiling.TilingMethodUser().Get()->put_VerticalOverlapY(refused), E_INVALIDARG);
    }
    EXPECT_EQ(fft.OverlapX(), 16.9f);
    EXPECT_EQ(fft.OverlapY(), 16.0f);
    fft.SetPrefilter(hxTilingPreFilterType(7));
    // Unlike the correlation method, an unknown prefilter is kept as given; a later test shows
    // that it then filters nothing.
    EXPECT_EQ(fft.Prefilter(), 7);
    // The two getters differ on a null target: this one reports success, the overlap's refuses it.
    EXPECT_EQ(fft.Get()->get_Prefilter(nullptr), S_OK);
    EXPECT_EQ(fft.Get()->get_OverlapY(nullptr), E_INVALIDARG);

    const api::TileAlgUser user = tiling.TilingMethodUser();
    EXPECT_EQ(user.HorizontalOverlapX(), 10.0f);
    EXPECT_EQ(user.HorizontalOverlapY(), 0.0f);
    EXPECT_EQ(user.VerticalOverlapX(), 0.0f);
    EXPECT_EQ(user.VerticalOverlapY(), 10.0f);
    // A negative overlap keeps its sign, so it is neither clamped to 0 nor made positive.
    user.SetHorizontalOverlapX(-5.0f);
    EXPECT_EQ(user.HorizontalOverlapX(), -5.0f);
}

TEST_F(Tiling, SettingsObjectsThatOutliveTheirTilingOrStandAloneAreRefused)
{
    api::TileAlgFFT fft;
    api::TileAlgUser user;
    {
        // The tiling lives only in this block, while the two settings objects are carried out of
        // it. They do not keep it alive, so afterwards reads and writes through them have nothing
        // to reach and must fail instead of touching freed memory.
        const api::Tiling tiling = NewTiling();
        fft = tiling.TilingMethodFFT();
        user = tiling.TilingMethodUser();
    }
    float value = 0.0f;
    EXPECT_EQ(fft.Get()->get_OverlapX(&value), E_UNEXPECTED);
    EXPECT_EQ(fft.Get()->put_Prefilter(hxtpfSobel), E_UNEXPECTED);
    EXPECT_EQ(user.Get()->put_VerticalOverlapY(3.0f), E_UNEXPECTED);
    // Created by its own class name, the object never belonged to a tiling and answers as one
    // whose tiling is gone.
    const auto alone = Create<api::TileAlgUser>(u"HxAlignLib.HxTileAlgUser");
    EXPECT_EQ(alone.Get()->get_HorizontalOverlapX(&value), E_UNEXPECTED);
}

TEST_F(Tiling, RefusesSourcesOfOneFrameAndLayoutsThatTheFramesDoNotFill)
{
    const api::Tiling tiling = NewTiling();
    // Asked before a source is set, and with no place for the result.
    EXPECT_EQ(tiling.Get()->CreateTiledImage(0, nullptr), HRESULT(0xFFFFFF92));
    EXPECT_ERROR(kTooFewFrames, tiling.SetSourceForTiling(Variant(NewImage(hxptGray8, 8, 8))));
    // The source stays set, and is still too short.
    EXPECT_ERROR(kTooFewFrames, tiling.CalculateTiling());
    // Three frames are enough for a source but leave one of the four cells of a 2 x 2 grid empty.
    // The layout itself is accepted; the mismatch comes up only in the calculation.
    tiling.SetSourceForTiling(Variant(NewImage(hxptGray8, 8, 8, 3)));
    tiling.SetTilingLayout(2, 2);
    EXPECT_ERROR(kTilesDoNotFillGrid, tiling.CalculateTiling());
    // Two points are too few for these frames, and the list is refused when it is set.
    EXPECT_ERROR(E_INVALIDARG, tiling.SetTilingOffsets(PointsOf({{0, 0}, {1, 1}})));
}

TEST_F(Tiling, RefusesGridsOfNoColumnsOrRowsWhoseProductIsTheFrameCount)
{
    struct Grid {
        LONG columns;
        LONG rows;
    };
    // -2 times -1 is 2, just the number of frames, so comparing the product alone would let these
    // grids through to code that loops over their columns and rows.
    for (const Grid grid : {Grid{-2, -1}, Grid{-1, -2}}) {
        // Both methods are tried because the refusal has to come before the work is handed to
        // either of them.
        for (const hxTilingMethod method : {hxTilingMethodUser, hxTilingMethodFFT}) {
            const api::Tiling tiling = NewTiling();
            tiling.SetSourceForTiling(Variant(NewImage(hxptGray8, 64, 64, 2)));
            tiling.SetTilingLayout(grid.columns, grid.rows);
            tiling.SetTilingMethod(method);
            EXPECT_ERROR(kTilesDoNotFillGrid, tiling.CalculateTiling())
                << grid.columns << " x " << grid.rows << ", method " << method;
        }
    }
}

TEST_F(Tiling, PlacesTilesByTheUsersOverlapsAndComposesThePictureTheyWereCutFrom)
{
    // Three columns and two rows of 40 x 30 tiles, overlapping by 10 both ways.
    std::vector<Offset> cut;
    for (LONG r = 0; r < 2; ++r) {
        // Steps of 30 and 20 are the tile's 40 and 30 less the 10 pixels that the user method
        // overlaps by default, so no overlap needs setting.
        for (LONG c = 0; c < 3; ++c)
            cut.push_back({c * 30, r * 20});
    }
    const api::Tiling tiling = NewTiling();
    tiling.SetSourceForTiling(Variant(TilesOf(40, 30, cut)));
    tiling.SetTilingLayout(3, 2);
    tiling.SetTilingMethod(hxTilingMethodUser);
    // All pairs have the same shift here, so taking one common shift or each pair's own must give
    // the same places.
    for (const bool global : {true, false}) {
        tiling.SetDoGlobalOptimization(global);
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(cut));
    }
    EXPECT_THAT(HXU::ToVector<double>(tiling.GetTilingShiftsAndRanks()),
                testing::IsSupersetOf({-10.0, 0.0}));
    // The third flag, seen where tiles meet edge to edge, is absent because these overlap.
    EXPECT_EQ(State(tiling), hxtsHaveTilingInfo | hxtsSameSizeTiles);

    // The composed size is 2 * 30 + 40 = 100 by 20 + 30 = 50.
    const api::Image whole = PaintImage(Variant(hxptGray8), 100, 50, 1,
                                        [](const SamplePlace& p) { return Picture(p.x, p.y); });
    // Where tiles overlap they hold equal samples, so covering, trimming and blending must all
    // agree: (w * v + (255 - w) * v) / 255 is v for any weight.
    for (const auto method : {hxtsmNone, hxtsmGradient, hxtsmTrim}) {
        SCOPED_TRACE(method);
        tiling.SetStitchingMethod(method);
        const api::Image composed = tiling.CreateTiledImage(hxicfNotListed);
        EXPECT_TRUE(SameImage(composed, whole));
        EXPECT_TRUE(composed.Name().ends_with(u"_Tiled"));
    }
}

/// Two 100 x 100 tiles of one type at (0, 0) and (80, 0), or (0, 80) when `stacked`, the first
/// all `first`, the second all `second`, composed by `method`: the samples from 80 to 99 across the
/// overlap.
std::vector<double> AcrossOverlap(const api::Tiling& tiling, hxPixelTypeCode type, double first,
                                  double second, hxTileStitchingMethod method, bool stacked = false)
{
    // The source and the grid go first, since a list of offsets is checked against the tiles when
    // it is set.
    tiling.SetSourceForTiling(
        Variant(PaintImage(Variant(type), 100, 100, 2,
                           [&](const SamplePlace& p) { return p.frame == 0 ? first : second; })));
    tiling.SetTilingLayout(stacked ? 1 : 2, stacked ? 2 : 1);
    Variant offsets;
    // Two points as a flat run of x and y: 0, 0, 80, 0 side by side, or 0, 0, 0, 80 stacked.
    const LONG points[] = {0, 0, stacked ? 0 : 80, stacked ? 80 : 0};
    HXU::CreateRecordArray(offsets, HXU::kLongPoint, points, 2, true);
    tiling.SetTilingOffsets(offsets);
    tiling.SetStitchingMethod(method);
    const api::Image composed = tiling.CreateTiledImage(hxicfNotListed);
    EXPECT_EQ(stacked ? composed.Height() : composed.Width(), 180);
    // Outside the overlap each tile must keep its own value, whatever the method does inside it.
    EXPECT_EQ(PixelAt(composed, 5, 5), std::vector<double>{first});
    EXPECT_EQ(PixelAt(composed, stacked ? 95 : 175, stacked ? 175 : 95),
              std::vector<double>{second});
    // The rectangle's ends are inclusive, so 80 to 99 gives 20 samples. The line runs through the
    // middle, at 50, far from the corners of the tiles.
    const api::ImageData line =
        stacked ? composed.CreateDataAccess(Variant::Missing(), -1, 0, 50, 80, 50, 99)
                : composed.CreateDataAccess(Variant::Missing(), -1, 0, 80, 50, 99, 50);
    return Samples(line);
}

TEST_F(Tiling, SpreadsAFractionOfTheUsersOverlapAlikeAlongEveryRow)
{
    // Tiles of 200 x 150 said to overlap by 40.5 across: every column lies at one x in all rows,
    // each step 159 or 160 pixels, and the last column within a pixel of 159.5 a step.
    for (const auto& [columns, rows] : {std::pair(3, 3), std::pair(5, 2), std::pair(3, 4)}) {
        SCOPED_TRACE(testing::Message() << columns << " x " << rows);
        const api::Tiling tiling = NewTiling();
        const auto tiles = std::size_t(columns * rows);
        // The offsets are all (0, 0), so the frames are alike; their content has no say when the
        // overlaps come from the user.
        tiling.SetSourceForTiling(Variant(TilesOf(200, 150, std::vector<Offset>(tiles))));
        tiling.SetTilingLayout(columns, rows);
        tiling.SetTilingMethod(hxTilingMethodUser);
        tiling.TilingMethodUser().SetHorizontalOverlapX(40.5f);
        tiling.SetDoGlobalOptimization(false);
        tiling.CalculateTiling();
        const std::vector<Offset> offsets = OffsetsOf(tiling);
        ASSERT_EQ(offsets.size(), tiles);
        for (std::size_t k = 0; k < tiles; ++k) {
            const std::size_t c = k % std::size_t(columns);
            // Compares with the same column of the first row, so a fraction carried over from one
            // row to the next would show as a drift.
            EXPECT_EQ(offsets[k].x, offsets[c].x) << k;
            if (c > 0) {
                EXPECT_THAT(offsets[c].x - offsets[c - 1].x, testing::AnyOf(159, 160)) << c;
            }
        }
        // Rounding must not add up. Over five columns the last should lie at 4 * 159.5 = 638, and
        // steps rounded up to 160 each time would put it at 640, outside the tolerance.
        EXPECT_NEAR(offsets[std::size_t(columns - 1)].x, (columns - 1) * 159.5, 1.0);
    }
}

TEST_F(Tiling, CoversTrimsOrBlendsAnOverlapAlongTheLineBetweenTheTileCentres)
{
    const api::Tiling tiling = NewTiling();
    // Without stitching the second tile, which is placed later, covers the whole overlap.
    EXPECT_THAT(AcrossOverlap(tiling, hxptGray8, 200, 50, hxtsmNone),
                ElementsAreArray(std::vector<double>(20, 50.0)));
    // The tiles' centres lie 80 apart, and the line halfway between them falls between columns 89
    // and 90: ten samples from each tile.
    EXPECT_THAT(AcrossOverlap(tiling, hxptGray8, 200, 50, hxtsmTrim),
                ElementsAre(200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 50, 50, 50, 50, 50,
                            50, 50, 50, 50, 50));
    // w = trunc((99 - x) * 255 / 19), and (w * first + (255 - w) * second) / 255, truncated for
    // integers: numpy's figures.
    const struct {
        // One step traced for 8 bits at x = 81: w = trunc(18 * 255 / 19) = 241, and (241 * 200 +
        // 14 * 50) / 255 = 191.76, cut to 191. At x = 80 the weight is 255, at x = 99 it is 0, so
        // the ends are the pure tiles.
        hxPixelTypeCode type;
        double first;
        double second;
        std::vector<double> blended;
    } kTypes[] = {
        {hxptGray8, 200, 50, {200, 191, 184, 175, 168, 160, 152, 144, 136, 128,
                              120, 112, 104, 97,  89,  81,  73,  65,  57,  50}},
        {hxptGray16, 51400, 12850, {51400, 49283, 47318, 45201, 43236, 41120, 39154,
                                    37189, 35072, 33107, 30991, 29025, 26909, 24944,
                                    22978, 20862, 18897, 16780, 14815, 12850}},
        // Far beyond what 255 times a sample leaves of 32 bits.
        {hxptGray32, 4e9, 1e9, {4000000000, 3835294117, 3682352941, 3517647058, 3364705882,
                                3200000000, 3047058823, 2894117647, 2729411764, 2576470588,
                                2411764705, 2258823529, 2094117647, 1941176470, 1788235294,
                                1623529411, 1470588235, 1305882352, 1152941176, 1000000000}},
        {hxptGrayFloat, 200.5, 50.25, {200.5,     192.25098, 184.59117, 176.34216, 168.68236,
                                       160.43333, 152.77353, 145.11372, 136.8647,  129.2049,
                                       120.95588, 113.29608, 105.04706, 97.387253, 89.727448,
                                       81.478432, 73.818626, 65.569611, 57.909805, 50.25}},
    };
    for (const auto& c : kTypes) {
        SCOPED_TRACE(c.type);
        // Stacked tiles must blend down the overlap with the same figures as tiles side by side
        // blend across it.
        for (const bool stacked : {false, true}) {
            const std::vector<double> line =
                AcrossOverlap(tiling, c.type, c.first, c.second, hxtsmGradient, stacked);
            ASSERT_EQ(line.size(), c.blended.size());
            // Integer types have to match exactly, since rounding instead of truncating would
            // already be off by one; floats get a small tolerance.
            for (std::size_t i = 0; i < line.size(); ++i)
                EXPECT_NEAR(line[i], c.blended[i], c.type == hxptGrayFloat ? 1e-4 : 0) << i;
        }
    }
}

TEST_F(Tiling, BlendsACornerOverlapAlongTheDiagonalBetweenTheCentres)
{
    const api::Tiling tiling = NewTiling();
    tiling.SetSourceForTiling(
        Variant(PaintImage(Variant(hxptGray8), 100, 100, 2,
                           [](const SamplePlace& p) { return p.frame == 0 ? 200.0 : 50.0; })));
    tiling.SetTilingLayout(2, 1);
    tiling.SetTilingOffsets(PointsOf({{0, 0}, {60, 60}}));
    // The tiles share a 40 x 40 square from (60, 60) to (99, 99). A weight of 124 gives (124 * 200
    // + 131 * 50) / 255 = 122.9, and one of 120 gives 120.6, both truncated.
    const api::Image composed = tiling.CreateTiledImage(hxicfNotListed);
    // Weights 124 at (20, 20) of the overlap and 120 at (10, 30), as the numpy rendition gives.
    EXPECT_EQ(PixelAt(composed, 80, 80), std::vector<double>{122.0});
    EXPECT_EQ(PixelAt(composed, 70, 90), std::vector<double>{120.0});
    // The corner nearest to the first tile's centre is purely the first tile, the opposite one
    // purely the second.
    EXPECT_EQ(PixelAt(composed, 60, 60), std::vector<double>{200.0});
    EXPECT_EQ(PixelAt(composed, 99, 99), std::vector<double>{50.0});
}

TEST_F(Tiling, SaysHowRegularTheTilesLie)
{
    const api::Tiling tiling = NewTiling();
    tiling.SetSourceForTiling(Variant(NewImage(hxptGray8, 100, 100, 4)));
    tiling.SetTilingLayout(2, 2);
    tiling.SetTilingOffsets(PointsOf({{0, 0}, {100, 0}, {0, 100}, {100, 100}}));
    // Tiles of 100 at steps of 100 meet without gap or overlap, which sets a third flag besides
    // the two for known offsets and equal sizes.
    EXPECT_EQ(State(tiling), 7);
    // With a mask only the flags asked for come back.
    EXPECT_EQ(tiling.As<api::TilingEx>().TilingState(hxtsSameSizeTiles), 2);
    const api::Image composed = tiling.CreateTiledImage(hxicfNotListed);
    EXPECT_EQ(composed.Width(), 200);
    EXPECT_EQ(composed.Height(), 200);
    // Plain numbers pair up, an odd last one dropped.
    tiling.SetTilingOffsets(HXU::MakeArray({0, 0, 95, 0, 0, 100, 100, 100, 7}));
    // Moving one tile from 100 to 95 makes it overlap its neighbour, and that takes away the third
    // flag.
    EXPECT_EQ(State(tiling), 3);
    // The list is accepted, but the tile's far edge would be 2147483600 + 100, beyond the
    // 2147483647 of a LONG, so it is the state that refuses it.
    tiling.SetTilingOffsets(HXU::MakeArray({0, 0, 95, 0, 0, 100, 2147483600, 100}));
    EXPECT_ERROR(E_INVALIDARG, State(tiling));
    // Offsets further apart than 32 bits reach would wrap round when moved to the origin.
    tiling.SetTilingOffsets(HXU::MakeArray({0, 0, 95, 0, 0, 100, 100, 100}));
    EXPECT_ERROR(E_INVALIDARG, tiling.SetTilingOffsets(HXU::MakeArray(
                                   {-2147483647 - 1, 0, 2147483647, 0, 0, 0, 0, 0})));
    // A refused list must leave the earlier one whole, so both the flags and the offsets are read
    // again.
    EXPECT_EQ(State(tiling), 3);
    EXPECT_THAT(OffsetsOf(tiling),
                ElementsAre(Offset{0, 0}, Offset{95, 0}, Offset{0, 100}, Offset{100, 100}));
}

TEST_F(Tiling, FillsWhatNoTileCoversWithTheBackground)
{
    const api::Tiling tiling = NewTiling();
    tiling.SetSourceForTiling(
        Variant(PaintImage(Variant(hxptGray8), 10, 10, 2, [](const SamplePlace&) { return 9.0; })));
    tiling.SetTilingLayout(2, 1);
    // This leaves the columns 10 and 11 uncovered, besides the strips above and below the shifted
    // tile. The result is 12 + 10 = 22 wide.
    tiling.SetTilingOffsets(PointsOf({{0, 0}, {12, 4}}));
    tiling.SetStitchingMethod(hxtsmNone);
    // With no colour set, uncovered pixels are 0.
    EXPECT_EQ(PixelAt(tiling.CreateTiledImage(hxicfNotListed), 11, 0), std::vector<double>{0.0});
    tiling.SetBackgroundColor(Variant(77));
    const api::Image composed = tiling.CreateTiledImage(hxicfNotListed);
    EXPECT_EQ(composed.Width(), 22);
    EXPECT_EQ(PixelAt(composed, 11, 0), std::vector<double>{77.0});
    EXPECT_EQ(PixelAt(composed, 12, 4), std::vector<double>{9.0});
}

TEST_F(Tiling, FillsTheBackgroundIntoMemoryThatHeldOtherPixels)
{
    // Two 300 x 300 tiles, 20 pixels apart, make a 620 x 310 image, which takes the memory that
    // the last image of its size let go of: the fill, not a clearing, puts the background there.
    const api::Tiling tiling = NewTiling();
    tiling.SetSourceForTiling(Variant(
        PaintImage(Variant(hxptGray8), 300, 300, 2, [](const SamplePlace&) { return 9.0; })));
    tiling.SetTilingLayout(2, 1);
    tiling.SetTilingOffsets(PointsOf({{0, 0}, {320, 10}}));
    tiling.SetStitchingMethod(hxtsmNone);
    tiling.SetBackgroundColor(Variant(77));
    // This has to be of exactly the composed image's size and type, and closed right before
    // composing, so that its memory, full of 255, is the block most likely to be handed out again.
    PaintImage(Variant(hxptGray8), 620, 310, 1, [](const SamplePlace&) { return 255.0; }).Close();
    const api::Image composed = tiling.CreateTiledImage(hxicfNotListed);
    ASSERT_EQ(composed.Width(), 620);
    ASSERT_EQ(composed.Height(), 310);
    const std::vector<double> samples = Samples(composed);
    // Mismatches are counted so that a bad fill fails once instead of up to 192200 times.
    std::size_t wrong = 0;
    for (LONG y = 0; y < 310; ++y) {
        for (LONG x = 0; x < 620; ++x) {
            // The second tile needs no upper bounds because it ends where the image does, at 620
            // and 310.
            const bool tile = (x < 300 && y < 300) || (x >= 320 && y >= 10);
            wrong += samples[std::size_t(y * 620 + x)] != (tile ? 9.0 : 77.0);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(Tiling, CoversEachPixelWithTheLastTileOverItInGridOrder)
{
    // Wide 16-bit tiles, which the composition writes in many bands of rows; the later tiles lie
    // above and across the earlier ones.
    constexpr LONG kWidth = 1200;
    constexpr LONG kHeight = 300;
    // The third tile overlaps both others, and the second overlaps the first from above, so a
    // wrong order shows in several regions.
    const std::vector<Offset> at = {{0, 100}, {900, 0}, {400, 150}};
    const auto sample = [](LONG frame, LONG x, LONG y) {
        // Thousands tell the frame and the remainder, 0 to 10, varies with the place, so a sample
        // of the wrong tile or of a shifted row differs from the expected one.
        return double(1000 * (frame + 1) + (x + 3 * y) % 11);
    };
    const api::Tiling tiling = NewTiling();
    tiling.SetSourceForTiling(
        Variant(PaintImage(Variant(hxptGray16), kWidth, kHeight, 3,
                           [&](const SamplePlace& p) { return sample(p.frame, p.x, p.y); })));
    tiling.SetTilingLayout(3, 1);
    tiling.SetTilingOffsets(PointsOf(at));
    tiling.SetStitchingMethod(hxtsmNone);
    const api::Image composed = tiling.CreateTiledImage(hxicfNotListed);
    // 900 + 1200 is the right edge of the second tile; the height of 450 is the bottom of the
    // third, 150 + 300.
    constexpr LONG kComposedWidth = 2100;
    ASSERT_EQ(composed.Width(), kComposedWidth);
    ASSERT_EQ(composed.Height(), 450);
    // Starts as the default background, 0, for the corners that no tile reaches.
    std::vector<double> expected(std::size_t(kComposedWidth) * 450, 0.0);
    // Painting the tiles in grid order, each over the ones before it, states the rule under test
    // directly.
    for (LONG k = 0; k < 3; ++k) {
        for (LONG y = 0; y < kHeight; ++y) {
            for (LONG x = 0; x < kWidth; ++x) {
                const auto to = std::size_t((at[k].y + y) * kComposedWidth + at[k].x + x);
                expected[to] = sample(k, x, y);
            }
        }
    }
    EXPECT_TRUE(Samples(composed) == expected);
}

TEST_F(Tiling, OfAnImageTakesItsFramesWhenGivenNone)
{
    const api::Image image = NewImage(hxptGray8, 20, 20, 4);
    const auto tiling = MemberOf<api::Tiling>(image.Raw(), u"Tiling");
    // Called without an argument, it takes the frames of the image that the tiling was obtained
    // from.
    tiling.SetSourceForTiling();
    tiling.SetTilingLayout(2, 2);
    // The default layout overlaps by half the expected 16 pixels.
    EXPECT_THAT(OffsetsOf(tiling),
                ElementsAre(Offset{0, 0}, Offset{12, 0}, Offset{0, 12}, Offset{12, 12}));
    image.Close();
}

TEST_F(Tiling, GivesTheTilesAsAnImageSetOfTheirFrames)
{
    const api::Tiling tiling = NewTiling();
    // Without a source the result is an empty set rather than an error.
    EXPECT_FALSE(tiling.As<api::TilingEx>().CreateImageSetFromTiles());
    const api::Image tiles = NewImage(hxptGray8, 16, 16, 2);
    tiling.SetSourceForTiling(Variant(tiles));
    tiling.SetTilingLayout(2, 1);
    const api::ImageSet set = tiling.As<api::TilingEx>().CreateImageSetFromTiles();
    ASSERT_TRUE(set);
    EXPECT_TRUE(set.Name().ends_with(u"_Tiled"));
    EXPECT_EQ(set.Length(hxsdScanPosition), 2);
    // Each scan position must point at the given image and at its own frame of it, in the frames'
    // order.
    for (LONG i = 0; i < 2; ++i) {
        const api::FrameSource plane = set.FrameSource(SetLocation({{hxsdScanPosition, i}}));
        ASSERT_TRUE(plane);
        EXPECT_EQ(plane.Image(), tiles);
        EXPECT_EQ(plane.Frame(), i);
    }
    // Every flag makes the set of the tiles themselves.
    EXPECT_EQ(tiling.As<api::TilingEx>()
                  .CreateImageSetFromTiles(hxtscfBlendTiles)
                  .Length(hxsdScanPosition),
              2);
}

/// Tiles 160 apart from (10, 10), moved by the jitter: overlaps of 32 give or take it.
std::vector<Offset> Cut(const int (&jitter)[9][2])
{
    std::vector<Offset> cut;
    // The base of 10 keeps negative jitter inside the texture. For k = 5 and a jitter of (0, -5)
    // the tile is cut at (330, 165).
    for (int k = 0; k < 9; ++k)
        cut.push_back({10 + (k % 3) * 160 + jitter[k][0], 10 + (k / 3) * 160 + jitter[k][1]});
    return cut;
}

std::vector<Offset> Grid(LONG step)
{
    std::vector<Offset> grid;
    // Nine cells row by row, starting at (0, 0): Grid(160) has cell 5 at (320, 160).
    for (LONG k = 0; k < 9; ++k)
        grid.push_back({(k % 3) * step, (k / 3) * step});
    return grid;
}

TEST_F(Tiling, FindsTheOffsetsOfJitteredTilesByCorrelatingTheirStrips)
{
    // Overlaps of 20 to 44 pixels, and up to 12 pixels of deviation.
    const int jitter[9][2] = {{3, 5},  {-6, 2}, {4, -6}, {-2, -1}, {6, 6},
                              {0, -5}, {5, 0},  {-4, 4}, {2, -3}};
    const api::Tiling tiling = Correlating(Cut(jitter));
    // Under global optimisation all pairs would share one step, and the jitter could not be
    // recovered.
    tiling.SetDoGlobalOptimization(false);
    tiling.CalculateTiling();
    // Offsets are reported from the least x and y, not from cell 0. Here these are 8 and 4, so
    // cell 0, cut at (13, 15), is expected at (5, 11).
    EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(FromOrigin(Cut(jitter))));
    // Cell 0 overlaps the tile on its right by 41 and the one below by 38.
    const std::vector<double> shifts = HXU::ToVector<double>(tiling.GetTilingShiftsAndRanks());
    // Nine cells with six numbers each: shift x, shift y and rank of the pair to the right, then
    // the same for the pair below.
    ASSERT_EQ(shifts.size(), 54u);
    // Shifts count from tiles placed edge to edge. Cell 1 is cut 151 to the right of cell 0, and
    // 151 - 192 = -41; it lies 3 higher, hence -3.
    EXPECT_THAT(std::vector<double>(shifts.begin(), shifts.begin() + 2), ElementsAre(-41, -3));
    EXPECT_THAT(std::vector<double>(shifts.begin() + 3, shifts.begin() + 5), ElementsAre(-5, -38));
    // The last column has no pair to its right.
    EXPECT_THAT(std::vector<double>(shifts.begin() + 12, shifts.begin() + 15),
                ElementsAre(0, 0, 0));
    // The placement spreads from the centre cell.
    const std::vector<LONG> order = HXU::ToVector<LONG>(tiling.GetTileOrder());
    ASSERT_EQ(order.size(), 9u);
    // The order lists cells by number, and in a 3 x 3 grid cell 4 is the middle one.
    EXPECT_EQ(order[0], 4);
    EXPECT_THAT(order, testing::UnorderedElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8));
}

TEST_F(Tiling, FindsTheOffsetsThroughTheEdgeFiltersAndFiltersNothingForOtherValues)
{
    const int jitter[9][2] = {{3, 5},  {-6, 2}, {4, -6}, {-2, -1}, {6, 6},
                              {0, -5}, {5, 0},  {-4, 4}, {2, -3}};
    const api::Tiling tiling = Correlating(Cut(jitter));
    tiling.SetDoGlobalOptimization(false);
    for (const auto filter : {hxtpfSobel, hxtpfLaplace5}) {
        SCOPED_TRACE(filter);
        tiling.TilingMethodFFT().SetPrefilter(filter);
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(FromOrigin(Cut(jitter))));
    }
    // The bare intensities of this texture correlate best unshifted, as no filter does.
    tiling.TilingMethodFFT().SetPrefilter(hxtpfNone);
    tiling.CalculateTiling();
    // Kept to compare with the next run: an unknown filter must behave exactly as none does, wrong
    // places included.
    const std::vector<Offset> unfiltered = OffsetsOf(tiling);
    EXPECT_NE(unfiltered, FromOrigin(Cut(jitter)));
    tiling.TilingMethodFFT().SetPrefilter(hxTilingPreFilterType(7));
    tiling.CalculateTiling();
    EXPECT_EQ(OffsetsOf(tiling), unfiltered);
}

TEST_F(Tiling, GivesEveryPairOneShiftUnderGlobalOptimisationOrTheExpectedOneWithoutCandidates)
{
    const int none[9][2] = {};
    const struct {
        const char* name;
        bool global;
        double threshold;
        std::vector<Offset> offsets;
    } kCases[] = {
        // Tiles 160 apart overlap by the 32 expected.
        {"global optimisation", true, 0.0, Grid(160)},
        // No candidate reaches twice the best rank: every pair takes the expected overlap.
        {"threshold above every rank", false, 2.0, Grid(192 - 32)},
    };
    const api::Tiling tiling = Correlating(Cut(none));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both settings are given in each case, so neither carries over from the case before.
        tiling.SetDoGlobalOptimization(c.global);
        tiling.SetThresholdLimit(c.threshold);
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(c.offsets));
    }
    // Read after the loop, so these are the shifts of the second case: the expected overlap of 32,
    // nothing across the edge, and a rank of 0 since nothing was measured.
    const std::vector<double> shifts = HXU::ToVector<double>(tiling.GetTilingShiftsAndRanks());
    EXPECT_THAT(std::vector<double>(shifts.begin(), shifts.begin() + 6),
                ElementsAre(-32, 0, 0, 0, -32, 0));
}

TEST_F(Tiling, KeepsAnOverlapAsWideAsTheStripsWithinTheSearchRadius)
{
    // Tiles 160 apart overlap by the strips' 32 pixels where their x (for a pair down, their y)
    // jitters alike: pairs 0-1, 3-4 and 6-7 and pair 2-5 lie a few pixels off across the edge,
    // the others overlap by 28 to 38. Without jitter every pair lays its strips exactly on each
    // other, where a correlation that finds no peak would put them too, and expected overlaps of
    // 28, rounded up to strips of 32, would place an unmeasured pair wrong.
    const int jitter[9][2] = {{0, 0},  {0, 3},  {4, -2},  {2, 1}, {2, -3},
                              {6, -2}, {-3, 2}, {-3, -1}, {1, 4}};
    const int none[9][2] = {};
    // The arrays are taken by address, which keeps their size in the type for Cut and lets the
    // body tell the cases apart by pointer.
    for (const auto* cut : {&jitter, &none}) {
        SCOPED_TRACE(cut == &none ? "without jitter" : "jittered");
        const api::Tiling tiling = Correlating(Cut(*cut));
        if (cut == &none) {
            // With 28 expected, the true overlap of 32 differs from the fallback, so a pair left
            // unmeasured would lie 4 pixels off and be caught.
            tiling.TilingMethodFFT().SetOverlapX(28.0f);
            tiling.TilingMethodFFT().SetOverlapY(28.0f);
        }
        tiling.SetDoGlobalOptimization(false);
        // Half of the expected overlap may be searched either way, 16 pixels around 32 or 14
        // around 28, which takes in all the overlaps of both cases.
        tiling.SetSearchRadiusPercent(50.0);
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(FromOrigin(Cut(*cut))));
        const std::vector<double> shifts = HXU::ToVector<double>(tiling.GetTilingShiftsAndRanks());
        ASSERT_EQ(shifts.size(), 54u);
        EXPECT_THAT(std::vector<double>(shifts.begin(), shifts.begin() + 2),
                    ElementsAre(-32, cut == &none ? 0 : 3));
        // Each pair was measured: none took the others' mean, of rank 0.
        EXPECT_NE(shifts[2], 0.0);
    }
}

TEST_F(Tiling, MeasuresAgainOnlyAfterAChangedSettingOrSource)
{
    const int none[9][2] = {};
    const api::Tiling tiling = Correlating(Cut(none));
    tiling.SetTilingMethod(hxTilingMethodUser);
    tiling.TilingMethodUser().SetHorizontalOverlapX(32.0f);
    tiling.TilingMethodUser().SetVerticalOverlapY(32.0f);
    // Uses up the changes made so far, so that the next calculation finds nothing new.
    tiling.CalculateTiling();
    // Offsets that no overlap of 32 could give, so they show at once whether a calculation
    // replaced them.
    const std::vector<Offset> given = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1},
                                       {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    tiling.SetTilingOffsets(PointsOf(given));
    // Nothing changed: the given offsets stay.
    tiling.CalculateTiling();
    EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(given));
    // Each of these has the next calculation measure again.
    const std::function<void()> kChanges[] = {
        [&] { tiling.SetThresholdLimit(0.0); },
        [&] { tiling.SetDoGlobalOptimization(false); },
        [&] { tiling.TilingMethodUser().SetVerticalOverlapY(32.0f); },
        [&] { tiling.SetSourceForTiling(Variant(TexturedTiles(Cut(none)))); },
    };
    for (std::size_t i = 0; i < std::size(kChanges); ++i) {
        SCOPED_TRACE(i);
        // The marker offsets go in before the change, so finding the grid of 160 afterwards proves
        // that this change alone brought on a new measurement.
        tiling.SetTilingOffsets(PointsOf(given));
        kChanges[i]();
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(Grid(160)));
    }
}

TEST_F(Tiling, RefusesStripsThatTheTilesCannotHoldBeforeChangingAnything)
{
    const int none[9][2] = {};
    const api::Tiling tiling = Correlating(Cut(none));
    // Steps of 7 stand for earlier results; finding them after each refusal shows that the check
    // comes before the tiling is touched.
    tiling.SetTilingOffsets(PointsOf(Grid(7)));
    // Overlaps of no pixel, which give no strips, and wider than the tiles of 192. The reason
    // names the overlaps, and the tiles' size where they are too small, which the code alone
    // does not.
    const struct {
        float overlap;
        std::string reason;
    } kRefused[] = {
        {0.5f, "Neighbours overlapping by 0.5 x 32 pixels leave no strips to correlate."},
        {200.0f, "Tiles of 192 x 192 pixels cannot hold the strips in which neighbours "
                 "overlapping by 200 x"},
    };
    for (const auto& refused : kRefused) {
        // Only the overlap across is changed; the one down stays 32, which is why the first
        // message reads 0.5 x 32.
        tiling.TilingMethodFFT().SetOverlapX(refused.overlap);
        EXPECT_THAT(DetailOfFailure(E_INVALIDARG, [&] { tiling.CalculateTiling(); }),
                    testing::HasSubstr(refused.reason));
        EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(Grid(7)));
    }
}

TEST_F(Tiling, CorrelatesOverlapsOfUpTo50InPlaceOfSearchingPatterns)
{
    const int none[9][2] = {};
    const api::Tiling tiling = Correlating(Cut(none));
    tiling.SetDoGlobalOptimization(false);
    // The pattern matcher is asked for, but the expected overlap of 32 is too narrow for it, so
    // the strips are correlated instead. The replacement is written back to the setting, as the
    // last check shows.
    tiling.TilingMethodFFT().SetPrefilter(hxtpfApodization);
    tiling.CalculateTiling();
    EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(Grid(160)));
    // For good.
    EXPECT_EQ(tiling.TilingMethodFFT().Prefilter(), hxtpfLaplace3);
}

TEST_F(Tiling, GivesTheOffsetOfASingleFrameAsOnePoint)
{
    const api::Tiling tiling = NewTiling();
    // The call fails but the source stays set, which is what gives the tiling one frame to report.
    EXPECT_ERROR(kTooFewFrames, tiling.SetSourceForTiling(Variant(NewImage(hxptGray8, 8, 8))));
    const Variant offsets = tiling.GetTilingOffsets();
    // One point comes as a bare record, not as an array with one element, so callers must handle
    // both forms.
    EXPECT_EQ(offsets.vt, VT_RECORD);
    EXPECT_THAT(HXU::ToVector<LONG>(offsets), ElementsAre(0, 0));
}

TEST_F(Tiling, ACancelledRunKeepsTheOffsetsAndLeavesTheNextOneToMeasure)
{
    const api::Tiling tiling = NewTiling();
    tiling.SetSourceForTiling(Variant(TilesOf(40, 30, std::vector<Offset>(6))));
    tiling.SetTilingLayout(3, 2);
    tiling.SetTilingMethod(hxTilingMethodUser);
    const std::vector<Offset> given = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    tiling.SetTilingOffsets(PointsOf(given));
    {
        // Asks for a cancel once a step reports half of the work done. It holds only in this
        // block, so the calls after it run to their end.
        const ProgressRecorder cancelling([](const ProgressRecorder::Report& report) {
            return report.event == hxpeStepped && report.fraction >= 0.5;
        });
        EXPECT_EQ(tiling.Get()->CalculateTiling(), HRESULT(0x8410FF80));
        EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(given));
        // Starts as null and must still be null after the cancelled composition, so no half-made
        // image is handed out.
        IHxImage* composed = nullptr;
        EXPECT_EQ(tiling.Get()->CreateTiledImage(hxicfNotListed, &composed), HRESULT(0x8410FF80));
        EXPECT_FALSE(composed);
    }
    const ProgressRecorder recorder;
    // No setting has changed since the cancelled run, yet this one must measure: the cancel may
    // not mark the work as done. The default overlap of 10 puts the second tile at 40 - 10 = 30.
    tiling.CalculateTiling();
    EXPECT_EQ(OffsetsOf(tiling)[1], (Offset{30, 0}));
    tiling.CreateTiledImage(hxicfNotListed);
    std::vector<std::u16string> titles;
    for (const ProgressRecorder::Report& report : recorder.Reports()) {
        // Steps without a title and repeats of the last one are dropped, which leaves one entry
        // for each stage in the order they ran.
        if (!report.title.empty() && (titles.empty() || titles.back() != report.title))
            titles.push_back(report.title);
    }
    EXPECT_THAT(titles, ElementsAre(u"Calculate image registration...", u"Tiling images..."));
}

TEST_F(Tiling, SearchesTheStripsOfWideOverlapsWithThePatternMatcher)
{
    // Two tiles overlapping by 66, searched with strips of the expected 60 widened to 64.
    const std::vector<Offset> cut = {{10, 10}, {10 + 192 - 66, 12}};
    const api::Tiling tiling = NewTiling();
    tiling.SetSourceForTiling(Variant(TexturedTiles(cut)));
    tiling.SetTilingLayout(2, 1);
    tiling.SetDoGlobalOptimization(false);
    tiling.TilingMethodFFT().SetPrefilter(hxtpfApodization);
    tiling.TilingMethodFFT().SetOverlapX(60.0f);
    tiling.CalculateTiling();
    // An expected overlap of 60 is above the limit of 50, so here the chosen matcher stays in
    // place.
    EXPECT_EQ(tiling.TilingMethodFFT().Prefilter(), hxtpfApodization);
    EXPECT_THAT(OffsetsOf(tiling), ElementsAre(Offset{0, 0}, Offset{192 - 66, 2}));
}

TEST_F(Tiling, PlacesATileByItsMeasuredNeighboursWhereItsOverlapWithTheCentreIsFlat)
{
    // 3 x 3 tiles of 128 stepped by 108, cut from a picture that is one value over the overlap of
    // the centre tile and the one above it, as a blank background would be: that pair has nothing
    // to correlate, while the tile above overlaps its left and right neighbours in texture.
    for (const double flat : {0.0, 200.0}) {
        // Two values are tried so that a flat area is recognised by its lack of change and not by
        // being black.
        SCOPED_TRACE(flat);
        std::vector<Offset> cut;
        for (LONG k = 0; k < 9; ++k)
            cut.push_back({(k % 3) * 108, (k / 3) * 108});
        const api::Image tiles =
            PaintImage(Variant(hxptGray8), 128, 128, 9, [&](const SamplePlace& p) {
                const int x = p.x + cut[std::size_t(p.frame)].x;
                const int y = p.y + cut[std::size_t(p.frame)].y;
                // The centre tile and the one above it share x 108 to 235 and y 108 to 127, all
                // inside this flat area. The upper tile's side overlaps keep their texture from y
                // 0 to 89, which is enough to place it.
                return x >= 100 && x < 244 && y >= 90 && y < 146 ? flat : Picture(x, y);
            });
        const api::Tiling tiling = NewTiling();
        tiling.SetSourceForTiling(Variant(tiles));
        tiling.SetTilingLayout(3, 3);
        tiling.SetDoGlobalOptimization(false);
        tiling.TilingMethodFFT().SetOverlapX(20.0f);
        tiling.TilingMethodFFT().SetOverlapY(20.0f);
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(cut));
    }
}

TEST_F(Tiling, LaysTilesOfABlankBackgroundAtTheExpectedOverlapAndLeavesThemOutOfTheMeans)
{
    // Tiles of one value have nothing to correlate: they overlap as expected, not by the width of
    // the strips (256 for overlaps of 200 and 160), and under global optimisation their pairs do
    // not pull the mean of the measured ones toward it.
    const api::Image blank =
        PaintImage(Variant(hxptGray16), 1000, 800, 4, [](const SamplePlace&) { return 100.0; });
    // 1000 - 200 = 800 across and 800 - 160 = 640 down. Taking the strips' width of 256 for the
    // overlap would give 744 and 544 instead.
    const std::vector<Offset> expected = {{0, 0}, {800, 0}, {0, 640}, {800, 640}};
    for (const bool global : {false, true}) {
        SCOPED_TRACE(global);
        const api::Tiling tiling = NewTiling();
        tiling.SetSourceForTiling(Variant(blank));
        tiling.SetTilingLayout(2, 2);
        tiling.TilingMethodFFT().SetOverlapX(200.0f);
        tiling.TilingMethodFFT().SetOverlapY(160.0f);
        tiling.SetDoGlobalOptimization(global);
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(expected));
    }
    // Textured tiles of 192 stepped by 170, overlapping by 22 where 24 are expected and strips of
    // 32 are correlated, but for a blank last tile.
    const std::vector<Offset> cut = Grid(170);
    const api::Image tiles = TexturedTiles(cut, 8);
    const struct {
        bool global;
        Offset last;
    } kCases[] = {
        // The measured tiles where they were cut, the blank one 24 over both its neighbours.
        {false, {339, 339}},
        {true, {340, 340}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.global);
        const api::Tiling tiling = NewTiling();
        tiling.SetSourceForTiling(Variant(tiles));
        tiling.SetTilingLayout(3, 3);
        tiling.TilingMethodFFT().SetOverlapX(24.0f);
        tiling.TilingMethodFFT().SetOverlapY(24.0f);
        tiling.SetDoGlobalOptimization(c.global);
        tiling.CalculateTiling();
        // The expected places are the cut ones except for the last tile, which has nothing in it
        // to be measured by.
        std::vector<Offset> placed = cut;
        placed.back() = c.last;
        EXPECT_THAT(OffsetsOf(tiling), ElementsAreArray(placed));
    }
}

} // namespace
} // namespace hx::test
