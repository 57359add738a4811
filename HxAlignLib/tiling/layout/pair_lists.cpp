#include "HxAlignLib/tiling/layout/pair_lists.h"

#include "platform/base/numeric.h"

namespace hx::tiling {

PairLists NominalPairLists(std::int32_t tileCount, float overlapX, float overlapY)
{
    const auto count = static_cast<std::size_t>(std::max(tileCount, 0));
    // The overlaps lose their fraction before they are halved: 17.9 pixels give 8, not 9.
    const PairList horizontal{{{-(Truncate(overlapX) / 2), 0}}, {0.0f}};
    const PairList vertical{{{0, -(Truncate(overlapY) / 2)}}, {0.0f}};
    return {std::vector(count, horizontal), std::vector(count, vertical)};
}

} // namespace hx::tiling
