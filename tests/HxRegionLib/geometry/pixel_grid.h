#pragma once

// Masks held pixel by pixel: the plain reference that the run-length code is checked against.

#include "HxRegionLib/geometry/scan_list.h"

#include <functional>
#include <ostream>
#include <string_view>

namespace HXU {

template <class T>
void PrintTo(const tCHxPoint<T>& p, std::ostream* out)
{
    *out << '(' << p.x << ", " << p.y << ')';
}

template <class T>
void PrintTo(const tCHxRect<T>& r, std::ostream* out)
{
    *out << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}

} // namespace HXU

namespace hx::region {

using PixelRule = std::function<bool(CHxPoint)>;

CHxScanList ListWhere(const CHxRect& area, const PixelRule& isSet, bool connect8 = true);

/// Rows of '#' and '.' that are separated by spaces, with the top left at (0, 0).
CHxScanList Picture(std::string_view rows, bool connect8 = true);

/// The bounds of a list in that form.
std::string PictureOf(const CHxScanList& list);

/// Noise in a small area around the origin, whose size and density depend on the seed.
CHxScanList RandomList(uint32_t seed, bool connect8);

/// Holds every RandomList, with a margin.
inline constexpr CHxRect kRandomArea{-12, -12, 24, 24};

/// The pixels of a list in raster order.
std::vector<CHxPoint> PixelsOf(const RunRows& rows);

/// The connected parts of the pixels in `area` by flood fill, each in raster order.
std::vector<std::vector<CHxPoint>> FloodFill(const CHxRect& area, const PixelRule& isSet,
                                             bool connect8);

} // namespace hx::region
