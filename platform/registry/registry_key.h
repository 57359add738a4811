#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hx {

/// A named text. The default value of a key has an empty name.
struct RegistryValue {
    std::u16string name;
    std::u16string text;

    bool operator==(const RegistryValue&) const = default;
};

/// A key with its values and all the keys below it. Names match without regard to case, and a path
/// joins names with backslashes. Adding or removing a key moves its siblings.
class RegistryKey {
public:
    /// The most names that a path may have.
    static constexpr std::size_t kMaxDepth = 512;

    explicit RegistryKey(std::u16string_view name = u"") : name_(name) {}

    const std::u16string& Name() const { return name_; }

    /// Sorted by name.
    std::span<const RegistryKey> Subkeys() const { return subkeys_; }

    /// In the order in which they were first set.
    std::span<const RegistryValue> Values() const { return values_; }

    /// Null if there is no such key. An empty path finds this key.
    const RegistryKey* Find(std::u16string_view path) const;
    RegistryKey* Find(std::u16string_view path);

    /// The text of a value of this key.
    std::optional<std::u16string> Value(std::u16string_view name = {}) const;

    /// The text of a value of the key at `path`.
    std::optional<std::u16string> ValueAt(std::u16string_view path,
                                          std::u16string_view name = {}) const;

    /// The key at `path`, created with its parents if need be. A name with a control character, or
    /// a path that is too deep, is E_INVALIDARG.
    RegistryKey& Create(std::u16string_view path);

    /// The key of that name right below this one, created if need be. A name that is empty, holds
    /// a backslash or a control character is E_INVALIDARG.
    RegistryKey& Child(std::u16string_view name);

    /// Removes the key at `path`, if there is one, with all below it.
    void Remove(std::u16string_view path);

    RegistryKey& SetValue(std::u16string_view name, std::u16string_view text);
    RegistryKey& SetValue(RegistryValue value);
    void RemoveValue(std::u16string_view name);

    bool operator==(const RegistryKey&) const = default;

private:
    std::u16string name_;
    std::vector<RegistryValue> values_;
    std::vector<RegistryKey> subkeys_;
};

} // namespace hx
