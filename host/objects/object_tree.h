#pragma once

#include "host/objects/class_catalog.h"
#include "host/objects/item.h"
#include "host/objects/user_measures.h"

#include <cstdint>
#include <optional>
#include <string>

namespace hx::host {

/// The tree of items as a whole: it finds items, and creates them with their objects.
class ObjectTree {
public:
    explicit ObjectTree(IHxHostApplication& application);

    Item& Root() const { return *root_; }
    ClassCatalog& Classes() { return classes_; }
    UserMeasures& Measures() { return userMeasures_; }

    /// The item of an object, or else the root.
    ComPtr<Item> ItemOrRoot(IUnknown* object) const;

    /// The owner's child, or the extended property as the owner sees it, created on demand.
    ComPtr<Item> Find(Item& owner, MemberKey key);

    /// IHxHostApplication::CreateItem.
    ComPtr<Item> FindOrCreate(Item& owner, std::u16string_view name, std::u16string_view category);

    /// IHxEngine::CreateObject.
    ComPtr<IUnknown> CreateObject(std::u16string_view className, Item& parent,
                                  std::u16string_view name);

    /// Gives an object an item that goes when the object does.
    static ComPtr<Item> AttachForCaller(IUnknown& object, std::shared_ptr<const ClassInfo> info,
                                        Item& parent);

    /// A value item, in place of the one that has its name or its identifier.
    static ComPtr<Item> ReplaceValueItem(Item& owner, Member description);

    /// Leaves nothing but the root.
    void Clear();

private:
    /// Asked once the owner's children lack the key.
    ComPtr<Item> FindDeclared(Item& owner, MemberKey key);
    ComPtr<Item> FindUserMeasure(Item& owner, Member member);
    ComPtr<Item> Provide(Item& owner, Item::SharedMember member);
    ComPtr<Item> CreateChild(Item& parent, Item::SharedMember member);
    /// ResolveClass, which the last name asked for is spared while the registry stays as it was:
    /// a file may have a calibration made by name for each of its images.
    CLSID Resolve(std::u16string_view className);

    struct ResolvedClass {
        std::u16string name;
        CLSID clsid{};
        std::uint64_t revision = 0;
    };

    ComPtr<Item> root_;
    ClassCatalog classes_;
    UserMeasures userMeasures_;
    std::optional<ResolvedClass> lastResolved_;
};

/// IHxHostApplication::CheckName; `name` becomes the checked name.
hxNameCheck MakeNameUnique(std::u16string& name, const Item& owner, std::u16string_view prefix);

} // namespace hx::host
