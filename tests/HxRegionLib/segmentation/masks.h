#pragma once

// Bit masks from pictures and back, and labels by flood fill to check them against.

#include "interfaces/HxRegionLib/bit_mask.h"

#include <string>
#include <vector>

namespace hx::test {

/// Rows of text in which '#' is a pixel; the first character is at (0, 0).
using Picture = std::vector<std::string>;

api::BitMask MaskOf(const Picture& picture, bool connect8 = false);
Picture PictureOf(const api::BitMask& mask, int width, int height);

Picture RandomPicture(int width, int height, double density, unsigned seed);

/// The label of every pixel of a stack, from 1 in raster order; 0 for the background. Pixels are
/// neighbours across their faces, or with `corners` also across edges and corners.
std::vector<double> FloodLabels(const std::vector<Picture>& stack, bool corners);

/// The numbers of an array, records flattened.
std::vector<LONG> Longs(const VARIANT& array);

} // namespace hx::test
