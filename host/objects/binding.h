#pragma once

#include "interfaces/host/object_link.h"
#include "platform/com/com_ptr.h"

namespace hx::host {

/// An item's tie to its object: the host's side of IHxObjConnection, and who owns whom.
class Binding {
public:
    /// Asks the object whether it may stand at the item, and throws hxheConnectionRefused if not.
    static void RequireAcceptance(IUnknown& object, IHxObjMgrItem& item);

    /// The object's identity, or null.
    IUnknown* Object() const { return object_; }

    /// Changes whenever the object does.
    std::uint64_t Serial() const { return serial_; }

    /// After a failure the object is still bound, and the item must be removed.
    void Connect(IUnknown& object, IHxObjMgrItem& item);

    /// Gives the reference that keeps the object alive, for the caller to drop when it is safe.
    ComPtr<IUnknown> Disconnect(IHxObjMgrItem& item) noexcept;

    void AnnounceMove(IHxObjMgrItem& item) const noexcept;
    bool MayBeReplacedBy(IUnknown& candidate, IHxObjMgrItem& item) const;

    bool IsConnected() const { return connection_ != nullptr; }
    bool IsHeldByObject() const { return object_ && !owned_; }
    void SetHeldByObject(bool held) { owned_ = held ? nullptr : object_; }

private:
    IUnknown* object_ = nullptr;
    ComPtr<IUnknown> owned_;
    /// Of the same object, so not counted. Null until the object has accepted the item.
    IHxObjConnection* connection_ = nullptr;
    std::uint64_t serial_ = 0;
};

} // namespace hx::host
