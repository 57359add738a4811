/*
 * Ties one object to one item and tracks whether the binding owns a reference to the object.
 * Connect stores the object first and asks for its consent afterwards, so a refusal leaves it
 * bound. Both Connect and Disconnect raise the serial, by which a caller can tell that the object
 * changed.
 */
#include "host/objects/binding.h"

#include "interfaces/host/errors.h"

namespace hx::host {

void Binding::RequireAcceptance(IUnknown& object, IHxObjMgrItem& item)
{
    // An object that does not offer the connection interface is accepted unasked.
    const auto connection = api::ObjConnection::TryQuery(&object);
    Require(!connection || connection.AcceptConnection(&item) == hxcaAccepted,
            hxheConnectionRefused);
}

Binding::~Binding()
{
    DropOwned();
}

void Binding::Connect(IUnknown& object, IHxObjMgrItem& item)
{
    IUnknown* const previous = owned_ ? object_ : nullptr;
    object_ = Query<IUnknown>(&object).Detach();
    owned_ = 1;
    if (previous)
        previous->Release();
    ++serial_;

    const auto connection = api::ObjConnection::TryQuery(&object);
    Require(!connection || connection.AcceptConnection(&item) == hxcaAccepted,
            hxheConnectionRefused);
    if (connection) {
        connection_ = connection.Raw();
        connection.Connect(&item);
    }
}

ComPtr<IUnknown> Binding::Disconnect(IHxObjMgrItem& item) noexcept
{
    // Takes a reference before DropOwned gives up the binding's own, or the object could die here
    // instead of with the caller.
    ComPtr<IUnknown> object = object_;
    if (IHxObjConnection* connection = std::exchange(connection_, nullptr))
        connection->Disconnect(&item);
    DropOwned();
    object_ = nullptr;
    ++serial_;
    return object;
}

void Binding::SetHeldByObject(bool held)
{
    if (held) {
        DropOwned();
    } else if (object_ && !owned_) {
        object_->AddRef();
        owned_ = 1;
    }
}

void Binding::DropOwned() noexcept
{
    if (owned_ && object_) {
        // Cleared before the release, so that a call back into the binding cannot release twice.
        owned_ = 0;
        object_->Release();
    }
    owned_ = 0;
}

void Binding::AnnounceMove(IHxObjMgrItem& item) const noexcept
{
    if (const ComPtr<IHxObjConnection> connection = connection_)
        connection->OnConnected(&item);
}

bool Binding::MayBeReplacedBy(IUnknown& candidate, IHxObjMgrItem& item) const
{
    return !connection_ ||
           api::ObjConnection(connection_).CanConnect(&item, &candidate) == hxcaAccepted;
}

} // namespace hx::host
