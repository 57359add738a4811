#include "HxAlignLib/extendedfocus/kernels/focus_pass.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hx::align::focus {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr int kWidth = 4;
constexpr int kHeight = 3;

// Three frames with ties between frames and a pixel (row 1, column 0: 0, 2, 1) whose extremes lie
// equally far from the mean. The expected values below came from numpy (argmax, argmin, sum).
const std::vector<std::vector<float>> kStack = {
    {5, 1, 2, 7, 0, 4, 4, 9, 3, 3, 8, 1},
    {5, 6, 2, 1, 2, 4, 1, 9, 6, 0, 8, 2},
    {1, 6, 9, 4, 1, 7, 4, 0, 3, 3, 2, 8},
};

/// A frame's samples in rows that lie farther apart than their width, as a host view's may.
struct PaddedImage {
    PaddedImage(int width, int height, const std::vector<float>& values)
        : width(width), height(height), samples(std::size_t((width + 3) * height), -99.0f)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                samples[std::size_t(y * (width + 3) + x)] = values[std::size_t(y * width + x)];
    }
    FloatPlane Plane() { return FloatPlane::Block(samples.data(), width, height, width + 3); }
    ConstFloatPlane ConstPlane() const
    {
        return ConstFloatPlane::Block(samples.data(), width, height, width + 3);
    }
    std::vector<float> Values() const
    {
        std::vector<float> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(samples[std::size_t(y * (width + 3) + x)]);
        return out;
    }
    int width;
    int height;
    std::vector<float> samples;
};

struct Result {
    std::vector<float> focus;
    std::vector<float> topography;
};

/// One walk over a stack as the engine makes it: focus from frame 0, topography 0 everywhere.
/// The edge types' mean comes in as `target` in place of the host's smoothing.
Result Walk(FocusType type, int width, int height, const std::vector<std::vector<float>>& stack,
            const std::vector<float>* target = nullptr, bool topography = true)
{
    std::vector<PaddedImage> frames;
    for (const auto& f : stack)
        frames.emplace_back(width, height, f);
    PaddedImage focus(width, height, stack[0]);
    PaddedImage topo(width, height, std::vector<float>(std::size_t(width * height), 0.0f));
    FocusPass pass(type, focus.Plane(), topography ? topo.Plane() : FloatPlane());
    const auto n = std::int32_t(stack.size());
    for (std::int32_t k = 1; k < n; ++k)
        pass.Add(frames[std::size_t(k)].ConstPlane(), k);
    pass.Finish(n);
    if (target) {
        const PaddedImage mean(width, height, *target);
        for (std::int32_t k = 0; k < n; ++k)
            pass.TakeClosest(frames[std::size_t(k)].ConstPlane(), mean.ConstPlane(), k);
    }
    return {focus.Values(), topo.Values()};
}

TEST(FocusPass, ChoosesTheFrameOfEachRuleAsNumpyDoes)
{
    const struct {
        FocusType type;
        std::vector<float> focus;
        std::vector<float> topography;
    } kCases[] = {
        {FocusType::LocalContrast,
         {5, 6, 9, 7, 2, 7, 4, 9, 6, 3, 8, 8},
         {0, 1, 2, 0, 1, 2, 0, 0, 1, 0, 0, 2}},
        {FocusType::MaxIntensity,
         {5, 6, 9, 7, 2, 7, 4, 9, 6, 3, 8, 8},
         {0, 1, 2, 0, 1, 2, 0, 0, 1, 0, 0, 2}},
        {FocusType::MinIntensity,
         {1, 1, 2, 1, 0, 4, 1, 0, 3, 0, 2, 1},
         {2, 0, 0, 1, 0, 0, 1, 2, 0, 1, 2, 0}},
        // The extreme farther from the mean; at row 1, column 0 both are 1 away: the maximum.
        {FocusType::StackContrast,
         {1, 1, 9, 7, 2, 7, 1, 0, 6, 0, 2, 8},
         {2, 0, 2, 0, 1, 2, 1, 2, 1, 1, 2, 2}},
        {FocusType::SmallEdges, {11, 13, 13, 12, 3, 15, 9, 18, 12, 6, 18, 11}, {}},
    };
    for (const auto& c : kCases) {
        const Result r = Walk(c.type, kWidth, kHeight, kStack);
        EXPECT_THAT(r.focus, ElementsAreArray(c.focus)) << int(c.type);
        if (!c.topography.empty()) {
            EXPECT_THAT(r.topography, ElementsAreArray(c.topography)) << int(c.type);
        }
    }
}

TEST(FocusPass, EdgeTypesTakeTheFrameClosestToTheMeanAndTheEarlierOnATie)
{
    // At column 0 of row 0 every frame lies 2 away from 3; at row 2, column 3 (1, 2, 8 against
    // 4.5) frame 1 is nearest. Expected: numpy's argmin of |stack - target|.
    const std::vector<float> target = {3, 3.5, 5.5, 4, 1, 5.5, 2.5, 4.5, 4.5, 1.5, 5, 4.5};
    const std::vector<float> expected = {0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 1};
    for (FocusType type : {FocusType::SmallEdges, FocusType::MediumEdges, FocusType::LargeEdges})
        EXPECT_THAT(Walk(type, kWidth, kHeight, kStack, &target).topography,
                    ElementsAreArray(expected));
    EXPECT_EQ(EdgeWindowSize(FocusType::SmallEdges), 5);
    EXPECT_EQ(EdgeWindowSize(FocusType::MediumEdges), 7);
    EXPECT_EQ(EdgeWindowSize(FocusType::LargeEdges), 9);
}

TEST(FocusPass, ABestFrameRunOfLocalContrastKeepsTheMaximumWithoutATopography)
{
    const Result r = Walk(FocusType::LocalContrast, kWidth, kHeight, kStack, nullptr, false);
    EXPECT_THAT(r.focus, ElementsAreArray({5, 6, 9, 7, 2, 7, 4, 9, 6, 3, 8, 8}));
    EXPECT_THAT(r.topography, testing::Each(0.0f));
}

TEST(FocusPass, StackContrastNamesExactFramesBeyondAThousand)
{
    // Two pixels over 1200 frames: the maximum of the first in frame 1050 and its minimum, the
    // farther extreme, in frame 1103; the second the other way round.
    std::vector<std::vector<float>> stack(1200, std::vector<float>{10.0f, 10.0f});
    stack[1050] = {11.0f, 0.0f};
    stack[1103] = {0.0f, 11.0f};
    const Result r = Walk(FocusType::StackContrast, 2, 1, stack);
    EXPECT_THAT(r.topography, ElementsAre(1103.0f, 1050.0f));
    EXPECT_THAT(r.focus, ElementsAre(0.0f, 0.0f));
}

/// A stack of small values with many ties, the same on every run.
std::vector<std::vector<float>> TiedStack(int frames, int pixels)
{
    const std::vector<float> blank(std::size_t(pixels), 0.0f);
    std::vector<std::vector<float>> stack(std::size_t(frames), blank);
    std::uint32_t state = 12345;
    for (auto& f : stack)
        for (float& v : f) {
            state = state * 1664525u + 1013904223u;
            v = float((state >> 24) % 6);
        }
    return stack;
}

TEST(FocusPass, AgreesWithAPerPixelSearchOfTheStack)
{
    constexpr int w = 13;
    constexpr int h = 11;
    constexpr int n = 9;
    const auto stack = TiedStack(n, w * h);
    std::vector<float> column(n);
    std::vector<float> maxFrame, minFrame, contrastFrame, closestFrame, target;
    for (int i = 0; i < w * h; ++i) {
        for (int k = 0; k < n; ++k)
            column[std::size_t(k)] = stack[std::size_t(k)][std::size_t(i)];
        const auto hi = std::max_element(column.begin(), column.end());
        const auto lo = std::min_element(column.begin(), column.end());
        maxFrame.push_back(float(hi - column.begin()));
        minFrame.push_back(float(lo - column.begin()));
        float sum = 0;
        for (float v : column)
            sum += v;
        const float mean = sum / n;
        contrastFrame.push_back(std::fabs(mean - *lo) > std::fabs(mean - *hi) ? minFrame.back()
                                                                              : maxFrame.back());
        target.push_back(float(i % 7) * 0.75f);
        int closest = 0;
        for (int k = 1; k < n; ++k)
            if (std::fabs(column[std::size_t(k)] - target.back()) <
                std::fabs(column[std::size_t(closest)] - target.back()))
                closest = k;
        closestFrame.push_back(float(closest));
    }
    EXPECT_THAT(Walk(FocusType::LocalContrast, w, h, stack).topography, ElementsAreArray(maxFrame));
    EXPECT_THAT(Walk(FocusType::MinIntensity, w, h, stack).topography, ElementsAreArray(minFrame));
    EXPECT_THAT(Walk(FocusType::StackContrast, w, h, stack).topography,
                ElementsAreArray(contrastFrame));
    EXPECT_THAT(Walk(FocusType::MediumEdges, w, h, stack, &target).topography,
                ElementsAreArray(closestFrame));
}

TEST(FocusType, KnowsItsSevenValues)
{
    EXPECT_FALSE(IsKnownFocusType(-1));
    EXPECT_TRUE(IsKnownFocusType(0));
    EXPECT_TRUE(IsKnownFocusType(6));
    EXPECT_FALSE(IsKnownFocusType(7));
    EXPECT_TRUE(IsEdgeType(FocusType::SmallEdges));
    EXPECT_FALSE(IsEdgeType(FocusType::MinIntensity));
}

} // namespace
} // namespace hx::align::focus
