#include "host/images/pixels/pixel_memory.h"

#include "platform/base/numeric.h"

#include <cstdlib>
#include <sys/mman.h>
#include <sys/sysinfo.h>

namespace hx::host {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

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
    if (bytes >= kHugePage)
        return MapPages(bytes);
    void* const memory = std::calloc(std::max<std::size_t>(bytes, 1), 1);
    Require(memory, E_OUTOFMEMORY);
    return {static_cast<std::byte*>(memory), std::free};
}

} // namespace hx::host
