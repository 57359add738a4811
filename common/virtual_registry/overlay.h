#pragma once

// Registry keys that come from text files in the syntax of registry exports.

#include "platform/base/byte_order.h"

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace HXU {

enum class Hive { LocalMachine, ClassesRoot, CurrentUser };

/// The numbers are those of the registry.
enum class RegistryType {
    None = 0,
    Text = 1,
    ExpandableText = 2,
    Binary = 3,
    Dword = 4,
    TextList = 7,
    Qword = 11,
};

struct HxVirtualRegistryValue {
    using Data = std::variant<std::monostate, std::u16string, hx::Bytes, std::uint32_t,
                              std::vector<std::u16string>, std::uint64_t>;

    std::u16string name;
    RegistryType type = RegistryType::None;
    Data data = {};

    /// Null unless the value is a text, expandable or not.
    const std::u16string* Text() const { return std::get_if<std::u16string>(&data); }

    /// The bytes that the data take in the registry's 8-bit layout, with terminators.
    std::size_t Size() const;
};

/// Names match without regard to case, and keep the spelling and the order in which they first
/// came.
struct HxVirtualRegistryKey {
    std::u16string name;
    std::u16string defaultText = {};
    std::vector<HxVirtualRegistryValue> values = {};
    std::vector<HxVirtualRegistryKey> subkeys = {};

    /// The key at a path of names joined by backslashes, or null. An empty path finds this key.
    const HxVirtualRegistryKey* FindKey(std::u16string_view path) const;
    const HxVirtualRegistryValue* FindValue(std::u16string_view valueName) const;

    HxVirtualRegistryKey& FindOrAddSubkey(std::u16string_view subkeyName);
    void SetValue(HxVirtualRegistryValue value);
};

/// The trees of the three hives. A hive has none until a file names it.
class RegistryOverlay {
public:
    const HxVirtualRegistryKey* Root(Hive hive) const;
    HxVirtualRegistryKey& FindOrAddRoot(Hive hive);
    bool IsEmpty() const;

private:
    std::array<std::optional<HxVirtualRegistryKey>, 3> roots_;
};

} // namespace HXU
