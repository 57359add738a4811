#pragma once

#include "common/host_access/extended_properties.h"
#include "interfaces/host/object_link.h"
#include "platform/com/object.h"

namespace HXU {

/// An object's link to the item that stands for it in the host's tree.
///
/// Normally the item owns the object and the link is not counted. An object that was made for a
/// caller holds its item instead, and takes it out of the tree when it is released.
class CHxHasObjectImpl : public hx::Implements<IHxHasObject, IHxObjConnection> {
public:
    // IHxHasObject
    HRESULT get_Object(IHxObjMgrItem** item) final;
    HRESULT get_ServiceObject(IHxHostApplication** application) final;
    HRESULT get_ObjectRegistry(IHxObjMgrItem** registry) final;
    HRESULT get_NotifyEnabled(VARIANT_BOOL* enabled) final;
    HRESULT put_NotifyEnabled(VARIANT_BOOL enabled) final;
    HRESULT LookupObject(LONG id, BSTR name, BSTR category, VARIANT context,
                         IHxObjMgrItem** item) final;
    HRESULT LookupValue(LONG id, BSTR name, BSTR category, VARIANT context, VARIANT* value) final;
    HRESULT StoreValue(LONG id, BSTR name, BSTR category, VARIANT context, VARIANT value) final;
    HRESULT get_StateFlags(LONG* flags) final;
    HRESULT put_StateFlags(LONG flags) final;
    HRESULT Notify(LONG id) override;

    // IHxObjConnection
    HRESULT ConnectionAt(LONG index, IHxObjMgrItem** item) final;
    HRESULT get_ConnectionCount(LONG* count) final;
    HRESULT GetConnections(VARIANT* connections) final;
    HRESULT Connect(IHxObjMgrItem* item) final;
    HRESULT Disconnect(IHxObjMgrItem* item) final;
    HRESULT OnConnected(IHxObjMgrItem* item) final;
    HRESULT HostRelease(IHxObjMgrItem* item) final;
    HRESULT HostAddRef(IHxObjMgrItem* item) final;
    HRESULT CanConnect(IHxObjMgrItem* item, IUnknown* candidate, hxConnectionAnswer* answer) final;
    HRESULT AcceptConnection(IHxObjMgrItem* item, hxConnectionAnswer* answer) final;

    /// These are null while the object is not connected.
    hx::api::ObjMgrItem HostItem() const { return item_; }
    /// Without a reference of its own, for a call that the item outlives.
    IHxObjMgrItem* HostItemPointer() const { return item_; }
    hx::api::ObjMgrItem ParentItem() const { return parentItem_; }

    /// Counts a change of the property `id` and announces it through the item. True when nothing
    /// was sent, or the host asks that the object fire no events of its own.
    bool FireObjectNotify(DISPID id);
    LONG ChangeCount() const { return changeCount_; }
    bool IsNotifyEnabled() const { return notifyEnabled_; }

    /// The item of one of the object's extended properties, created if need be.
    hx::api::ObjMgrItem ExtendedProperty(PropertyKey key) const;
    void StoreExtendedProperty(PropertyKey key, const VARIANT& value) const;

protected:
    // What a class overrides to follow its place in the tree. Each may throw, and each override
    // calls the base.
    virtual void ConnectTo(const hx::api::ObjMgrItem& item);
    virtual void DisconnectFrom(const hx::api::ObjMgrItem& item);
    /// The item, or one of its ancestors, has a new parent.
    virtual void OnMoved(const hx::api::ObjMgrItem& item);
    /// Whether this object may stand at the item.
    virtual hxConnectionAnswer MayConnectTo(const hx::api::ObjMgrItem& item);
    /// Whether another object may take this one's place.
    virtual hxConnectionAnswer MayBeReplacedBy(IUnknown* candidate);

    /// Takes a held item out of the tree. It runs once, at the latest when the object is released.
    virtual void CleanupNotify() noexcept;
    void FinalRelease() noexcept override;

    /// The application of the item or else the registered one; null when there is no host.
    hx::api::HostApplication GetApplication();

private:
    void HoldItem(bool hold);
    void MoveChildrenTo(const hx::api::ObjMgrItem& item);
    hx::api::ObjMgrItem FindObjectRegistry() const;

    IHxObjMgrItem* item_ = nullptr;
    IHxObjMgrItem* parentItem_ = nullptr;
    IHxHostApplication* application_ = nullptr;
    hx::api::ObjMgrItem heldItem_;
    LONG changeCount_ = 0;
    bool notifyEnabled_ = true;
    bool keepRequested_ = false;
    bool pinned_ = true;
    bool cleanedUp_ = false;
};

} // namespace HXU
