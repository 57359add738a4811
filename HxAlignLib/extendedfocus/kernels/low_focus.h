#pragma once

#include "HxAlignLib/alignment/kernels/plane.h"

#include <cstdint>
#include <span>
#include <vector>

namespace hx::align::focus {

/// The focus value below which a pixel's best focus counts as too low to trust: the lower edge
/// of the first bin at which the running count of `populations` reaches `fraction` of
/// `pixelCount`, or -1 when the bins run out first.
float LowFocusThreshold(std::span<const std::int32_t> populations,
                        std::span<const double> lowerEdges, std::int64_t pixelCount,
                        double fraction);

/// How many of a frame's focus values are at or above the threshold.
std::int64_t CountInFocus(const ConstFloatPlane& focus, float threshold);

/// Marks with 255 the pixels whose focus value lies below the threshold and with 0 the others,
/// and gives the count of the others.
std::int64_t MakeLowFocusMask(const ConstFloatPlane& focus, float threshold,
                              const Plane<std::uint8_t>& mask);

/// The frame with the most pixels in focus; the earlier frame on equal counts.
class BestFrameChoice {
public:
    void Offer(std::int32_t k, std::int64_t inFocus);
    std::int32_t Frame() const { return frame_; }

private:
    std::int64_t count_ = -1;
    std::int32_t frame_ = 0;
};

/// Gives every low-focus pixel (its best focus below the threshold) the frame whose in-focus
/// area lies nearest, by the frames' nearness maps taken in order from frame 0: the smallest
/// nearness wins, the earlier frame on a tie. Other pixels keep their topography.
class LowFocusFill {
public:
    LowFocusFill(ConstFloatPlane bestFocus, float threshold, FloatPlane topography);

    void Add(const Plane<const std::uint16_t>& nearness, std::int32_t k);

private:
    ConstFloatPlane bestFocus_;
    float threshold_;
    FloatPlane topography_;
    std::vector<std::uint16_t> nearest_;
};

} // namespace hx::align::focus
