#pragma once

// The allocators of the tag library: the general heap, whole pages, and small blocks.

#include "imagesets/HxImageSetFileDm3Lib/foundation/allocators.h"

#include <cstdint>
#include <memory>

namespace hx::dm {

class AllocatorSet {
public:
    static AllocatorSet& Instance();

    /// `size` bytes from the block allocator; a request above the size runs out of memory.
    void* AllocateBlock(std::uint64_t requested, std::uint64_t size);
    void FreeBlock(void* block, std::uint64_t size);
    /// A block that records its own size in the 8 bytes before the address.
    void* AllocateSized(std::uint64_t size);
    void FreeSized(void* block);

    const std::shared_ptr<I_Allocator>& General() const { return general_; }
    const std::shared_ptr<I_Allocator>& PageAligned() const { return pageAligned_; }
    const std::shared_ptr<I_Allocator>& Blocks() const { return blocks_; }

private:
    AllocatorSet();

    std::shared_ptr<I_Allocator> general_;
    std::shared_ptr<I_Allocator> pageAligned_;
    std::shared_ptr<I_Allocator> blocks_;
};

} // namespace hx::dm
