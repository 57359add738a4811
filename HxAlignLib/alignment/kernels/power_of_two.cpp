/*
 * Rounds down to a power of two by keeping the highest set bit.
 */
#include "HxAlignLib/alignment/kernels/power_of_two.h"

#include <bit>

namespace hx::align {

std::int32_t LargestPowerOfTwo(std::int32_t n, std::int32_t limit)
{
    if (n < 2)
        return -1;
    const auto power = std::int32_t(std::bit_floor(std::uint32_t(n)));
    // For n = 100 and limit 48, 64 is lowered to 48 itself.
    return limit >= 1 && limit < power ? limit : power;
}

} // namespace hx::align
