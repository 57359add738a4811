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
/// pixels (focus at or above the threshold) lie nearest, the earlier frame on a tie. Nearness is
/// counted in chamfer steps: 17 straight, 24 diagonal and 38 for a knight's move, within the image.
/// Nearness is a 16-bit count, so a pixel that no frame reaches in fewer than 65535 finds every
/// frame as near and takes frame 0. Other pixels keep their topography.
///
/// One sweep down and one up over all frames at once give the same frame as a distance map of
/// each frame would: every cell carries its nearest in-focus pixel's distance and frame number,
/// and the least pair wins, so that a tie keeps the earlier frame.
class NearestFocusFill {
public:
    NearestFocusFill(ConstFloatPlane bestFocus, float threshold);

    /// Frame k's focus measure, for k from 0 on in order. Gives the count of its pixels in focus.
    std::int64_t Add(const ConstFloatPlane& focus, std::int32_t k);

    /// After the last frame: writes the frames of the low-focus pixels.
    void Fill(const FloatPlane& topography);

private:
    template <int kStep>
    void Sweep();
    std::uint64_t& Cell(int x, int y);

    ConstFloatPlane bestFocus_;
    float threshold_;
    std::ptrdiff_t stride_;
    /// For every pixel, the first frame in focus there.
    std::vector<std::int32_t> firstInFocus_;
    /// The distance in the upper half, the frame in the lower, with a margin that no step reaches
    /// the image through.
    std::vector<std::uint64_t> cells_;
};

} // namespace hx::align::focus
