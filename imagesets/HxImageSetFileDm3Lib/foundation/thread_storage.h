#pragma once

// Per-thread storage: slots of one 256-byte block that each thread has of its own.

#include "common/module/critical_section.h"

#include <cstdint>

namespace hx::dm {

struct ThreadStorageSlot {
    static constexpr std::uint32_t kInvalid = 0xFFFFFFFF;

    std::uint32_t offset = kInvalid;

    bool IsValid() const { return offset != kInvalid; }
    /// The slot's bytes in the calling thread's block.
    std::uint8_t* Data() const;
};

class ThreadStoragePool {
public:
    static constexpr std::uint32_t kCapacity = 256;

    /// Rounded up to 4 bytes; a pool that would be full raises out of memory.
    ThreadStorageSlot Allocate(std::uint32_t size);
    /// Its bytes are not used again.
    void Release(ThreadStorageSlot& slot);

    std::uint32_t BytesHandedOut() const { return handedOut_; }
    std::uint32_t SlotCount() const { return slots_; }

private:
    ns_ThreadingTools::CHxCriticalSection lock_;
    std::uint32_t handedOut_ = 0;
    std::uint32_t slots_ = 0;
};

/// The pool of the library, with its two slots taken.
ThreadStoragePool& LibraryThreadStorage();

} // namespace hx::dm
