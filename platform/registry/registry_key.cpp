#include "platform/registry/registry_key.h"

#include "platform/base/error.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <utility>

namespace hx {
namespace {

constexpr std::size_t kMaxDepth = 512;

/// Without the empty names that doubled or outer backslashes leave. Every key that the registry
/// file lists comes through here, so it is written out rather than tokenized.
std::vector<std::u16string_view> NamesIn(std::u16string_view path)
{
    std::vector<std::u16string_view> names;
    while (!path.empty()) {
        const std::size_t end = std::min(path.find(u'\\'), path.size());
        if (end != 0)
            names.push_back(path.substr(0, end));
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return names;
}

auto Named(std::u16string_view name)
{
    return [name](const RegistryValue& value) { return EqualsNoCase(value.name, name); };
}

template <class Keys>
auto PlaceOf(Keys& keys, std::u16string_view name)
{
    // The file lists keys in order, so while it is read each key is the last one or follows it.
    const int order = keys.empty() ? -1 : CompareNoCase(keys.back().Name(), name);
    if (order <= 0)
        return order == 0 ? std::prev(keys.end()) : keys.end();
    return std::ranges::lower_bound(keys, name, LessNoCase(), &RegistryKey::Name);
}

} // namespace

const RegistryKey* RegistryKey::Find(std::u16string_view path) const
{
    const RegistryKey* key = this;
    for (const std::u16string_view name : NamesIn(path)) {
        const auto place = PlaceOf(key->subkeys_, name);
        if (place == key->subkeys_.end() || !EqualsNoCase(place->name_, name))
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
    const std::vector<std::u16string_view> names = NamesIn(path);
    const bool printable = std::ranges::all_of(path, [](char16_t c) { return c >= u' '; });
    Require(printable && names.size() <= kMaxDepth, E_INVALIDARG, "Invalid registry key name.");

    RegistryKey* key = this;
    for (const std::u16string_view name : names) {
        auto place = PlaceOf(key->subkeys_, name);
        if (place == key->subkeys_.end() || !EqualsNoCase(place->name_, name))
            place = key->subkeys_.emplace(place, name);
        key = &*place;
    }
    return *key;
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
