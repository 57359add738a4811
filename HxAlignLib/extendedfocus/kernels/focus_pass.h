#pragma once

#include "HxAlignLib/alignment/kernels/plane.h"

#include <cstdint>
#include <vector>

namespace hx::align::focus {

/// How the sharpest frame of a pixel is told, numbered as the interface's focus types.
enum class FocusType : std::int32_t {
    LocalContrast = 0,
    StackContrast = 1,
    MaxIntensity = 2,
    MinIntensity = 3,
    SmallEdges = 4,
    MediumEdges = 5,
    LargeEdges = 6,
};

bool IsKnownFocusType(std::int32_t type);
bool IsEdgeType(FocusType type);

/// The size of the box mean that the edge types compare the frames with: 5, 7 or 9.
int EdgeWindowSize(FocusType type);

/// The walk over a stack's focus measures that picks a frame for every pixel. `focus` starts as
/// frame 0's measure and `topography` as frame 0 everywhere; frames 1 to n - 1 then come in
/// order. Every comparison is strict, so an equal value keeps the earlier frame.
///
/// Local contrast and maximum intensity keep the greatest value, minimum intensity the least.
/// Stack contrast keeps both extremes and, at `Finish`, takes the one farther from the stack's
/// mean (the maximum on a tie). The edge types only sum the frames here: once the caller has
/// smoothed the mean of the sum, `TakeClosest` sees every frame again and picks the one nearest it.
/// An empty topography (a best-frame run of local contrast) records no frames.
class FocusPass {
public:
    FocusPass(FocusType type, FloatPlane focus, FloatPlane topography);

    void Add(const ConstFloatPlane& frame, std::int32_t k);

    /// After the last `Add`: stack contrast decides between its extremes.
    void Finish(std::int32_t frameCount);

    /// Edge types, for every frame k from 0 on, with the smoothed mean of the stack.
    void TakeClosest(const ConstFloatPlane& frame, const ConstFloatPlane& mean, std::int32_t k);

private:
    void AddStackContrast(const ConstFloatPlane& frame, std::int32_t k);
    std::size_t Index(int x, int y) const;

    FocusType type_;
    FloatPlane focus_;
    FloatPlane topography_;
    // Stack contrast: the running extremes and the frames they came from, kept apart so that a
    // frame number is exact for any stack depth.
    std::vector<float> maximum_;
    std::vector<float> minimum_;
    std::vector<std::int32_t> maximumFrame_;
    std::vector<std::int32_t> minimumFrame_;
    // Edge types: the smallest distance to the smoothed mean so far.
    std::vector<float> distance_;
};

} // namespace hx::align::focus
