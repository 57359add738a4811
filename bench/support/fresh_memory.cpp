/*
 * Allocates blocks that free themselves, aligned and advised for huge pages from 2 MiB up.
 */
#include "bench/support/fresh_memory.h"

#include "platform/base/numeric.h"

#include <sys/mman.h>

namespace hx::bench {

Memory FreshMemory(std::size_t bytes)
{
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (bytes < kHugePage)
        return {static_cast<std::uint8_t*>(std::malloc(bytes)), std::free};
    // An aligned allocation wants a multiple of its alignment, so 3 MiB becomes 4 MiB.
    const std::size_t size = DivideRoundingUp(bytes, kHugePage) * kHugePage;
    void* const block = std::aligned_alloc(kHugePage, size);
    madvise(block, size, MADV_HUGEPAGE);
    return {static_cast<std::uint8_t*>(block), std::free};
}

} // namespace hx::bench
