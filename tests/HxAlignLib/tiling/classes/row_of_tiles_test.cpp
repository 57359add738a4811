#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/tiling.h"
#include "tests/HxAlignLib/tiling/classes/tile_offsets.h"
#include "tests/support/folders.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

// Ten camera tiles of grid paper in one row, 594 x 929, stepped by about half a tile, beside the
// places that another stitcher found for them. The paper's lines repeat every 290 pixels or so
// both ways, close to the step itself; what tells one place from the next is a digit written in
// each field and a few specks.

namespace hx::test {
namespace {

constexpr LONG kWidth = 594;
constexpr LONG kHeight = 929;
constexpr int kPairs = 9;

/// The steps from each tile to the next that the other stitcher found, x and y.
constexpr Offset kReference[kPairs] = {{298, -1}, {358, -1}, {274, -2}, {242, -2}, {242, -4},
                                       {340, 0},  {334, 0},  {318, -2}, {245, -4}};

struct RowOfTiles : StreamTest {
    RowOfTiles() : StreamTest(u"HxStreamLib.HxStream") {}

    api::Tiling Tiling() const
    {
        std::vector<Variant> images;
        for (int i = 1; i <= kPairs + 1; ++i)
            images.emplace_back(Read(Sample("stitching/row-of-10/" + std::to_string(i) + ".tif")));
        const auto tiling = Create<api::Tiling>(u"HxAlignLib.HxTiling");
        tiling.SetSourceForTiling(HXU::MakeArray(images));
        tiling.SetTilingLayout(kPairs + 1, 1);
        return tiling;
    }

    /// The tiles' half overlaps, as their nominal layout has them.
    static void ExpectHalfOverlaps(const api::Tiling& tiling)
    {
        tiling.TilingMethodFFT().SetOverlapX(float(kWidth) / 2.0f);
        tiling.TilingMethodFFT().SetOverlapY(float(kHeight) / 2.0f);
    }

    static std::vector<Offset> Steps(const api::Tiling& tiling)
    {
        tiling.CalculateTiling();
        const std::vector<Offset> at = OffsetsOf(tiling);
        std::vector<Offset> steps;
        for (std::size_t i = 1; i < at.size(); ++i)
            steps.push_back({at[i].x - at[i - 1].x, at[i].y - at[i - 1].y});
        return steps;
    }
};

testing::Matcher<Offset> Near(Offset expected, LONG pixels)
{
    return testing::AllOf(
        testing::Field(&Offset::x, testing::AllOf(testing::Ge(expected.x - pixels),
                                                  testing::Le(expected.x + pixels))),
        testing::Field(&Offset::y, testing::AllOf(testing::Ge(expected.y - pixels),
                                                  testing::Le(expected.y + pixels))));
}

/// The pairs, counted from 1, whose steps lie within 2 pixels of the reference's.
std::vector<int> Agreeing(const std::vector<Offset>& steps)
{
    std::vector<int> pairs;
    for (std::size_t k = 0; k < steps.size() && k < std::size_t(kPairs); ++k) {
        if (std::abs(steps[k].x - kReference[k].x) <= 2 &&
            std::abs(steps[k].y - kReference[k].y) <= 2)
            pairs.push_back(int(k) + 1);
    }
    return pairs;
}

TEST_F(RowOfTiles, CorrelatedStripsFindFewOverlapsOfGridPaper)
{
    SKIP_WITHOUT_SAMPLES();
    // The strips are 512 x 512, so that at the true lag only 297 of their columns meet. The paper
    // correlates at its period nearly as well as at the overlap, and the overlap normalisation
    // raises the lags where little of the strips meets. After the 3 x 3 Laplacian the true lag
    // reaches only 0.41 to 0.60 of the correlation's range, and nothing within a quarter of the
    // expected overlap reaches the 0.85 that a candidate needs (in a numpy rendition of the same
    // correlation): every pair is left without a candidate and takes the expected overlap. The
    // 5 x 5 Laplacian finds pairs 2 to 4, and the pairs without a candidate take their mean.
    const struct {
        hxTilingPreFilterType prefilter;
        std::vector<int> agreeing;
    } kCases[] = {
        {hxtpfNone, {}},       {hxtpfSobel, {}},
        {hxtpfLaplace3, {1}},  {hxtpfLaplace5, {2, 3, 4}},
        {hxtpfVariance3, {1}}, {hxtpfVariance5, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.prefilter));
        const api::Tiling tiling = Tiling();
        ExpectHalfOverlaps(tiling);
        tiling.TilingMethodFFT().SetPrefilter(c.prefilter);
        tiling.SetDoGlobalOptimization(false);
        tiling.SetSearchRadiusPercent(25.0);
        const std::vector<Offset> steps = Steps(tiling);
        EXPECT_THAT(Agreeing(steps), testing::ElementsAreArray(c.agreeing));
        if (c.prefilter == hxtpfLaplace3) {
            EXPECT_THAT(steps, testing::Each(Offset{kWidth / 2, 0}));
        }
    }
}

TEST_F(RowOfTiles, GlobalOptimisationGivesOneStepForTheRow)
{
    SKIP_WITHOUT_SAMPLES();
    // The library's defaults, as a caller who sets only the grid has them: the mean of every
    // candidate of every pair, for the expected overlap of 16 pixels that these tiles exceed.
    const api::Tiling tiling = Tiling();
    const std::vector<Offset> steps = Steps(tiling);
    EXPECT_THAT(steps, testing::Each(steps.front()));
    EXPECT_THAT(steps.front(), testing::Not(Near({297, 0}, 16)));
}

TEST_F(RowOfTiles, ThePatternMatcherPlacesSixOfTheNinePairsAsTheReferenceDoes)
{
    SKIP_WITHOUT_SAMPLES();
    // The apodization searches tile 1's whole band of 297 columns in tile 2's by phase
    // correlation, digits and specks included. Over the whole overlap, the squared differences of
    // pairs 1 and 9 are least at (298, -5) and (242, -5), 4 % and 15 % below this search's places
    // and 3 % and 2 % below the reference's; those of pair 7 at (350, -5), 18 % below the
    // reference's place and 75 % below this one, which is wrong.
    const Offset kSteps[kPairs] = {{303, -5}, {357, -2}, {274, -1}, {243, -3}, {243, -4},
                                   {340, 1},  {284, -5}, {316, -3}, {250, -2}};
    const api::Tiling tiling = Tiling();
    ExpectHalfOverlaps(tiling);
    tiling.TilingMethodFFT().SetPrefilter(hxtpfApodization);
    tiling.TilingMethodFFT().SetCorrelationMethod(hxCorrelationFFTPhase);
    tiling.SetDoGlobalOptimization(false);
    const std::vector<Offset> steps = Steps(tiling);
    ASSERT_EQ(steps.size(), std::size_t(kPairs));
    for (int k = 0; k < kPairs; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_THAT(steps[std::size_t(k)], Near(kSteps[k], 1));
    }
    EXPECT_THAT(Agreeing(steps), testing::ElementsAre(2, 3, 4, 5, 6, 8));
}

} // namespace
} // namespace hx::test
