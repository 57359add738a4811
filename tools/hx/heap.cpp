#include "tools/hx/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace hx::cli {

void SetUpHeap()
{
    // Address space only: a page counts when it is touched.
    constexpr int kReserve = 256 << 20;
    constexpr int kLargestHeapBlock = 32 << 20;
    constexpr std::uintptr_t kHugePage = 2 << 20;
    constexpr int kUsualStep = 128 << 10;

    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kReserve);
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
