#include "platform/registry/registry_key.h"

#include "platform/base/error.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <utility>

namespace hx {
namespace {

/// The first name of the path, which it leaves without it: empty at the end. The empty names that
/// doubled or outer backslashes leave are passed over.
std::u16string_view TakeName(std::u16string_view& path)
{
    path.remove_prefix(std::min(path.find_first_not_of(u'\\'), path.size()));
    const std::u16string_view name = path.substr(0, path.find(u'\\'));
    path.remove_prefix(name.size());
    return name;
}

bool IsPrintable(std::u16string_view text)
{
    return std::ranges::all_of(text, [](char16_t c) { return c >= u' '; });
}

std::size_t DepthOf(std::u16string_view path)
{
    std::size_t depth = 0;
    while (!TakeName(path).empty())
        ++depth;
    return depth;
}

auto Named(std::u16string_view name)
{
    return [name](const RegistryValue& value) { return EqualsNoCase(value.name, name); };
}

/// The key of that name, or where it belongs, and whether it is there.
template <class Keys>
auto Locate(Keys& keys, std::u16string_view name)
{
    // The file lists keys in order, so while it is read each key is the last one or follows it.
    const int order = keys.empty() ? -1 : CompareNoCase(keys.back().Name(), name);
    if (order <= 0)
        return std::pair(order == 0 ? std::prev(keys.end()) : keys.end(), order == 0);
    const auto place = std::ranges::lower_bound(keys, name, LessNoCase(), &RegistryKey::Name);
    return std::pair(place, EqualsNoCase(place->Name(), name));
}

} // namespace

const RegistryKey* RegistryKey::Find(std::u16string_view path) const
{
    const RegistryKey* key = this;
    for (std::u16string_view name; !(name = TakeName(path)).empty();) {
        const auto [place, found] = Locate(key->subkeys_, name);
        if (!found)
            return nullptr;
        key = &*place;
    }
    return key;
}

RegistryKey* RegistryKey::Find(std::u16string_view path)
{
    return const_cast<RegistryKey*>(std::as_const(*this).Find(path));
}

std::optional<std::u16string> RegistryKey::Value(std::u16string_view name) const
{
    const auto value = std::ranges::find_if(values_, Named(name));
    if (value == values_.end())
        return std::nullopt;
    return value->text;
}

std::optional<std::u16string> RegistryKey::ValueAt(std::u16string_view path,
                                                   std::u16string_view name) const
{
    const RegistryKey* key = Find(path);
    return key ? key->Value(name) : std::nullopt;
}

RegistryKey& RegistryKey::Create(std::u16string_view path)
{
    // Checked whole first, so that a faulty name adds no key before it.
    Require(IsPrintable(path) && DepthOf(path) <= kMaxDepth, E_INVALIDARG,
            "Invalid registry key name.");
    RegistryKey* key = this;
    for (std::u16string_view name; !(name = TakeName(path)).empty();)
        key = &key->Child(name);
    return *key;
}

RegistryKey& RegistryKey::Child(std::u16string_view name)
{
    Require(!name.empty() && IsPrintable(name) && name.find(u'\\') == name.npos, E_INVALIDARG,
            "Invalid registry key name.");
    const auto [place, found] = Locate(subkeys_, name);
    return found ? *place : *subkeys_.emplace(place, name);
}

void RegistryKey::Remove(std::u16string_view path)
{
    const std::size_t nameStart = path.rfind(u'\\') + 1;
    if (RegistryKey* parent = Find(path.substr(0, nameStart))) {
        std::erase_if(parent->subkeys_, [&](const RegistryKey& key) {
            return EqualsNoCase(key.name_, path.substr(nameStart));
        });
    }
}

RegistryKey& RegistryKey::SetValue(std::u16string_view name, std::u16string_view text)
{
    return SetValue({std::u16string(name), std::u16string(text)});
}

RegistryKey& RegistryKey::SetValue(RegistryValue value)
{
    const auto same = std::ranges::find_if(values_, Named(value.name));
    if (same == values_.end())
        values_.push_back(std::move(value));
    else
        same->text = std::move(value.text);
    return *this;
}

void RegistryKey::RemoveValue(std::u16string_view name)
{
    std::erase_if(values_, Named(name));
}

} // namespace hx
