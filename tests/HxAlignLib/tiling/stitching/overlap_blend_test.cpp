/*
 * Checks how two overlapping tiles are mixed, from the weight of one pixel up to a whole row of
 * samples. OverlapBlend::Between takes the later tile, the earlier one and a trim flag, and yields
 * the shared area with a weight for each pixel, or nothing. A weight is the earlier tile's share
 * out of 255: 255 keeps the earlier pixel, 0 the later one. OverlapWeightCache hands out the same
 * weights as rows of bytes, and BlendRow applies such a row to samples as Blend does to one.
 */
#include "HxAlignLib/tiling/stitching/overlap_blend.h"
#include "HxAlignLib/tiling/stitching/overlap_weights.h"
#include "HxAlignLib/tiling/stitching/row_blend.h"

#include <gmock/gmock.h>

namespace hx::tiling {
namespace {

// Edges are left, top, right and bottom, all inclusive: each tile is 100 pixels wide, and the two
// share the 20 columns 80 to 99.
constexpr TileRect kFirst{0, 0, 99, 99};
constexpr TileRect kSecond{80, 0, 179, 99};

TEST(OverlapBlend, RampsFromTheEarlierTileToTheLaterAcrossTheOverlap)
{
    const auto blend = OverlapBlend::Between(kSecond, kFirst, false);
    ASSERT_TRUE(blend);
    EXPECT_EQ(blend->Area().left, 80);
    EXPECT_EQ(blend->Area().right, 99);
    // The ramp is a straight line cut to whole numbers: column 89 is 10 of 19 steps from the far
    // edge, and 255 * 10 / 19 = 134.2 gives 134, while column 90 gives 120.8 and so 120.
    const struct {
        std::int32_t x;
        std::int32_t weight;
    } kColumns[] = {{80, 255}, {89, 134}, {90, 120}, {99, 0}};
    // Weight takes offsets into the overlap, hence the 80 taken off. The row must not matter for
    // tiles side by side.
    for (const auto& column : kColumns)
        for (const std::int32_t row : {0, 50, 99})
            EXPECT_EQ(blend->Weight(column.x - 80, row), column.weight) << column.x << " " << row;

    // Trimming puts a hard edge halfway between the centres 49.5 and 129.5, at 89.5, so column 89
    // is still the earlier tile's and column 90 the later one's.
    const auto trim = OverlapBlend::Between(kSecond, kFirst, true);
    ASSERT_TRUE(trim);
    for (std::int32_t x = 80; x < 100; ++x)
        EXPECT_EQ(trim->Weight(x - 80, 7), x < 90 ? 255 : 0) << x;
}

TEST(OverlapBlend, MixesEvenlyTilesOfOneCentreAndSkipsTilesThatOnlyTouch)
{
    // Both centres are at (30, 30), which leaves no direction to ramp along. With trimming the tie
    // goes to the earlier tile.
    const auto same = OverlapBlend::Between({10, 10, 50, 50}, {0, 0, 60, 60}, false);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Weight(0, 0), 128);
    EXPECT_EQ(same->Weight(40, 17), 128);
    EXPECT_EQ(OverlapBlend::Between({10, 10, 50, 50}, {0, 0, 60, 60}, true)->Weight(3, 3), 255);

    // The tiles share only column 99 here and only row 99 in the next check: an overlap one pixel
    // thick yields no blend.
    EXPECT_FALSE(OverlapBlend::Between({99, 0, 198, 99}, kFirst, false));
    EXPECT_FALSE(OverlapBlend::Between({0, 99, 99, 198}, kFirst, false));
    EXPECT_FALSE(OverlapBlend::Between({200, 0, 299, 99}, kFirst, false));
}

TEST(OverlapBlend, ClimbsAlongTheLineBetweenDiagonalCentres)
{
    // Weights from a Python rendition of the blend. The later tile lies below and right of the
    // earlier, so its own corner of the overlap is the bottom right one.
    const auto blend = OverlapBlend::Between({60, 60, 159, 159}, kFirst, false);
    ASSERT_TRUE(blend);
    EXPECT_EQ(blend->Weight(39, 39), 0);
    EXPECT_EQ(blend->Weight(0, 0), 255);
    // (20, 20) and (10, 30) are equally far along the diagonal, yet weigh 124 and 120, so the
    // distance along the line of centres does not settle the weight by itself.
    EXPECT_EQ(blend->Weight(20, 20), 124);
    EXPECT_EQ(blend->Weight(10, 30), 120);
    EXPECT_EQ(blend->Weight(5, 0), 254);
    for (std::int32_t c = 0; c <= 39; ++c)
        for (std::int32_t r = 0; r <= 39; ++r) {
            // Weights are handed out as bytes by the cache, so a value outside 0 to 255 could not
            // be kept unchanged.
            const std::int32_t w = blend->Weight(c, r);
            EXPECT_TRUE(w >= 0 && w <= 255) << c << " " << r;
        }
}

TEST(OverlapBlend, WeighsAsANumpyRenditionDoesOverlapsOfEveryShape)
{
    // Random rectangles, against the weights of the numpy rendition in
    // bench/HxAlignLib/tiling/tiling_peers.py: their sum over the overlap, and three of them.
    const struct {
        TileRect tile;
        TileRect earlier;
        std::int64_t sum;
        // Both corners are 0 where the later tile lies to the lower left or upper right, as the
        // line of centres then runs towards the other two corners.
        std::int32_t topLeft;
        std::int32_t bottomRight;
        std::int32_t inside;
    } kCases[] = {
        {{-3, 1, 38, 49}, {0, 0, 8, 49}, 55479, 255, 0, 158},
        {{-18, -10, 21, 11}, {0, 0, 57, 9}, 28069, 0, 254, 86},
        {{10, -1, 58, 49}, {0, 0, 13, 27}, 13660, 255, 0, 161},
        {{36, 4, 77, 46}, {0, 0, 41, 10}, 4837, 255, 0, 138},
        {{-13, -22, 13, 20}, {0, 0, 13, 52}, 37686, 0, 255, 129},
        {{-16, -39, 19, 14}, {0, 0, 52, 52}, 39355, 0, 255, 131},
        {{-37, 0, 10, 43}, {0, 0, 47, 7}, 10817, 0, 0, 72},
        {{2, -15, 26, 14}, {0, 0, 55, 17}, 49052, 0, 255, 107},
        {{-19, 4, 23, 31}, {0, 0, 17, 55}, 65412, 0, 255, 112},
        {{-25, 13, 17, 32}, {0, 0, 23, 45}, 45900, 0, 255, 90},
        {{37, -23, 93, 19}, {0, 0, 40, 31}, 10645, 0, 0, 180},
        {{-14, 23, 36, 63}, {0, 0, 55, 26}, 20151, 0, 0, 100},
    };
    for (const auto& c : kCases) {
        const auto blend = OverlapBlend::Between(c.tile, c.earlier, false);
        ASSERT_TRUE(blend);
        // These are the last offsets, one less than the size. The first case shares columns 0 to 8
        // and rows 1 to 49, so w is 8, h is 48 and the inner sample is taken at (3, 24).
        const std::int32_t w = blend->Area().right - blend->Area().left;
        const std::int32_t h = blend->Area().bottom - blend->Area().top;
        std::int64_t sum = 0;
        for (std::int32_t r = 0; r <= h; ++r)
            for (std::int32_t col = 0; col <= w; ++col)
                sum += blend->Weight(col, r);
        EXPECT_EQ(sum, c.sum) << c.tile.left << " " << c.tile.top;
        EXPECT_EQ(blend->Weight(0, 0), c.topLeft);
        EXPECT_EQ(blend->Weight(w, h), c.bottomRight);
        EXPECT_EQ(blend->Weight((w + 1) / 3, (h + 1) / 2), c.inside);
    }
}

TEST(OverlapWeights, HoldEveryPixelsWeightAndServeEveryOverlapOfTheirShape)
{
    OverlapWeightCache cache;
    const struct {
        TileRect tile;
        TileRect earlier;
    } kOverlaps[] = {
        {{60, 60, 159, 159}, kFirst},        // diagonal
        {kSecond, kFirst},                   // side by side
        {{3, 70, 102, 169}, kFirst},         // one above the other
        {{-16, -39, 19, 14}, {0, 0, 52, 52}} // of its own shape
    };
    for (const auto& o : kOverlaps) {
        const auto blend = OverlapBlend::Between(o.tile, o.earlier, false);
        ASSERT_TRUE(blend);
        const auto weights = cache.For(*blend);
        const TileRect& area = blend->Area();
        for (std::int32_t r = 0; r <= area.bottom - area.top; ++r)
            for (std::int32_t c = 0; c <= area.right - area.left; ++c)
                ASSERT_EQ(weights->Row(r)[c], blend->Weight(c, r)) << c << " " << r;
    }
    // The same shape elsewhere takes the same weights; a trimmed one its own.
    const auto moved = OverlapBlend::Between({260, 160, 359, 259}, {200, 100, 299, 199}, false);
    const auto diagonal = OverlapBlend::Between({60, 60, 159, 159}, kFirst, false);
    // Both tiles of the moved pair are shifted by 200 and 100, which leaves every offset between
    // them as it was.
    EXPECT_EQ(cache.For(*moved), cache.For(*diagonal));
    const auto trimmed = OverlapBlend::Between({60, 60, 159, 159}, kFirst, true);
    EXPECT_NE(cache.For(*trimmed), cache.For(*diagonal));
    EXPECT_EQ(cache.For(*trimmed)->Row(39)[39], 0);
}

TEST(OverlapWeights, OfALargeOverlapAreWorkedOutRowByRowForItAlone)
{
    // 1,201 x 1,201 weights would take more than a megabyte.
    const auto blend = OverlapBlend::Between({100, 100, 1399, 1399}, {0, 0, 1300, 1300}, false);
    ASSERT_TRUE(blend);
    OverlapWeightCache cache;
    const auto weights = cache.For(*blend);
    // The first result is still held, so the second cannot equal it by reusing its address.
    EXPECT_NE(weights, cache.For(*blend));
    // Row 3 follows row 1200 to cover going back to an earlier row.
    for (const std::int32_t r : {0, 1, 600, 1200, 3}) {
        const std::uint8_t* row = weights->Row(r);
        for (std::int32_t c = 0; c <= 1200; ++c)
            ASSERT_EQ(row[c], blend->Weight(c, r)) << c << " " << r;
    }
}

TEST(BlendRow, MixesEveryWeightAndSampleAsEachSampleAlone)
{
    // Rows of 8-bit pixels of one and of three samples, long enough for a partial last block.
    for (const std::size_t channels : {1u, 3u}) {
        // Over the 256 seeds the weight of each pixel p, seed + 7p modulo 256, runs through every
        // byte value.
        for (std::uint32_t seed = 0; seed < 256; ++seed) {
            constexpr std::size_t kPixels = 37;
            std::vector<std::uint8_t> earlier(kPixels * channels), own(earlier.size()), weights;
            for (std::size_t i = 0; i < earlier.size(); ++i) {
                earlier[i] = std::uint8_t(i * 97 + seed * 31);
                own[i] = std::uint8_t(255 - i * 13 - seed);
            }
            for (std::size_t p = 0; p < kPixels; ++p)
                weights.push_back(std::uint8_t(seed + p * 7));
            // BlendRow reads the later tile's samples from the buffer it writes to, so own is kept
            // for the expected values.
            std::vector<std::uint8_t> mixed = own;
            BlendRow(earlier.data(), mixed.data(), weights.data(), kPixels, channels);
            for (std::size_t i = 0; i < mixed.size(); ++i) {
                // All samples of a pixel share one weight: with three channels, samples 3 to 5
                // take weights[1].
                const std::int32_t w = weights[i / channels];
                ASSERT_EQ(mixed[i], (w * earlier[i] + (255 - w) * own[i]) / 255)
                    << seed << " " << i;
            }
        }
    }
}

TEST(Blend, MixesEachSampleClassWithoutOverflow)
{
    // 134 * 200 + 121 * 100 = 38900, and 38900 / 255 = 152.5 is cut to 152.
    EXPECT_EQ(Blend(std::uint8_t{200}, std::uint8_t{100}, 134), 152);
    EXPECT_EQ(Blend(std::uint8_t{255}, std::uint8_t{0}, 255), 255);
    EXPECT_EQ(Blend(std::uint16_t{65535}, std::uint16_t{1}, 128), 32896);
    // 128 * 4,000,000,000 does not fit in 32 bits, so the products need a wider type until the
    // division by 255.
    EXPECT_EQ(Blend(std::uint32_t{4'000'000'000u}, std::uint32_t{0}, 128), 2'007'843'137u);
    EXPECT_EQ(Blend(std::uint32_t{4'000'000'000u}, std::uint32_t{7}, 255), 4'000'000'000u);
    EXPECT_FLOAT_EQ(Blend(1.5f, -0.5f, 51), 1.5f * 0.2f + -0.5f * 0.8f);
}

} // namespace
} // namespace hx::tiling
