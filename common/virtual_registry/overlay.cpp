#include "common/virtual_registry/overlay.h"

#include "platform/text/strings.h"

#include <algorithm>

namespace HXU {
namespace {

template <class Items>
auto* FindNamed(Items& items, std::u16string_view name)
{
    const auto found = std::ranges::find_if(
        items, [&](const auto& item) { return hx::EqualsNoCase(item.name, name); });
    return found == items.end() ? nullptr : &*found;
}

struct DataSize {
    std::size_t operator()(std::monostate) const { return 0; }
    std::size_t operator()(const std::u16string& text) const { return text.size() + 1; }
    std::size_t operator()(const hx::Bytes& bytes) const { return bytes.size(); }
    std::size_t operator()(std::integral auto number) const { return sizeof number; }

    std::size_t operator()(const std::vector<std::u16string>& texts) const
    {
        std::size_t size = 1;
        for (const std::u16string& text : texts)
            size += (*this)(text);
        return size;
    }
};

} // namespace

std::size_t HxVirtualRegistryValue::Size() const
{
    return std::visit(DataSize(), data);
}

const HxVirtualRegistryKey* HxVirtualRegistryKey::FindKey(std::u16string_view path) const
{
    const HxVirtualRegistryKey* key = this;
    for (const std::u16string_view step : hx::Tokenize(path, u"\\")) {
        key = FindNamed(key->subkeys, step);
        if (!key)
            break;
    }
    return key;
}

const HxVirtualRegistryValue* HxVirtualRegistryKey::FindValue(std::u16string_view valueName) const
{
    return FindNamed(values, valueName);
}

HxVirtualRegistryKey& HxVirtualRegistryKey::FindOrAddSubkey(std::u16string_view subkeyName)
{
    if (HxVirtualRegistryKey* existing = FindNamed(subkeys, subkeyName))
        return *existing;
    subkeys.push_back({std::u16string(subkeyName)});
    return subkeys.back();
}

void HxVirtualRegistryKey::SetValue(HxVirtualRegistryValue value)
{
    if (HxVirtualRegistryValue* existing = FindNamed(values, value.name)) {
        existing->type = value.type;
        existing->data = std::move(value.data);
    } else {
        values.push_back(std::move(value));
    }
}

const HxVirtualRegistryKey* RegistryOverlay::Root(Hive hive) const
{
    const auto& root = roots_[static_cast<std::size_t>(hive)];
    return root ? &*root : nullptr;
}

HxVirtualRegistryKey& RegistryOverlay::FindOrAddRoot(Hive hive)
{
    auto& root = roots_[static_cast<std::size_t>(hive)];
    return root ? *root : root.emplace();
}

bool RegistryOverlay::IsEmpty() const
{
    return std::ranges::none_of(roots_, [](const auto& root) { return root.has_value(); });
}

} // namespace HXU
