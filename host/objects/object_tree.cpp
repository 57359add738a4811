#include "host/objects/object_tree.h"

#include "interfaces/host/errors.h"
#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "platform/text/encoding.h"

#include <algorithm>
#include <cstring>

namespace hx::host {
namespace {

/// The kind of the item of a collection of measurements. These are its siblings, not its children.
constexpr std::u16string_view kMeasuresKind = u"MeasuresCollection";

/// The owner's child, unless that has been emptied of its object; then it is made anew.
ComPtr<Item> UsableChild(Item& owner, MemberKey key)
{
    const ComPtr<Item> child = owner.Child(key);
    if (!child || child->Description().role != Role::Object || child->Target())
        return child;
    child->Discard();
    // A sibling that works with the member may have asked for it again.
    return owner.IsAlive() ? owner.Child(key) : nullptr;
}

} // namespace

ObjectTree::ObjectTree(IHxHostApplication& application)
    : root_(Item::Create(application, {.id = hxhsObjectRegistry, .name = u"Engine"}))
{
}

ComPtr<Item> ObjectTree::ItemOrRoot(IUnknown* object) const
{
    const ComPtr<Item> item = Item::Of(object);
    return item ? item : root_;
}

ComPtr<Item> ObjectTree::Find(Item& owner, MemberKey key)
{
    if (const UserMeasures::Entry* entry = userMeasures_.Find(key)) {
        if (ComPtr<Item> item = FindUserMeasure(owner, entry->member))
            return item;
    }
    const ComPtr<Item> child = UsableChild(owner, key);
    return child ? child : FindDeclared(owner, key);
}

ComPtr<Item> ObjectTree::FindOrCreate(Item& owner, std::u16string_view name,
                                      std::u16string_view category)
{
    Require(!name.empty(), E_INVALIDARG);
    const ComPtr<Item> item = Find(owner, {.name = name});
    if (item || !EqualsNoCase(category, kUserCategory))
        return item;
    return owner.AddChild(
        {0, std::u16string(name), std::u16string(kUserCategory), Role::Value, hxvtVariant});
}

ComPtr<IUnknown> ObjectTree::CreateObject(std::u16string_view className, Item& parent,
                                          std::u16string_view name)
{
    const CLSID clsid = Resolve(className);
    if (name.empty()) {
        const ComPtr<IUnknown> object = hx::CreateObject(clsid);
        if (TryQuery<IHxHasObject>(object.Get()))
            AttachForCaller(*object, classes_.Describe(clsid), parent);
        return object;
    }

    ComPtr<Item> item = UsableChild(parent, {.name = name});
    if (!item)
        item = FindDeclared(parent, {.name = name});
    if (!item || item->Parent() != &parent)
        item = CreateChild(
            parent, std::make_shared<const Member>(Member{.name = std::u16string(name),
                                                          .className = std::u16string(className)}));
    Require(item->Class() && item->Class()->clsid == clsid, hxheNameInUse);
    return item->Target();
}

ComPtr<Item> ObjectTree::AttachForCaller(IUnknown& object, std::shared_ptr<const ClassInfo> info,
                                         Item& parent)
{
    const auto link = api::HasObject::Query(&object);
    ComPtr<Item> item = parent.AddChild(Member{});
    item->Connect(object, std::move(info));
    link.SetStateFlags(LONG{hxosItemHeld} | (link.StateFlags() & hxosPinned));
    return item;
}

ComPtr<Item> ObjectTree::ReplaceValueItem(Item& owner, Member description)
{
    // The identifier may be a negative mark, which the owner has no index of.
    for (const ComPtr<Item>& child : owner.Children()) {
        const bool same =
            (description.id != 0 && child->Id() == description.id) ||
            (!description.name.empty() && EqualsNoCase(child->Name(), description.name));
        if (same && child->Description().role == Role::Value)
            child->Discard();
    }
    description.role = Role::Value;
    return owner.AddChild(std::move(description));
}

void ObjectTree::Clear()
{
    root_->DiscardChildren();
    const UserMeasures withdrawn = std::exchange(userMeasures_, {});
}

ComPtr<Item> ObjectTree::FindDeclared(Item& owner, MemberKey key)
{
    // Only the nearest object that has measurements gives any: the reference features of regions
    // must not be handed those of the regions.
    bool measurementsPassed = false;
    for (Item* level = &owner; level; level = level->Parent()) {
        if (!level->Class())
            continue;
        if (const Member* member = level->Class()->Find(key)) {
            if (measurementsPassed && member->category == kMeasurementCategory)
                return nullptr;
            // The owner's children lack this identifier: every extended property that a library
            // gives a new object is asked for so.
            if (level == &owner && key.id != 0 && key.id == member->id)
                return owner.IsAlive() ? CreateChild(owner, owner.ClassMember(*member)) : nullptr;
            return Provide(*level, level->ClassMember(*member));
        }
        measurementsPassed = measurementsPassed || level->Class()->HasMeasurements();
    }
    return nullptr;
}

/// Null where the measurement does not apply.
ComPtr<Item> ObjectTree::FindUserMeasure(Item& owner, Member member)
{
    Item& measured = owner.HasType(kMeasuresKind) && owner.Parent() ? *owner.Parent() : owner;

    // Asking for the name before it was registered has left an empty value behind.
    const ComPtr<Item> namesake = measured.Child({.name = member.name});
    if (namesake && namesake->Id() != member.id) {
        if (namesake->Description().role != Role::Value || !namesake->Value().IsEmpty())
            return nullptr;
        namesake->Discard();
    }

    try {
        return Provide(measured, std::make_shared<const Member>(std::move(member)));
    } catch (const Error& error) {
        if (error.Code() != hxheConnectionRefused)
            throw;
        return nullptr;
    }
}

ComPtr<Item> ObjectTree::Provide(Item& owner, Item::SharedMember member)
{
    const ComPtr<Item> child = UsableChild(owner, {member->id});
    return child || !owner.IsAlive() ? child : CreateChild(owner, std::move(member));
}

// The item can be found before its object is connected, since connecting may ask for it.
ComPtr<Item> ObjectTree::CreateChild(Item& parent, Item::SharedMember member)
{
    if (member->role != Role::Object)
        return parent.AddChild(std::move(member));

    const CLSID clsid = Resolve(member->className);
    const ComPtr<IUnknown> object = hx::CreateObject(clsid);
    auto info = classes_.Describe(clsid);
    ComPtr<Item> item = parent.AddChild(std::move(member));
    item->Connect(*object, std::move(info));
    return item;
}

CLSID ObjectTree::Resolve(std::u16string_view className)
{
    const std::uint64_t revision = Registry::System().Revision();
    // Compared as bytes, which the comparison of 16-bit characters does one by one.
    const auto same = [&](const std::u16string& name) {
        return name.size() == className.size() &&
               std::memcmp(name.data(), className.data(), name.size() * sizeof(char16_t)) == 0;
    };
    if (lastResolved_ && lastResolved_->revision == revision && same(lastResolved_->name))
        return lastResolved_->clsid;
    const CLSID clsid = ResolveClass(className);
    lastResolved_ = {std::u16string(className), clsid, revision};
    return clsid;
}

hxNameCheck MakeNameUnique(std::u16string& name, const Item& owner, std::u16string_view prefix)
{
    const std::u16string base(Trim(name));
    const auto isShown = [](char16_t c) { return c == u' ' || IsGraphic(c); };
    if (base.empty() || !std::ranges::all_of(base, isShown)) {
        name.clear();
        return hxncRefused;
    }

    std::u16string candidate = base;
    for (int number = 2; owner.Child({.name = std::u16string(prefix) + candidate}); ++number)
        candidate = base + u'_' + FromUtf8(std::to_string(number));
    return std::exchange(name, candidate) == candidate ? hxncAccepted : hxncChanged;
}

} // namespace hx::host
