/*
 * Checks a bit mask as runs of pixels, packed bits, labelled images and small pictures. The tests
 * build it in one form and read it back in another, so that the conversions check each other.
 * Rectangles include both of their ends. A recorder on the mask shows which calls announce a
 * change; setting a rectangle or merging through the second interface does not.
 */
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/bit_mask_ops.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/images.h"
#include "tests/HxRegionLib/segmentation/masks.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using HXU::MakeArray;
using testing::ElementsAre;
using testing::IsEmpty;

class BitMaskTest : public HostTest {
protected:
    const api::BitMask mask = Create<api::BitMask>(u"HxBitMask");
    const api::BitMaskOps ops = mask.As<api::BitMaskOps>();
    // Made after the mask that it listens to, so the members must keep this order.
    NotificationRecorder recorder{mask.Get()};
};

TEST_F(BitMaskTest, StartsEmptyWithOnePixelOfBounds)
{
    EXPECT_EQ(mask.Type(), hxftEmptyAny);
    EXPECT_THAT(Longs(mask.BoundsRect()), ElementsAre(0, 0, 0, 0));
    // Left and right are both 0 and both count, so even an empty mask is one pixel wide.
    EXPECT_EQ(mask.Width(), 1);
    EXPECT_EQ(mask.Height(), 1);
    EXPECT_EQ(mask.BlobCount(), 0);
    EXPECT_THAT(Longs(mask.AllSegments()), IsEmpty());
    EXPECT_THAT(Longs(mask.AllBlobTags()), IsEmpty());
    EXPECT_THAT(Longs(mask.SegmentCountsByLine()), ElementsAre(0));
    EXPECT_EQ(mask.MaxSegmentsOnAnyLine(), 0);
    LONG index = 5;
    EXPECT_EQ(mask.GetLineIndexAndCount(0, index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(ops.HitTestPoint(0, 0), -1);
    EXPECT_FALSE(ops.HitTestRect(0, 0, 0, 0));
    EXPECT_FALSE(mask.HolesBitMask());
    EXPECT_THAT(Longs(mask.HolesBelongTo()), IsEmpty());
}

TEST_F(BitMaskTest, GivesBackItsSegmentsInOrderAndMerged)
{
    // Row 10 has one run, row 11 none and row 12 three, each given as its first and last column.
    // On row 12 they are sorted, and 6 to 9 joins 4 to 6 to make 4 to 9.
    mask.SetFromSegments(MakeArray({1, 0, 3}), MakeArray({5, 7, 6, 9, 1, 2, 4, 6}), 10);

    EXPECT_THAT(recorder.TakeChanges(), ElementsAre(IHxBitMask::kIdSetFromSegments));
    EXPECT_THAT(Longs(mask.BoundsRect()), ElementsAre(1, 10, 9, 12));
    EXPECT_THAT(Longs(mask.AllSegments()), ElementsAre(5, 7, 1, 2, 4, 9));
    EXPECT_THAT(Longs(mask.AllBlobTags()), ElementsAre(0, 1, 2));
    EXPECT_THAT(Longs(mask.SegmentCountsByLine()), ElementsAre(1, 0, 2));
    EXPECT_EQ(mask.MaxSegmentsOnAnyLine(), 2);
    // The index tells where a row's runs begin among all runs. The empty row 11 gives 1, the place
    // after the run of row 10, and a row above the mask gives 0.
    for (const auto [y, first, count] : {std::array{9, 0, 0}, {11, 1, 0}, {12, 1, 2}}) {
        LONG index = 99;
        EXPECT_EQ(mask.GetLineIndexAndCount(y, index), count);
        EXPECT_EQ(index, first);
    }

    const api::BitMask copy = MaskOf({});
    copy.SetFromSegments(mask.SegmentCountsByLine(), mask.AllSegments(), 10);
    EXPECT_TRUE(SameValue(copy.AllSegments(), mask.AllSegments()));

    // Runs that touch are one.
    mask.SetFromSegments(MakeArray({2}), MakeArray({3, 4, 1, 2}));
    EXPECT_THAT(Longs(mask.AllSegments()), ElementsAre(1, 4));
    EXPECT_EQ(mask.Type(), hxftBox);
}

TEST_F(BitMaskTest, BadInputLeavesItAsItWas)
{
    ops.SetToRect(1, 2, 3, 4);
    const auto segments = [&](std::vector<LONG> counts, std::vector<LONG> ends) {
        mask.SetFromSegments(MakeArray(counts), MakeArray(ends));
    };
    EXPECT_REPORTED(hxheTooFewElements, segments({2}, {1, 2, 4}));
    EXPECT_ERROR(E_INVALIDARG, segments({-1, 1}, {1, 2}));
    // The sum of these counts does not fit in 32 bits. In the case before it the sum is 0, so the
    // negative count has to be refused for itself.
    EXPECT_ERROR(E_INVALIDARG, segments({INT32_MAX, 1}, {1, 2}));
    EXPECT_ERROR(E_INVALIDARG, segments({1}, {2, 1}));
    // Columns 0 to INT32_MAX would make a width one greater than a LONG can hold.
    EXPECT_ERROR(E_INVALIDARG, segments({1}, {0, INT32_MAX}));
    EXPECT_REPORTED(hxheWrongDimensions, mask.SetFromBitmapBits(MakeArray<BYTE>({1, 2})));
    EXPECT_REPORTED(hxheWrongType, mask.SetFromBitmapBits(HXU::NewArray<LONG>({2, 2})));
    EXPECT_REPORTED(hxheTooFewElements, mask.SetBoundsRect(MakeArray({1})));
    EXPECT_ERROR(E_INVALIDARG, mask.SetBoundsRect(MakeArray({2, 0, 1, 0})));
    EXPECT_ERROR(E_INVALIDARG, mask.SetBoundsRect(MakeArray({INT32_MIN, 0})));
    EXPECT_ERROR(E_INVALIDARG, ops.SetToRect(2, 0, 1, 0));
    EXPECT_ERROR(E_INVALIDARG, ops.MergeBitMask(nullptr));
    EXPECT_ERROR(E_INVALIDARG, mask.CreateMaskImage(hxMaskImageType(3)));
    EXPECT_ERROR(E_INVALIDARG, mask.CreateMaskImage(hxMaskImageType(-1)));
    EXPECT_REPORTED(HXU::OwnCode(214), mask.CreateMaskImage({}, MakeArray({2, 0, 1, 0})));

    EXPECT_EQ(mask.Type(), hxftBox);
    EXPECT_THAT(Longs(mask.BoundsRect()), ElementsAre(1, 2, 3, 4));
    // SetToRect announces nothing, and the refused calls must not either.
    EXPECT_THAT(recorder.Take(), IsEmpty());
}

TEST_F(BitMaskTest, PacksItsBitsIntoPaddedRows)
{
    const Picture picture{"##......#.......................#", ".#..............................."};
    const Variant bits = MaskOf(picture).BitmapBits();
    // A row of 33 pixels needs five bytes and is padded to a multiple of four, hence 8. The
    // leftmost pixel is the highest bit: two pixels at the left give 0xC0, and column 32 gives
    // 0x80 in the fifth byte.
    EXPECT_EQ(bits.Shape(), (Shape{2, 8}));
    EXPECT_THAT(bits.Elements<BYTE>(),
                ElementsAre(0xC0, 0x80, 0, 0, 0x80, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0));

    mask.SetFromBitmapBits(bits);
    EXPECT_EQ(PictureOf(mask, 33, 2), picture);
    mask.SetFromBitmapBits(bits, MakeArray({5, -3}), true);
    EXPECT_THAT(Longs(mask.BoundsRect()), ElementsAre(5, -3, 37, -2));
    EXPECT_TRUE(mask.Connect8());

    // Bits that pad a row are pixels too.
    Variant padded = HXU::NewArray<BYTE>({1, 4});
    // The lowest bit of the fourth byte is column 31, which lands on 41 when the left is 10.
    padded.Elements<BYTE>()[3] = 0x01;
    mask.SetFromBitmapBits(padded, MakeArray({10, 20}));
    EXPECT_THAT(Longs(mask.BoundsRect()), ElementsAre(41, 20, 41, 20));
}

TEST_F(BitMaskTest, DecimatesWithinTheRectangle)
{
    mask.CopyFrom(MaskOf({"#.....", ".#...#", "......", "...#.#"}));
    LONG width = 0;
    LONG height = 0;
    // The rectangle is cut to columns 2 to 5 and rows 0 to 3. Each 2 by 2 cell takes the pixel at
    // its last column and row, so the bits are columns 3 and 5 of rows 1 and 3.
    const Variant bits =
        ops.GetDecimatedBitmapBits(2, 2, width, height, MakeArray({2, -5, 99, 99}));
    EXPECT_EQ(std::pair(width, height), std::pair(2, 2));
    EXPECT_THAT(bits.Elements<BYTE>(), ElementsAre(0x40, 0, 0, 0, 0xC0, 0, 0, 0));
    EXPECT_ERROR(E_INVALIDARG,
                 ops.GetDecimatedBitmapBits(1, 1, width, height, MakeArray({7, 0, 9, 9})));
    EXPECT_ERROR(E_INVALIDARG, ops.GetDecimatedBitmapBits(0, 1, width, height));
    EXPECT_ERROR(E_INVALIDARG, ops.GetDecimatedBitmapBits(1, -1, width, height));
    EXPECT_REPORTED(hxheTooFewElements,
                    ops.GetDecimatedBitmapBits(1, 1, width, height, MakeArray({1, 2, 3})));

    // Cells are aligned to multiples of the step also left of and above 0.
    mask.SetBoundsRect(MakeArray({-7, -5}));
    // The mask now covers columns -7 to -2 and rows -5 to -2. Cells still end at odd positions, so
    // columns -7, -5 and -3 of rows -5 and -3 are read, and only (-7, -5) is set.
    const Variant moved = ops.GetDecimatedBitmapBits(2, 2, width, height);
    EXPECT_EQ(std::pair(width, height), std::pair(3, 2));
    EXPECT_THAT(moved.Elements<BYTE>(), ElementsAre(0x80, 0, 0, 0, 0, 0, 0, 0));

    const api::BitMask noise = MaskOf(RandomPicture(37, 9, 0.5, 3));
    const Variant whole = noise.As<api::BitMaskOps>().GetDecimatedBitmapBits(1, 1, width, height);
    EXPECT_TRUE(SameValue(whole, noise.BitmapBits()));
    EXPECT_EQ(std::pair(width, height), std::pair(37, 9));
}

TEST_F(BitMaskTest, LabelledImagesAgreeWithAFloodFill)
{
    const Picture picture = RandomPicture(60, 40, 0.45, 1);
    mask.CopyFrom(MaskOf(picture));
    // Without a rectangle the image covers just the mask's bounds, as the 2 by 2 image below
    // shows, and could not be compared with labels for the full picture.
    const Variant all = MakeArray({0, 0, 59, 39});
    for (const bool connect8 : {false, true}) {
        // The first pass sets the value that the mask already has, so kIdConnect8 is announced
        // only once.
        mask.SetConnect8(connect8);
        EXPECT_EQ(Samples(mask.CreateMaskImage(hxmit12BitLabeledImage, all)),
                  FloodLabels({picture}, connect8));
    }
    EXPECT_THAT(recorder.TakeChanges(),
                ElementsAre(IHxBitMask::kIdCopyFrom, IHxBitMask::kIdConnect8));

    const api::Image binary = MaskOf({"...", ".#.", "..#"}).CreateMaskImage();
    EXPECT_TRUE(SameImage(binary, MakeImage(hxptGray8, 2, 2, {255, 0, 0, 255})));
    EXPECT_EQ(engine.Images().Count(), 0);
}

TEST_F(BitMaskTest, BoundsMoveClipAndTighten)
{
    mask.CopyFrom(MaskOf({"##.", ".##"}));
    recorder.Take();

    // Two numbers move the mask. Four clip it and stay as its bounds even where no pixel is set,
    // and an empty value tightens the bounds to the pixels.
    mask.SetBoundsRect(MakeArray({1, 1}));
    EXPECT_EQ(PictureOf(mask, 4, 3), (Picture{"....", ".##.", "..##"}));
    mask.SetBoundsRect(MakeArray({2, 0, 9, 9}));
    EXPECT_EQ(PictureOf(mask, 4, 3), (Picture{"....", "..#.", "..##"}));
    EXPECT_THAT(Longs(mask.BoundsRect()), ElementsAre(2, 0, 9, 9));
    mask.SetBoundsRect(Variant());
    EXPECT_THAT(Longs(mask.BoundsRect()), ElementsAre(2, 1, 3, 2));

    // The bounds are tight already, so this call adds no notice to the three before it.
    mask.SetBoundsRect(Variant());
    EXPECT_EQ(recorder.TakeChanges(), std::vector<LONG>(3, IHxBitMask::kIdBlobCount));
}

TEST_F(BitMaskTest, CopiesAndMerges)
{
    // The empty mask takes over the connectivity of the first one merged, so (0, 0) and (1, 1),
    // which touch only at a corner, count as one blob.
    ops.MergeBitMask(MaskOf({"#."}, true));
    ops.MergeBitMask(MaskOf({"..", ".#"}));
    EXPECT_EQ(mask.BlobCount(), 1);

    const api::BitMask copy = mask.Duplicate();
    // A copy from itself must keep the pixels, although a copy from null empties the mask.
    mask.CopyFrom(mask);
    EXPECT_EQ(PictureOf(mask, 2, 2), (Picture{"#.", ".#"}));
    mask.CopyFrom(nullptr);
    EXPECT_EQ(mask.BlobCount(), 0);
    EXPECT_FALSE(mask.Connect8());
    EXPECT_EQ(copy.BlobCount(), 1);
    EXPECT_EQ(recorder.TakeChanges(), std::vector<LONG>(2, IHxBitMask::kIdCopyFrom));
}

TEST_F(BitMaskTest, HitsARectangleByItsShareOfPixels)
{
    mask.CopyFrom(MaskOf({"...", "###", "#..", "...", "..."}));
    // Four of the nine pixels are set, and the number needed is rounded to the nearest. 49 percent
    // of 9 is 4.41, so 4 are enough, but 50 percent is 4.5 and asks for 5.
    EXPECT_TRUE(ops.HitTestRect(0, 0, 2, 2, 49));
    EXPECT_FALSE(ops.HitTestRect(0, 0, 2, 2, 50));
    EXPECT_TRUE(ops.HitTestRect(0, 1, 2, 1, 100));
    // Each side of this rectangle is 2^32 pixels long, more than 32 bits can count.
    EXPECT_TRUE(ops.HitTestRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    // The rectangle holds no set pixel, and even a negative share does not make that a hit.
    EXPECT_FALSE(ops.HitTestRect(1, 2, 2, 4, -1));
    EXPECT_ERROR(E_INVALIDARG, ops.HitTestRect(0, 0, 2, 2, 101));
}

TEST_F(BitMaskTest, HolesFollowTheMask)
{
    mask.CopyFrom(MaskOf({"#.###", "..#.#", "..###"}));
    const api::BitMask holes = mask.HolesBitMask();
    EXPECT_THAT(Longs(holes.BoundsRect()), ElementsAre(3, 1, 3, 1));
    // Blob 0 is the lone pixel at the left, and blob 1 is the ring round the hole at (3, 1).
    EXPECT_THAT(Longs(mask.HolesBelongTo()), ElementsAre(1));
    EXPECT_EQ(mask.HolesBitMask(), holes);

    // The holes move with the mask.
    mask.SetBoundsRect(MakeArray({5, 5}));
    EXPECT_THAT(Longs(mask.HolesBitMask().BoundsRect()), ElementsAre(8, 6, 8, 6));
    mask.SetBoundsRect(MakeArray({0, 0}));

    // With the mask back at 0, merging its holes fills them, so there is no longer a mask of holes
    // to give.
    ops.MergeBitMask(holes);
    EXPECT_FALSE(mask.HolesBitMask());
    EXPECT_THAT(Longs(mask.HolesBelongTo()), IsEmpty());
}

} // namespace
} // namespace hx::test
