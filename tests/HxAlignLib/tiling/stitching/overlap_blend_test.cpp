#include "HxAlignLib/tiling/stitching/overlap_blend.h"

#include <gmock/gmock.h>

namespace hx::tiling {
namespace {

constexpr TileRect kFirst{0, 0, 99, 99};
constexpr TileRect kSecond{80, 0, 179, 99};

TEST(OverlapBlend, RampsFromTheEarlierTileToTheLaterAcrossTheOverlap)
{
    const auto blend = OverlapBlend::Between(kSecond, kFirst, false);
    ASSERT_TRUE(blend);
    EXPECT_EQ(blend->Area().left, 80);
    EXPECT_EQ(blend->Area().right, 99);
    const struct {
        std::int32_t x;
        std::int32_t weight;
    } kColumns[] = {{80, 255}, {89, 134}, {90, 120}, {99, 0}};
    for (const auto& column : kColumns)
        for (const std::int32_t row : {0, 50, 99})
            EXPECT_EQ(blend->Weight(column.x - 80, row), column.weight) << column.x << " " << row;

    const auto trim = OverlapBlend::Between(kSecond, kFirst, true);
    ASSERT_TRUE(trim);
    for (std::int32_t x = 80; x < 100; ++x)
        EXPECT_EQ(trim->Weight(x - 80, 7), x < 90 ? 255 : 0) << x;
}

TEST(OverlapBlend, MixesEvenlyTilesOfOneCentreAndSkipsTilesThatOnlyTouch)
{
    const auto same = OverlapBlend::Between({10, 10, 50, 50}, {0, 0, 60, 60}, false);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Weight(0, 0), 128);
    EXPECT_EQ(same->Weight(40, 17), 128);
    EXPECT_EQ(OverlapBlend::Between({10, 10, 50, 50}, {0, 0, 60, 60}, true)->Weight(3, 3), 255);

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
    EXPECT_EQ(blend->Weight(20, 20), 124);
    EXPECT_EQ(blend->Weight(10, 30), 120);
    EXPECT_EQ(blend->Weight(5, 0), 254);
    for (std::int32_t c = 0; c <= 39; ++c)
        for (std::int32_t r = 0; r <= 39; ++r) {
            const std::int32_t w = blend->Weight(c, r);
            EXPECT_TRUE(w >= 0 && w <= 255) << c << " " << r;
        }
}

TEST(Blend, MixesEachSampleClassWithoutOverflow)
{
    EXPECT_EQ(Blend(std::uint8_t{200}, std::uint8_t{100}, 134), 152);
    EXPECT_EQ(Blend(std::uint8_t{255}, std::uint8_t{0}, 255), 255);
    EXPECT_EQ(Blend(std::uint16_t{65535}, std::uint16_t{1}, 128), 32896);
    EXPECT_EQ(Blend(std::uint32_t{4'000'000'000u}, std::uint32_t{0}, 128), 2'007'843'137u);
    EXPECT_EQ(Blend(std::uint32_t{4'000'000'000u}, std::uint32_t{7}, 255), 4'000'000'000u);
    EXPECT_FLOAT_EQ(Blend(1.5f, -0.5f, 51), 1.5f * 0.2f + -0.5f * 0.8f);
}

} // namespace
} // namespace hx::tiling
