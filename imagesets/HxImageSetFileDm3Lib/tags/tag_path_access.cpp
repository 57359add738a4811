/*
 * Runs entry operations on a path instead of a group and an index. Each function takes the tag
 * lock, resolves the path and calls the operation with the lock still held, so the index cannot go
 * stale between the two steps. A path that cannot be resolved gives null, false or a default type,
 * while errors of the operation itself still reach the caller.
 */
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_path_access.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_conversion.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"

#include <optional>

namespace hx::dm {
namespace {

/// The group and index at the path, under the lock that the caller holds.
std::optional<std::pair<TagGroupRef, std::uint64_t>> Resolve(const TagGroupRef& root,
                                                             std::string_view path)
{
    // Without create the lookup adds nothing to the tree, and a malformed path gives -1 instead of
    // an error. The returned reference keeps the group alive while the caller works on it.
    const PathTarget target = FindPath(root, path, false);
    if (target.index < 0)
        return std::nullopt;
    return std::pair(target.group, static_cast<std::uint64_t>(target.index));
}

} // namespace

std::shared_ptr<I_Buffer> TakeEntryDataAtPath(const TagGroupRef& root, std::string_view path)
{
    TagLockGuard lock(TagLock());
    const auto found = Resolve(root, path);
    // Null stands for a path that is not found; an entry whose data is not loaded raises 12
    // instead.
    return found ? found->first->TakeEntryData(found->second) : nullptr;
}

TagDataType GetDataTypeAtPath(const TagGroupRef& root, std::string_view path)
{
    TagLockGuard lock(TagLock());
    const auto found = Resolve(root, path);
    return found ? found->first->GetDataType(found->second) : TagDataType();
}

bool IsDataLoadedAtPath(const TagGroupRef& root, std::string_view path)
{
    TagLockGuard lock(TagLock());
    const auto found = Resolve(root, path);
    // False means either not loaded or not found.
    return found && found->first->IsDataLoaded(found->second);
}

bool ChangeTypeAtPath(const TagGroupRef& root, std::string_view path, const TagDataType& type)
{
    TagLockGuard lock(TagLock());
    const auto found = Resolve(root, path);
    return found && ChangeType(*found->first, found->second, type);
}

TagGroupRef GetGroupAtPath(const TagGroupRef& root, std::string_view path)
{
    TagLockGuard lock(TagLock());
    const auto found = Resolve(root, path);
    TagGroupRef group;
    // The result is not needed, since an entry without a group leaves the reference null. Unlike
    // GetTagGroupAtPath, this accepts lists too.
    if (found)
        found->first->GetGroupAt(found->second, group);
    return group;
}

bool GetAsAtPath(const TagGroupRef& root, std::string_view path, const TagDataType& type,
                 void* destination, std::uint64_t capacity, Converter& converter,
                 std::uint64_t& written)
{
    TagLockGuard lock(TagLock());
    const auto found = Resolve(root, path);
    return found &&
           GetAs(*found->first, found->second, type, destination, capacity, converter, written);
}

bool ReadDeferredDataAtPath(const TagGroupRef& root, std::string_view path, void* destination,
                            RawStream& stream, std::uint64_t offset, std::uint64_t count)
{
    // Held during the stream read as well, so other threads' tag operations wait until it ends.
    TagLockGuard lock(TagLock());
    const auto found = Resolve(root, path);
    return found &&
           ReadDeferredData(*found->first, found->second, destination, stream, offset, count);
}

} // namespace hx::dm
