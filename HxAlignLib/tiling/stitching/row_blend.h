#pragma once

#include "HxAlignLib/tiling/stitching/overlap_blend.h"

#include <cstddef>

namespace hx::tiling {

/// Mixes `pixels` pixels of an earlier tile's row into the tile's own, each pixel by its weight.
template <class Sample>
void BlendRow(const Sample* earlier, Sample* own, const std::uint8_t* weights, std::size_t pixels,
              std::size_t channels)
{
    for (std::size_t p = 0; p < pixels; ++p) {
        for (std::size_t ch = 0; ch < channels; ++ch, ++earlier, ++own)
            *own = Blend(*earlier, *own, weights[p]);
    }
}

/// The same for 8-bit samples, sixteen pixels at a time where each pixel is one sample.
void BlendRow(const std::uint8_t* earlier, std::uint8_t* own, const std::uint8_t* weights,
              std::size_t pixels, std::size_t channels);

} // namespace hx::tiling
