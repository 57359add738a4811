/*
 * Checks the labelling of connected blobs through stacks of 2D masks, and the filling of closed
 * cavities in them, against a flood fill, stored result tables and small stacks worked out by
 * hand. Pictures of text become masks, which Label appends frame by frame to one stack object
 * before it runs the labelling. Results come back either as a drawn image, sample by sample, or as
 * arrays of numbers. The stack works on the same mask objects that the fixture keeps, so filling
 * holes changes those masks, and editing a mask makes the labelling stale.
 */
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/bit_mask_3d.h"
#include "interfaces/host/errors.h"
#include "tests/HxRegionLib/segmentation/masks.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using HXU::MakeArray;
using testing::ElementsAre;
using testing::IsEmpty;
using Lists = std::vector<std::vector<LONG>>;

// With this bit a drawn pixel takes the position, counted from 1, at which its label first stands
// in the selector, instead of the label's own number.
constexpr auto kRenumber = hxControlStatusFlags3D(0x4000);
// With this bit the selector holds one element for each label, and the pixels of that label are
// drawn as the element plus 1, so -1 turns them into background.
constexpr auto kValueTable = hxControlStatusFlags3D(0x8000);

const Picture kLid{"#####", "#####", "#####", "#####", "#####"};
const Picture kRing{"#####", "#...#", "#...#", "#...#", "#####"};
const Picture kRingWithIsland{"#####", "#...#", "#.#.#", "#...#", "#####"};

/// The stack with every cavity filled: the background that cannot be reached from beyond its sides,
/// nor from its first or last frame. The background of 4-connected objects is 26-connected.
std::vector<Picture> FilledFromOutside(const std::vector<Picture>& stack, bool connect4)
{
    const int depth = int(stack.size());
    const int height = int(stack[0].size()) + 2;
    const int width = int(stack[0][0].size()) + 2;
    // Here '#' stands for background, because FloodLabels labels that character. The margin of one
    // pixel joins whatever background touches a side of the frame. Depth gets no margin, as the
    // first and last frames count as outside themselves.
    std::vector<Picture> background(depth, Picture(height, std::string(width, '#')));
    for (int z = 0; z < depth; ++z) {
        for (int y = 1; y < height - 1; ++y) {
            for (int x = 1; x < width - 1; ++x)
                background[z][y][x] = stack[z][y - 1][x - 1] == '#' ? '.' : '#';
        }
    }
    const std::vector<double> labels = FloodLabels(background, connect4);
    // Labels start at 1, so the extra slot is for 0, which the object pixels have.
    std::vector<bool> outside(size_t(std::ranges::max(labels)) + 1);
    for (int i = 0; i < std::ssize(labels); ++i) {
        // Undoes the raster order. With frames padded to 7 by 7, index 50 is x = 1, y = 0, z = 1.
        const int x = i % width, y = i / width % height, z = i / width / height;
        // Testing the left and top margins is enough: the margin of a frame is one closed ring, so
        // its right and bottom sides carry the same label.
        if (x == 0 || y == 0 || z == 0 || z == depth - 1)
            outside[size_t(labels[i])] = true;
    }
    std::vector<Picture> filled = stack;
    for (int i = 0; i < std::ssize(labels); ++i) {
        const int x = i % width, y = i / width % height, z = i / width / height;
        // Margin pixels are outside by now, so the subtraction of 1 below cannot give a negative
        // index. Label 0 must be ruled out first, since it is no background part.
        if (labels[i] > 0 && !outside[size_t(labels[i])])
            filled[z][y - 1][x - 1] = '#';
    }
    return filled;
}

// Arguments that the drawing call both reads and overwrites: a test leaves a member at its default
// to let the call choose, and can then read the choice here.
struct ImageArguments {
    LONG type = 0;
    Variant frames;
    Variant rect;
    Variant selector;
};

class LabellingTest : public HostTest {
protected:
    // Begins a new labelling each time, so a test can call it repeatedly without frames of an
    // earlier call staying in the stack.
    void Label(const std::vector<Picture>& pictures, hxRequiredOverlap overlap = hxroConnect4,
               hxControlStatusFlags3D flags = hxcsf3dGetBoundsAndAreas)
    {
        stack.InitializeLabeling(overlap, true);
        // The flags have to be set before the first frame is appended, because the stack then
        // refuses to change hxcsf3dGetBoundsAndAreas. The full mask also clears what an earlier
        // call had set.
        stack.SetControlStatusFlags(hxcsf3dSettableFlagsMask, flags | hxcsf3dKeepScanLists);
        masks.clear();
        // Pixels within a frame are joined across corners just when the frames are linked with
        // hxroConnect8; the other overlaps go with 4-connected blobs.
        for (const Picture& picture : pictures)
            stack.AppendBitMaskForLabeling(
                masks.emplace_back(MaskOf(picture, overlap == hxroConnect8)));
        stack.DoLabeling();
    }

    api::Image Draw(ImageArguments& arguments) const
    {
        return stack.Create3DLabeledImage(u"labels", arguments.type, 0, arguments.frames,
                                          arguments.rect, arguments.selector);
    }

    // For calls that need nothing written back. The named parameter is an lvalue, so this reaches
    // the overload above and not itself.
    api::Image Draw(ImageArguments&& arguments = {}) const { return Draw(arguments); }

    // Tag and label of each blob in turn: 0, 0, 1, 1 means that blob 0 has no label and blob 1 has
    // label 1. Tags count from 0 within a frame, labels from 1 through the stack.
    std::vector<LONG> Pairs(LONG frame, bool onlyLabelled = false) const
    {
        Variant pairs;
        stack.GetTagLabelPairsForOneFrame(frame, pairs, onlyLabelled);
        return Longs(pairs);
    }

    /// The links of the first frame, and then their overlaps.
    Lists LinksAndOverlaps() const
    {
        Variant both[2];
        stack.GetTagsLinksToTagsOnNextFrame(0, both[0]);
        stack.GetTagsOverlapToTagsOnNextFrame(0, both[1]);
        Lists lists;
        // Both results are arrays of arrays, so each inner one becomes a list of its own.
        for (const Variant& arrays : both)
            std::ranges::transform(arrays.Elements<VARIANT>(), std::back_inserter(lists), Longs);
        return lists;
    }

    // In these tests a closed cavity reads as its number from 0, and a hole that is open somewhere
    // in the stack reads as -1.
    std::vector<LONG> HoleSelector() const
    {
        Variant selector;
        stack.Holes3D().GetSelectorFor3DHoleLabels(selector);
        return Longs(selector);
    }

    const api::BitMask3D stack = Create<api::BitMask3D>(u"HxBitMask");
    // Kept beyond Label so that tests can edit a mask behind the stack's back, or read what
    // filling has written into it.
    std::vector<api::BitMask> masks;
};

TEST_F(LabellingTest, AgreesWithAFloodFill)
{
    // A random grid grows one part that spans it at a density of about 0.31 with 6 neighbours and
    // 0.10 with 26. Just below that there are many parts of winding shape, whose provisional
    // labels have to be merged.
    for (const auto& [overlap, density] : {std::pair{hxroConnect4, 0.28}, {hxroConnect8, 0.09}}) {
        std::vector<Picture> pictures;
        for (unsigned seed = 0; seed < 12; ++seed)
            pictures.push_back(RandomPicture(40, 30, density, seed));
        Label(pictures, overlap);

        const std::vector<double> expected = FloodLabels(pictures, overlap == hxroConnect8);
        // The rectangle includes its last column and row. It is given because the default ends at
        // the outermost pixels, which need not lie on the edge of a random picture.
        EXPECT_EQ(Samples(Draw({.rect = MakeArray({0, 0, 39, 29})})), expected);

        // Labels run from 1 without gaps, so the largest one is also their number, and label n is
        // counted at n - 1.
        std::vector<LONG> counts(LONG(std::ranges::max(expected)));
        for (const double label : expected) {
            if (label > 0)
                ++counts[LONG(label) - 1];
        }
        EXPECT_EQ(Longs(stack.PixelCountsForEachLabel()), counts);
    }
}

// Labels that scipy.ndimage.label gave this stack with 6 and with 26 neighbours.
TEST_F(LabellingTest, AgreesWithScipy)
{
    const std::vector<Picture> frames{
        {"....#..#", "#.......", "...#...#", ".....#.#", "......#."},
        {"........", "#.#.....", "........", "#....#..", ".......#"},
        {"........", "#......#", ".#.#..#.", "...#...#", "##......"},
        {"........", ".###..#.", "........", "........", "...##..."},
    };
    // The samples run along rows, then down a frame, then through the frames, so (x, y, z) is at
    // (z * 5 + y) * 8 + x. The pixel (2, 1, 1) is at 50, where 6 neighbours give it a label of its
    // own, 8, and 26 neighbours join it to label 3.
    const std::pair<hxRequiredOverlap, std::vector<double>> cases[] = {
        {hxroConnect4,
         {0, 0, 0, 0,  1, 0,  0, 2,  3, 0, 0,  0, 0, 0, 0,  0,  0,  0,  0,  4,  0,  0,  0,
          5, 0, 0, 0,  0, 0,  6, 0,  5, 0, 0,  0, 0, 0, 0,  7,  0,  0,  0,  0,  0,  0,  0,
          0, 0, 3, 0,  8, 0,  0, 0,  0, 0, 0,  0, 0, 0, 0,  0,  0,  0,  9,  0,  0,  0,  0,
          6, 0, 0, 0,  0, 0,  0, 0,  0, 0, 10, 0, 0, 0, 0,  0,  0,  0,  0,  3,  0,  0,  0,
          0, 0, 0, 11, 0, 12, 0, 13, 0, 0, 14, 0, 0, 0, 0,  13, 0,  0,  0,  15, 16, 16, 0,
          0, 0, 0, 0,  0, 0,  0, 0,  0, 0, 0,  0, 0, 0, 17, 17, 17, 0,  0,  18, 0,  0,  0,
          0, 0, 0, 0,  0, 0,  0, 0,  0, 0, 0,  0, 0, 0, 0,  0,  0,  19, 19, 0,  0,  0}},
        {hxroConnect8,
         {0, 0, 0, 0, 1, 0, 0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
          0, 0, 4, 0, 4, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0,
          0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 4, 0, 3, 0, 3, 0, 0, 4, 0, 0, 0, 0, 3,
          0, 0, 0, 4, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 0, 0, 4,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0}},
    };
    for (const auto& [overlap, labels] : cases) {
        Label(frames, overlap);
        EXPECT_EQ(Samples(Draw({.rect = MakeArray({0, 0, 7, 4})})), labels) << overlap;
    }
}

TEST_F(LabellingTest, LinksByTheRequiredOverlap)
{
    const std::vector<Picture> frames{{"#######..#", "#........."}, {"###.##....", "#.......#."}};
    // Each list starts with a tag of the first frame. Blob 0 there shares 4 pixels with blob 0 of
    // the next frame and 2 with blob 1, hence the links 0, 1 and the overlaps 4, 2. Blob 1 merely
    // touches blob 2 across a corner, which hxroConnect8 accepts and reports as -1. A required
    // overlap of 4 keeps the first link, and 5 keeps none.
    const std::pair<hxRequiredOverlap, Lists> cases[] = {
        {hxroConnect8, {{0, 0, 1}, {1, 2}, {0, 4, 2}, {1, -1}}},
        {hxroAnyOverlap, {{0, 0, 1}, {0, 4, 2}}},
        {hxRequiredOverlap(4), {{0, 0}, {0, 4}}},
        {hxRequiredOverlap(5), {}},
    };
    for (const auto& [overlap, lists] : cases) {
        Label(frames, overlap);
        EXPECT_EQ(LinksAndOverlaps(), lists) << overlap;
    }

    // The bounds of these only abut.
    Label({{"#.", ".."}, {"..", ".#"}}, hxroConnect8);
    EXPECT_EQ(stack.CountOfLabels(), 1);
}

TEST_F(LabellingTest, CanLeaveOutBlobsOfOneFrame)
{
    // Column 4 is set in both middle frames and links them. The pixel in column 2 of frame 1 has
    // just a diagonal neighbour in frame 2, so with hxroConnect4 it stays alone and gets no label,
    // like the one in frame 0.
    Label({{"#...."}, {"..#.#"}, {"...##"}, {"....."}}, hxroConnect4,
          hxcsf3dExcludeSingleFrameLabels | hxcsf3dGetBoundsAndAreas);

    EXPECT_EQ(stack.CountOfAllFrames(), 4);
    EXPECT_EQ(stack.CountOfFramesWithLabels(), 2);
    EXPECT_THAT(Longs(stack.FrameRangeForEachLabel()), ElementsAre(1, 2));
    EXPECT_THAT(Longs(stack.XYBoundsForEachLabel()), ElementsAre(3, 0, 4, 0));
    EXPECT_THAT(Pairs(1), ElementsAre(0, 0, 1, 1));
    EXPECT_THAT(Pairs(1, true), ElementsAre(1, 1));

    LONG labelled = 0;
    // Returns the number of blobs and writes the number of labelled ones to the second argument.
    EXPECT_EQ(stack.GetTagCountsForOneFrame(1, labelled), 2);
    EXPECT_EQ(labelled, 1);
    Variant tags;
    // Label 0 asks for the blobs that were left out, so it is valid, while 2 is beyond the single
    // label.
    stack.GetTagsWithGivenLabelForOneFrame(1, 0, tags);
    EXPECT_THAT(Longs(tags), ElementsAre(0));
    EXPECT_ERROR(E_INVALIDARG, stack.GetTagsWithGivenLabelForOneFrame(1, 2, tags));
    EXPECT_ERROR(E_INVALIDARG, Pairs(4));

    // A single frame links nothing, so nothing is labelled, unless single blobs count.
    Label({{"#.#"}}, hxroConnect4, hxcsf3dExcludeSingleFrameLabels);
    EXPECT_REPORTED(hxheWrongState, stack.CountOfAllFrames());
    Label({{"#.#"}}, hxroConnect4, hxcsf3dNone);
    EXPECT_THAT(Pairs(0), ElementsAre(0, 1, 1, 2));
}

TEST_F(LabellingTest, GoesThroughItsStages)
{
    const api::BitMask mask = MaskOf({"#"});
    EXPECT_EQ(stack.ControlStatusFlags(), hxcsf3dNone);
    EXPECT_REPORTED(hxheWrongState, stack.AppendBitMaskForLabeling(mask));

    // Label passes true as a second argument and sets hxcsf3dKeepScanLists; this does neither. The
    // calls refused after DoLabeling below include replacing a frame and asking for holes.
    stack.InitializeLabeling(hxroConnect4);
    // An object that is no mask is turned down without using up an index, so the next append still
    // returns 0.
    EXPECT_REPORTED(hxheWrongType, stack.AppendBitMaskForLabeling(engine));
    EXPECT_EQ(stack.AppendBitMaskForLabeling(mask), 0);
    // With a frame in the stack, what is gathered from the frames is fixed, but how images are
    // drawn can still be changed.
    EXPECT_ERROR(E_INVALIDARG,
                 stack.SetControlStatusFlags(hxcsf3dGetBoundsAndAreas, hxcsf3dAllFlags));
    stack.SetControlStatusFlags(hxcsf3dTrimCreatedFrames, hxcsf3dAllFlags);
    stack.DoLabeling();
    EXPECT_EQ(stack.ControlStatusFlags(), 0x807);
    // Areas were never asked for, since the attempt to set that flag came too late.
    EXPECT_REPORTED(hxheWrongState, stack.PixelCountsForEachLabel());
    EXPECT_REPORTED(hxheWrongState, stack.ReplaceBitMaskForLabeling(0, mask));
    EXPECT_REPORTED(hxheWrongState, stack.ParentLabelForEachHoleLabel());
    EXPECT_ERROR(E_INVALIDARG, stack.Holes3D());

    // The last frame is still there to be linked to a further one.
    stack.AppendBitMaskForLabeling(MaskOf({"##"}));
    // Appending makes the earlier results invalid until DoLabeling has run again.
    EXPECT_REPORTED(hxheWrongState, stack.CountOfAllFrames());
    stack.DoLabeling();
    EXPECT_THAT(Longs(stack.FrameRangeForEachLabel()), ElementsAre(0, 1));

    stack.ReleaseLabeling();
    EXPECT_REPORTED(hxheWrongState, stack.DoLabeling());
}

TEST_F(LabellingTest, RelinksAReplacedFrameAndNoticesAnEditedOne)
{
    // The empty frame keeps the two columns apart in depth, which gives four labels. A full row in
    // its place connects them all.
    Label({{"#.#"}, {"..."}, {"#.#"}});
    EXPECT_EQ(stack.CountOfLabels(), 4);
    stack.ReplaceBitMaskForLabeling(1, MaskOf({"###"}));
    stack.DoLabeling();
    EXPECT_EQ(stack.CountOfLabels(), 1);

    // The stack is not told of this change. It has to notice that the pixels no longer match its
    // labels, and refuse to use them.
    masks[2].CopyFrom(MaskOf({"#.#.#"}));
    EXPECT_REPORTED(hxheWrongState, Draw());
    EXPECT_REPORTED(hxheWrongState, stack.Holes3D());
}

TEST_F(LabellingTest, DrawsTheSelectedLabels)
{
    const std::vector<Picture> frames{{"#...."}, {"#.#.."}, {"....#"}};
    Label(frames);
    ImageArguments all;
    const api::Image image = Draw(all);
    // Five samples a frame: label 1 goes on from frame 0 into frame 1, where column 2 starts label
    // 2, and the last frame adds label 3.
    EXPECT_THAT(Samples(image), ElementsAre(1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 3));
    EXPECT_TRUE(image.Visible());
    EXPECT_EQ(all.type, hxptGray8);
    EXPECT_THAT(Longs(all.frames), ElementsAre(0, 2));
    EXPECT_THAT(Longs(all.rect), ElementsAre(0, 0, 4, 0));
    EXPECT_THAT(Longs(all.selector), IsEmpty());

    // The type must be one the call can draw labels in, frame 3 is past the last frame, 2, column
    // 5 is past the last pixel, and selector elements count from 0, so 3 is past the third label.
    EXPECT_ERROR(E_INVALIDARG, Draw({.type = hxptRGB8}));
    EXPECT_ERROR(E_INVALIDARG, Draw({.frames = MakeArray({1, 3})}));
    EXPECT_ERROR(E_INVALIDARG, Draw({.rect = MakeArray({5, -1, 9, -1})}));
    EXPECT_ERROR(E_INVALIDARG, Draw({.selector = MakeArray({0, 3})}));

    // Negative numbers keep the defaults.
    ImageArguments part{.frames = MakeArray({-1, 1}), .rect = MakeArray({-1, -1, 2, -1})};
    // Frames 0 to 1 and columns 0 to 2 leave two rows of three samples.
    EXPECT_THAT(Samples(Draw(part)), ElementsAre(1, 0, 0, 1, 0, 2));
    EXPECT_THAT(Longs(part.frames), ElementsAre(0, 1));
    EXPECT_THAT(Longs(part.rect), ElementsAre(0, 0, 2, 0));

    Label(frames, hxroConnect4,
          hxcsf3dGetBoundsAndAreas | hxcsf3dTrimCreatedFrames | hxcsf3dTrimCreatedImageSizeXY |
              kRenumber);
    // Elements 2 and 1 choose the labels 3 and 2, which are drawn as 1 and 2 after their places in
    // the selector; the repeated 2 changes nothing. Trimming leaves frames 1 to 2 and columns 2 to
    // 4.
    EXPECT_THAT(Samples(Draw({.selector = MakeArray({2, 1, 2})})), ElementsAre(2, 0, 0, 0, 0, 1));

    Label(frames, hxroConnect4, kValueTable);
    ImageArguments table{.frames = MakeArray({1, 1}), .selector = MakeArray({-1, 299, 0})};
    // Label 1 is drawn as -1 + 1 = 0 and label 2 as 299 + 1 = 300, which needs more than 8 bits.
    // Two elements would be too few for three labels.
    EXPECT_THAT(Samples(Draw(table)), ElementsAre(0, 0, 300));
    EXPECT_EQ(table.type, hxptGray12);
    EXPECT_REPORTED(hxheTooFewElements, Draw({.selector = MakeArray({0, 0})}));

    // The type follows the largest label, and 2 stops at 12 bits.
    const struct {
        int labels;
        LONG asked;
        LONG chosen;
    } types[] = {
        {255, 0, hxptGray8}, {256, 0, hxptGray12}, {4096, 0, hxptGray16}, {4096, 2, hxptGray12}};
    for (const auto& [labels, asked, chosen] : types) {
        // Dots in every other column never touch, so each is a label and the last one is at 2 *
        // labels - 2.
        Picture dots{std::string(2 * labels, '.')};
        for (int i = 0; i < labels; ++i)
            dots[0][2 * i] = '#';
        Label({dots}, hxroConnect4, hxcsf3dNone);
        ImageArguments drawn{.type = asked};
        const std::vector<double> samples = Samples(Draw(drawn));
        EXPECT_EQ(drawn.type, chosen) << labels;
        // 12 bits end at 4095. Label 4096 starts again at 1 and not at 0, which would make it
        // background.
        EXPECT_EQ(samples[2 * labels - 2], chosen == hxptGray12 && labels == 4096 ? 1 : labels);
    }
}

TEST_F(LabellingTest, OnlyHolesThatAreClosedAllRoundAre3DHoles)
{
    const Picture farAway{"........", "........", ".......#"};
    // The missing corner (4, 4) touches the cavity pixel (3, 3) of the frame before it only
    // diagonally. 4-connected objects have a background that passes there; 8-connected ones do
    // not.
    const Picture notched{"#####", "#####", "#####", "#####", "####."};
    const struct {
        std::vector<Picture> frames;
        hxRequiredOverlap overlap;
        LONG selector;
    } cases[] = {
        {{kLid, kRing, kRing, kLid}, hxroConnect4, 0},
        {{kRing, kRing, kRing}, hxroConnect4, -1},
        {{kLid, kRing, farAway}, hxroConnect4, -1},
        // The background slips through a corner, unless that joins the objects.
        {{kLid, kRing, notched}, hxroConnect4, -1},
        {{kLid, kRing, notched}, hxroConnect8, 0},
    };
    for (const auto& [frames, overlap, selector] : cases) {
        Label(frames, overlap);
        EXPECT_THAT(HoleSelector(), ElementsAre(selector));
    }
}

TEST_F(LabellingTest, FillsAHoleAndTheIslandInIt)
{
    // The lone pixel in frame 0 takes label 1, so the box is label 2 and the cavity spans frames 2
    // to 4. The island is a label of its own until filling merges it into the box.
    for (const Picture& middle : {kRing, kRingWithIsland}) {
        Label({{".......#"}, kLid, kRing, middle, kRing, kLid});
        const api::BitMask3D holes = stack.Holes3D();
        Variant list;
        EXPECT_EQ(holes.ParentOfThisHoles3D(), stack);
        EXPECT_THAT(Longs(holes.ParentLabelForEachHoleLabel()), ElementsAre(2));
        EXPECT_EQ(holes.GetHoleLabelsForGivenParentLabel(2, list), 1);
        EXPECT_EQ(holes.GetHoleLabelsForGivenParentLabel(1, list), 0);
        EXPECT_EQ(holes.GetTagsThatAre3DHolesForOneFrame(3, list), 1);
        EXPECT_THAT(Longs(holes.FrameRangeForEachLabel()), ElementsAre(2, 4));

        stack.FillHoles3D();
        EXPECT_EQ(PictureOf(masks[3], 5, 5), kLid);
        // Filling leaves the stack labelled, so this needs no further DoLabeling. The box is now
        // solid: 5 frames of 25 pixels.
        EXPECT_THAT(Longs(stack.PixelCountsForEachLabel()), ElementsAre(1, 125));
        // The holes belonged to the labelling before the fill, so the object obtained earlier has
        // lost its parent.
        EXPECT_FALSE(holes.ParentOfThisHoles3D());
        EXPECT_THAT(HoleSelector(), IsEmpty());
    }
}

TEST_F(LabellingTest, FillsWhatAFloodFromOutsideTheStackCannotReach)
{
    for (const auto& [overlap, density] : {std::pair{hxroConnect4, 0.9}, {hxroConnect8, 0.7}}) {
        std::vector<Picture> frames;
        for (unsigned seed = 0; seed < 8; ++seed)
            frames.push_back(RandomPicture(30, 20, density, seed + 40));
        const std::vector<Picture> expected = FilledFromOutside(frames, overlap == hxroConnect4);
        // Without a cavity to fill, the comparison below would pass even if FillHoles3D did
        // nothing.
        ASSERT_NE(expected, frames) << overlap;

        Label(frames, overlap);
        stack.FillHoles3D();
        for (size_t z = 0; z < frames.size(); ++z)
            EXPECT_EQ(PictureOf(masks[z], 30, 20), expected[z]) << overlap << ", frame " << z;
    }
}

// What scipy.ndimage.binary_fill_holes fills, with 6 neighbours for the background of 8-connected
// objects.
TEST_F(LabellingTest, FillsAsScipyDoes)
{
    const std::vector<Picture> frames{
        {"#.#####", "#..####", "###.###", "...#.#.", "#######", "##.####"},
        {"##.####", "#.##..#", ".#.#.##", "####..#", "##..#.#", "#######"},
        {"#.#####", ".#####.", "##.####", "####.##", "#######", "##.####"},
        {"#.###.#", ".######", "#####.#", "#.####.", "#######", "######."},
        {"#######", "####.##", "##.####", "###..#.", "#.#####", ".##...#"},
    };
    // Six pixels are filled, none of them in the first or last frame, where background counts as
    // open. Pixel (2, 2) of frames 1 and 2 is a cavity two frames deep, with objects on all its
    // faces.
    const std::vector<Picture> filled{
        {"#.#####", "#..####", "###.###", "...#.#.", "#######", "##.####"},
        {"##.####", "#.##..#", ".###.##", "####..#", "#####.#", "#######"},
        {"#.#####", ".#####.", "#######", "####.##", "#######", "##.####"},
        {"#.###.#", ".######", "#######", "######.", "#######", "######."},
        {"#######", "####.##", "##.####", "###..#.", "#.#####", ".##...#"},
    };
    Label(frames, hxroConnect8);
    stack.FillHoles3D();
    for (size_t z = 0; z < frames.size(); ++z)
        EXPECT_EQ(PictureOf(masks[z], 7, 6), filled[z]) << "frame " << z;
}

TEST_F(LabellingTest, ACancelLeavesNothingHalfBuilt)
{
    Label({kLid, kRing, kLid});
    {
        // Cancels at the first report beyond 0 and stays in force to the end of this block.
        ProgressRecorder cancel([](const auto& report) { return report.fraction > 0; });
        EXPECT_REPORTED(hxheCancelled, stack.Holes3D());
        // The drawing is cut short as well: the stack has 25 + 16 + 25 = 66 pixels, and 25 of them
        // arrive.
        EXPECT_EQ(std::ranges::count(Samples(Draw()), 1), 25);
        EXPECT_TRUE(stack.ControlStatusFlags(hxcsf3dUserCanceledLabeling));
    }
    // With the recorder gone the holes are found from the start, and the cancelled attempt has
    // left no partial result to be taken for them.
    EXPECT_THAT(HoleSelector(), ElementsAre(0));
}

} // namespace
} // namespace hx::test
