#pragma once

#include "platform/text/strings.h"

#include <optional>
#include <unordered_map>

namespace hx::region {

/// The name with spaces for what cannot be shown, none at its ends, and of a length that a saved
/// list can hold.
std::u16string CleanItemName(std::u16string_view name);

/// The names in a list, without regard to case, and the index of the first item with each.
class ItemNames {
public:
    /// An empty name matches nothing.
    void Insert(std::u16string name, int32_t index);
    std::optional<int32_t> Find(std::u16string_view name) const;

    /// Counts up the number at the end of a clean name until it is free: "Cell", "Cell2", "Cell3".
    std::u16string Unused(std::u16string name) const;

private:
    std::unordered_map<std::u16string, int32_t, HashNoCase, EqualNoCase> indices_;
};

} // namespace hx::region
