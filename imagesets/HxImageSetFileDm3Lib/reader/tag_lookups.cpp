#include "imagesets/HxImageSetFileDm3Lib/reader/tag_lookups.h"

#include "imagesets/HxImageSetFileDm3Lib/tags/tag_conversion.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"

namespace hx::dm {
namespace {

template <class Value>
bool FindValue(const TagGroupRef& group, std::string_view path, Predefined type, Value& value)
{
    TagLockGuard lock(TagLock());
    if (group == nullptr)
        return false;
    const PathTarget target = FindPath(group, path, false);
    if (target.index < 0)
        return false;
    Value converted{};
    MoveConverter copy;
    std::uint64_t written = 0;
    if (!GetAs(*target.group, static_cast<std::uint64_t>(target.index), PredefinedType(type),
               &converted, sizeof converted, copy, written) ||
        written != sizeof converted)
        return false;
    value = converted;
    return true;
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
    if (index >= list.NumberOfElements())
        return false;
    std::uint32_t converted = 0;
    MoveConverter copy;
    std::uint64_t written = 0;
    if (!GetAs(list, index, PredefinedType(Predefined::ULong), &converted, sizeof converted, copy,
               written) ||
        written != sizeof converted)
        return false;
    value = converted;
    return true;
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
    if (group == nullptr)
        return false;
    const PathTarget target = FindPath(group, path, false);
    if (target.index < 0)
        return false;
    std::u16string text;
    if (!GetTagAsText(*target.group, static_cast<std::uint64_t>(target.index), text))
        return false;
    value = std::move(text);
    return true;
}

TagGroupRef FindGroup(const TagGroupRef& group, std::string_view path)
{
    TagLockGuard lock(TagLock());
    if (group == nullptr)
        return nullptr;
    const PathTarget target = FindPath(group, path, false);
    TagGroupRef found;
    if (target.index >= 0)
        target.group->GetGroupAt(static_cast<std::uint64_t>(target.index), found);
    return found;
}

} // namespace hx::dm
