#pragma once

#include "host/objects/compact_text.h"
#include "host/objects/shared_text.h"
#include "platform/automation/variant.h"

#include <memory>
#include <unordered_map>

namespace hx::host {

/// Values by key and group, in the order in which they were first set. Most maps hold a few
/// values, and are searched in order; a longer one is indexed when it is first searched.
class AttributeMap {
public:
    struct Entry {
        /// "group::key", or the key alone in the empty group; shared with the maps that were
        /// given the same key lately.
        CompactText qualifiedKey;
        Variant value;
    };

    AttributeMap();
    AttributeMap(const AttributeMap& other);
    AttributeMap(AttributeMap&& other) noexcept;
    AttributeMap& operator=(const AttributeMap& other);
    AttributeMap& operator=(AttributeMap&& other) noexcept;
    ~AttributeMap();

    /// "group::key", or the key alone in the empty group or where it already names the group.
    static std::u16string Qualify(std::u16string_view key, std::u16string_view group);
    /// Whether `qualified` is what Qualify makes of the key and the group, without making it.
    /// Most keys are given in the empty group, and compared as they are, in place.
    static bool IsQualifiedAs(std::u16string_view qualified, std::u16string_view key,
                              std::u16string_view group)
    {
        return group.empty() ? SameText(qualified, key)
                             : IsQualifiedInGroupAs(qualified, key, group);
    }
    /// The qualified key, as one of the keys given lately if it is among them: the images of a
    /// set, and the frames of an image, are given the same few keys one after the other.
    static CompactText SharedKey(std::u16string_view key, std::u16string_view group);

    /// Null when absent.
    const Variant* Find(std::u16string_view key, std::u16string_view group = {}) const;
    void Set(std::u16string_view key, std::u16string_view group, Variant value);
    /// Makes room for `count` entries in all.
    void Reserve(std::size_t count) { entries_.reserve(count); }

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    /// SharedKey where the key is not the one given last.
    [[gnu::noinline]] static CompactText SharedKeyAfterTheLast(std::u16string_view key,
                                                               std::u16string_view group);
    static bool IsQualifiedInGroupAs(std::u16string_view qualified, std::u16string_view key,
                                     std::u16string_view group);

    /// Of the entries' keys, which stay where they are as the entries move.
    using Index = std::unordered_map<std::u16string_view, std::size_t>;

    /// The entry's position, or the number of entries.
    std::size_t Position(std::u16string_view key, std::u16string_view group) const;

    std::vector<Entry> entries_;
    /// Made when a long map is first searched, and kept up from then on.
    mutable std::unique_ptr<Index> index_;
};

} // namespace hx::host
