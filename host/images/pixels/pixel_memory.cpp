#include "host/images/pixels/pixel_memory.h"

#include "platform/base/numeric.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <vector>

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

/// Blocks that were released last, for whoever asks for their size again: going through a sequence
/// frame by frame asks for one frame's size again at once, and correlating pair after pair of tiles
/// asks for the same few sizes of work images over and over. Keeping them costs far less than
/// memory anew. A fresh mapping comes in pages that the kernel clears one by one as they are
/// touched, its last part, less than a huge page, in small pages; and blocks of some hundred
/// kilobytes that go back to the allocator free the top of its heap, which it returns to the
/// kernel and takes back page by page on the next request.
class SpareBlocks {
public:
    using Make = PixelMemory (*)(std::size_t bytes, Contents contents);
    using Zero = void (*)(std::byte* block, std::size_t bytes);

    SpareBlocks(std::size_t slots, Make make, Zero zero) : slots_(slots), make_(make), zero_(zero)
    {
    }

    /// Memory that comes back here when its users have let go of it.
    static PixelMemory Lend(const std::shared_ptr<SpareBlocks>& spare, std::size_t bytes,
                            Contents contents)
    {
        PixelMemory block = spare->Take(bytes);
        if (!block)
            block = spare->make_(bytes, contents);
        else if (contents == Contents::Zeros)
            spare->zero_(block.get(), bytes);
        return {block.get(), [spare, block, bytes](std::byte*) mutable {
                    spare->Keep(std::move(block), bytes);
                }};
    }

private:
    struct Spare {
        PixelMemory block;
        std::size_t bytes;
    };

    /// The block of that size that came back last.
    PixelMemory Take(std::size_t bytes)
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(spares_.rbegin(), spares_.rend(),
                                        [&](const Spare& spare) { return spare.bytes == bytes; });
        if (found == spares_.rend())
            return nullptr;
        PixelMemory block = std::move(found->block);
        spares_.erase(std::next(found).base());
        return block;
    }

    /// Keeps the block in place of the one that came back first, when every slot is taken.
    void Keep(PixelMemory block, std::size_t bytes)
    {
        PixelMemory oldest; // Let go of once the lock is.
        const std::lock_guard lock(mutex_);
        if (spares_.size() == slots_) {
            oldest = std::move(spares_.front().block);
            spares_.erase(spares_.begin());
        }
        spares_.push_back({std::move(block), bytes});
    }

    const std::size_t slots_;
    const Make make_;
    const Zero zero_;
    std::mutex mutex_;
    std::vector<Spare> spares_;
};

/// Below this, the allocator's heap serves what is given back well enough.
constexpr std::size_t kSmallest = 64 * 1024;
/// Above this, a block is mapped for itself and given back when it is let go of.
constexpr std::size_t kLargest = 8 * kHugePage;

PixelMemory HeapBlock(std::size_t bytes, Contents contents)
{
    void* const memory = contents == Contents::Zeros ? std::calloc(bytes, 1) : std::malloc(bytes);
    Require(memory, E_OUTOFMEMORY);
    return {static_cast<std::byte*>(memory), std::free};
}

PixelMemory MappedBlock(std::size_t bytes, Contents)
{
    return MapPages(bytes);
}

void ClearBlock(std::byte* block, std::size_t bytes)
{
    std::memset(block, 0, bytes);
}

PixelMemory Allocate(std::size_t bytes, Contents contents)
{
    // Shared with the loans, which may outlive the statics. Huge pages keep one block, the heap
    // the few that a correlation uses.
    static const auto kMapped = std::make_shared<SpareBlocks>(1, MappedBlock, Rezero);
    static const auto kHeap = std::make_shared<SpareBlocks>(8, HeapBlock, ClearBlock);
    // Fresh mappings are zeroed by the kernel either way.
    if (bytes > kLargest)
        return MapPages(bytes);
    if (bytes >= kHugePage)
        return SpareBlocks::Lend(kMapped, bytes, contents);
    if (bytes >= kSmallest)
        return SpareBlocks::Lend(kHeap, bytes, contents);
    return HeapBlock(std::max<std::size_t>(bytes, 1), contents);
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
