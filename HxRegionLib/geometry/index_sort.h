#pragma once

// Each of these returns the indices of its input in sorted order. Equal items keep their order.

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

enum class SortOrder { Ascending, Descending };

std::vector<int32_t> SortIndicesByKey(std::span<const double> keys,
                                      SortOrder order = SortOrder::Ascending);
std::vector<int32_t> SortIndicesByIntKey(std::span<const int32_t> keys,
                                         SortOrder order = SortOrder::Ascending);

/// By y + x / 1,000,000: by rows, and within a row by columns.
std::vector<int32_t> SortPointsRowMajor(PointSpan points, SortOrder order = SortOrder::Ascending);

/// The same by the top left corners.
std::vector<int32_t> SortRectsRowMajor(std::span<const CHxRect> rects,
                                       SortOrder order = SortOrder::Ascending);

} // namespace hx::region
