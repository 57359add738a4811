#pragma once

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

    Children children_;
    std::unordered_map<const Item*, Children::iterator> positions_;
    std::unordered_map<std::u16string, Item*, HashNoCase, EqualNoCase> byName_;
    std::unordered_map<DISPID, Item*> byId_;
};

} // namespace hx::host
