#include "host/objects/binding.h"

#include "interfaces/host/errors.h"

namespace hx::host {

void Binding::RequireAcceptance(IUnknown& object, IHxObjMgrItem& item)
{
    const auto connection = api::ObjConnection::TryQuery(&object);
    Require(!connection || connection.AcceptConnection(&item) == hxcaAccepted,
            hxheConnectionRefused);
}

void Binding::Connect(IUnknown& object, IHxObjMgrItem& item)
{
    owned_ = Query<IUnknown>(&object);
    object_ = owned_.Get();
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
    ComPtr<IUnknown> object = object_;
    if (IHxObjConnection* connection = std::exchange(connection_, nullptr))
        connection->Disconnect(&item);
    object_ = nullptr;
    owned_ = nullptr;
    ++serial_;
    return object;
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
