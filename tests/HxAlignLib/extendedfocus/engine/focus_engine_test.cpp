#include "HxAlignLib/extendedfocus/focus_engine.h"

#include "HxAlignLib/extendedfocus/kernels/composite.h"
#include "common/values/arrays.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/enhance.h"
#include "platform/files/paths.h"
#include "tests/support/folders.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <tuple>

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

    // Frame 1 is twice as bright and 2.5 times the contrast: evened out once it has 1.25 times
    // frame 0's contrast and takes every pixel by its local variance; scaled twice it would lose.
    std::vector<api::Image> stack;
    for (const auto& [base, contrast] : {std::pair(60.0, 4.0), std::pair(120.0, 10.0)})
        stack.push_back(PaintImage(hxptGray8, 17, 11, 1, [=](const SamplePlace& p) {
            return base + contrast * double((p.x * 7 + p.y * 13) % 17 - 8);
        }));
    SetSource(stack);
    engine_.settings.focusType = kLocalContrast;
    engine_.settings.varianceFraction = 0.0;
    engine_.Compute(false, false);
    EXPECT_THAT(Samples(engine_.Topography()), Each(1.0));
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

/// The cost of the cheapest way over (dx, dy) by steps of 17, diagonals of 24 and knight's moves
/// of 38: knight's moves and straight steps while one side is at least twice the other, knight's
/// moves and diagonals otherwise.
int ChamferSteps(int dx, int dy)
{
    const int a = std::max(std::abs(dx), std::abs(dy));
    const int b = std::min(std::abs(dx), std::abs(dy));
    return a >= 2 * b ? 17 * a + 4 * b : 14 * a + 10 * b;
}

TEST_F(FocusEngineTest, GivesAFlatPixelTheFrameWhoseTexturedPatchIsFewestChamferStepsAway)
{
    // Each of three flat 64 x 64 frames holds a checkered 5 x 5 patch; its 3 x 3 variance is
    // greatest on the 3 x 3 pixels whose window lies inside it, which alone reach the last bin.
    // Every other pixel takes the frame whose such square is cheapest to reach.
    struct Square {
        int x0, y0;
    };
    const Square kSharp[] = {{5, 5}, {41, 11}, {21, 51}};
    std::vector<api::Image> stack;
    for (const Square& sq : kSharp)
        stack.push_back(PaintImage(hxptGray8, 64, 64, 1, [=](const SamplePlace& p) {
            const bool inPatch =
                p.x >= sq.x0 - 1 && p.x <= sq.x0 + 3 && p.y >= sq.y0 - 1 && p.y <= sq.y0 + 3;
            return inPatch && (p.x + p.y) % 2 == 0 ? 200.0 : 0.0;
        }));
    SetSource(stack);
    engine_.settings.prefilter = 1; // variance 3 x 3, not dilated
    // The 27 such pixels are fewer than the half percent that the threshold leaves.
    engine_.settings.varianceFraction = 0.995;
    engine_.settings.generateTopoImage = true;
    engine_.settings.topoFilterSize = 0;
    engine_.Compute(false, false);
    const auto topo = Samples(engine_.Topography());
    const auto at = [&](int x, int y) { return topo[std::size_t(y * 64 + x)]; };
    // Worked by hand. (30, 30): frame 1's square is 11 across and 17 up, six knight's moves and
    // five diagonals, 348; frame 2's 7 and 21, seven knight's moves and seven steps, 385; frame
    // 0's 23 diagonals, 552. (24, 9) is 297 from frames 0 and 1 (two knight's moves and thirteen
    // steps), (32, 32) 359 from frames 1 and 2 (nine knight's moves and a step): the earlier wins.
    EXPECT_EQ(at(30, 30), 1);
    EXPECT_EQ(at(24, 9), 0);
    EXPECT_EQ(at(32, 32), 1);
    EXPECT_EQ(at(25, 40), 2);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int best = 0, cost = INT_MAX;
            for (int k = 0; k < 3; ++k) {
                const Square& sq = kSharp[k];
                const int c = ChamferSteps(x - std::clamp(x, sq.x0, sq.x0 + 2),
                                           y - std::clamp(y, sq.y0, sq.y0 + 2));
                if (c < cost)
                    std::tie(best, cost) = std::tuple(k, c);
            }
            ASSERT_EQ(at(x, y), best) << x << "," << y;
        }
    EXPECT_EQ(engine_.BestFrame(), 0);
}

/// scipy.ndimage.gaussian_filter of a grey picture: truncated at four sigmas, borders reflected.
std::vector<double> Blurred(const std::vector<double>& picture, int w, int h, double sigma)
{
    if (sigma == 0.0)
        return picture;
    const int r = int(4.0 * sigma + 0.5);
    std::vector<double> kernel;
    for (int t = -r; t <= r; ++t)
        kernel.push_back(std::exp(-0.5 * t * t / (sigma * sigma)));
    const double sum = std::accumulate(kernel.begin(), kernel.end(), 0.0);
    for (double& k : kernel)
        k /= sum;
    const auto reflect = [](int i, int n) {
        while (i < 0 || i >= n)
            i = i < 0 ? -i - 1 : 2 * n - i - 1;
        return i;
    };
    const auto pass = [&](const std::vector<double>& in, bool alongRows) {
        std::vector<double> out(in.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double v = 0.0;
                for (int t = -r; t <= r; ++t) {
                    const int i = alongRows ? y * w + reflect(x + t, w) : reflect(y + t, h) * w + x;
                    v += kernel[std::size_t(t + r)] * in[std::size_t(i)];
                }
                out[std::size_t(y * w + x)] = v;
            }
        return out;
    };
    return pass(pass(picture, true), false);
}

/// The 64-bit FNV-1a hash, by which a map of a frame number per pixel is kept in a test.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 14695981039346656037u;
    for (const std::uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211u;
    return hash;
}

TEST_F(FocusEngineTest, FindsTheSharpFrameOfAStainedTissueStackAsNumpyDoes)
{
    SKIP_WITHOUT_SAMPLES();
    // Nine frames over diagonal terraces of the grey picture: terrace z is sharp in frame z, and
    // frame k is the picture blurred by a Gaussian of sigma 1.2 |k - z|, rounded to 8 bits.
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
    stream.Open(PathText(Sample("micrographs/stained-tissue.png")), hxSTREAM_READ);
    const api::Image grey = stream.Read().ConvertedCopy(hxptGray8, hxicfTemporary);
    const int w = grey.Width(), h = grey.Height();
    constexpr int kDepth = 9;
    const auto terrace = [&](int x, int y) { return (x + y) * kDepth / (w + h - 1); };
    std::vector<std::vector<double>> blurred;
    for (int d = 0; d < kDepth; ++d)
        blurred.push_back(Blurred(Samples(grey), w, h, 1.2 * d));
    std::vector<std::vector<double>> frames(kDepth);
    std::vector<api::Image> stack;
    for (int k = 0; k < kDepth; ++k) {
        stack.push_back(PaintImage(hxptGray8, w, h, 1, [&](const SamplePlace& p) {
            const auto& b = blurred[std::size_t(std::abs(k - terrace(p.x, p.y)))];
            return std::clamp(std::nearbyint(b[std::size_t(p.y * w + p.x)]), 0.0, 255.0);
        }));
        frames[std::size_t(k)] = Samples(stack.back());
    }
    frames_.SetReverseOrder(true);
    SetSource(stack);
    engine_.Compute(false, false);
    const auto topo = Samples(engine_.Topography());
    const auto focus = Samples(engine_.FocusImage());
    const auto composite = Samples(engine_.Composite());
    const float threshold = engine_.LowFocusThreshold();
    // numpy.histogram(F, 1000) of the best focus F reaches half the pixels at this edge.
    EXPECT_NEAR(threshold, 127.00560083007812, 1e-4 * 127.0056);
    // At every pixel at or above the threshold, the source frame of numpy's argmax of the same
    // stack's dilated 3 x 3 variance (uniform_filter, grey_dilation over the cross), taken in
    // the container's order as the engine walks it: 292 of those pixels tie exactly and go to
    // the lower container number. The map holds 255 at the other pixels.
    std::vector<std::uint8_t> chosen(topo.size(), 255);
    std::size_t offEdges = 0, atTerrace = 0, nextToIt = 0;
    for (std::size_t i = 0; i < topo.size(); ++i) {
        const int source = kDepth - 1 - align::focus::ChosenFrame(float(topo[i]));
        ASSERT_EQ(composite[i], frames[std::size_t(source)][i]) << i;
        if (focus[i] < threshold)
            continue;
        chosen[i] = std::uint8_t(source);
        const int x = int(i) % w, y = int(i) / w;
        if (terrace(x - 3, y - 3) == terrace(x + 3, y + 3)) {
            ++offEdges;
            atTerrace += source == terrace(x, y) ? 1 : 0;
            nextToIt += std::abs(source - terrace(x, y)) <= 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), 255), 262144 - 131674);
    EXPECT_EQ(Fnv1a(chosen), 12652159867310751330u);
    // Three pixels off the terraces' edges, as numpy finds: 118177 and 118456 of 118459.
    EXPECT_EQ(offEdges, 118459u);
    EXPECT_EQ(atTerrace, 118177u);
    EXPECT_EQ(nextToIt, 118456u);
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
