// Segmentation together with the collections of features.

#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/bit_mask_3d.h"
#include "interfaces/HxRegionLib/property_ids.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "tests/HxRegionLib/segmentation/masks.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>

namespace hx::test {
namespace {

using HXU::MakeArray;
using testing::Contains;
using testing::ElementsAre;

// Gives the Threshold member of a collection, set to find the values 1 to 255, so that 0 is the
// background. The range is set anew on each call, but nothing is segmented until Execute.
api::Threshold ThresholdOf(const api::Unknown& features)
{
    const auto threshold = HostEngine().MemberObject(features, u"Threshold").As<api::Threshold>();
    threshold.SetIntensityRange(-1, MakeArray({1, 255}));
    return threshold;
}

api::Regions RegionsOf(const api::Unknown& owner, std::u16string_view name = u"RegionFeatures")
{
    return HostEngine().MemberObject(owner, name).As<api::Regions>();
}

Picture PictureOf(const api::Regions& regions, int width, int height)
{
    // The namespace has to be named, since unqualified lookup would stop at this overload, which
    // takes regions.
    return test::PictureOf(api::BitMask::Query(regions.CreateFeatureMask(hxfmfReturnHxBitMask)),
                           width, height);
}

using ThresholdFeaturesTest = HostTest;

TEST_F(ThresholdFeaturesTest, RegionsAreTheConnectedParts)
{
    const Picture picture = RandomPicture(70, 30, 0.4, 7);
    const api::Image image = DrawImage({picture.begin(), picture.end()});
    const api::Regions regions = RegionsOf(image);
    for (const bool connect8 : {false, true}) {
        // Connectivity takes effect during the segmentation, so it is set before Execute.
        regions.SetOptionFlags(hxofConnect8, connect8 ? hxofConnect8 : hxofNoFlags);
        ThresholdOf(regions).Execute();
        const auto labels =
            api::Image::Query(regions.CreateFeatureMask(hxfmfReturn16BitLabeledImage));
        // This compares the numbering as well as the shapes: regions have to be numbered in raster
        // order of their first pixels. In a stack of one frame the corners leave 8 neighbours, and
        // no corners 4.
        EXPECT_EQ(Samples(labels), FloodLabels({picture}, connect8));
    }
}

TEST_F(ThresholdFeaturesTest, OnlyTheCurrentFrameIsSegmented)
{
    // Frame f has a pixel in column f.
    const api::Image image =
        PaintImage(hxptGray8, 3, 1, 3, [](SamplePlace p) { return p.x == p.frame ? 200 : 0; });
    const api::Regions regions = RegionsOf(image);
    const api::Threshold threshold = ThresholdOf(regions);
    // Going from frame 2 back to 1 also shows that a run replaces the features of the one before,
    // as the count stays at 1.
    for (const LONG frame : {2, 1}) {
        image.SetCurrentFrame(frame);
        threshold.Execute();
        EXPECT_EQ(regions.Count(), 1);
        EXPECT_THAT(Longs(regions.BoundingRect(0)), ElementsAre(frame, 0, frame, 0));
    }
}

TEST_F(ThresholdFeaturesTest, LinesAndPointsGetOneFeatureForEachPart)
{
    // Returns the collection after segmenting, so that its options can be changed and the
    // segmentation repeated on it.
    const auto segment = [this](const api::Image& image, std::u16string_view name) {
        const auto features = MemberOf<api::Features>(image.Get(), name);
        ThresholdOf(features).Execute();
        return features;
    };
    const api::Image parts =
        DrawImage({"#####...", "........", "....###.", "........", "#......."});
    // A single pixel has no line.
    const api::Features lines = segment(parts, u"LineFeatures");
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_THAT(Longs(lines.BoundingRect(0)), ElementsAre(0, 0, 4, 0));
    const api::Features points = segment(parts, u"PointFeatures");
    EXPECT_EQ(points.Count(), 3);
    // The point lies in the middle of its part: columns 4 to 6 of row 2 give (5, 2).
    EXPECT_THAT(Longs(points.BoundingRect(1)), ElementsAre(5, 2, 5, 2));

    // They join pixels across corners, unless they are told otherwise.
    const api::Image diagonal = DrawImage({"#...", ".#..", "..#.", "...#"});
    const api::Features line = segment(diagonal, u"LineFeatures");
    EXPECT_EQ(line.Count(), 1);
    EXPECT_THAT(Longs(line.BoundingRect(0)), ElementsAre(0, 0, 3, 3));
    const api::Features dots = segment(diagonal, u"PointFeatures");
    EXPECT_EQ(dots.Count(), 1);
    // Once corners no longer join, each of the four pixels is a part of its own.
    dots.SetOptionFlags(hxofConnect8, hxofNoFlags);
    ThresholdOf(dots).Execute();
    EXPECT_EQ(dots.Count(), 4);
}

TEST_F(ThresholdFeaturesTest, FindingNothingIsAnnouncedToo)
{
    const api::Image image = DrawImage({"#.#"});
    const api::Regions regions = RegionsOf(image);
    const api::Threshold threshold = ThresholdOf(regions);
    threshold.Execute();
    // Made after the first run, so the changes it records come from the second one, which goes
    // from some regions to none.
    NotificationRecorder recorder(regions.Get());

    // Neither the drawn pixels nor the background have a value from 7 to 8.
    threshold.SetIntensityRange(-1, MakeArray({7, 8}));
    threshold.Execute();
    EXPECT_EQ(regions.Count(), 0);
    EXPECT_THAT(recorder.TakeChanges(), Contains(ID_IHxThreshold_Execute));
}

TEST_F(ThresholdFeaturesTest, KeepsToTheAreaOfInterest)
{
    // The image is uniform and within the range, so the shape of the result comes from the area of
    // interest alone.
    const api::Image image = PaintImage(hxptGray8, 6, 4, 1, [](SamplePlace) { return 9; });
    const api::Regions regions = RegionsOf(image);
    const api::Regions aoi = RegionsOf(image, u"Aoi");
    const api::Threshold threshold = ThresholdOf(regions);
    const auto segment = [&] {
        threshold.Execute();
        return PictureOf(regions, 6, 4);
    };

    const Picture shape{"......", ".##.#.", ".####.", "......"};
    aoi.SetFromMask(MaskOf(shape));
    EXPECT_EQ(segment(), shape);

    threshold.Execute(MakeArray({0, 0}));
    EXPECT_TRUE(regions.IsReset());

    // Inverted, the same mask stands for the pixels outside the shape. The flag is taken back
    // afterwards, as the collection is used again below.
    aoi.SetOptionFlags(hxofInvertFeatureMask, hxofInvertFeatureMask);
    EXPECT_THAT(segment(), ElementsAre("######", "#..#.#", "#....#", "######"));
    aoi.SetOptionFlags(hxofInvertFeatureMask, hxofNoFlags);

    // The image still has its area, but this flag makes the segmentation cover the whole frame. It
    // has to be removed again before the area of a set is tried.
    threshold.SetAutoFindPhase(hxfpManual | hxfpIgnoreAoi);
    EXPECT_EQ(segment(), Picture(4, "######"));
    threshold.SetAutoFindPhase(hxfpManual);

    // That of a set holds for all its images, and may reach beyond them.
    const api::ImageSet set = MakeImageSet({image});
    RegionsOf(set, u"Aoi").SetFromMask(MaskOf({"", "", "....####", "....####", "....####"}));
    // Of the mask's columns 4 to 7 and rows 2 to 4, the image has columns 4 to 5 and rows 2 to 3.
    // The image's own area does not include (5, 2), yet that pixel is found, so the area of the
    // set is used in its place.
    EXPECT_THAT(segment(), ElementsAre("......", "......", "....##", "....##"));
}

TEST_F(ThresholdFeaturesTest, TheAreaOfInterestIsTheBorderAlsoOnAReducedGrid)
{
    // A square in the middle of a disc, and a bar that crosses its rim.
    const api::Image image = PaintImage(hxptGray8, 64, 64, 1, [](SamplePlace p) {
        const bool square = p.x >= 28 && p.x < 36 && p.y >= 28 && p.y < 36;
        return square || (p.x >= 12 && p.x < 20 && p.y < 24) ? 255 : 0;
    });
    Picture disc(64, std::string(64, '.'));
    for (int i = 0; i < 64 * 64; ++i)
        disc[i / 64][i % 64] = std::hypot(i % 64 - 32, i / 64 - 32) < 28 ? '#' : '.';
    // Within the disc the bar ends at the rim, well below the top row of the image. If it is
    // excluded, that is because of the border of the area and not that of the image.
    RegionsOf(image, u"Aoi").SetFromMask(MaskOf(disc));

    const api::Regions regions = RegionsOf(image);
    const api::Threshold threshold = ThresholdOf(regions);
    const auto options = threshold.As<api::ThresholdEx>();
    options.SetBorderExclusion(hxrbAllBorders);
    for (const int ratio : {1, 2}) {
        options.SetScalingSizeRatio(ratio);
        threshold.Execute();
        // The last count is the bar. The square touches no border and remains as region 0.
        EXPECT_THAT(Longs(options.ExclusionCounts()), ElementsAre(0, 0, 1));
        EXPECT_EQ(regions.FeatureFromPoint(32, 32), 0);
        EXPECT_EQ(regions.Count(), 1);
    }
}

// A reduced pixel stands for the block of pixels whose centres lie in its cell. A square made of
// whole cells therefore comes back as it was; a disc keeps its area and its place to within what
// one sample a cell can tell.
TEST_F(ThresholdFeaturesTest, AReducedGridGivesRegionsBackAtTheirSizeAndPlace)
{
    constexpr int kWidth = 96;
    constexpr int kHeight = 72;
    // The edges 24, 48, 12 and 36 are multiples of 12, so they fall on cell boundaries for each of
    // the ratios 2, 3 and 4.
    const auto inSquare = [](int x, int y) { return x >= 24 && x < 48 && y >= 12 && y < 36; };
    const auto inDisc = [](int x, int y) { return std::hypot(x - 70, y - 50) <= 10; };
    const api::Image image = PaintImage(hxptGray8, kWidth, kHeight, 1, [&](SamplePlace p) {
        return inSquare(p.x, p.y) || inDisc(p.x, p.y) ? 255 : 0;
    });
    // The square lies left of the column 50, and the disc right of it.
    constexpr int kSplit = 50;
    Picture square(kHeight, std::string(kSplit, '.'));
    double discArea = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (x < kSplit)
                square[y][x] = inSquare(x, y) ? '#' : '.';
            // The disc covers columns 60 to 80, beyond the split, so the full sum is its area: 317
            // pixels.
            discArea += inDisc(x, y);
        }
    }

    const api::Regions regions = RegionsOf(image);
    const api::Threshold threshold = ThresholdOf(regions);
    for (const bool connect8 : {false, true}) {
        regions.SetOptionFlags(hxofConnect8, connect8 ? hxofConnect8 : hxofNoFlags);
        for (const int ratio : {2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "8-connected " << connect8 << ", ratio " << ratio);
            threshold.As<api::ThresholdEx>().SetScalingSizeRatio(ratio);
            threshold.Execute();
            Picture found = PictureOf(regions, kWidth, kHeight);
            double area = 0, sumX = 0, sumY = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = kSplit; x < kWidth; ++x) {
                    if (found[y][x] == '#')
                        area += 1, sumX += x, sumY += y;
                }
                // The part right of the split has been measured by now. Cutting it off leaves rows
                // that can be compared with the square exactly.
                found[y].resize(kSplit);
            }
            EXPECT_EQ(found, square);
            // The disc's edge runs through cells, so its area may be off by 6 percent, about 19
            // pixels, and its centre by one pixel either way.
            EXPECT_NEAR(area / discArea, 1, 0.06);
            EXPECT_NEAR(sumX / area, 70, 1);
            EXPECT_NEAR(sumY / area, 50, 1);
        }
    }
}

// Each cell is tested where the view reads it, and its block is kept within the area of interest.
TEST_F(ThresholdFeaturesTest, AReducedGridKeepsToTheAreaOfInterest)
{
    constexpr int kWidth = 40;
    constexpr int kHeight = 24;
    const api::Image image =
        PaintImage(hxptGray8, kWidth, kHeight, 1, [](SamplePlace) { return 255; });
    const api::Regions aoi = RegionsOf(image, u"Aoi");
    aoi.SetEllipse(0, 20, 12, 21, 15);
    // The area is read back as pixels and serves as the reference, so the test does not depend on
    // how the ellipse is rasterised.
    const Picture inside = PictureOf(aoi, kWidth, kHeight);
    const auto count = [](const Picture& picture) {
        return std::accumulate(picture.begin(), picture.end(), 0,
                               [](int sum, const std::string& row) {
                                   return sum + int(std::ranges::count(row, '#'));
                               });
    };

    const api::Regions regions = RegionsOf(image);
    const api::Threshold threshold = ThresholdOf(regions);
    for (const int ratio : {2, 3, 4}) {
        SCOPED_TRACE(ratio);
        threshold.As<api::ThresholdEx>().SetScalingSizeRatio(ratio);
        threshold.Execute();
        const Picture found = PictureOf(regions, kWidth, kHeight);
        int outside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                outside += found[y][x] == '#' && inside[y][x] != '#';
        }
        // Blocks of a reduced grid could reach over the rim of the ellipse by some pixels; not one
        // may.
        EXPECT_EQ(outside, 0);
        // An empty result would pass the check above. As nothing lies outside, the quotient cannot
        // exceed 1, and the tolerance allows for up to 15 percent of the area being lost along the
        // rim.
        EXPECT_NEAR(double(count(found)) / count(inside), 1, 0.15);
    }
}

TEST_F(ThresholdFeaturesTest, A3DHoleIsFilledInTheRegionsThatAFrameCameFrom)
{
    // The hole at (1, 1) is open in depth until the stack puts a solid frame before and after it.
    const api::Image image = DrawImage({"###", "#.#", "###"});
    const api::Regions regions = RegionsOf(image);
    ThresholdOf(regions).Execute();
    const Picture lid(3, "###");

    const auto stack = Create<api::BitMask3D>(u"HxBitMask");
    stack.InitializeLabeling(hxroConnect4, true);
    // The collection itself is appended between two plain masks, so the stack has to write the
    // filled pixel back to it.
    for (const Variant& frame : {Variant(MaskOf(lid)), Variant(regions), Variant(MaskOf(lid))})
        stack.AppendBitMaskForLabeling(frame);
    stack.DoLabeling();
    // Regions that hold a frame of a stack are kept as one union, as their mask has them.
    EXPECT_EQ(regions.OptionFlags(hxofKeepRegionsAsUnion), hxofKeepRegionsAsUnion);
    // Made after the labelling, so that it records the changes made by filling.
    NotificationRecorder recorder(regions.Get());
    stack.FillHoles3D();

    // The regions are read directly, without another threshold, so the filled pixel must have
    // reached the collection.
    EXPECT_EQ(PictureOf(regions, 3, 3), lid);
    EXPECT_THAT(recorder.TakeChanges(), Contains(IHxBitMask3D::kIdFillHoles3D));
}

} // namespace
} // namespace hx::test
