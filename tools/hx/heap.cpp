#include "tools/hx/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace hx::cli {

void SetUpHeap()
{
    constexpr int kHugePage = 2 << 20;
    // Address space only: a page counts when it is touched. As much as the allocator takes, since
    // a description of millions of objects grows the heap past a gigabyte, and what grows beyond
    // the reserve is not in huge pages.
    constexpr int kReserve = std::numeric_limits<int>::max() / kHugePage * kHugePage;
    constexpr int kLargestHeapBlock = 32 << 20;
    constexpr int kUsualStep = 128 << 10;

    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_MXFAST, 0);

    // A block that does not fit makes the heap grow by the reserve. It is kept, untouched, so that
    // whatever follows lies in the huge pages.
    const auto oldEnd = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, kReserve);
    [[maybe_unused]] static void* volatile const filler = std::malloc(kHugePage);
    mallopt(M_TOP_PAD, kUsualStep);

    const auto newEnd = reinterpret_cast<std::uintptr_t>(sbrk(0));
    madvise(reinterpret_cast<void*>(oldEnd), newEnd - oldEnd, MADV_HUGEPAGE);
}

} // namespace hx::cli
