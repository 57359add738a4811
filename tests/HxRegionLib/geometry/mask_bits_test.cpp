/*
 * Checks the conversions between run lists and packed one-bit bitmaps, and the filling of mask
 * rows with feature values. Small pictures give bytes that can be worked out by hand, and random
 * lists are sent to a bitmap and back. The mask test fills the same buffer twice and then one with
 * a nonzero background, which shows what a fill leaves alone.
 */
#include "HxRegionLib/geometry/mask_bits.h"
#include "tests/HxRegionLib/geometry/pixel_grid.h"
#include "tests/support/errors.h"

#include <gmock/gmock.h>

namespace hx::region {
namespace {

using testing::ElementsAre;

TEST(BitmapBits, ArePackedFromTheHighBitAndPaddedToFourBytes)
{
    const PackedBitmap bitmap =
        GetBitmapBits(Picture("#........................ ...######################"));
    // 25 pixels take 25 bits, so the fourth byte holds one pixel and seven padding bits. In the
    // second row three clear bits come first, which makes 0001 1111, or 0x1F.
    EXPECT_EQ(std::tie(bitmap.width, bitmap.height, bitmap.bytesPerRow), std::tuple(25, 2, 4));
    EXPECT_THAT(bitmap.bits, ElementsAre(0x80, 0, 0, 0, 0x1F, 0xFF, 0xFF, 0x80));
}

TEST(BitmapBits, ReadBackAsTheSameList)
{
    for (uint32_t seed = 0; seed < 50; ++seed) {
        const CHxScanList list = RandomList(seed, true);
        const PackedBitmap bitmap = GetBitmapBits(list);
        const CHxScanList copy = ScanListFromBitmapBits(
            bitmap.bits, bitmap.bytesPerRow, {list.Bounds().left, list.Bounds().top}, true);
        EXPECT_EQ(copy.Bounds(), list.Bounds());
        EXPECT_TRUE(std::ranges::equal(copy.Runs(), list.Runs())) << seed;
    }
    // 0x0B is 0000 1011. The four leading zeros fall outside the bounds, so the picture starts at
    // the fifth bit.
    EXPECT_EQ(PictureOf(ScanListFromBitmapBits(Bytes{0x0B}, 1, {}, true)), "#.##");
    // The set bit is the last of its byte, seven columns right of the origin, and that column
    // would exceed INT32_MAX.
    EXPECT_ERROR(E_INVALIDARG, ScanListFromBitmapBits(Bytes{1}, 1, {INT32_MAX, 0}, true));
}

TEST(BitmapBits, DecimationSamplesTheMiddleOfEachCell)
{
    const CHxScanList list = Picture("########## #.....#..# ########## ..##.#.###");
    // Cells of 4 by 2 are sampled at columns 2 and 6 of rows 1 and 3. Row 1 gives clear and set,
    // 0x40, and row 3 gives set and clear, 0x80. The two columns left over at the right make no
    // cell.
    const PackedBitmap coarse = GetDecimatedBitmapBits(list, {4, 2}, list.Bounds());
    EXPECT_EQ(std::tie(coarse.width, coarse.height), std::tuple(2, 2));
    EXPECT_THAT(coarse.bits, ElementsAre(0x40, 0, 0, 0, 0x80, 0, 0, 0));

    EXPECT_THAT(GetDecimatedBitmapBits(list, {1, 1}, {3, 3, 7, 3}).bits,
                ElementsAre(0xA8, 0, 0, 0));
    // Factors larger than the area still give one pixel, taken from the middle of the three
    // columns, which is column 6.
    EXPECT_THAT(GetDecimatedBitmapBits(list, {99, 99}, {5, 1, 7, 1}).bits,
                ElementsAre(0x80, 0, 0, 0));
    EXPECT_ERROR(E_INVALIDARG, GetDecimatedBitmapBits(list, {0, 1}, list.Bounds()));
    EXPECT_ERROR(E_INVALIDARG, GetDecimatedBitmapBits(list, {1, 1}, {0, 0, 10, 3}));
}

TEST(MaskRows, HoldTheValueOfEachFeature)
{
    const CHxScanList list = Picture("#.##.#.###");
    std::array<uint8_t, 6> bytes{};
    FillMaskRow(list, 0, {3, 8}, MaskKind::Binary, {}, bytes.data());
    EXPECT_THAT(bytes, ElementsAre(255, 0, 255, 0, 255, 255));
    FillMaskRow(list, 0, {3, 8}, MaskKind::Labels8Bit, MaskValues(list, MaskKind::Labels8Bit),
                bytes.data());
    EXPECT_THAT(bytes, ElementsAre(2, 0, 3, 0, 4, 4));

    // The nines show that gaps are not written, nor is the feature whose value is 0, at column 5.
    // A caller that wants a zero background has to clear the buffer first.
    std::array<uint16_t, 6> words{9, 9, 9, 9, 9, 9};
    const uint16_t values[] = {1, 300, 0, 4000};
    FillMaskRow(list, 0, {3, 8}, MaskKind::Labels12Bit, values, words.data());
    EXPECT_THAT(words, ElementsAre(300, 9, 9, 9, 4000, 4000));

    // Values run from 1 to the largest of the format and then start again at 1, since 0 would look
    // like background. For 16 bits, 65536 % 65535 + 1 = 2.
    EXPECT_EQ(MaskValue(MaskKind::Labels8Bit, 255), 1);
    EXPECT_EQ(MaskValue(MaskKind::Labels12Bit, 4094), 4095);
    EXPECT_EQ(MaskValue(MaskKind::Labels16Bit, 65536), 2);
}

} // namespace
} // namespace hx::region
