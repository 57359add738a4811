/*
 * Resolves a path below a tag group and delivers the entry it names as a number, as text or as a
 * subgroup. The lookups take the tag lock before the path is resolved and hold it until the value
 * has been copied out, so other holders of that lock cannot change the entry in between. A missing
 * entry and a failed conversion look the same to the caller, who learns only that there is no
 * value.
 */
#include "imagesets/HxImageSetFileDm3Lib/reader/tag_lookups.h"

#include "imagesets/HxImageSetFileDm3Lib/tags/tag_conversion.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"

namespace hx::dm {
namespace {

// The helpers below expect the caller to hold the tag lock.

/// The entry at `path` below `group`; index -1 where there is none.
PathTarget FindEntry(const TagGroupRef& group, std::string_view path)
{
    return group == nullptr ? PathTarget{} : FindPath(group, path, false);
}

/// The entry converted to `type`, which must fill a Value exactly; `value` is kept otherwise.
template <class Value>
bool ReadConverted(TagGroup& group, std::uint64_t index, Predefined type, Value& value)
{
    Value converted{};
    MoveConverter copy;
    std::uint64_t written = 0;
    // GetAs can succeed with nothing to copy, as for an entry of the same type that holds no data,
    // so the count is compared too: a Double needs all 8 bytes.
    if (!GetAs(group, index, PredefinedType(type), &converted, sizeof converted, copy, written) ||
        written != sizeof converted)
        return false;
    value = converted;
    return true;
}

template <class Value>
bool FindValue(const TagGroupRef& group, std::string_view path, Predefined type, Value& value)
{
    TagLockGuard lock(TagLock());
    const PathTarget target = FindEntry(group, path);
    return target.index >= 0 &&
           ReadConverted(*target.group, static_cast<std::uint64_t>(target.index), type, value);
}

} // namespace

bool FindTagInt32(const TagGroupRef& group, std::string_view path, std::int32_t& value)
{
    return FindValue(group, path, Predefined::Long, value);
}

bool FindTagUInt32(const TagGroupRef& group, std::string_view path, std::uint32_t& value)
{
    return FindValue(group, path, Predefined::ULong, value);
}

bool FindTagUInt32(TagGroup& list, std::uint64_t index, std::uint32_t& value)
{
    TagLockGuard lock(TagLock());
    // The index is checked under the lock, so the list cannot shrink between the check and the
    // read.
    return index < list.NumberOfElements() && ReadConverted(list, index, Predefined::ULong, value);
}

bool FindTagFloat(const TagGroupRef& group, std::string_view path, float& value)
{
    return FindValue(group, path, Predefined::Float, value);
}

bool FindTagDouble(const TagGroupRef& group, std::string_view path, double& value)
{
    return FindValue(group, path, Predefined::Double, value);
}

bool FindTagText(const TagGroupRef& group, std::string_view path, std::u16string& value)
{
    TagLockGuard lock(TagLock());
    const PathTarget target = FindEntry(group, path);
    if (target.index < 0)
        return false;
    // GetTagAsText clears its output before it knows whether the entry can be read; the local
    // keeps the caller's text intact on failure.
    std::u16string text;
    if (!GetTagAsText(*target.group, static_cast<std::uint64_t>(target.index), text))
        return false;
    value = std::move(text);
    return true;
}

TagGroupRef FindGroup(const TagGroupRef& group, std::string_view path)
{
    TagLockGuard lock(TagLock());
    const PathTarget target = FindEntry(group, path);
    TagGroupRef found;
    if (target.index >= 0)
        target.group->GetGroupAt(static_cast<std::uint64_t>(target.index), found);
    return found;
}

} // namespace hx::dm
