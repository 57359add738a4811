/*
 * Checks the measures of regions: centroids, nesting, holes, codes for ill-formed outlines, hulls,
 * equivalent ellipses and colours. Regions come from paths, from shapes set by index, or from a
 * thresholded drawing in which the tests can place holes and thin parts. Results are lists with
 * one entry per region, so a region without points still takes up its place. Measures that refer
 * to other regions or holes do so by index, and the tests compare both directions of such
 * references.
 */
#include "interfaces/HxRegionLib/threshold.h"
#include "tests/HxRegionLib/measures/basic/measuring.h"

namespace hx::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class RegionBasics : public MeasuringTest {
protected:
    api::Regions Thresholded(const std::vector<std::string_view>& rows)
    {
        // Regions ties the new collection to the current image, so the drawing has to be in place
        // first.
        image = DrawImage(rows);
        const api::Regions regions = Regions();
        const auto threshold = MemberOf<api::Threshold>(regions.Raw(), u"Threshold");
        threshold.SetIntensityRange(-1, HXU::MakeArray({128.0, 255.0}));
        threshold.Execute();
        return regions;
    }

    std::vector<Numbers> ListsOf(const api::Features& regions, std::u16string_view name) const
    {
        const Variant value = ValueOf(regions, name);
        std::vector<Numbers> lists;
        // The lists differ in length from region to region, so the value is an array of arrays.
        for (const Variant& list : value.Elements<Variant>())
            lists.push_back(HXU::ToVector<double>(list));
        return lists;
    }
};

TEST_F(RegionBasics, TheCentroidIsThatOfTheOutline)
{
    // The sides of the triangle are 3, 4 and 5; the centroid of its area is at (11, 21.33).
    const api::Regions regions = Regions({{}, {10, 20, 13, 20, 10, 24}});
    Calibrate(image, 2, -2);
    // Each side weighs by its length at its midpoint: x is (3 x 11.5 + 5 x 11.5 + 4 x 10) / 12 =
    // 11 and y is (3 x 20 + 5 x 22 + 4 x 22) / 12 = 21.5, before the scales. The region without
    // points gives 0.
    EXPECT_THAT(NumbersOf(regions, u"mRgnCentroidX"), AreNear({0, 22}));
    EXPECT_THAT(NumbersOf(regions, u"mRgnCentroidY"), AreNear({0, -43}));
    EXPECT_THAT(NumbersOf(regions, u"maRgnCentroidXY"), AreNear({0, 0, 22, -43}));
    // Returned as points, the centroids stay in pixels and ignore the calibration.
    EXPECT_THAT(LocationsOf(ResultOf(regions, u"mpRgnCentroidAsPoint")), AreNear({0, 0, 11, 21.5}));
}

TEST_F(RegionBasics, NestingNamesParentsAndChildren)
{
    const api::Regions regions = Regions();
    regions.SetBox(0, 20, 20, 30, 30);
    regions.SetBox(1, 0, 0, 90, 90);
    regions.SetBox(2, 10, 10, 40, 40);
    regions.SetBox(3, 50, 50, 60, 60);
    // Checked on the raw value, because NumbersOf converts to double and loses the type.
    EXPECT_EQ(ValueOf(regions, u"miRgnNestedWithinIndex").Type(), VT_ARRAY | VT_I4);
    // Box 0 lies in box 2, which lies in box 1. The innermost enclosing box is the parent, and -1
    // stands for none. Only direct children count, so box 1 lists 2 and 3 but not 0.
    EXPECT_THAT(NumbersOf(regions, u"miRgnNestedWithinIndex"), ElementsAre(2, -1, 1, 1));
    EXPECT_THAT(NumbersOf(regions, u"mRgnNestingDepth"), ElementsAre(2, 0, 1, 1));
    EXPECT_THAT(NumbersOf(regions, u"mRgnNestedChildrenCount"), ElementsAre(0, 2, 1, 0));
    EXPECT_THAT(ListsOf(regions, u"mvRgnNestedChildIndices"),
                ElementsAre(IsEmpty(), ElementsAre(2, 3), ElementsAre(0), IsEmpty()));
    EXPECT_THAT(ListsOf(Regions(), u"mvRgnNestedChildIndices"), IsEmpty());
}

TEST_F(RegionBasics, HolesAndTheirRegionsNameEachOther)
{
    const api::Regions regions = Thresholded({"#.#####.####", //
                                              "..#.#.#.#..#", //
                                              "..#####.####"});
    // These indices point into the collection of holes, whose own miRgnHoleParent points back to
    // the regions: holes 0 and 1 to region 1, hole 2 to region 2.
    EXPECT_THAT(ListsOf(regions, u"mvRgnHoleIndices"),
                ElementsAre(IsEmpty(), ElementsAre(0, 1), ElementsAre(2)));
    EXPECT_THAT(NumbersOf(regions, u"miRgnHoleParent"), ElementsAre(-1, -1, -1));
    const api::Features holes = ResultOf(regions, u"mrRgnHolesAsRegions");
    EXPECT_THAT(NumbersOf(holes, u"miRgnHoleParent"), ElementsAre(1, 1, 2));
    EXPECT_THAT(NumbersOf(holes, u"mRgnCentroidX"), ElementsAre(3, 5, 9.5));

    regions.FillHoles();
    EXPECT_EQ(ResultOf(regions, u"mrRgnHolesAsRegions").Count(), 0);
}

TEST_F(RegionBasics, IllFormedOutlinesGetTheirCodesWhicheverWayTheyRun)
{
    // The two double-valued cases differ in how far x runs back: 1 pixel, from 20 to 19, is minor
    // and 10 pixels, from 25 to 15, is major. A spur out to (26, 10) and back is enough for the
    // zero-area code, although the rest encloses an area.
    const std::pair<Path, HxRgnIllFormedEnum> kOutlines[] = {
        {{0, 0, 7, 1, 21, 3, 20, 20, 0, 20}, hxrifAllOK},
        {{0, 0, 20, 0, 20, 14, 14, 14, 14, 20, 0, 20}, hxrifNotConvex},
        {{0, 0, 20, 0, 19, 2, 21, 2, 40, 0, 40, 40, 0, 40}, hxrifMinorDoubleValued},
        {{0, 0, 25, 0, 15, 5, 40, 5, 40, 40, 0, 40}, hxrifMajorDoubleValued},
        {{0, 0, 20, 0, 20, 10, 26, 10, 20, 10, 20, 20, 0, 20}, hxrifZeroArea},
        {{0, 0, 10, 0}, hxrifZeroArea},
        {{0, 0, 2, 0, 2, 18, 18, 18, 18, 0, 20, 0, 20, 20, 0, 20}, hxrifCentroidOutside},
        {{0, 0, 20, 20, 20, 0, 0, 20}, hxrifSelfCrossing},
    };
    for (const auto& [outline, code] : kOutlines) {
        // Filled from the back: the iterator stands on a y and y[1] is the x stored before it, so
        // the points change order while each keeps x before y.
        Path reversed;
        for (auto y = outline.rbegin(); y != outline.rend(); y += 2)
            reversed.insert(reversed.end(), {y[1], y[0]});
        EXPECT_THAT(NumbersOf(Regions({outline, reversed}), u"mRgnIllFormed"),
                    ElementsAre(code, code));
    }
}

TEST_F(RegionBasics, ShapesAndPixelsCanBeIllFormedToo)
{
    const api::Regions shapes = Regions();
    shapes.SetBox(1, 5, 5, 20, 5);
    shapes.SetEllipse(2, 100.3, 100.7, 150, 41, 33);
    shapes.SetRotatableBox(3, HXU::MakeArray({10, 10, 50, 30}), 17);
    // Index 0 was skipped and holds no points, and the box at index 1 has no height; both count as
    // having no area.
    EXPECT_THAT(NumbersOf(shapes, u"mRgnIllFormed"),
                ElementsAre(hxrifZeroArea, hxrifZeroArea, hxrifAllOK, hxrifAllOK));

    const api::Regions pixels = Thresholded({"####.###...###.#...#", //
                                             "####.#########.#...#", //
                                             "####.###...###.#####"});
    // The second shape is two blocks joined by a bridge one pixel high, over which the outline
    // returns on itself. The third has walls just as thin, but there the centroid outside is what
    // gets reported.
    EXPECT_THAT(NumbersOf(pixels, u"mRgnIllFormed"),
                ElementsAre(hxrifAllOK, hxrifZeroArea, hxrifCentroidOutside));
}

TEST_F(RegionBasics, EllipsesAndHullsStandAtTheIndicesOfTheirRegions)
{
    const api::Regions regions = Regions({{}, {0, 0, 20, 0, 10, 5, 20, 20, 0, 20}});
    regions.SetEllipse(2, 100, 90, 120, 40, 30);
    Calibrate(image, 2, 5);
    const api::Features hulls = ResultOf(regions, u"mrRgnConvexHullAsRegions");
    EXPECT_EQ(hulls.Count(), 3);
    // The hull leaves out the dent at (10, 5) and is in pixels in spite of the calibration. It
    // stands at index 1 because the empty region before it keeps its place.
    EXPECT_THAT(PointsOf(hulls, 1), AreNear({0, 0, 20, 0, 20, 20, 0, 20}));

    Numbers found(5);
    ResultOf(regions, u"mrRgnEquivEllipseAsRegions")
        .As<api::Regions>()
        .GetEllipse(2, found[0], found[1], found[2], found[3], found[4]);
    // The pixels on the outline belong to the region.
    EXPECT_THAT(found, AreNear({100, 90, 121, 41, 30}, 0.5));

    regions.RemoveFeature(0);
    EXPECT_EQ(ResultOf(regions, u"mrRgnEquivEllipseAsRegions").Count(), 2);
}

TEST_F(RegionBasics, ColorsFollowTheMeansAlsoAfterAChangeThatOnlyTheyAreToldOf)
{
    image = MakeImage(hxptRGB8, 2, 1, {190, 100, 60, 210, 100, 40});
    const api::Regions regions = Regions();
    regions.SetBox(0, 0, 0, 1, 0);
    // Saturation is the largest channel minus the smallest. The two pixels average to 200, 100 and
    // 50, which gives 150; the second alone gives 210 - 40 = 170.
    EXPECT_THAT(NumbersOf(regions, u"mRgnSaturation"), AreNear({150}));
    EXPECT_THAT(NumbersOf(regions, u"mRgnYofYIQ"), AreNear({124.2}));
    EXPECT_THAT(NumbersOf(regions, u"mRgnIofYIQ"), AreNear({75.65}));
    EXPECT_THAT(NumbersOf(regions, u"mRgnQofYIQ"), AreNear({5.65}));

    regions.As<api::HasObject>().SetNotifyEnabled(false);
    regions.SetBox(1, 1, 0, 1, 0);
    // Only the saturation is told of the new region. Its value for that region is right only if
    // the channel means it builds on are measured again too.
    MemberOf<api::Measure>(regions.Raw(), u"mRgnSaturation").SetValueStale(hxmdfFeatureData, false);
    EXPECT_THAT(NumbersOf(regions, u"mRgnSaturation"), AreNear({150, 170}));
}

} // namespace
} // namespace hx::test
