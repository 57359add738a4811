#pragma once

#include "HxRegionLib/features/list/item_names.h"
#include "interfaces/HxRegionLib/features_list.h"
#include "interfaces/host/item.h"

namespace hx::region {

/// What a list is to make an item from.
struct ItemSource {
    api::Unknown object;
    std::u16string name;
    hxHowToAddFeaturesList how = hxhtaflDefault;
    Variant selector = {};
    Variant extraInfo = {};
};

/// A copy of features or of an overlay. Its item in the host's tree owns it and has its name.
struct ListItem {
    api::ObjMgrItem hostItem;
    Variant extraInfo;

    std::u16string Name() const { return hostItem.DisplayName(); }
    /// Null when someone has taken it out of the host's tree.
    api::Dispatch Object() const { return api::Dispatch::TryQuery(hostItem.Target()); }
};

/// The family of a features object, hxftGraphOverlay for an overlay, and otherwise hxftEmptyAny.
hxFeaturesType FamilyOf(IUnknown* object);

/// The items of a list. They leave the host's tree when they leave the list.
class ListItems {
public:
    /// The prefix keeps the names of the host's items apart from those of other lists.
    explicit ListItems(std::u16string namePrefix) : namePrefix_(std::move(namePrefix)) {}
    ListItems(const ListItems&) = delete;
    ListItems& operator=(const ListItems&) = delete;
    ~ListItems() { Clear(); }

    std::span<const ListItem> All() const { return items_; }
    LONG Count() const { return static_cast<LONG>(items_.size()); }

    /// The names as they are now: the host's items can be renamed behind the list's back.
    ItemNames Names() const;

    /// By name, object, host item or index. An index out of range is E_INVALIDARG.
    std::optional<LONG> Find(const VARIANT& key) const;

    /// Puts a copy of the source, which has a family and a clean name, under `parent` in the host's
    /// tree and gives its index. `names` is kept up to date. A failure changes nothing.
    LONG Add(const ItemSource& source, const api::ObjMgrItem& parent, ItemNames& names);

    /// Tells whether anything moved.
    bool Move(LONG from, LONG to);
    void Remove(LONG index);
    void Clear() noexcept;

private:
    void CheckIndex(LONG index) const;
    std::optional<LONG> FindObject(IUnknown* object) const;

    std::u16string namePrefix_;
    std::vector<ListItem> items_;
};

} // namespace hx::region
