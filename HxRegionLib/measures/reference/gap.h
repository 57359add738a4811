#pragma once

#include "HxRegionLib/measures/reference/separation.h"

namespace hx::region {

enum class GapKind { Smallest, Largest, Mean };
enum class GapDirection { Nearest, Vertical, Horizontal };

/// The gap between the facing parts of two open polylines, from samples along both. It leads from a
/// sample, which may be on either, to the other; the mean is drawn at a sample that has about that
/// gap. Lines that do not face each other have the gap 0, at (0, 0).
Separation PolylineGap(PointSpan feature, PointSpan reference, GapKind kind,
                       GapDirection direction);

} // namespace hx::region
