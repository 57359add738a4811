#include "HxAlignLib/extendedfocus/kernels/low_focus.h"

#include <gmock/gmock.h>

#include <cstdint>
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

TEST(MakeLowFocusMask, MarksThePixelsBelowTheThresholdAndCountsTheOthers)
{
    FloatImage focus(4, 1);
    focus.Samples() = {0.5f, 1.0f, 2.0f, -3.0f};
    std::vector<std::uint8_t> mask(8, 7);
    const auto rows = Plane<std::uint8_t>::Block(mask.data(), 4, 1, 8);
    EXPECT_EQ(MakeLowFocusMask(std::as_const(focus).View(), 1.0f, rows), 2);
    EXPECT_THAT(mask, ElementsAre(255, 0, 0, 255, 7, 7, 7, 7));
    EXPECT_EQ(MakeLowFocusMask(std::as_const(focus).View(), -1.0f, rows), 3);
    EXPECT_THAT(std::vector(mask.begin(), mask.begin() + 4), ElementsAre(0, 0, 0, 255));
}

TEST(LowFocusFill, GivesALowFocusPixelTheNearestFrameAndTheEarlierOnATie)
{
    // Best focus of the stack; below 10 a pixel is low-focus. The pass chose frames 4 and 5 for
    // the two pixels in focus, which keep them.
    FloatImage best(3, 2);
    best.Samples() = {1, 50, 2, 3, 4, 60};
    FloatImage topo(3, 2);
    topo.Samples() = {9, 4, 9, 9, 9, 5};
    const std::vector<std::vector<std::uint16_t>> nearness = {
        {30, 0, 17, 24, 65535, 0},
        {17, 0, 17, 38, 65535, 0},
        {17, 0, 5, 24, 40000, 0},
    };
    LowFocusFill fill(std::as_const(best).View(), 10.0f, topo.View());
    for (std::int32_t k = 0; k < 3; ++k) {
        auto rows = nearness[std::size_t(k)];
        fill.Add(Plane<const std::uint16_t>::Block(rows.data(), 3, 2, 3), k);
    }
    EXPECT_THAT(topo.Samples(), ElementsAreArray({1, 4, 2, 0, 2, 5}));
}

} // namespace
} // namespace hx::align::focus
