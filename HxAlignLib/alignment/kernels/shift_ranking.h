#pragma once

#include <cstdint>
#include <vector>

namespace hx::align {

/// A whole-pixel shift, as the host's point record holds it.
struct Shift {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Shift&, const Shift&) = default;
};

/// The rank of the one shift, none, that a correlation which finds no peak gives.
inline constexpr float kRankOfNoPeak = 1.0f;

/// Orders the shifts by falling rank, keeping `ranks` beside them. Equal ranks keep their order, so
/// that a run repeats; a rank that does not compare (NaN) goes last.
void SortShiftsByRank(std::vector<Shift>& shifts, std::vector<float>& ranks);

} // namespace hx::align
