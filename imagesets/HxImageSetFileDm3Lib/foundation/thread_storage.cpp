/*
 * Hands out offsets into a block that exists once per thread. One pool under a lock does the
 * counting, so a slot has the same offset in every thread while Data finds different bytes.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/thread_storage.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"

#include <array>
#include <mutex>

namespace hx::dm {
namespace {

thread_local std::array<std::uint8_t, ThreadStoragePool::kCapacity> tBlock{};

struct LibrarySlots {
    // Declared first because the slots below are allocated from it during construction, at offsets
    // 0 and 4.
    ThreadStoragePool pool;
    ThreadStorageSlot refCount = pool.Allocate(4);
    ThreadStorageSlot destructors = pool.Allocate(8);
};

LibrarySlots& Library()
{
    static LibrarySlots slots;
    return slots;
}

} // namespace

std::uint8_t* ThreadStorageSlot::Data() const
{
    return IsValid() ? tBlock.data() + offset : nullptr;
}

ThreadStorageSlot ThreadStoragePool::Allocate(std::uint32_t size)
{
    std::lock_guard guard(lock_);
    // A size of 5 takes 8 bytes. Near the top of the range the addition wraps and gives less than
    // `size`, which the next test catches.
    const std::uint32_t rounded = (size + 3) / 4 * 4;
    // Compared with the room left, so that no size wraps the count around.
    if (rounded < size || rounded >= kCapacity - handedOut_)
        RaiseOutOfMemory();
    const ThreadStorageSlot slot{handedOut_};
    handedOut_ += rounded;
    ++slots_;
    return slot;
}

void ThreadStoragePool::Release(ThreadStorageSlot& slot)
{
    std::lock_guard guard(lock_);
    if (slot.IsValid() && slots_ > 0)
        --slots_;
    // Invalidating the caller's slot keeps a second Release of it from lowering the count again.
    slot.offset = ThreadStorageSlot::kInvalid;
}

ThreadStoragePool& LibraryThreadStorage()
{
    return Library().pool;
}

} // namespace hx::dm
