#include "HxAlignLib/extendedfocus/focus_engine.h"

#include "HxAlignLib/extendedfocus/kernels/composite.h"
#include "common/values/arrays.h"
#include "interfaces/host/enhance.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

namespace hx::test {
namespace {

using align::FocusEngine;
using testing::Each;

enum : std::int32_t {
    kLocalContrast = 0,
    kStackContrast = 1,
    kMaxIntensity = 2,
    kMinIntensity = 3,
    kSmallEdges = 4,
    kLargeEdges = 6,
};

class FocusEngineTest : public HostTest {
protected:
    FocusEngineTest() { context_.SetHostEngine(engine); }

    void SetSource(const std::vector<api::Image>& images)
    {
        std::vector<Variant> items;
        for (const api::Image& image : images)
            items.emplace_back(image);
        frames_.SetContext(&context_);
        frames_.SetSource(std::make_unique<HXU::CHxSequenceAccess>(
            Variant::Missing(), HXU::MakeArray(items),
            HXU::SequenceOptions{.source = HXU::kAnyFrames}));
    }

    /// Frames of one value each.
    void SetFlatSource(const std::vector<double>& values, int w = 6, int h = 4)
    {
        std::vector<api::Image> images;
        for (double v : values)
            images.push_back(PaintImage(hxptGray8, w, h, 1, [=](const SamplePlace&) { return v; }));
        SetSource(images);
    }

    align::OperatorContext context_;
    align::FramesContainer frames_;
    FocusEngine engine_{frames_, context_};
};

TEST_F(FocusEngineTest, CombinesTwoFramesByTheirMaximumOrMinimumWithoutATopography)
{
    const api::Image a = NoiseImage(hxptGray8, 9, 7);
    const api::Image b = NoiseImage(hxptGray8, 9, 7, 2).FrameCopy(1, hxicfTemporary);
    SetSource({a, b});
    const auto sa = Samples(a), sb = Samples(b);
    for (const std::int32_t type : {kMaxIntensity, kMinIntensity}) {
        engine_.settings.focusType = type;
        engine_.settings.normalizeIllumination = true; // no effect on this path
        engine_.Compute(false, false);
        std::vector<double> expected;
        for (std::size_t i = 0; i < sa.size(); ++i)
            expected.push_back(type == kMaxIntensity ? std::max(sa[i], sb[i])
                                                     : std::min(sa[i], sb[i]));
        EXPECT_EQ(Samples(engine_.Composite()), expected) << type;
        EXPECT_FALSE(engine_.Topography());
        EXPECT_FALSE(engine_.ResultsStale());
    }
}

TEST_F(FocusEngineTest, ChoosesAFrameOfFlatFramesByEachRule)
{
    // Stack contrast takes the extreme farther from the mean: of 10, 20, 40 the maximum, of
    // 10, 30, 40 the minimum. The edge types take the frame nearest the mean: 20 of 23.3.
    const struct {
        std::int32_t type;
        std::vector<double> values;
        float frame;
    } kCases[] = {
        {kMaxIntensity, {10, 40, 40}, 1},  {kMinIntensity, {40, 10, 10}, 1},
        {kStackContrast, {10, 20, 40}, 2}, {kStackContrast, {10, 30, 40}, 0},
        {kSmallEdges, {10, 20, 40}, 1},    {kLargeEdges, {40, 20, 10}, 1},
    };
    for (const auto& c : kCases) {
        SetFlatSource(c.values);
        engine_.settings.focusType = c.type;
        engine_.settings.generateTopoImage = true;
        engine_.settings.topoFilterSize = 0;
        engine_.Compute(false, false);
        EXPECT_THAT(Samples(engine_.Topography()), Each(c.frame)) << c.type;
        EXPECT_THAT(Samples(engine_.Composite()), Each(c.values[std::size_t(c.frame)])) << c.type;
    }
}

TEST_F(FocusEngineTest, EvensOutTheIlluminationBeforeChoosing)
{
    // Frame 1 is frame 0 twice as bright: normalised, it is equal and frame 0 stays chosen.
    SetFlatSource({50, 100});
    engine_.settings.focusType = kMaxIntensity;
    engine_.settings.generateTopoImage = true;
    engine_.settings.topoFilterSize = 0;
    engine_.Compute(false, false);
    EXPECT_THAT(Samples(engine_.Topography()), Each(1.0));
    engine_.settings.normalizeIllumination = true;
    engine_.Compute(false, false);
    EXPECT_THAT(Samples(engine_.Topography()), Each(0.0));
    EXPECT_THAT(Samples(engine_.Composite()), Each(50.0));
}

/// Three frames of one pattern, each sharp (six times the contrast) in its own band of columns:
/// 0 to 9, 10 to 29 and 30 to 39.
std::vector<api::Image> BandedStack()
{
    std::vector<api::Image> frames;
    for (int k = 0; k < 3; ++k)
        frames.push_back(PaintImage(hxptGray8, 40, 24, 1, [k](const SamplePlace& p) {
            const int band = p.x < 10 ? 0 : p.x < 30 ? 1 : 2;
            const double amplitude = band == k ? 6.0 : 1.0;
            return 100.0 + amplitude * double((p.x * 7 + p.y * 13) % 17 - 8);
        }));
    return frames;
}

TEST_F(FocusEngineTest, FindsEachBandsSharpFrameAndTheThresholdOfHalfThePixels)
{
    const auto stack = BandedStack();
    SetSource(stack);
    engine_.settings.generateTopoImage = true;
    engine_.settings.topoFilterSize = 0;
    engine_.Compute(false, false);
    const auto topo = Samples(engine_.Topography());
    const auto focus = Samples(engine_.FocusImage());
    // Two pixels from a band's edge its window of 3 x 3, dilated by one, lies inside it.
    for (int y = 0; y < 24; ++y)
        for (int x : {2, 7, 12, 27, 32, 37}) {
            const float expected = x < 10 ? 0 : x < 30 ? 1 : 2;
            EXPECT_EQ(topo[std::size_t(y * 40 + x)], expected) << x << "," << y;
        }
    // The edge of the histogram bin of 1000 at which the count reaches half, as numpy bins.
    const auto [lo, hi] = std::minmax_element(focus.begin(), focus.end());
    std::vector<int> bins(1000);
    for (double f : focus)
        ++bins[std::min<std::size_t>(999, std::size_t((f - *lo) / (*hi - *lo) * 1000))];
    int sum = 0, b = 0;
    while ((sum += bins[std::size_t(b)]) < 480)
        ++b;
    const double edge = *lo + b * (*hi - *lo) / 1000;
    EXPECT_NEAR(engine_.LowFocusThreshold(), edge, 1e-4 * edge);
    // Every pixel of the composite is its chosen frame's.
    const auto composite = Samples(engine_.Composite());
    std::vector<std::vector<double>> frames;
    for (const api::Image& f : stack)
        frames.push_back(Samples(f));
    for (std::size_t i = 0; i < composite.size(); ++i)
        ASSERT_EQ(composite[i], frames[std::size_t(align::focus::ChosenFrame(float(topo[i])))][i]);
    EXPECT_FALSE(engine_.ResultsStale());

    // Smoothing comes after the composite, which keeps the unsmoothed choice.
    const api::Image unsmoothed = engine_.Topography();
    Create<api::Enhance>(u"HxEnhance").Median(1, 5, 100, Variant(unsmoothed));
    engine_.settings.topoFilterSize = 5;
    engine_.Compute(false, false);
    EXPECT_TRUE(SameImage(engine_.Topography(), unsmoothed));
    EXPECT_EQ(Samples(engine_.Composite()), composite);
}

TEST_F(FocusEngineTest, ABestFrameRunTakesTheFrameSharpOverMostOfTheImage)
{
    const auto stack = BandedStack();
    SetSource(stack);
    engine_.Compute(true, false);
    EXPECT_EQ(engine_.BestFrame(), 1);
    EXPECT_FALSE(engine_.Topography());
    EXPECT_TRUE(SameImage(engine_.Composite(), stack[1]));
    // Without the threshold nothing chooses a frame.
    engine_.settings.varianceFraction = 0.0;
    engine_.Compute(true, true);
    EXPECT_EQ(engine_.BestFrame(), -1);
}

TEST_F(FocusEngineTest, GivesALowFocusPixelTheFrameWhoseSharpPixelIsNearest)
{
    // With the plain intensity as focus measure each frame is sharp at one pixel: 0, 11 and 5.
    // Nine tenths of the pixels reach only the last bin, so the other nine are low-focus; each
    // takes the frame whose sharp pixel is fewest steps away, at column 8 frame 1 before 2.
    std::vector<api::Image> stack;
    for (const int sharp : {0, 11, 5})
        stack.push_back(PaintImage(
            hxptGray8, 12, 1, 1, [=](const SamplePlace& p) { return p.x == sharp ? 200.0 : 0.0; }));
    SetSource(stack);
    engine_.settings.prefilter = -1;
    engine_.settings.varianceFraction = 0.9;
    engine_.settings.generateTopoImage = true;
    engine_.settings.topoFilterSize = 0;
    engine_.Compute(false, false);
    EXPECT_NEAR(engine_.LowFocusThreshold(), 199.8, 1e-4);
    EXPECT_THAT(Samples(engine_.Topography()),
                testing::ElementsAre(0, 0, 0, 2, 2, 2, 2, 2, 1, 1, 1, 1));
    EXPECT_EQ(engine_.BestFrame(), 0);
}

TEST_F(FocusEngineTest, RefusesAnUnknownFocusTypeAndStaysStale)
{
    SetFlatSource({1, 2});
    engine_.Compute(false, false);
    engine_.settings.focusType = 7;
    EXPECT_THROW(engine_.Compute(false, false), std::exception);
    EXPECT_TRUE(engine_.ResultsStale());
}

} // namespace
} // namespace hx::test
