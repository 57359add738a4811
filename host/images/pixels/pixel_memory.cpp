#include "host/images/pixels/pixel_memory.h"

#include "platform/base/numeric.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <sys/sysinfo.h>

namespace hx::host {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

/// What a caller finds in the memory it is given.
enum class Contents { Zeros, WhatWasThere };

std::size_t InstalledMemory()
{
    static const std::size_t kBytes = [] {
        struct sysinfo system = {};
        return sysinfo(&system) == 0 ? (system.totalram + system.totalswap) * system.mem_unit
                                     : std::size_t{PTRDIFF_MAX};
    }();
    return kBytes;
}

PixelMemory MapPages(std::size_t bytes)
{
    // A huge page must be aligned, so map one more and start at the first boundary.
    const std::size_t mapped = bytes + kHugePage;
    void* const base =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    Require(base != MAP_FAILED, E_OUTOFMEMORY);

    void* start = base;
    std::size_t room = mapped;
    std::align(kHugePage, bytes, start, room);
    madvise(start, bytes, MADV_HUGEPAGE);
    return {static_cast<std::byte*>(start), [=](std::byte*) { munmap(base, mapped); }};
}

/// Zeroes a block that held pixels before. Its whole huge pages go back to the kernel, which
/// clears each one when it is next touched: in step with whoever fills the block, so that the zeros
/// are still in the cache when the pixels overwrite them, where clearing the block at once would
/// push all of it out to memory first. Only the rest, less than a huge page, is cleared here.
void Rezero(std::byte* block, std::size_t bytes)
{
    const std::size_t pages = bytes / kHugePage * kHugePage;
    const bool released = pages > 0 && madvise(block, pages, MADV_DONTNEED) == 0;
    const std::size_t cleared = released ? pages : 0;
    std::memset(block + cleared, 0, bytes - cleared);
}

/// The block that was released last. Whoever goes through a sequence frame by frame asks for the
/// same size again at once, and keeping the block costs far less than mapping one anew, whose last
/// part, less than a huge page, the kernel would give in small pages.
class SpareBlock {
public:
    static constexpr std::size_t kLargest = 8 * kHugePage;

    /// Memory that comes back here when its users have let go of it.
    static PixelMemory Lend(std::size_t bytes, Contents contents)
    {
        // Shared with the loans, which may outlive the statics.
        static const auto kSpare = std::make_shared<SpareBlock>();
        PixelMemory block = kSpare->Take(bytes);
        if (!block)
            block = MapPages(bytes);
        else if (contents == Contents::Zeros)
            Rezero(block.get(), bytes);
        return {block.get(), [spare = kSpare, block, bytes](std::byte*) mutable {
                    spare->Keep(std::move(block), bytes);
                }};
    }

private:
    PixelMemory Take(std::size_t bytes)
    {
        const std::lock_guard lock(mutex_);
        return bytes == bytes_ ? std::move(block_) : nullptr;
    }

    void Keep(PixelMemory block, std::size_t bytes)
    {
        const std::lock_guard lock(mutex_);
        block_ = std::move(block);
        bytes_ = bytes;
    }

    std::mutex mutex_;
    PixelMemory block_;
    std::size_t bytes_ = 0;
};

PixelMemory Allocate(std::size_t bytes, Contents contents)
{
    // Fresh mappings are zeroed by the kernel either way.
    if (bytes > SpareBlock::kLargest)
        return MapPages(bytes);
    if (bytes >= kHugePage)
        return SpareBlock::Lend(bytes, contents);
    const std::size_t size = std::max<std::size_t>(bytes, 1);
    void* const memory = contents == Contents::Zeros ? std::calloc(size, 1) : std::malloc(size);
    Require(memory, E_OUTOFMEMORY);
    return {static_cast<std::byte*>(memory), std::free};
}

} // namespace

std::size_t AffordableSize(std::initializer_list<std::size_t> factors)
{
    std::size_t bytes = 1;
    for (const std::size_t factor : factors) {
        const bool overflow = __builtin_mul_overflow(bytes, factor, &bytes);
        Require(!overflow && bytes <= InstalledMemory(), E_OUTOFMEMORY,
                "The pixels need more memory than this computer has.");
    }
    return bytes;
}

PixelMemory AllocatePixels(std::size_t bytes)
{
    return Allocate(bytes, Contents::Zeros);
}

PixelMemory AllocatePixelsToOverwrite(std::size_t bytes)
{
    return Allocate(bytes, Contents::WhatWasThere);
}

} // namespace hx::host
