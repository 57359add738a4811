/*
 * Offers two sources of memory behind one interface, the general heap and whole pages. Memory must
 * go back to the kind of allocator that gave it, because one releases with operator delete and the
 * other with free.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/allocators.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"

#include <cstdlib>
#include <new>

namespace hx::dm {

void* CppAllocator::Allocate(std::uint64_t size)
{
    return ::operator new(size);
}

void CppAllocator::Free(void* memory, std::uint64_t /*size*/)
{
    ::operator delete(memory);
}

void* PageAlignedAllocator::Allocate(std::uint64_t size)
{
    const std::uint64_t rounded = (size + kPageSize - 1) / kPageSize * kPageSize;
    // A size so near the 64-bit limit that rounding wraps gives a smaller number and counts as out
    // of memory; size 0 still takes one page.
    void* memory = rounded < size
                       ? nullptr
                       : std::aligned_alloc(kPageSize, rounded == 0 ? kPageSize : rounded);
    if (memory == nullptr)
        RaiseOutOfMemory();
    return memory;
}

void PageAlignedAllocator::Free(void* memory, std::uint64_t /*size*/)
{
    std::free(memory);
}

std::shared_ptr<I_Allocator> CreateCppAllocator()
{
    return std::make_shared<CppAllocator>();
}

std::shared_ptr<I_Allocator> CreatePageAlignedAllocator()
{
    return std::make_shared<PageAlignedAllocator>();
}

} // namespace hx::dm
