/*
 * Ties an object to the host item that stands for it in the tree. The host calls Connect,
 * OnConnected and Disconnect, which keep item_, parentItem_ and application_ in step. An object
 * may also hold its item through heldItem_, and pinning it restricts replacement and moves.
 * Extended properties are items looked up relative to item_, and are read and stored through it.
 */
#include "common/objects/has_object.h"

#include "common/host_access/application.h"
#include "platform/automation/enum_variant.h"
#include "platform/automation/error_info.h"
#include "platform/base/flags.h"
#include "platform/text/encoding.h"
#include "platform/typelib/wrapper_support.h"

namespace HXU {

namespace api = hx::api;
using hx::Out;

namespace {

/// The edge of the link interfaces, which hand a failure on as it was raised.
template <class Body>
HRESULT Relayed(Body&& body) noexcept
{
    return hx::ToHResult([&] {
        try {
            body();
        } catch (const hx::Error& error) {
            // The detail goes to the thread before the rethrow, as ToHResult then turns the
            // exception into a code. An error without detail leaves the thread's error as it was.
            if (!error.Detail().empty())
                hx::SetThreadError({.description = hx::FromUtf8(error.Detail())});
            throw;
        }
    });
}

PropertyKey KeyOf(LONG id, BSTR name, BSTR category, const VARIANT& context)
{
    return {id, std::u16string(hx::View(name)), std::u16string(hx::View(category)), context};
}

std::vector<api::ObjMgrItem> ChildrenOf(const api::ObjMgrItem& item)
{
    // The children are collected first, because callers remove or move them, which would disturb a
    // running enumeration.
    std::vector<api::ObjMgrItem> children;
    for (const hx::Variant& child : hx::Enumerate(item.Raw()))
        children.push_back(api::ObjMgrItem::Query(child));
    return children;
}

void StoreLink(const api::ObjMgrItem& link, const api::ObjMgrItem& owner, const VARIANT& value)
{
    IUnknown* object = hx::ObjectOf(value);
    // A value that holds no object clears the link.
    if (!object)
        return link.SetLinkedItem(nullptr);

    const auto hasObject = api::HasObject::TryQuery(object);
    const api::ObjMgrItem target = hasObject ? hasObject.Object() : nullptr;
    // An object without an item of its own cannot be linked to, so the property stores the value
    // itself.
    if (!target)
        return link.SetValue(value);

    // A target that is held by its object but hangs nowhere in the tree gets the owner as its
    // parent; one that has a parent stays there.
    if (target.HeldByTarget() && !target.Parent())
        target.SetParent(owner);
    link.SetLinkedItem(target);
}

} // namespace

HRESULT CHxHasObjectImpl::get_Object(IHxObjMgrItem** item)
{
    return Relayed([&] { HostItem().CopyTo(item); });
}

HRESULT CHxHasObjectImpl::get_ServiceObject(IHxHostApplication** application)
{
    return Relayed([&] {
        hx::ComPtr(application_).CopyTo(application);
        hx::Require(application_, E_POINTER);
    });
}

HRESULT CHxHasObjectImpl::get_ObjectRegistry(IHxObjMgrItem** registry)
{
    return Relayed([&] {
        FindObjectRegistry().CopyTo(registry);
        hx::Require(*registry, E_NOINTERFACE);
    });
}

HRESULT CHxHasObjectImpl::get_NotifyEnabled(VARIANT_BOOL* enabled)
{
    return Relayed([&] { Out(enabled) = hx::ToVariantBool(notifyEnabled_); });
}

HRESULT CHxHasObjectImpl::put_NotifyEnabled(VARIANT_BOOL enabled)
{
    notifyEnabled_ = enabled != VARIANT_FALSE;
    return S_OK;
}

HRESULT CHxHasObjectImpl::LookupObject(LONG id, BSTR name, BSTR category, VARIANT context,
                                       IHxObjMgrItem** item)
{
    return Relayed([&] { ExtendedProperty(KeyOf(id, name, category, context)).CopyTo(item); });
}

HRESULT CHxHasObjectImpl::LookupValue(LONG id, BSTR name, BSTR category, VARIANT context,
                                      VARIANT* value)
{
    return Relayed(
        [&] { Out(value) = ExtendedProperty(KeyOf(id, name, category, context)).Value(); });
}

HRESULT CHxHasObjectImpl::StoreValue(LONG id, BSTR name, BSTR category, VARIANT context,
                                     VARIANT value)
{
    return Relayed([&] { StoreExtendedProperty(KeyOf(id, name, category, context), value); });
}

HRESULT CHxHasObjectImpl::get_StateFlags(LONG* flags)
{
    // A request to keep the item is reported even while no item is connected; otherwise the flag
    // tells whether one is held now.
    const LONG holding = keepRequested_ ? hxosKeepItem : heldItem_ ? hxosItemHeld : hxosNotHeld;
    return Relayed([&] { Out(flags) = holding | (pinned_ ? LONG{hxosPinned} : 0); });
}

HRESULT CHxHasObjectImpl::put_StateFlags(LONG flags)
{
    return Relayed([&] {
        pinned_ = hx::HasAny(flags, hxosPinned);
        const LONG holding = flags & ~LONG{hxosPinned};
        // With the pinned bit taken off, just one of the holding states may remain.
        hx::Require(holding >= hxosNotHeld && holding <= hxosItemHeld, E_INVALIDARG);
        // The request is remembered because HoldItem does nothing without an item; ConnectTo
        // carries it out later.
        keepRequested_ = holding == hxosKeepItem;
        HoldItem(holding != hxosNotHeld);
    });
}

HRESULT CHxHasObjectImpl::Notify(LONG id)
{
    return Relayed([&] { FireObjectNotify(id); });
}

HRESULT CHxHasObjectImpl::ConnectionAt(LONG index, IHxObjMgrItem** item)
{
    // An object has at most one connection, at index 0. Any other index gives null, not an error.
    return Relayed([&] { hx::ComPtr(index == 0 ? item_ : nullptr).CopyTo(item); });
}

HRESULT CHxHasObjectImpl::get_ConnectionCount(LONG* count)
{
    return Relayed([&] { Out(count) = item_ ? 1 : 0; });
}

HRESULT CHxHasObjectImpl::GetConnections(VARIANT* connections)
{
    return Relayed([&] {
        std::vector<hx::Variant> items;
        if (item_)
            items.emplace_back(item_);
        Out(connections) = hx::Variant(hx::MakeEnumerator(std::move(items)));
    });
}

HRESULT CHxHasObjectImpl::Connect(IHxObjMgrItem* item)
{
    return item ? Relayed([&] { ConnectTo(item); }) : S_OK;
}

HRESULT CHxHasObjectImpl::Disconnect(IHxObjMgrItem* item)
{
    return item ? Relayed([&] { DisconnectFrom(item); }) : S_OK;
}

HRESULT CHxHasObjectImpl::OnConnected(IHxObjMgrItem* item)
{
    return item ? Relayed([&] { OnMoved(item); }) : S_OK;
}

HRESULT CHxHasObjectImpl::HostRelease(IHxObjMgrItem* item)
{
    // This may drop the last reference and destroy the object, so no member is touched afterwards.
    if (item)
        Release();
    return S_OK;
}

HRESULT CHxHasObjectImpl::HostAddRef(IHxObjMgrItem* item)
{
    if (item)
        AddRef();
    return S_OK;
}

HRESULT CHxHasObjectImpl::CanConnect(IHxObjMgrItem* item, IUnknown* candidate,
                                     hxConnectionAnswer* answer)
{
    // Without an item or a candidate there is nothing to refuse, and pinning is not looked at.
    return Relayed(
        [&] { Out(answer) = item && candidate ? MayBeReplacedBy(candidate) : hxcaAccepted; });
}

HRESULT CHxHasObjectImpl::AcceptConnection(IHxObjMgrItem* item, hxConnectionAnswer* answer)
{
    return Relayed([&] { Out(answer) = item ? MayConnectTo(item) : hxcaAccepted; });
}

bool CHxHasObjectImpl::FireObjectNotify(DISPID id)
{
    // Counted before the test below, so changes also count while notifications are off or no item
    // is connected.
    ++changeCount_;
    if (!item_ || !notifyEnabled_)
        return true;
    // The item keeps itself for the length of the call, as a follower may remove it; most objects
    // of a file's sets announce a change or two that nobody follows.
    VARIANT data{};
    data.vt = VT_I4;
    data.lVal = id;
    VARIANT_BOOL suppress = VARIANT_FALSE;
    hx::api::detail::CheckCall(item_, item_->Notify(hxoePropertyChanged, data, &suppress));
    return suppress != VARIANT_FALSE;
}

api::ObjMgrItem CHxHasObjectImpl::ExtendedProperty(PropertyKey key) const
{
    // Lookup::Create is why callers use the result without testing for null.
    return GetExtendedProperty(item_, std::move(key), Lookup::Create, application_);
}

void CHxHasObjectImpl::StoreExtendedProperty(PropertyKey key, const VARIANT& value) const
{
    const api::ObjMgrItem property = ExtendedProperty(std::move(key));
    const LONG flags = property.Flags();
    const LONG type = flags & hxifTypeMask;

    // The order decides: an item flagged as both value and link is written as a value. A
    // non-object assigned to an object item removes that item, unless its type is hxvtDispatch, in
    // which case the value is stored.
    if (hx::HasAny(flags, hxifValue) || type == hxvtVariant)
        property.SetValue(value);
    else if (hx::HasAny(flags, hxifLink))
        StoreLink(property, item_, value);
    else if (!hx::ObjectOf(value) && hx::HasAny(flags, hxifObject) && type != hxvtDispatch)
        property.Remove();
    else
        property.SetValue(value);
}

void CHxHasObjectImpl::ConnectTo(const api::ObjMgrItem& item)
{
    if (item_ && item_ != item.Raw())
        MoveChildrenTo(item);
    // Only an empty item_ is filled. On a change of items, DisconnectFrom must have cleared it
    // while MoveChildrenTo emptied the previous one.
    if (!item_)
        item_ = item.Raw();
    application_ = item.Application().Raw();
    parentItem_ = item.Parent().Raw();
    if (keepRequested_)
        HoldItem(true);
}

void CHxHasObjectImpl::DisconnectFrom(const api::ObjMgrItem&)
{
    // Must come first, as HoldItem returns at once when item_ is null and the host would not be
    // told of the release.
    HoldItem(false);
    item_ = nullptr;
    parentItem_ = nullptr;
    application_ = nullptr;
}

void CHxHasObjectImpl::OnMoved(const api::ObjMgrItem& item)
{
    parentItem_ = item.Parent().Raw();
}

hxConnectionAnswer CHxHasObjectImpl::MayConnectTo(const api::ObjMgrItem& item)
{
    // An object may connect when it has no item, when the item is the one it has, or when it holds
    // its present item itself and is not pinned.
    const bool free = !item_ || item_ == item.Raw() || (heldItem_ && !pinned_);
    return free ? hxcaAccepted : hxcaAlreadyConnected;
}

hxConnectionAnswer CHxHasObjectImpl::MayBeReplacedBy(IUnknown* candidate)
{
    if (pinned_)
        return hxcaPinned;
    return hx::TryQuery<IHxHasObject>(candidate) ? hxcaAccepted : hxcaWrongInterface;
}

void CHxHasObjectImpl::CleanupNotify() noexcept
{
    // The flag is set even if no item is held, and a second call returns here, so calls that
    // arrive during the removal do not repeat it.
    if (std::exchange(cleanedUp_, true) || !heldItem_)
        return;
    // The lambda owns a copy of the item, since emptying it can lead to DisconnectFrom, which
    // resets heldItem_. A failure is dropped, as nobody is left to receive it.
    Relayed([item = heldItem_] {
        item.SetValue(hx::Variant::Missing());
        item.Remove();
    });
}

void CHxHasObjectImpl::FinalRelease() noexcept
{
    // Does nothing more if CleanupNotify has already run for the held item.
    CleanupNotify();
}

api::HostApplication CHxHasObjectImpl::GetApplication()
{
    // Found once for an object outside the tree and then kept, until connecting replaces it or
    // disconnecting clears it.
    if (!application_)
        application_ = FindHostApplication().Raw();
    return application_;
}

void CHxHasObjectImpl::HoldItem(bool hold)
{
    // Holding is a state, not a count: a second request to hold changes nothing, and one release
    // ends it.
    if (!item_ || hold == bool(heldItem_))
        return;
    // An item that is let go is kept until it has been told, since it may have no other owner.
    IHxObjMgrItem* const item = item_;
    const api::ObjMgrItem released = std::exchange(heldItem_, hold ? item : nullptr);
    // An object that was closed and is taken in again has another item to take out of the tree.
    if (hold)
        cleanedUp_ = false;
    // The host is told last, so a call back into this object already sees the new heldItem_.
    api::detail::CheckCall(item, item->put_HeldByTarget(hx::ToVariantBool(hold)));
}

/// Leaves the present item, and takes what is filed under it along in place of what `item` has.
void CHxHasObjectImpl::MoveChildrenTo(const api::ObjMgrItem& item)
{
    const api::ObjMgrItem previous = item_;
    // Read before the item is emptied, because a disconnection resets heldItem_. The local
    // reference likewise keeps the previous item alive.
    const bool wasHeld = bool(heldItem_);
    previous.SetValue(hx::Variant::Missing());
    // The new item's own children go first, so that they do not mix with those moved over.
    for (const api::ObjMgrItem& child : ChildrenOf(item))
        child.Remove();
    for (const api::ObjMgrItem& child : ChildrenOf(previous))
        child.SetParent(item);
    // An item that this object held is taken out of the tree; one that it did not hold stays
    // there, empty.
    if (wasHeld)
        previous.Remove();
}

api::ObjMgrItem CHxHasObjectImpl::FindObjectRegistry() const
{
    const api::HostApplication application =
        item_ ? HostItem().Application() : FindHostApplication();
    // Without an item, the registry is given out only on the host's main thread; with one, the
    // thread is not tested. Null becomes E_NOINTERFACE in get_ObjectRegistry.
    if (!application || (!item_ && !IsHostMainThread(application)))
        return nullptr;
    return application.GetService(hxhsObjectRegistry);
}

} // namespace HXU
