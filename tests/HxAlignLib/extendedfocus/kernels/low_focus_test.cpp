#include "HxAlignLib/extendedfocus/kernels/low_focus.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace hx::align::focus {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

TEST(LowFocusThreshold, IsTheEdgeOfTheBinWhereTheCountReachesTheShare)
{
    // numpy.histogram of 20 values into 10 bins; the edges at which the cumulative count reaches
    // a quarter, half and all of them are 0.95, 2.85 and 8.55.
    const std::vector<std::int32_t> populations = {3, 3, 3, 2, 3, 1, 1, 2, 1, 1};
    const std::vector<double> edges = {0.0, 0.95, 1.9, 2.85, 3.8, 4.75, 5.7, 6.65, 7.6, 8.55};
    const struct {
        double fraction;
        float expected;
    } kCases[] = {
        {0.25, 0.95f},
        {0.5, 2.85f},
        {1.0, 8.55f},
        {0.01, 0.0f},
        // Beyond all pixels the bins run out.
        {1.01, -1.0f},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(LowFocusThreshold(populations, edges, 20, c.fraction), c.expected) << c.fraction;
    EXPECT_EQ(LowFocusThreshold({}, {}, 20, 0.5), -1.0f);
}

TEST(BestFrameChoice, TakesTheMostPixelsInFocusAndTheEarlierOnATie)
{
    FloatImage a(3, 2), b(3, 2), c(3, 2);
    a.Samples() = {1, 5, 5, 0, 0, 9};
    b.Samples() = {5, 5, 0, 5, 0, 0};
    c.Samples() = {9, 9, 9, 0, 0, 0};
    BestFrameChoice best;
    EXPECT_EQ(best.Frame(), 0);
    int k = 0;
    for (const FloatImage* f : {&a, &b, &c})
        best.Offer(k++, CountInFocus(f->View(), 5.0f));
    EXPECT_EQ(best.Frame(), 0);

    BestFrameChoice later;
    later.Offer(0, 2);
    later.Offer(1, 4);
    later.Offer(2, 4);
    EXPECT_EQ(later.Frame(), 1);
    // With no count at all the first frame still stands.
    BestFrameChoice none;
    none.Offer(0, 0);
    none.Offer(1, 0);
    EXPECT_EQ(none.Frame(), 0);
}

TEST(NearestFocusFill, GivesALowFocusPixelTheFrameNearestInFocusAndTheEarlierOnATie)
{
    // Below 10 a pixel is low-focus. Frame 0 is in focus at column 0, frame 1 at column 4, where
    // the pass chose frame 5 and which keeps it, and frame 2 nowhere but at a NaN, which a frame's
    // mask counts as in focus. Column 2 lies two steps from frames 0 and 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FloatImage best(7, 1);
    best.Samples() = {50, 1, 1, 1, 60, 1, 2};
    std::vector<FloatImage> frames(3, FloatImage(7, 1));
    frames[0].Samples() = {50, 0, 0, 0, 0, 0, 0};
    frames[1].Samples() = {0, 0, 1, 0, 60, 0, 0};
    frames[2].Samples() = {0, 0, 0, 0, 0, 0, nan};
    FloatImage topo(7, 1, 9.0f);
    topo.At(4, 0) = 5.0f;
    NearestFocusFill fill(std::as_const(best).View(), 10.0f);
    std::vector<std::int64_t> counts;
    for (std::int32_t k = 0; k < 3; ++k)
        counts.push_back(fill.Add(std::as_const(frames[std::size_t(k)]).View(), k));
    fill.Fill(topo.View());
    EXPECT_THAT(counts, ElementsAre(1, 1, 1));
    EXPECT_THAT(topo.Samples(), ElementsAre(9, 0, 0, 1, 5, 1, 2));
}

TEST(NearestFocusFill, GivesFrameZeroWhereNoFrameIsNearerThanTheLargestNearness)
{
    // Frame 1 alone is in focus, at column 0: 3,854 steps of 17 are 65,518, one more is beyond
    // the 65,535 of the farthest nearness. A frame in focus nowhere is as far everywhere.
    const int w = 3900;
    FloatImage best(w, 1, 0.0f);
    best.At(0, 0) = 1.0f;
    FloatImage none(w, 1, 0.0f);
    FloatImage topo(w, 1, 9.0f);
    NearestFocusFill fill(std::as_const(best).View(), 1.0f);
    EXPECT_EQ(fill.Add(std::as_const(none).View(), 0), 0);
    EXPECT_EQ(fill.Add(std::as_const(best).View(), 1), 1);
    fill.Fill(topo.View());
    EXPECT_EQ(topo.At(0, 0), 9.0f);
    EXPECT_EQ(topo.At(3854, 0), 1.0f);
    EXPECT_EQ(topo.At(3855, 0), 0.0f);
    EXPECT_EQ(topo.At(w - 1, 0), 0.0f);
}

} // namespace
} // namespace hx::align::focus
