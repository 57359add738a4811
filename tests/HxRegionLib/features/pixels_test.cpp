// Collections as sets of pixels, and operations between them.

#include "tests/HxRegionLib/features/features_fixture.h"

#include <random>

namespace hx::test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;
using Pixels = FeaturesTest;

constexpr hxOptionFlags kUnion = hxofKeepRegionsAsUnion;
// Loops over this array expect the same pixels from record form and union form. Where a return
// value depends on the form, the loop says so.
constexpr hxOptionFlags kBothForms[] = {hxofNoFlags, kUnion};
constexpr hxFeatureMaskFlags kLabels = hxfmfReturn8BitLabeledImage;

// Builds rows of '#' and '.' with a space between rows, so a picture of 3 by 2 pixels has 7
// characters.
std::string RandomPicture(uint32_t seed, int width, int height)
{
    // The standard fixes the output of mt19937 for a given seed, so a seed names the same picture
    // on all platforms. The standard distributions give no such promise, which is why the bits are
    // taken with % 2.
    std::mt19937 random(seed);
    std::string picture;
    for (int i = 0; i < width * height; ++i)
        picture += std::string(i > 0 && i % width == 0, ' ') + (random() % 2 ? '#' : '.');
    return picture;
}

TEST_F(Pixels, SurviveTheWayThroughRegionsAndBothForms)
{
    for (uint32_t seed = 0; seed < 8; ++seed) {
        const std::string picture = RandomPicture(seed, 17, 11);
        // Bit 0 of the seed picks the form and bit 1 the connectivity, so eight seeds run through
        // the four combinations twice. Seed 3, for example, is union form with hxofConnect8.
        const api::Regions regions =
            RegionsOf(picture, kBothForms[seed % 2] | (seed & 2 ? hxofConnect8 : hxofNoFlags));
        const LONG signature = regions.Signature();
        // For even seeds this takes the collection from record form to union form. Signature and
        // picture must not depend on how the pixels are kept.
        regions.SetOptionFlags(kUnion, ~regions.OptionFlags());
        EXPECT_EQ(regions.Signature(), signature);
        EXPECT_EQ(PictureOf(regions, 17, 11), picture);
        // Regions made from one picture share no pixels, so merging them by exclusive or cancels
        // nothing.
        EXPECT_EQ(PictureOf(regions, 17, 11, hxfmfForceXorOnMerge), picture);
    }
}

TEST_F(Pixels, RemovingOneByOneEqualsRemovingAtOnce)
{
    for (const hxOptionFlags form : kBothForms) {
        const api::Regions singly =
            RegionsOf(RandomPicture(5, 30, 20), form | hxofClipToParentImage);
        // The move pushes three columns past the left edge of the image while clipping is on. The
        // comparison below starts at column -3 so that these pixels count too.
        singly.Move(-3, 0);
        Longs ids = LongsOf(singly.Identifier());
        // Two features go in each round. Stopping at three or fewer also keeps the divisor
        // ids.size() - 1 above zero.
        for (std::mt19937 random(1); ids.size() > 3;) {
            const api::Regions atOnce = NewRegions();
            atOnce.CopyFrom(singly);
            const Longs indices{LONG(random() % ids.size()), LONG(random() % (ids.size() - 1))};
            // The second index is drawn for the list after the first removal, so it must be
            // translated back for the removal at once. Drawn 2 and 5, the singles remove 2 and
            // then 5, which was 6 before, so the array holds 2 and 6. Drawn 2 and 1, nothing
            // shifts.
            atOnce.RemoveFeature(MakeArray({indices[0], indices[1] + (indices[1] >= indices[0])}));
            for (const LONG index : indices) {
                singly.RemoveFeature(index);
                // The list of identifiers is shortened in step with the collection, which proves
                // that the right features went and the rest kept their order.
                ids.erase(ids.begin() + index);
            }
            ASSERT_EQ(LongsOf(singly.Identifier()), ids);
            ASSERT_EQ(singly.Type(hxfsAll).As<LONG>(), hxftScanList);
            ASSERT_EQ(singly.Signature(), atOnce.Signature());
            const Variant all = MakeArray({-3, 0, 29, 19});
            const auto bits = [&](const api::Regions& r) {
                return api::BitMask::Query(r.CreateFeatureMask(hxfmfReturnHxBitMask, {}, all))
                    .BitmapBits();
            };
            // Equal signatures could in principle come from different pixels, so the bits
            // themselves are compared as well.
            ASSERT_TRUE(SameValue(bits(singly), bits(atOnce)));
        }
    }
}

TEST_F(Pixels, AMovedCollectionLeavesItsCopyWhereItWas)
{
    for (const hxOptionFlags form : kBothForms) {
        const std::string picture = RandomPicture(3, 12, 8);
        const api::Regions moved = RegionsOf(picture, form);
        const api::Regions copy = NewRegions(form);
        copy.CopyFrom(moved);
        const LONG signature = copy.Signature();
        moved.Move(2, 1);
        EXPECT_EQ(copy.Signature(), signature);
        EXPECT_EQ(PictureOf(copy, 12, 8), picture);
        // Now the copy moves, by half a pixel, and then the first collection returns to its place.
        // If the two shared changeable data, the copy's shift would show in the picture of the
        // other one.
        copy.Move(0.5, 0);
        moved.Move(-2, -1);
        EXPECT_EQ(PictureOf(moved, 12, 8), picture);
    }
}

TEST_F(Pixels, PointsThatTouchOrRepeatMakeOneRegion)
{
    const api::Points points = NewPoints();
    points.SetFeaturePoints(-1, MakeArray({1, 0, 2, 0, 2, 0}));
    const api::Regions regions = NewRegions();
    // Going through a bit mask turns points into pixels: the repeated point sets the same pixel
    // twice, and pixels 1 and 2 touch, so one region is left.
    regions.SetFromMask(api::BitMask::Query(points.CreateFeatureMask(hxfmfReturnHxBitMask)));
    EXPECT_EQ(regions.Count(), 1);
    EXPECT_EQ(PictureOf(regions, 4, 1, kLabels), ".11.");
}

TEST_F(Pixels, UnionFormFollowsPixelLogic)
{
    const std::string a = RandomPicture(1, 15, 9);
    const std::string b = RandomPicture(2, 15, 9);
    // In union form an operation is a rule per pixel. MaskOff is std::greater because true > false
    // holds only where the target has the pixel and the source does not.
    const struct {
        hxOptionFlags options;
        const char16_t* method;
        std::function<bool(bool, bool)> rule;
    } cases[] = {
        {kUnion, u"Merge", std::logical_or()},
        {kUnion | hxofDefaultXorOnMerge, u"Merge", std::not_equal_to()},
        {kUnion, u"MaskOff", std::greater()},
        {kUnion, u"Intersect", std::logical_and()},
    };
    for (const auto& [options, method, rule] : cases) {
        for (const bool withItself : {false, true}) {
            const api::Regions regions = RegionsOf(a, options);
            // The other source is in record form while the target is in union form. The collection
            // can also be its own source: exclusive or and MaskOff must then leave nothing.
            regions.Call(method, {withItself ? regions : RegionsOf(b)});
            std::string expected;
            // The expected picture is worked out character by character. Both pictures have the
            // same size, so their row separators line up and are passed through.
            std::ranges::transform(a, withItself ? a : b, std::back_inserter(expected),
                                   [&rule = rule](char p, char q) {
                                       return p == ' ' ? p : rule(p == '#', q == '#') ? '#' : '.';
                                   });
            EXPECT_EQ(PictureOf(regions, 15, 9), expected);
        }
    }
}

TEST_F(Pixels, RecordFormComparesWholeFeatures)
{
    const api::Regions regions = RowOfBoxes(3);
    const Longs ids = LongsOf(regions.Identifier());
    // In record form a merge adds only features not there yet. With itself as source it adds none,
    // and the identifiers show that none was replaced either.
    regions.Merge(regions);
    EXPECT_EQ(LongsOf(regions.Identifier()), ids);
    regions.CopyFrom(regions);
    ASSERT_EQ(regions.Count(), 3);

    const api::Regions other = RowOfBoxes(1);
    // One row taller than box 1 of the row, which ends at 4. Despite the large overlap it is a
    // different feature, so only box 0 is common to both, and MaskOff removes only box 0.
    other.SetBox(1, 10, 0, 14, 5);
    const auto common = api::Regions::Query(regions.Duplicate());
    common.Intersect(other);
    EXPECT_THAT(BoundsOf(common), ElementsAre(0, 0, 4, 4));
    regions.MaskOff(other);
    EXPECT_THAT(BoundsOf(regions), ElementsAre(10, 0, 24, 4));

    regions.SetOptionFlags(hxofKeepDuplicatesOnMerge | hxofOneFeatureOnly);
    // Two boxes are left at this point and duplicates are now kept, so the merge gives 4. The flag
    // hxofOneFeatureOnly is gone when the options are read back.
    regions.Merge(regions);
    EXPECT_EQ(regions.Count(), 4);
    EXPECT_EQ(regions.OptionFlags(), hxofKeepDuplicatesOnMerge);
    EXPECT_REPORTED(OwnCode(300), regions.CopyFrom(NewLines()));
    // A successful copy can bring options along from its source. A refused one must leave them as
    // they were.
    EXPECT_EQ(regions.OptionFlags(), hxofKeepDuplicatesOnMerge);
}

TEST_F(Pixels, RecordFormKnowsTheSameFeatureByItsPoints)
{
    const std::string picture = RandomPicture(3, 20, 12);
    const hxOptionFlags outlines[] = {hxofNoFlags, hxofOutlinePixelTiles, hxofOutlineOutsidePixels};
    for (const hxOptionFlags style : outlines) {
        for (const hxOptionFlags sourceForm : kBothForms) {
            SCOPED_TRACE(testing::Message() << style << " " << sourceForm);
            const api::Regions regions = RegionsOf(picture, style);
            const api::Regions source = RegionsOf(picture, style | sourceForm);
            // Without features 0 and 2 in the source, MaskOff must leave exactly those two, and
            // the merge afterwards must restore the full count without adding doubles.
            source.RemoveFeature(MakeArray({0, 2}));
            if (sourceForm == hxofNoFlags) {
                // Both sides move by the same fractions, which a float holds exactly, so equal
                // features still have equal points off the pixel grid.
                regions.Move(0.25f, -0.5f);
                source.Move(0.25f, -0.5f);
            }
            const LONG count = regions.Count();
            regions.MaskOff(source);
            EXPECT_EQ(regions.Count(), 2);
            regions.Merge(source);
            EXPECT_EQ(regions.Count(), count);
        }
    }

    const api::Lines lines = NewLines();
    AppendPoints(lines, {0, 0, 5, 5});
    AppendPoints(lines, {0, 0, 5, 5, 9, 1});
    const api::Lines others = NewLines();
    // Neither of these equals the first line: one merely starts with its points, the other runs
    // through them backwards. Only the second line has an exact match and is removed.
    AppendPoints(others, {0, 0, 5, 5, 9, 1});
    AppendPoints(others, {5, 5, 0, 0});
    lines.MaskOff(others);
    EXPECT_EQ(PointsOf(lines, 0), (Floats{0, 0, 5, 5}));
}

TEST_F(Pixels, OverlappingRegionsAreJoinedOrCancel)
{
    const api::Regions regions = NewRegions();
    // The boxes cover columns 0-2, 8-10, 2-4 and 4-6, in this order of indices. They overlap at
    // columns 2 and 4.
    for (const float left : {0, 8, 2, 4})
        regions.SetBox(regions.Count(), left, 0, left + 2, 0);
    // Drawn in order of index, box 2 cancels column 2, which box 0 had set. Box 3 comes later
    // without the flag and sets column 4 again, so the only gap it leaves is at 2. Forcing or
    // closes that gap.
    regions.SetFeatureStatusFlags(2, hxfsfXorOnMerge, -1);
    EXPECT_EQ(PictureOf(regions, 11, 1), "##.####.###");
    EXPECT_EQ(PictureOf(regions, 11, 1, hxfmfForceOrOnMerge | kLabels), "1111111.222");
    regions.Merge();
    // The cancelled column separates 0-1 from 3-6, which with 8-10 makes three regions. Their
    // indices do not run from left to right.
    EXPECT_THAT(LongsOf(regions.GetOrderedPosition()), ElementsAre(1, 2, 0));

    const api::Regions twins = RowOfBoxes(1, hxofDefaultXorOnMerge);
    // Two equal boxes cancel completely under exclusive or, so the merge ends with no regions and
    // still announces that.
    twins.SetBox(1, 0, 0, 4, 4);
    EventLog log(twins);
    twins.Merge();
    EXPECT_THAT(log.Take(), ElementsAre("Restructured 0"));
}

TEST_F(Pixels, CopiesAreClippedToTheImageOnRequest)
{
    const api::Regions source = NewRegions(hxofConnect8);
    source.SetBox(0, 90, -5, 120, 9);
    EventLog log(source);
    const api::Regions target = NewRegions(hxofClipToParentImage);
    target.CopyFrom(source);
    // The box from 90, -5 to 120, 9 is cut to the image, which spans 0, 0 to 99, 79. Only the copy
    // is cut: the source keeps its bounds and announces nothing.
    EXPECT_THAT(BoundsOf(target), ElementsAre(90, 0, 99, 9));
    // The target keeps its own clipping option and takes over the connectivity of the source.
    EXPECT_EQ(target.OptionFlags(), hxofClipToParentImage | hxofConnect8);
    EXPECT_THAT(BoundsOf(source), ElementsAre(90, -5, 120, 9));
    EXPECT_THAT(log.Take(), ElementsAre());

    target.CopyFrom(NewRegions());
    EXPECT_TRUE(target.IsReset());
}

TEST_F(Pixels, MasksCanBeInvertedSelectedAndReadByRow)
{
    const api::Regions regions = RegionsOf("#..# .#.#");
    EXPECT_EQ(PictureOf(regions, 4, 2, kLabels), "1..2 .3.2");
    // Pixels (0,0) and (1,1) touch at a corner, so eight-way connection gives them one label, and
    // three labels become two.
    EXPECT_EQ(PictureOf(regions, 4, 2, kLabels | hxfmfForceConnect8), "1..2 .1.2");
    // Inversion stays within the box around the selected features 0 and 2, columns 0 to 1. Columns
    // 2 to 4 remain clear.
    EXPECT_EQ(PictureOf(regions, 5, 2, hxfmfInvertBits, MakeArray({0, 2})), ".#... #....");
    const auto mask = api::BitMask::Query(regions.CreateFeatureMask(hxfmfReturnHxBitMask));
    EXPECT_THAT(LongsOf(mask.BoundsRect()), ElementsAre(0, 0, 99, 79));
    EXPECT_EQ(mask.BlobCount(), 3);
    EXPECT_REPORTED(OwnCode(214), PictureOf(regions, 0, 1));

    // After the change of connectivity the labels are no longer the indices.
    regions.SetOptionFlags(hxofConnect8);
    // Feature 2 is the single pixel (1,1), which under the new connectivity shares its label with
    // feature 0. Only that pixel may go.
    regions.RemoveFeature(2);
    regions.SetOptionFlags(hxofInvertFeatureMask);
    EXPECT_EQ(PictureOf(regions, 5, 2), ".##.# ###.#");
    // The option and the flag each invert, so together they give the plain picture again.
    EXPECT_EQ(PictureOf(regions, 5, 2, hxfmfInvertBits), "#..#. ...#.");

    Variant runs = Variant::Missing();
    EXPECT_EQ(regions.GetLineSegments(&runs), 2);
    runs.Clear();
    // Row 0, columns 2 to 50. The option inverts the row to ".##.#" and onward, which leaves the
    // runs 2-2 and 4-50 as pairs of first and last column.
    EXPECT_EQ(regions.GetLineSegments(&runs, 0, 2, 50), 2);
    EXPECT_THAT(LongsOf(runs), ElementsAre(2, 2, 4, 50));
    EXPECT_EQ(NewRegions().GetLineSegments(&runs, 500, 10, 20), 1);
    // One run, 10-20, was found and written at the front. The array kept its size, so 4 and 50 are
    // left from the previous call. The return value, not the array's length, tells how many runs
    // are valid.
    EXPECT_THAT(LongsOf(runs), ElementsAre(10, 20, 4, 50));
}

TEST_F(Pixels, BordersAndNoiseAreCleanedUp)
{
    const api::Regions shaped = RegionsOf("####### ####### ####### ####### ####...");
    for (const hxOptionFlags form : kBothForms) {
        const api::Regions regions = RegionsOf("#...... ..##.#. ....... .##..#.", form);
        // The border is that of the given shape, whose last row has only columns 0 to 3. Pixel
        // (5,3) therefore lies on its lower edge and goes, while columns 1 and 2 still have a row
        // below them and stay.
        regions.CleanUpBordersAndNoise(shaped, hxrbSouth);
        EXPECT_EQ(PictureOf(regions, 7, 4), "#...... ..##.#. ....... .##....");
        // Without arguments the region at (0,0), which touches the edge of the image, is removed.
        // Four regions become three.
        regions.CleanUpBordersAndNoise();
        EXPECT_EQ(regions.Count(), 3);
        // With no border to clear, only size counts: the single pixel falls short of 2, and
        // regions of exactly 2 stay.
        regions.CleanUpBordersAndNoise(Variant(), hxrbNoBorder, 2);
        EXPECT_EQ(PictureOf(regions, 7, 4), "....... ..##... ....... .##....");
        EXPECT_ERROR(E_INVALIDARG, regions.CleanUpBordersAndNoise(Variant(), hxrbNoBorder, -1));
    }
}

TEST_F(Pixels, HolesKnowTheirRegionsAndCanBeFilled)
{
    constexpr std::string_view kPicture = "###.##### #.#.#...# ###.#.#.# ....#...# ....#####";
    for (const hxOptionFlags form : kBothForms) {
        const api::Regions regions = RegionsOf(kPicture, form);
        // Region 2 is the lone pixel inside the larger ring, so its parent is region 1. The rings
        // lie in nothing and get -1.
        EXPECT_THAT(LongsOf(regions.NestedWithin()), ElementsAre(-1, -1, 1));
        const api::RegionsBase holes = regions.Holes();
        // The source flags of the holes carry the index of the region that owns them.
        EXPECT_THAT(LongsOf(holes.SourceFlags()), ElementsAre(0, 1));
        EXPECT_EQ(holes.OptionFlags(kUnion | hxofConnect8), kUnion | hxofConnect8);
        EXPECT_EQ(holes.As<api::BasicFeatures>().Attributes(), hxbfaIsHxRegionsHoles);

        regions.SetHoles(api::Regions::Query(holes.GetFeatures(0)));
        // The small ring has lost its hole, and the one left belongs to region 1. The signature is
        // read after this step, so its later change is due to FillHoles.
        EXPECT_THAT(LongsOf(regions.Holes().SourceFlags()), ElementsAre(1));
        const LONG signature = regions.Signature(1);
        regions.FillHoles();
        EXPECT_NE(regions.Signature(1), signature);
        EXPECT_EQ(PictureOf(regions, 9, 4), "###.##### ###.##### ###.##### ....#####");
        EXPECT_EQ(regions.Holes().Count(), 0);
    }

    // A new outline keeps the holes, and their owners are then found by position.
    const api::Regions regions = RegionsOf(kPicture);
    // The outline grows by one row, to row 3. The pixel at (1,1) stays open, so the hole does not
    // disappear with the old outline.
    regions.SetFeaturePoints(0, MakeArray({0, 0, 2, 0, 2, 3, 0, 3}));
    EXPECT_EQ(PictureOf(regions, 3, 4), "### #.# ### ###");
    EXPECT_THAT(LongsOf(regions.Holes().SourceFlags()), ElementsAre(0, 1));
}

TEST_F(Pixels, ManyNestedRegionsFindTheirParents)
{
    const api::Regions regions = NewRegions();
    Longs expected;
    for (LONG cell = 0; cell < 200; ++cell) {
        // Evaluated from left to right: cell 3 gives 21 % 20 = 1 and x = 10. As 7 and 20 have no
        // common factor, the cells of a row fill its 20 columns without repeats but out of order.
        const float x = cell * 7 % 20 * 10.0f;
        const float y = cell / 20 * 10.0f;
        // Boxes go in from the innermost out, so a parent always has the next higher index than
        // its child. A search that looked only at earlier features would miss it, and one that
        // took any enclosing box could name the outermost.
        for (const LONG depth : {2, 1, 0}) {
            const LONG index = regions.Count();
            regions.SetBox(index, x + depth, y + depth, x + 8 - depth, y + 8 - depth);
            expected.push_back(depth > 0 ? index + 1 : -1);
        }
    }
    EXPECT_EQ(LongsOf(regions.NestedWithin()), expected);
    regions.Merge();
    // The three boxes of a cell overlap and become one region, while neighbouring cells keep a
    // gap: 600 boxes give 200 regions.
    EXPECT_EQ(regions.Count(), 200);
}

TEST_F(Pixels, RegionsAreSplitAlongLinesAndAtNecks)
{
    const api::Lines knife = NewLines();
    AppendPoints(knife, {2, 0, 2, 2});
    // A line with both ends on one pixel. It covers the whole region at (6,0), which therefore
    // vanishes instead of being divided.
    AppendPoints(knife, {6, 0, 6, 0});
    for (const hxOptionFlags form : kBothForms) {
        const api::Regions regions = RegionsOf("#####.# ....... #####..", form);
        // Only regions 0 and 1 may be cut, so the row at the bottom stays whole although the first
        // line crosses it. The number returned depends on the form, but pixels and count agree
        // afterwards.
        EXPECT_EQ(regions.SplitRegion(knife, MakeArray({0, 1})), form == kUnion ? 1 : 2);
        EXPECT_EQ(PictureOf(regions, 7, 3), "##.##.. ....... #####..");
        EXPECT_EQ(regions.Count(), 3);
        // The pixel this mask would cut is already gone, so nothing is split.
        EXPECT_EQ(regions.SplitRegion(MaskOf("......#")), 0);
    }

    const api::Regions discs = NewRegions(kUnion);
    discs.SetEllipse(0, 25, 30, 40, 40);
    discs.SetEllipse(1, 60, 30, 40, 40);
    // The discs overlap slightly and were drawn in union form, so leaving that form yields one
    // region with a neck rather than two ellipses.
    discs.SetOptionFlags(hxofNoFlags);
    const auto options = [](LONG name) { return MakeArray<Variant>({name, 3}); };
    // The neck is longer than the allowed 3, so no cut is made. The call below has no such limit
    // and separates the discs.
    EXPECT_EQ(discs.SplitRegion(Variant(), Variant(), options(hxrsoMaxAutoSplitLength)), 0);
    EXPECT_EQ(discs.SplitRegion(), 1);
    EXPECT_EQ(discs.Count(), 2);
    EXPECT_ERROR(E_INVALIDARG, discs.SplitRegion(Variant(), Variant(), options(2)));
    EXPECT_REPORTED(hxheWrongInterface, discs.SplitRegion(u"knife"));
}

TEST_F(Pixels, SmoothingRoundsCornersInBothForms)
{
    for (const hxOptionFlags form : kBothForms) {
        const api::Regions regions = NewRegions(form);
        AppendPoints(regions, {10, 10, 40, 10, 40, 40, 10, 40});
        regions.FilterOutlines(5);
        // The corner of the square has been rounded away, while a point just inside the middle of
        // an edge still belongs to the region.
        EXPECT_EQ(regions.FeatureFromPoint(10, 10), -1);
        EXPECT_EQ(regions.FeatureFromPoint(25, 11), 0);
    }
}

TEST_F(Pixels, PartsBecomePointsAndLines)
{
    std::string bar = "####";
    for (int row = 1; row < 20; ++row)
        bar += " ####";
    const struct {
        hxSetFromMaskMethod method;
        std::string picture;
        Floats points;
    } cases[] = {
        {hxsfmmPointsLeftTop, ".# ##", {1, 0}},
        {hxsfmmPointsCentroid, "## ##", {0.5, 0.5}},
        {hxsfmmPointsIntegralCentroid, "## ##", {1, 1}},
        {hxsfmmLinesLongestStraight, "#.# #.. #..", {0, 2, 0, 0}},
        {hxsfmmLinesLongestStraight, "### ### ###", {0, 0, 2, 2}},
        {hxsfmmLinesExtremeBoundaryAvg, "####", {0, 0, 1, 0, 2, 0, 3, 0}},
        {hxsfmmLinesMajorAxisAlignedAvg, "# # #", {0, 0, 0, 1, 0, 2}},
    };
    for (const auto& [method, picture, points] : cases) {
        // Relies on the order of the enumeration, where the methods used here for points come
        // before those for lines.
        const bool makesLines = method >= hxsfmmLinesLongestStraight;
        // Both branches need a common type, so one is converted to api::Features explicitly and
        // the other follows.
        const api::Features features = makesLines ? api::Features(NewLines()) : NewPoints();
        features.SetSetFromMaskMethod(method);
        features.SetFromMask(MaskOf(picture));
        ASSERT_EQ(features.Count(), 1) << picture;
        // In the full block the diagonal is the longest straight line, about 2.8 against 2 along a
        // side. The tolerance absorbs rounding in the averaged coordinates.
        EXPECT_THAT(PointsOf(features, 0), Pointwise(FloatNear(1e-5f), points)) << picture;
        EXPECT_ERROR(E_INVALIDARG, NewRegions().SetFromMask(MaskOf(picture), method));
    }

    const api::Lines lines = NewLines();
    lines.SetFromMask(MaskOf(bar), hxsfmmLinesMajorAxisAlignedAvg);
    const Floats line = PointsOf(lines, 0);
    // Twenty rows give twenty points of two coordinates. The assertion also guards the access to
    // elements 38 and 39 below.
    ASSERT_EQ(line.size(), 40);
    EXPECT_THAT((Floats{line[0], line[1], line[38], line[39]}),
                Pointwise(FloatNear(1e-5f), Floats{0.75, 0, 2.25, 19}));

    const api::Points points = NewPoints();
    points.SetFromMask(MaskOf("#.###"));
    points.CleanUpBordersAndNoise(Variant(), hxrbNoBorder, 3);
    // The single pixel at 0 is smaller than 3 and drops out. The run from 2 to 4 stays, as a point
    // at its middle.
    EXPECT_THAT(PointsOf(points, -1), ElementsAre(3, 0));
}

} // namespace
} // namespace hx::test
