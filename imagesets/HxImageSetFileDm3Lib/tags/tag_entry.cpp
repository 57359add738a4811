/*
 * Holds an entry's data as inline bytes, an allocator block, a buffer, external data or a group.
 * The setters clear the old form through ReleaseStorage before they take a new one. DataPointer
 * and ReleaseAccess go in pairs with no change of storage between them, since both act on the form
 * that storage_ names at the time.
 */
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_entry.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/allocator_set.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_group.h"

#include <algorithm>
#include <cstring>

namespace hx::dm {

TagEntry::TagEntry(std::string label) : label(std::move(label)) {}

TagEntry::~TagEntry()
{
    ReleaseStorage();
}

// Leaves an empty inline entry; label, type and loaded stay as they were. The block goes first
// because freeing it still needs blockSize_.
void TagEntry::ReleaseStorage()
{
    if (block_ != nullptr)
        AllocatorSet::Instance().FreeBlock(block_, blockSize_);
    block_ = nullptr;
    blockSize_ = 0;
    buffer_.reset();
    group_.reset();
    external_.reset();
    context_ = 0;
    storage_ = StorageClass::Inline;
    dataLength = 0;
}

void TagEntry::SetDataLength(std::uint64_t size)
{
    const bool owned = storage_ == StorageClass::Inline || storage_ == StorageClass::Block ||
                       storage_ == StorageClass::Buffer;
    // Keeps the present bytes when the size does not change. External data does not count as
    // owned, so it gives way to the entry's own storage even at an equal size.
    if (owned && size == dataLength && loaded)
        return;
    ReleaseStorage();
    loaded = true;
    if (size <= kInlineCapacity) {
        storage_ = StorageClass::Inline;
    } else if (size <= kBlockCapacity) {
        block_ = static_cast<std::uint8_t*>(AllocatorSet::Instance().AllocateBlock(size, size));
        blockSize_ = size;
        storage_ = StorageClass::Block;
    } else {
        buffer_ =
            size < kPageAlignedFrom ? CreateHandleBuffer(size) : CreatePageAlignedBuffer(size);
        storage_ = StorageClass::Buffer;
    }
    dataLength = size;
}

std::uint8_t* TagEntry::DataPointer()
{
    HX_DM_ASSERT("Tags", storage_ != StorageClass::Group, "fBufferType != e_Group");
    switch (storage_) {
    case StorageClass::Block:
        return block_;
    case StorageClass::Buffer:
        return buffer_->Lock();
    case StorageClass::External:
        return external_->BeginAccess(context_);
    default:
        return inline_.data();
    }
}

void TagEntry::ReleaseAccess()
{
    if (storage_ == StorageClass::Buffer) {
        buffer_->Unlock();
    } else if (storage_ == StorageClass::External) {
        external_->EndAccess(context_);
        context_ = 0;
    }
}

void TagEntry::SetGroup(TagGroupRef group)
{
    HX_DM_ASSERT("Tags", group != nullptr, "tag_group.get() != NULL");
    ReleaseStorage();
    type = {};
    group_ = std::move(group);
    storage_ = StorageClass::Group;
}

void TagEntry::SetExternal(std::shared_ptr<DataAccess> access)
{
    ReleaseStorage();
    // Read before the move, which leaves `access` empty.
    dataLength = access->Size();
    external_ = std::move(access);
    storage_ = StorageClass::External;
    loaded = true;
}

// Empties the entry but leaves its type. A buffer is handed over without a copy, inline, block and
// external data are copied into a new one, and a group is dropped for an empty buffer.
std::shared_ptr<I_Buffer> TagEntry::TakeData()
{
    std::shared_ptr<I_Buffer> taken;
    switch (storage_) {
    case StorageClass::Group:
        taken = CreateEmptyHandleBuffer();
        break;
    case StorageClass::Buffer:
        taken = buffer_;
        break;
    // The braces end the lock and the access to the source before ReleaseStorage drops the storage
    // behind them.
    default: {
        taken = CreateHandleBuffer(dataLength);
        BufferLock target(*taken);
        EntryData source(*this);
        if (dataLength > 0)
            std::memcpy(target.Data(), source.Data(), dataLength);
    }
    }
    ReleaseStorage();
    return taken;
}

std::string SanitizeLabel(std::string_view label)
{
    std::string sanitized(label);
    std::ranges::replace(sanitized, ':', '_');
    return sanitized;
}

} // namespace hx::dm
