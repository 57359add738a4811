#pragma once

#include "HxAlignLib/alignment/kernels/plane.h"

#include <cstdint>
#include <vector>

namespace hx::align {

/// The base of the radius rows of a log-polar grid of `scales` rows: scales^(1/scales).
double LogPolarBase(int scales);

/// Samples a centred magnitude spectrum on `angles` columns over the half turn and `scales` rows of
/// radius (W/2 / scales)(b^i - 1), weighting each sample by its radius. A turn of the input by one
/// angle step moves the content one column on, a magnification by b one row.
///
/// Where each grid cell reads depends on the sizes alone, so a sampler is made once for a size and
/// samples the spectrum of every frame.
class LogPolarSampler {
public:
    LogPolarSampler(int width, int height, int angles, int scales);

    bool Fits(int width, int height, int angles, int scales) const
    {
        return width == width_ && height == height_ && angles == angles_ && scales == scales_;
    }

    /// Fills `grid`, `angles` wide and `scales` high, from `spectrum` of the sampler's size.
    void Sample(const ConstFloatPlane& spectrum, const FloatPlane& grid) const;

private:
    int width_;
    int height_;
    int angles_;
    int scales_;
    std::vector<float> radius_;
    /// For each grid row, whether all its cells have their neighbours inside the spectrum.
    std::vector<bool> allInside_;
    /// For each cell, row by row of the grid: the top-left of its four neighbours as y W + x, -1
    /// for a cell whose neighbours leave the spectrum, and its offsets from there.
    std::vector<std::int32_t> offset_;
    std::vector<float> fx_;
    std::vector<float> fy_;
};

/// The grid of one spectrum, with a sampler made for it.
FloatImage LogPolarTransform(const ConstFloatPlane& spectrum, int angles, int scales);

} // namespace hx::align
