/*
 * Sorts two parallel vectors together by packing each pair into one entry, then writing the sorted
 * entries back.
 */
#include "HxAlignLib/alignment/kernels/shift_ranking.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hx::align {

void SortShiftsByRank(std::vector<Shift>& shifts, std::vector<float>& ranks)
{
    // Elements past the shorter vector's length stay where they are.
    const std::size_t count = std::min(shifts.size(), ranks.size());
    if (count < 2)
        return;
    struct Entry {
        Shift shift;
        float rank;
        float key;
    };
    std::vector<Entry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float rank = ranks[i];
        // Comparing NaN would break the strict weak ordering std::stable_sort needs; only the key
        // is replaced, so the NaN rank is written back.
        const float key = std::isnan(rank) ? -std::numeric_limits<float>::infinity() : rank;
        entries[i] = {shifts[i], rank, key};
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key > b.key; });
    for (std::size_t i = 0; i < count; ++i) {
        shifts[i] = entries[i].shift;
        ranks[i] = entries[i].rank;
    }
}

} // namespace hx::align
