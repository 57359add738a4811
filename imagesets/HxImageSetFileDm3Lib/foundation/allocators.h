#pragma once

// The allocators that the tag library and the imaging manager hand out.

#include <cstdint>
#include <memory>

namespace hx::dm {

class I_Allocator {
public:
    virtual ~I_Allocator() = default;
    virtual void* Allocate(std::uint64_t size) = 0;
    /// `size` is what was allocated.
    virtual void Free(void* memory, std::uint64_t size) = 0;
};

/// The general heap.
class CppAllocator final : public I_Allocator {
public:
    void* Allocate(std::uint64_t size) override;
    void Free(void* memory, std::uint64_t size) override;
};

/// Whole pages, aligned to the page.
class PageAlignedAllocator final : public I_Allocator {
public:
    void* Allocate(std::uint64_t size) override;
    void Free(void* memory, std::uint64_t size) override;
};

std::shared_ptr<I_Allocator> CreateCppAllocator();
std::shared_ptr<I_Allocator> CreatePageAlignedAllocator();

} // namespace hx::dm
