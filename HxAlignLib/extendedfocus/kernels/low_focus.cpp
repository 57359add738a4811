#include "HxAlignLib/extendedfocus/kernels/low_focus.h"

#include <algorithm>

namespace hx::align::focus {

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

std::int64_t MakeLowFocusMask(const ConstFloatPlane& focus, float threshold,
                              const Plane<std::uint8_t>& mask)
{
    std::int64_t count = 0;
    for (int y = 0; y < focus.Height(); ++y) {
        const float* row = focus.Row(y);
        std::uint8_t* out = mask.Row(y);
        for (int x = 0; x < focus.Width(); ++x) {
            const bool low = row[x] < threshold;
            out[x] = low ? 255 : 0;
            count += low ? 0 : 1;
        }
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

LowFocusFill::LowFocusFill(ConstFloatPlane bestFocus, float threshold, FloatPlane topography)
    : bestFocus_(std::move(bestFocus)), threshold_(threshold), topography_(std::move(topography))
{
}

void LowFocusFill::Add(const Plane<const std::uint16_t>& nearness, std::int32_t k)
{
    const int w = bestFocus_.Width();
    const bool first = nearest_.empty();
    if (first)
        nearest_.resize(std::size_t(w) * std::size_t(bestFocus_.Height()));
    const auto frame = float(k);
    for (int y = 0; y < bestFocus_.Height(); ++y) {
        const float* best = bestFocus_.Row(y);
        const std::uint16_t* near = nearness.Row(y);
        float* topo = topography_.Row(y);
        std::uint16_t* nearest = nearest_.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            if (first) {
                nearest[x] = near[x];
                if (best[x] < threshold_)
                    topo[x] = frame;
            } else if (best[x] < threshold_ && near[x] < nearest[x]) {
                nearest[x] = near[x];
                topo[x] = frame;
            }
        }
    }
}

} // namespace hx::align::focus
