#pragma once

#include "host/objects/child_index.h"
#include "host/objects/class_info.h"
#include "platform/com/com_ptr.h"
#include "platform/text/strings.h"

#include <memory>
#include <span>

namespace hx::host {

class Item;

/// Owns the children of an item, oldest first. Most items have none or one, which is kept in place;
/// a short list is searched in order, and a long one gets its indexes when it is first searched.
/// Adding, finding and removing a child take constant time.
class ChildList {
public:
    ChildList();
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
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
    /// Oldest first, with a null where a child left: for a walk that changes no list of children
    /// and calls out to no object, which needs no snapshot.
    std::span<const ComPtr<Item>> Slots() const;

private:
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

    struct Indexes {
        ChildIndex<ByName> byName;
        ChildIndex<ById> byId;
        /// A child was added whose name or identifier another had: when that one goes, the index
        /// no longer knows who is next, and is made again.
        bool shadows = false;

        void Insert(Item& child);
    };

    struct Body;

    Item* FindInOrder(MemberKey key) const;
    void Compact();

    /// The only child while there is no body; a second child makes the body, which then holds all.
    ComPtr<Item> only_;
    std::unique_ptr<Body> body_;
};

} // namespace hx::host
