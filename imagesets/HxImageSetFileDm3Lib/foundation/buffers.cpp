/*
 * Implements two kinds of lockable memory block, one that grows and shrinks on the heap and one of
 * whole pages whose size is fixed. Callers reach the bytes through a lock or a visitor. On the
 * heap kind the lock count guards the address: a resize may move the block, so it is refused while
 * a lock is held. Failed allocations surface as the coded out-of-memory error.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace hx::dm {
namespace {

/// A heap block carries 4 bytes beyond its size.
constexpr std::uint64_t kHandleSlack = 4;

std::uint8_t* AllocatePages(std::uint64_t size)
{
    // Rounds up to whole pages, so 5000 bytes become 8192. Near the 64-bit limit the sum wraps and
    // the result falls below the size, which the next check catches.
    const std::uint64_t rounded = (size + kPageSize - 1) / kPageSize * kPageSize;
    if (rounded < size)
        RaiseOutOfMemory();
    void* memory = std::aligned_alloc(kPageSize, rounded == 0 ? kPageSize : rounded);
    if (memory == nullptr)
        RaiseOutOfMemory();
    return static_cast<std::uint8_t*>(memory);
}

} // namespace

std::shared_ptr<I_ObjectExtension>
I_Buffer::QueryExtension(const std::shared_ptr<I_ObjectExtension>& self, const GUID& id)
{
    // The test is on the object behind self, so an empty reference also ends here with an empty
    // result.
    if (dynamic_cast<I_Buffer*>(self.get()) == nullptr)
        return {};
    if (id == kObjectExtensionId || id == kBufferId)
        return self;
    return {};
}

HandleBuffer::HandleBuffer(std::uint64_t size)
{
    Resize(size);
}

HandleBuffer::~HandleBuffer()
{
    std::free(memory_);
}

std::uint8_t* HandleBuffer::Lock()
{
    // A null lock is not counted, and Unlock skips a buffer without memory in the same way, so
    // BufferLock stays balanced on an empty buffer.
    if (memory_ == nullptr)
        return nullptr;
    ++numLocks_;
    return memory_;
}

void HandleBuffer::Unlock()
{
    if (memory_ != nullptr && numLocks_ > 0)
        --numLocks_;
}

void HandleBuffer::Resize(std::uint64_t size)
{
    HX_DM_ASSERT_AT("GatanBuffer", 186, numLocks_ == 0, "fNumLocks == 0");
    // The memory check matters for size 0: an empty buffer resized to 0 still gets its 4-byte
    // block and is no longer empty.
    if (size == size_ && memory_ != nullptr)
        return;
    if (size > SIZE_MAX - kHandleSlack)
        RaiseOutOfMemory();
    // The old block stays valid when realloc fails, so the members change only after success and
    // the buffer keeps its former data and size.
    void* resized = std::realloc(memory_, size + kHandleSlack);
    if (resized == nullptr)
        RaiseOutOfMemory();
    memory_ = static_cast<std::uint8_t*>(resized);
    size_ = size;
}

void HandleBuffer::VisitData(std::uint64_t offset, const Visitor& visitor)
{
    BufferLock lock(*this);
    visitor(lock.Data() == nullptr ? nullptr : lock.Data() + offset);
}

void HandleBuffer::VisitConstData(std::uint64_t offset, const ConstVisitor& visitor)
{
    BufferLock lock(*this);
    visitor(lock.Data() == nullptr ? nullptr : lock.Data() + offset);
}

void HandleBuffer::CheckValid(bool allowEmpty) const
{
    if (!allowEmpty)
        HX_DM_ASSERT_AT("GatanBuffer", 252, memory_ != nullptr,
                        "GFHandleAllocator().is_ptr_valid( fHandle ) && "
                        "!GFHandleAllocator().is_purged( fHandle )");
}

// GetSize gives the size asked for, not the rounded size of the pages behind it.
PageAlignedBuffer::PageAlignedBuffer(std::uint64_t size) : size_(size), memory_(AllocatePages(size))
{
}

PageAlignedBuffer::~PageAlignedBuffer()
{
    std::free(memory_);
}

std::uint8_t* PageAlignedBuffer::Lock()
{
    ++numLocks_;
    return memory_;
}

void PageAlignedBuffer::Resize(std::uint64_t)
{
    throw std::runtime_error("Page-aligned buffers are not re-sizable.");
}

void PageAlignedBuffer::VisitData(std::uint64_t offset, const Visitor& visitor)
{
    visitor(memory_ + offset);
}

void PageAlignedBuffer::VisitConstData(std::uint64_t offset, const ConstVisitor& visitor)
{
    visitor(memory_ + offset);
}

std::shared_ptr<I_Buffer> CreateHandleBuffer(std::uint64_t size)
{
    return std::make_shared<HandleBuffer>(size);
}

std::shared_ptr<I_Buffer> CreateEmptyHandleBuffer()
{
    return std::make_shared<HandleBuffer>();
}

std::shared_ptr<I_Buffer> CreatePageAlignedBuffer(std::uint64_t size)
{
    return std::make_shared<PageAlignedBuffer>(size);
}

} // namespace hx::dm
