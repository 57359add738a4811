#include "HxAlignLib/extendedfocus/kernels/low_focus.h"

#include <algorithm>
#include <limits>

namespace hx::align::focus {

namespace {

// A cell holds a distance in its upper half and a frame in its lower, so that the least cell is
// the nearest and, of equally near ones, the earliest frame.
constexpr std::uint64_t kStraight = std::uint64_t(17) << 32;
constexpr std::uint64_t kDiagonal = std::uint64_t(24) << 32;
constexpr std::uint64_t kKnight = std::uint64_t(38) << 32;
// Far beyond any image, yet a step from it stays in range.
constexpr std::uint64_t kUnreached = std::uint64_t(1) << 62;
// The nearness at which every frame is as near as any.
constexpr std::uint64_t kFarthest = 65535;
// The first frame in focus of a pixel that no frame has been in focus at.
constexpr std::int32_t kNoFrame = std::numeric_limits<std::int32_t>::max();
// How far a knight's move reaches.
constexpr int kReach = 2;

/// One row of NearestFocusFill::Add(), with wider vectors where the processor has them.
[[gnu::target_clones("avx2", "default")]] std::int32_t
AddRow(const float* focus, float threshold, std::int32_t k, std::int32_t* first, std::size_t width)
{
    std::int32_t inRow = 0;
    for (std::size_t x = 0; x < width; ++x) {
        // Not below, as the mask of a frame tells it: a NaN counts as in focus.
        const bool inFocus = !(focus[x] < threshold);
        inRow += inFocus ? 1 : 0;
        // Frames come in order, so the least is the first.
        first[x] = std::min(first[x], inFocus ? k : kNoFrame);
    }
    return inRow;
}

} // namespace

float LowFocusThreshold(std::span<const std::int32_t> populations,
                        std::span<const double> lowerEdges, std::int64_t pixelCount,
                        double fraction)
{
    const double target = double(pixelCount) * fraction;
    const std::size_t bins = std::min(populations.size(), lowerEdges.size());
    std::int64_t sum = 0;
    for (std::size_t b = 0; b < bins; ++b) {
        sum += populations[b];
        if (double(sum) >= target)
            return float(lowerEdges[b]);
    }
    return -1.0f;
}

std::int64_t CountInFocus(const ConstFloatPlane& focus, float threshold)
{
    std::int64_t count = 0;
    for (int y = 0; y < focus.Height(); ++y) {
        const float* row = focus.Row(y);
        count += std::count_if(row, row + focus.Width(), [=](float v) { return v >= threshold; });
    }
    return count;
}

void BestFrameChoice::Offer(std::int32_t k, std::int64_t inFocus)
{
    if (inFocus > count_) {
        count_ = inFocus;
        frame_ = k;
    }
}

NearestFocusFill::NearestFocusFill(ConstFloatPlane bestFocus, float threshold)
    : bestFocus_(std::move(bestFocus)),
      threshold_(threshold),
      stride_(bestFocus_.Width() + 2 * kReach),
      firstInFocus_(std::size_t(bestFocus_.Width()) * std::size_t(bestFocus_.Height()), kNoFrame)
{
}

std::uint64_t& NearestFocusFill::Cell(int x, int y)
{
    return cells_[std::size_t((y + kReach) * stride_ + x + kReach)];
}

std::int64_t NearestFocusFill::Add(const ConstFloatPlane& focus, std::int32_t k)
{
    std::int64_t count = 0;
    const auto w = std::size_t(focus.Width());
    for (int y = 0; y < focus.Height(); ++y)
        count += AddRow(focus.Row(y), threshold_, k, firstInFocus_.data() + std::size_t(y) * w, w);
    return count;
}

template <int kStep>
void NearestFocusFill::Sweep()
{
    const std::ptrdiff_t row = kStep * stride_;
    const int width = bestFocus_.Width();
    const int height = bestFocus_.Height();
    for (int r = 0; r < height; ++r) {
        const int y = kStep > 0 ? r : height - 1 - r;
        std::uint64_t* here = &Cell(kStep > 0 ? 0 : width - 1, y);
        for (int c = 0; c < width; ++c, here += kStep) {
            if (*here >> 32 == 0)
                continue;
            const std::uint64_t* back = here - row;
            const std::uint64_t* twoBack = back - row;
            *here = std::min({*here, std::min(here[-kStep], back[0]) + kStraight,
                              std::min(back[-1], back[1]) + kDiagonal,
                              std::min({back[-2], back[2], twoBack[-1], twoBack[1]}) + kKnight});
        }
    }
}

void NearestFocusFill::Fill(const FloatPlane& topography)
{
    cells_.assign(std::size_t(stride_) * std::size_t(bestFocus_.Height() + 2 * kReach), kUnreached);
    for (int y = 0; y < bestFocus_.Height(); ++y) {
        const std::int32_t* first = firstInFocus_.data() + std::size_t(y) * bestFocus_.Width();
        std::uint64_t* cell = &Cell(0, y);
        for (int x = 0; x < bestFocus_.Width(); ++x)
            cell[x] = first[x] == kNoFrame ? kUnreached : std::uint32_t(first[x]);
    }
    Sweep<1>();
    Sweep<-1>();
    for (int y = 0; y < bestFocus_.Height(); ++y) {
        const float* best = bestFocus_.Row(y);
        const std::uint64_t* cell = &Cell(0, y);
        float* topo = topography.Row(y);
        for (int x = 0; x < bestFocus_.Width(); ++x) {
            if (best[x] < threshold_)
                topo[x] = cell[x] >> 32 < kFarthest ? float(std::uint32_t(cell[x])) : 0.0f;
        }
    }
}

} // namespace hx::align::focus
