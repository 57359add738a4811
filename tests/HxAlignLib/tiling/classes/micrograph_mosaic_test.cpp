#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/tiling.h"
#include "tests/HxAlignLib/tiling/classes/tile_offsets.h"
#include "tests/support/folders.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

#include <optional>
#include <random>
#include <string>

namespace hx::test {
namespace {

constexpr int kSide = 192;

/// Mosaics cut from the micrographs of the samples, as a microscope's stage would step over them.
struct MicrographMosaic : StreamTest {
    MicrographMosaic() : StreamTest(u"HxStreamLib.HxStream") {}

    /// Tiles cut at the offsets, of the picture's type, with noise of sigma 3.
    api::Image TilesOf(const api::Image& picture, const std::vector<Offset>& cut) const
    {
        return TilesOf(picture, cut, kSide, kSide);
    }

    api::Image TilesOf(const api::Image& picture, const std::vector<Offset>& cut, int tileWidth,
                       int tileHeight) const
    {
        const auto count = int(cut.size());
        const LONG channels = picture.Channels();
        const std::vector<double> samples = Samples(picture);
        const auto width = std::size_t(picture.Width());
        for (const Offset& at : cut) {
            EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x + tileWidth <= picture.Width() &&
                        at.y + tileHeight <= picture.Height());
        }
        std::mt19937 random(11);
        std::normal_distribution<double> noise(0.0, 3.0);
        std::vector<double> noises(std::size_t(count) * std::size_t(tileWidth) *
                                   std::size_t(tileHeight) * std::size_t(channels));
        for (double& n : noises)
            n = noise(random);
        return PaintImage(
            Variant(picture.TypeCode()), tileWidth, tileHeight, count, [&](const SamplePlace& p) {
                const Offset at = cut[std::size_t(p.frame)];
                const std::size_t pixel = std::size_t(p.y + at.y) * width + std::size_t(p.x + at.x);
                const std::size_t own =
                    ((std::size_t(p.frame) * std::size_t(tileHeight) + std::size_t(p.y)) *
                         std::size_t(tileWidth) +
                     std::size_t(p.x)) *
                        std::size_t(channels) +
                    std::size_t(p.channel);
                const double value =
                    samples[pixel * std::size_t(channels) + std::size_t(p.channel)] + noises[own];
                return std::clamp(value, 0.0, 255.0);
            });
    }
};

/// A grid of `columns` x `columns` tiles `step` apart from (spread, spread), each moved by up to
/// `spread` both ways: overlaps of 192 - step give or take twice that, and as much across.
std::vector<Offset> JitteredGrid(int columns, int step, int spread, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> jitter(-spread, spread);
    std::vector<Offset> cut;
    for (int k = 0; k < columns * columns; ++k) {
        cut.push_back({spread + (k % columns) * step + jitter(random),
                       spread + (k / columns) * step + jitter(random)});
    }
    return cut;
}

TEST_F(MicrographMosaic, RecoversEveryOffsetOfJitteredTiles)
{
    SKIP_WITHOUT_SAMPLES();
    const struct {
        const char* name;
        int columns;
        int step;
        int spread;
        /// The type of the tiles: the picture's own, or grey of its values.
        std::optional<hxPixelTypeCode> grey;
    } kCases[] = {
        // Overlaps of 30 to 42, which 512 pixels hold.
        {"micrographs/stained-tissue.png", 3, 156, 3, std::nullopt},
        {"micrographs/stained-tissue.png", 3, 156, 3, hxptGray8},
        {"micrographs/stained-tissue.png", 3, 156, 3, hxptGray16},
        // Overlaps of 20 to 44.
        {"micrographs/yeast-colonies.jpg", 5, 160, 6, std::nullopt},
        {"micrographs/yeast-colonies.jpg", 5, 160, 6, hxptGray8},
        {"micrographs/yeast-colonies.jpg", 5, 160, 6, hxptGrayFloat},
    };
    unsigned seed = 1;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) +
                     (c.grey ? ", grey " + std::to_string(*c.grey) : ", RGB"));
        api::Image picture = Read(Sample(c.name));
        if (c.grey) {
            // Grey of 8 bits first, whose values wider types keep.
            picture = picture.ConvertedCopy(Variant(hxptGray8), hxicfTemporary);
            if (*c.grey != hxptGray8)
                picture = picture.ConvertedCopy(Variant(*c.grey), hxicfTemporary);
        }
        const std::vector<Offset> cut = JitteredGrid(c.columns, c.step, c.spread, seed++);
        const auto tiling = Create<api::Tiling>(u"HxAlignLib.HxTiling");
        tiling.SetSourceForTiling(Variant(TilesOf(picture, cut)));
        tiling.SetTilingLayout(c.columns, c.columns);
        tiling.SetDoGlobalOptimization(false);
        tiling.TilingMethodFFT().SetOverlapX(32.0f);
        tiling.TilingMethodFFT().SetOverlapY(32.0f);
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), testing::ElementsAreArray(FromOrigin(cut)));
    }
}

TEST_F(MicrographMosaic, PlacesTilesOfWideOverlapsExactlyBothWays)
{
    SKIP_WITHOUT_SAMPLES();
    // Camera tiles of 540 x 520 in a 2 x 2 grid, whose overlaps across both kinds of edge lie a
    // few pixels from the expected ones: strips on both sides of 128 and of the tile's own
    // power of two.
    constexpr int kWidth = 540;
    constexpr int kHeight = 520;
    const api::Image picture = Read(Sample("micrographs/yeast-colonies.jpg"));
    std::mt19937 random(5);
    std::uniform_int_distribution<int> jitter(-2, 2);
    for (const int overlap : {127, 128, 129, 140, 300}) {
        SCOPED_TRACE(overlap);
        std::vector<Offset> cut;
        for (int k = 0; k < 4; ++k) {
            cut.push_back({4 + (k % 2) * (kWidth - overlap) + jitter(random),
                           4 + (k / 2) * (kHeight - overlap) + jitter(random)});
        }
        const auto tiling = Create<api::Tiling>(u"HxAlignLib.HxTiling");
        tiling.SetSourceForTiling(Variant(TilesOf(picture, cut, kWidth, kHeight)));
        tiling.SetTilingLayout(2, 2);
        tiling.SetDoGlobalOptimization(false);
        tiling.TilingMethodFFT().SetOverlapX(float(overlap));
        tiling.TilingMethodFFT().SetOverlapY(float(overlap));
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), testing::ElementsAreArray(FromOrigin(cut)));
    }
}

TEST_F(MicrographMosaic, PlacesTheFramesOfEveryScanOrderInTheirCells)
{
    SKIP_WITHOUT_SAMPLES();
    // Tiles of 200 x 150 stepped by 160 x 120 over 3 x 2 and 2 x 3 grids, each frame cut where
    // the order puts it: cell c shows the frame kFrames[c].
    const api::Image picture = Read(Sample("micrographs/yeast-colonies.jpg"))
                                   .ConvertedCopy(Variant(hxptGray8), hxicfTemporary);
    const struct {
        int columns;
        int rows;
        hxTilingOrder order;
        std::vector<int> frames;
    } kOrders[] = {
        {3, 2, hxtoDefault, {0, 1, 2, 3, 4, 5}},
        {3, 2, hxtoZigZag, {0, 1, 2, 5, 4, 3}},
        {3, 2, hxtoVertical, {0, 2, 4, 1, 3, 5}},
        {3, 2, hxTilingOrder(hxtoVertical | hxtoZigZag), {0, 3, 4, 1, 2, 5}},
        {3, 2, hxtoReverseX, {2, 1, 0, 5, 4, 3}},
        {3, 2, hxtoReverseY, {3, 4, 5, 0, 1, 2}},
        {2, 3, hxTilingOrder(hxtoZigZag | hxtoReverseY), {4, 5, 3, 2, 0, 1}},
        {2, 3, hxTilingOrder(hxtoVertical | hxtoZigZag), {0, 5, 1, 4, 2, 3}},
    };
    for (const auto& c : kOrders) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << ", order " << c.order);
        std::vector<Offset> byCell, byFrame(c.frames.size());
        for (std::size_t cell = 0; cell < c.frames.size(); ++cell) {
            const auto column = int(cell) % c.columns;
            const auto row = int(cell) / c.columns;
            byCell.push_back({4 + column * 160 + int(cell % 3), 4 + row * 120 + int(cell % 2)});
            byFrame[std::size_t(c.frames[cell])] = byCell.back();
        }
        const auto tiling = Create<api::Tiling>(u"HxAlignLib.HxTiling");
        tiling.SetSourceForTiling(Variant(TilesOf(picture, byFrame, 200, 150)));
        tiling.SetTilingLayout(c.columns, c.rows, c.order);
        tiling.SetDoGlobalOptimization(false);
        tiling.TilingMethodFFT().SetOverlapX(40.0f);
        tiling.TilingMethodFFT().SetOverlapY(30.0f);
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), testing::ElementsAreArray(FromOrigin(byCell)));
    }
}

TEST_F(MicrographMosaic, PlacesTheShorterTilesOfAScansLastColumnAndRow)
{
    SKIP_WITHOUT_SAMPLES();
    // Tiles of 200 x 150 stepped by about 160 x 120 over a 3 x 3 grid, those of the last column
    // cut to 110 and 90 pixels wide and those of the last row to 80 high: strips along an edge
    // longer than such a tile would end in the black of its copy in the first tile's size.
    const api::Image picture = Read(Sample("micrographs/yeast-colonies.jpg"))
                                   .ConvertedCopy(Variant(hxptGray8), hxicfTemporary);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(-4, 4);
    for (const int lastWidth : {110, 90}) {
        SCOPED_TRACE(lastWidth);
        std::vector<Offset> cut;
        std::vector<Variant> tiles;
        int width = 0;
        int height = 0;
        for (int k = 0; k < 9; ++k) {
            cut.push_back({8 + (k % 3) * 160 + jitter(random), 8 + (k / 3) * 120 + jitter(random)});
            const int w = k % 3 == 2 ? lastWidth : 200;
            const int h = k / 3 == 2 ? 80 : 150;
            tiles.emplace_back(TilesOf(picture, {cut.back()}, w, h));
            width = std::max(width, cut.back().x + w);
            height = std::max(height, cut.back().y + h);
        }
        const auto tiling = Create<api::Tiling>(u"HxAlignLib.HxTiling");
        tiling.SetSourceForTiling(HXU::MakeArray(tiles));
        tiling.SetTilingLayout(3, 3);
        tiling.SetDoGlobalOptimization(false);
        tiling.TilingMethodFFT().SetOverlapX(40.0f);
        tiling.TilingMethodFFT().SetOverlapY(30.0f);
        tiling.CalculateTiling();
        const std::vector<Offset> expected = FromOrigin(cut);
        EXPECT_THAT(OffsetsOf(tiling), testing::ElementsAreArray(expected));
        const Offset origin = {cut[0].x - expected[0].x, cut[0].y - expected[0].y};
        const api::Image mosaic = tiling.CreateTiledImage(hxicfTemporary);
        EXPECT_EQ(std::pair(mosaic.Width(), mosaic.Height()),
                  std::pair(LONG(width - origin.x), LONG(height - origin.y)));
    }
}

} // namespace
} // namespace hx::test
