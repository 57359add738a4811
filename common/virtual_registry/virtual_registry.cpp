#include "common/virtual_registry/virtual_registry.h"

#include "common/virtual_registry/reg_file.h"
#include "platform/files/file.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/text/strings.h"

#include <unordered_set>

namespace HXU {
namespace {

namespace fs = std::filesystem;

using NameSet = std::unordered_set<std::u16string_view, hx::HashNoCase, hx::EqualNoCase>;

/// A key that keeps the tree of `owner` alive; null stays null.
template <class Key, class Owner>
std::shared_ptr<const Key> KeyIn(const std::shared_ptr<Owner>& owner, const Key* key)
{
    return key ? std::shared_ptr<const Key>(owner, key) : nullptr;
}

HxVirtualRegistryValue TextValue(std::u16string_view name, std::u16string text)
{
    return {std::u16string(name), RegistryType::Text, std::move(text)};
}

std::vector<fs::path> FilesNamedBy(const fs::path& path)
{
    if (hx::FileExists(path))
        return {path};
    if (hx::FolderExists(path))
        return hx::ListFiles(path, u"*.reg");
    return hx::ListFiles(path.parent_path(), hx::PathText(path.filename()));
}

} // namespace

VirtualKey VirtualKey::OpenKey(std::u16string_view path) const
{
    VirtualKey key;
    if (overlay_)
        key.overlay_ = KeyIn(overlay_, overlay_->FindKey(path));
    if (real_)
        key.real_ = KeyIn(real_, real_->Find(path));
    return key;
}

std::vector<std::u16string> VirtualKey::EnumKeys() const
{
    std::vector<std::u16string> names;
    NameSet hidden;
    if (overlay_) {
        for (const HxVirtualRegistryKey& subkey : overlay_->subkeys) {
            names.push_back(subkey.name);
            hidden.insert(subkey.name);
        }
    }
    if (real_) {
        for (const hx::RegistryKey& subkey : real_->Subkeys()) {
            if (!hidden.contains(subkey.Name()))
                names.push_back(subkey.Name());
        }
    }
    return names;
}

std::vector<HxVirtualRegistryValue> VirtualKey::EnumValues() const
{
    std::vector<HxVirtualRegistryValue> values;
    NameSet hidden;
    if (overlay_) {
        values = overlay_->values;
        for (const HxVirtualRegistryValue& value : overlay_->values)
            hidden.insert(value.name);
    }
    if (real_) {
        for (const hx::RegistryValue& value : real_->Values()) {
            if (!hidden.contains(value.name))
                values.push_back(TextValue(value.name, value.text));
        }
    }
    return values;
}

VirtualKey::Info VirtualKey::QueryInfoKey() const
{
    Info info;
    for (const std::u16string& name : EnumKeys()) {
        ++info.subkeyCount;
        info.longestSubkeyName = std::max(info.longestSubkeyName, name.size());
    }
    for (const HxVirtualRegistryValue& value : EnumValues()) {
        ++info.valueCount;
        info.longestValueName = std::max(info.longestValueName, value.name.size());
        info.longestValueData = std::max(info.longestValueData, value.Size());
    }
    return info;
}

std::optional<HxVirtualRegistryValue> VirtualKey::QueryValue(std::u16string_view name) const
{
    if (overlay_) {
        if (name.empty())
            return TextValue(name, overlay_->defaultText);
        if (const HxVirtualRegistryValue* value = overlay_->FindValue(name))
            return *value;
    }
    if (std::optional<std::u16string> text = real_ ? real_->Value(name) : std::nullopt)
        return TextValue(name, std::move(*text));
    return std::nullopt;
}

std::optional<std::u16string> VirtualKey::QueryText(std::u16string_view name) const
{
    const std::optional<HxVirtualRegistryValue> value = QueryValue(name);
    if (!value || !value->Text())
        return std::nullopt;
    return *value->Text();
}

HxVirtualRegistry& HxVirtualRegistry::OfThisLibrary()
{
    static HxVirtualRegistry registry(hx::Registry::System());
    return registry;
}

bool HxVirtualRegistry::IsLoaded() const
{
    return Overlay() != nullptr;
}

void HxVirtualRegistry::LoadFiles(const fs::path& path)
{
    const std::vector<fs::path> files = FilesNamedBy(path);
    const std::lock_guard lock(mutex_);
    RegistryOverlay overlay = overlay_ ? *overlay_ : RegistryOverlay();
    for (const fs::path& file : files) {
        const std::optional<hx::Bytes> content = hx::TryReadWholeFile(file);
        if (!content)
            break;
        ParseRegFile(*content, overlay);
    }
    if (!overlay.IsEmpty())
        overlay_ = std::make_shared<RegistryOverlay>(std::move(overlay));
}

VirtualKey HxVirtualRegistry::OpenKey(Hive hive, std::u16string_view path) const
{
    VirtualKey root;
    if (const auto overlay = Overlay())
        root.overlay_ = KeyIn(overlay, overlay->Root(hive));
    if (hive == Hive::ClassesRoot)
        root.real_ = real_.Root();
    return root.OpenKey(path);
}

std::shared_ptr<const RegistryOverlay> HxVirtualRegistry::Overlay() const
{
    const std::lock_guard lock(mutex_);
    return overlay_;
}

} // namespace HXU
