#pragma once

#include "interfaces/host/object_link.h"
#include "platform/com/com_ptr.h"

namespace hx::host {

/// An item's tie to its object: the host's side of IHxObjConnection, and who owns whom.
class Binding {
public:
    Binding() = default;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding();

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
    void SetHeldByObject(bool held);

private:
    /// Lets go of the reference to the object, if the binding owns one.
    void DropOwned() noexcept;

    IUnknown* object_ = nullptr;
    /// Of the same object, so not counted. Null until the object has accepted the item.
    IHxObjConnection* connection_ = nullptr;
    // A word for both, since every item has a binding and a file may make a great many items.
    std::uint64_t serial_ : 63 = 0;
    /// Whether the binding holds a reference to the object, which then lives as long as it does.
    std::uint64_t owned_ : 1 = 0;
};

} // namespace hx::host
