#pragma once

#include "platform/automation/variant.h"

#include <unordered_map>

namespace hx::host {

/// Values by key and group, in the order in which they were first set.
class AttributeMap {
public:
    struct Entry {
        /// "group::key", or the key alone in the empty group.
        std::u16string qualifiedKey;
        Variant value;
    };

    /// Null when absent.
    const Variant* Find(std::u16string_view key, std::u16string_view group = {}) const;
    void Set(std::u16string_view key, std::u16string_view group, Variant value);

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::u16string, std::size_t> positions_;
};

} // namespace hx::host
