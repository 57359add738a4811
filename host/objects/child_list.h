#pragma once

#include "host/objects/child_index.h"
#include "host/objects/class_info.h"
#include "platform/com/com_ptr.h"
#include "platform/text/strings.h"

#include <list>
#include <unordered_map>

namespace hx::host {

class Item;

/// Owns the children of an item. Adding, finding and removing one take constant time.
class ChildList {
public:
    ChildList();
    ~ChildList();

    /// A name or an identifier that is taken keeps leading to the child that had it first.
    void Add(Item& child);
    void Remove(Item& child);

    /// Call it before the child takes the new identifier.
    void ChangeId(Item& child, DISPID id);

    /// Only names that are not empty and identifiers above 0 are found.
    Item* Find(MemberKey key) const;

    /// Oldest first.
    std::vector<ComPtr<Item>> Snapshot() const;

private:
    using Children = std::list<ComPtr<Item>>;

    struct ByName {
        using Key = std::u16string_view;
        static std::size_t Hash(Key name);
        static bool Matches(const Item& item, Key name, std::size_t hash);
    };

    struct ById {
        using Key = DISPID;
        /// One to one, so that equal hashes are equal identifiers.
        static std::size_t Hash(Key id);
        static bool Matches(const Item&, Key, std::size_t) { return true; }
    };

    Children children_;
    std::unordered_map<const Item*, Children::iterator> positions_;
    ChildIndex<ByName> byName_;
    ChildIndex<ById> byId_;
};

} // namespace hx::host
