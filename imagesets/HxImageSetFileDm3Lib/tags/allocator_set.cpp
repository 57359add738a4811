/*
 * Hands out memory from three allocators shared by the whole process and holds the lock that
 * serialises work on tags.
 */
#include "imagesets/HxImageSetFileDm3Lib/tags/allocator_set.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"

#include <cstring>

namespace hx::dm {
namespace {

constexpr std::uint64_t kSizeHeader = 8;

} // namespace

ns_ThreadingTools::CHxCriticalSection& TagLock()
{
    // Built at the first call, so static initialisers elsewhere can take the lock in whatever
    // order they run.
    static ns_ThreadingTools::CHxCriticalSection lock;
    return lock;
}

std::atomic<pthread_t> TagLockGuard::holder_{};

AllocatorSet::AllocatorSet()
    : general_(CreateCppAllocator()),
      pageAligned_(CreatePageAlignedAllocator()),
      blocks_(CreateCppAllocator())
{
}

AllocatorSet& AllocatorSet::Instance()
{
    static AllocatorSet set;
    return set;
}

void* AllocatorSet::AllocateBlock(std::uint64_t requested, std::uint64_t size)
{
    if (requested > size)
        RaiseOutOfMemory();
    return blocks_->Allocate(size);
}

void AllocatorSet::FreeBlock(void* block, std::uint64_t size)
{
    blocks_->Free(block, size);
}

void* AllocatorSet::AllocateSized(std::uint64_t size)
{
    // The recorded length has 32 bits and includes the header, so the largest request is
    // 4294967295 - 8 = 4294967287 bytes.
    if (size > UINT32_MAX - kSizeHeader)
        RaiseOutOfMemory();
    auto* block = static_cast<std::uint8_t*>(general_->Allocate(size + kSizeHeader));
    const auto stored = static_cast<std::uint32_t>(size + kSizeHeader);
    std::memcpy(block, &stored, sizeof stored);
    return block + kSizeHeader;
}

void AllocatorSet::FreeSized(void* block)
{
    if (block == nullptr)
        return;
    // The record counts the header: a request of 24 bytes stored 32, which is the size returned
    // along with the true start.
    auto* start = static_cast<std::uint8_t*>(block) - kSizeHeader;
    std::uint32_t stored = 0;
    std::memcpy(&stored, start, sizeof stored);
    general_->Free(start, stored);
}

} // namespace hx::dm
