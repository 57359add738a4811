/*
 * Copies bytes in one memcpy and divides 64-bit numbers, giving quotient and remainder together.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/parallel_copy.h"

#include <cstring>

namespace hx::dm {

void ParallelCopy(void* destination, const void* source, std::uint64_t count)
{
    // memcpy must not get null pointers even for zero bytes, so an empty copy skips it.
    if (count > 0)
        std::memcpy(destination, source, count);
}

Division<std::uint64_t> DivideWithRemainder(std::uint64_t x, std::uint64_t divisor)
{
    return {x / divisor, x % divisor};
}

Division<std::uint32_t> DivideWithRemainder(std::uint64_t x, std::uint32_t divisor)
{
    return {x / divisor, static_cast<std::uint32_t>(x % divisor)};
}

} // namespace hx::dm
