#include "host/objects/item.h"

#include "interfaces/host/errors.h"
#include "platform/automation/dispatch.h"
#include "platform/base/scope.h"

namespace hx::host {
namespace {

Variant ObjectValue(IUnknown* object)
{
    if (const auto dispatch = TryQuery<IDispatch>(object); dispatch || !object)
        return dispatch.Get();
    return object;
}

} // namespace

Item::Item(IHxHostApplication& application, SharedMember description)
    : description_(std::move(description)), id_(description_->id)
{
    application_ = &application;
}

void Item::FinalRelease() noexcept
{
    ToHResult([&] { DiscardChildren(); });
}

namespace {

ComPtr<Item> ImplementationOfItem(IUnknown* object)
{
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(Item::kImplementationIid, &found)))
        return nullptr;
    return ComPtr<Item>::Attach(static_cast<Item*>(static_cast<IHxObjMgrItem*>(found)));
}

} // namespace

ComPtr<Item> Item::Of(IUnknown* object)
{
    if (ComPtr<Item> item = ImplementationOfItem(object))
        return item;
    const auto link = api::HasObject::TryQuery(object);
    return link ? ImplementationOfItem(link.Object().Raw()) : nullptr;
}

std::uint64_t Item::ChildDeaths()
{
    Extras& extras = Extra();
    if (extras.childDeaths == kNotCounted)
        extras.childDeaths = deaths_;
    return extras.childDeaths;
}

IUnknown* Item::FindInterface(REFIID iid)
{
    // First, since the tree asks for it far more often than a caller asks for anything else.
    if (iid == kImplementationIid)
        return static_cast<IHxObjMgrItem*>(this);
    return Service::FindInterface(iid);
}

bool Item::HasType(std::u16string_view typeName) const
{
    if (typeName.empty())
        return false;
    return (extras_ && EqualsNoCase(typeName, extras_->kind.View())) ||
           (class_ &&
            (EqualsNoCase(typeName, class_->name) || EqualsNoCase(typeName, class_->hostType)));
}

ComPtr<Item> Item::AddChild(Member description)
{
    // Most items are made for an object of their own, and have nothing to describe.
    static const SharedMember kPlain = std::make_shared<const Member>();
    const bool plain = description.id == 0 && description.name.empty() &&
                       description.category.empty() && description.role == Role::Object &&
                       description.valueType == kPlain->valueType && description.className.empty();
    return AddChild(plain ? kPlain : std::make_shared<const Member>(std::move(description)));
}

ComPtr<Item> Item::AddChild(SharedMember description)
{
    RequireRoomFor(description->name, description->id);
    ComPtr<Item> child = Create(*application_, std::move(description));
    child->Reparent(this);
    return child;
}

bool Item::LinkWhenLookedAt(SharedMember member, ComPtr<Item> linked)
{
    const bool ofClass = !member.owner_before(class_) && !class_.owner_before(member);
    if (!alive_ || !linked || member->role != Role::WeakLink || !class_ || !ofClass)
        return false;
    if (waitingMember_) {
        if (waitingMember_->id != member->id || waitingMember_->name != member->name)
            return false;
        waitingLink_ = std::move(linked);
        return true;
    }
    if (children_.Find({.name = member->name}) || children_.Find({.id = member->id}))
        return false;
    waitingMember_ = member.get();
    waitingLink_ = std::move(linked);
    return true;
}

void Item::MakeLinkNow()
{
    SharedMember member = ClassMember(*std::exchange(waitingMember_, nullptr));
    ComPtr<Item> linked = std::move(waitingLink_);
    const ComPtr<Item> child = Create(*application_, std::move(member));
    child->Reparent(this);
    child->SetLink(std::move(linked));
}

// Operators keep uncounted pointers to their ancestors and siblings. So every object is first told
// to disconnect, and only then is any of them released.
void Item::Discard()
{
    Require(!IsRoot(), hxheWrongState, "The root item cannot be removed.");
    const ComPtr<Item> parent = parent_;
    const ComPtr<Item> self = this;
    if (alive_ && parent && parent->alive_)
        EvacuateTo(*parent);
    if (!alive_)
        return;

    const bool wasMemberObject = description_->role == Role::Object && Id() > 0 &&
                                 (binding_.IsConnected() || !value_.IsEmpty());
    if (children_.Slots().empty()) {
        // Most items have no children, and need no lists of what they held.
        alive_ = 0;
        ++deaths_;
        if (parent)
            parent->NoteChildDeath();
        Variant object(binding_.Disconnect(*this));
        Variant value = TakeContents();
        if (wasMemberObject && parent)
            parent->AnnounceMove();
        object.Clear();
        value.Clear();
        return;
    }
    std::vector<ComPtr<Item>> items;
    items.reserve(SubtreeSize());
    MarkDead(items);
    // Each item gives its object, and then each its value, which few items keep: a file's sets
    // have a great many items, and these lists add to the most memory that the file takes.
    std::vector<ComPtr<IUnknown>> objects;
    objects.reserve(items.size());
    for (const ComPtr<Item>& item : items)
        objects.push_back(item->binding_.Disconnect(*item));
    std::vector<Variant> values;
    for (const ComPtr<Item>& item : items) {
        if (Variant value = item->TakeContents(); !value.IsEmpty())
            values.push_back(std::move(value));
    }

    // The siblings may have been working with the member, as they do with an area of interest.
    if (wasMemberObject && parent)
        parent->AnnounceMove();
    for (ComPtr<IUnknown>& object : objects)
        object = nullptr;
    for (Variant& value : values)
        value.Clear();
}

void Item::DiscardChildren()
{
    ForgetWaitingLink();
    // Those that are held by their objects move up a level with each round.
    for (auto children = children_.Snapshot(); !children.empty(); children = children_.Snapshot()) {
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            (*child)->Discard();
            (*child)->Reparent(nullptr);
        }
    }
}

IUnknown* Item::Target() const
{
    if (link_)
        return link_->Target();
    return description_->role == Role::Object ? binding_.Object() : ObjectOf(value_);
}

void Item::SetClass(std::shared_ptr<const ClassInfo> info)
{
    if (waitingMember_ && info != class_)
        MakeLinkNow();
    class_ = std::move(info);
}

void Item::Connect(IUnknown& object, std::shared_ptr<const ClassInfo> info)
{
    ScopeExit undo([self = ComPtr(this)] { self->Discard(); });
    SetClass(std::move(info));
    binding_.Connect(object, *this);
    undo.Dismiss();
}

Variant Item::Value() const
{
    if (link_)
        return link_->Value();
    return description_->role == Role::Value ? value_ : ObjectValue(Target());
}

Variant* Item::KeptValue()
{
    if (link_)
        return link_->KeptValue();
    return description_->role == Role::Value ? &value_ : nullptr;
}

void Item::SetValue(const VARIANT& value)
{
    Require(alive_ || IsMissing(value), hxheNotConnected);
    if (description_->role == Role::Object)
        return ReplaceObject(value);

    IUnknown* object = ObjectOf(value);
    if (const ComPtr<Item> linked = IsLink() ? Of(object) : nullptr)
        return SetLink(linked);
    link_ = nullptr;
    value_ = IsMissing(value) ? Variant() : Variant::ValueOf(value);
}

void Item::SetId(DISPID id)
{
    if (parent_ && id != Id()) {
        parent_->RequireRoomFor({}, id);
        parent_->children_.ChangeId(*this, id);
    }
    id_ = id;
}

void Item::SetLink(ComPtr<Item> linked)
{
    Require(alive_ && IsLink(), hxheWrongState, "The item is not a link.");
    for (const Item* next = linked.Get(); next; next = next->link_.Get())
        Require(next != this, E_INVALIDARG, "A link cannot lead to itself.");

    const bool keepsAlive = linked && description_->role == Role::Link && !IsAtOrBelow(*linked);
    Variant kept = keepsAlive ? Variant(linked->Target()) : Variant();
    link_ = std::move(linked);
    value_ = std::move(kept);
}

void Item::MoveTo(Item& parent)
{
    if (&parent == parent_)
        return;
    Require(alive_, hxheNotConnected);
    Require(!IsRoot() && !parent.IsAtOrBelow(*this), E_INVALIDARG,
            "An item cannot be moved below itself.");
    parent.RequireRoomFor(Name(), Id());
    Reparent(&parent);
    AnnounceMove();
}

bool Item::IsLink() const
{
    return description_->role == Role::Link || description_->role == Role::WeakLink;
}

bool Item::IsRoot() const
{
    return alive_ && !parent_ && description_->role == Role::Object;
}

bool Item::IsAtOrBelow(const Item& other) const
{
    return this == &other || (parent_ && parent_->IsAtOrBelow(other));
}

void Item::RequireRoomFor(std::u16string_view name, DISPID id) const
{
    Require(alive_, hxheNotConnected);
    Require(!Child({.name = name}) && !Child({.id = id}), hxheNameInUse);
}

Item::Extras& Item::Extra()
{
    if (!extras_)
        extras_ = std::make_unique<Extras>();
    return *extras_;
}

void Item::ReplaceObject(const VARIANT& value)
{
    const ComPtr<IUnknown> object = ObjectOf(value);
    const VARTYPE type = Dereferenced(value).vt;
    Require(IsMissing(value) || type == VT_DISPATCH || type == VT_UNKNOWN, hxheObjectRequired);
    if (IsSameObject(object.Get(), Target()))
        return;
    Require(!IsRoot(), hxheWrongState, "The root item cannot be given another object.");

    if (!object) {
        // An object that holds its item empties it only when it is dying or moving.
        const bool wasHeld = binding_.IsHeldByObject();
        const ComPtr<IUnknown> previous = binding_.Disconnect(*this);
        if (!wasHeld)
            value_ = previous;
        return;
    }

    Require(binding_.MayBeReplacedBy(*object, *this), hxheConnectionRefused);
    Binding::RequireAcceptance(*object, *this);
    DiscardChildren();
    const ComPtr<IUnknown> previous = binding_.Disconnect(*this);
    Connect(*object, class_);
    parent_->AnnounceMove();
}

void Item::Reparent(Item* parent)
{
    // Leaving a parent may let go of the last reference to the item, which a new item has not.
    ComPtr<Item> self;
    if (Item* previous = std::exchange(parent_, parent)) {
        self = this;
        previous->children_.Remove(*this);
    }
    if (parent) {
        parent->MakeWaitingLink();
        parent->children_.Add(*this);
    }
}

void Item::AnnounceMove()
{
    if (!alive_)
        return;
    binding_.AnnounceMove(*this);
    for (const ComPtr<Item>& child : children_.Snapshot())
        child->AnnounceMove();
}

std::size_t Item::SubtreeSize() const
{
    std::size_t size = 1;
    for (const ComPtr<Item>& child : children_.Slots()) {
        if (child)
            size += child->SubtreeSize();
    }
    return size;
}

bool Item::HasHeldDescendant() const
{
    for (const ComPtr<Item>& child : children_.Slots()) {
        if (child && (child->binding_.IsHeldByObject() || child->HasHeldDescendant()))
            return true;
    }
    return false;
}

/// Moves out the descendants that belong to a caller, such as the duplicate of a collection.
void Item::EvacuateTo(Item& refuge)
{
    // Moving a child calls out to its object, so the children are walked over a snapshot; most
    // subtrees have nothing to move, and are looked over in place.
    if (!HasHeldDescendant())
        return;
    for (const ComPtr<Item>& child : children_.Snapshot()) {
        if (child->parent_ != this || !refuge.alive_)
            continue;
        if (child->binding_.IsHeldByObject()) {
            child->Reparent(&refuge);
            child->AnnounceMove();
        } else {
            child->EvacuateTo(refuge);
        }
    }
}

void Item::MarkDead(std::vector<ComPtr<Item>>& deepestFirst)
{
    alive_ = 0;
    ++deaths_;
    if (parent_)
        parent_->NoteChildDeath();
    // Marking changes no list of children and calls out to no object.
    const std::span<const ComPtr<Item>> children = children_.Slots();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (*child)
            (*child)->MarkDead(deepestFirst);
    }
    deepestFirst.emplace_back(this);
}

void Item::ForgetWaitingLink()
{
    waitingMember_ = nullptr;
    waitingLink_ = nullptr;
}

Variant Item::TakeContents()
{
    ForgetWaitingLink();
    Reparent(nullptr);
    Variant value = std::exchange(value_, Variant());
    link_ = nullptr;
    if (SinkList* sinks = Sinks())
        sinks->Clear();
    return value;
}

} // namespace hx::host
