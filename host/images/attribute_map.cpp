#include "host/images/attribute_map.h"

namespace hx::host {
namespace {

std::u16string Qualify(std::u16string_view key, std::u16string_view group)
{
    const std::u16string prefix = group.empty() ? u"" : std::u16string(group) + u"::";
    return key.starts_with(prefix) ? std::u16string(key) : prefix + std::u16string(key);
}

} // namespace

const Variant* AttributeMap::Find(std::u16string_view key, std::u16string_view group) const
{
    const auto found = positions_.find(Qualify(key, group));
    return found == positions_.end() ? nullptr : &entries_[found->second].value;
}

void AttributeMap::Set(std::u16string_view key, std::u16string_view group, Variant value)
{
    std::u16string qualifiedKey = Qualify(key, group);
    if (const auto found = positions_.find(qualifiedKey); found != positions_.end()) {
        entries_[found->second].value = std::move(value);
        return;
    }
    entries_.push_back({qualifiedKey, std::move(value)});
    positions_.emplace(std::move(qualifiedKey), entries_.size() - 1);
}

} // namespace hx::host
