#include "platform/com/connection_point.h"

namespace hx {
namespace {

IConnectionPoint* HandOutPoint(ComPtr<IConnectionPoint> point)
{
    return point.Detach();
}

CONNECTDATA HandOutConnection(ConnectionPoint::Connection connection)
{
    return {connection.sink.Detach(), connection.cookie};
}

using PointEnumerator = Enumerator<IEnumConnectionPoints, ComPtr<IConnectionPoint>, HandOutPoint>;
using ConnectionEnumerator =
    Enumerator<IEnumConnections, ConnectionPoint::Connection, HandOutConnection>;

} // namespace

HRESULT ConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return ToHResult([&] {
        std::vector<ComPtr<IConnectionPoint>> all(points_.begin(), points_.end());
        Make<PointEnumerator>(std::move(all)).CopyTo(points);
    });
}

HRESULT ConnectionPointContainer::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    return ToHResult([&] {
        Out(point) = nullptr;
        const auto found = std::ranges::find(points_, iid, &ConnectionPoint::Iid);
        Require(found != points_.end(), CONNECT_E_NOCONNECTION);
        ComPtr(*found).CopyTo(point);
    });
}

ConnectionPoint::ConnectionPoint(ConnectionPointContainer& container, REFIID iid)
    : container_(container), iid_(iid)
{
    container_.points_.push_back(this);
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IConnectionPoint::kIid)
        return E_NOINTERFACE;
    *object = ComPtr<IConnectionPoint>(this).Detach();
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    return ToHResult([&] { Out(iid) = iid_; });
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    return ToHResult([&] { ComPtr(&container_).CopyTo(container); });
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    return ToHResult([&] {
        Out(cookie) = 0;
        Require(sink, E_POINTER);
        ComPtr<IUnknown> events;
        Require(SUCCEEDED(sink->QueryInterface(iid_, events.PutVoid())), CONNECT_E_CANNOTCONNECT);
        connections_.push_back({std::move(events), ++lastCookie_});
        *cookie = lastCookie_;
    });
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie)
{
    const auto found = std::ranges::find(connections_, cookie, &Connection::cookie);
    if (found == connections_.end())
        return CONNECT_E_NOCONNECTION;
    // Releasing the sink may call back here, so the list is put in order first.
    const ComPtr<IUnknown> sink = std::move(found->sink);
    connections_.erase(found);
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    return ToHResult([&] { Make<ConnectionEnumerator>(connections_).CopyTo(connections); });
}

bool ConnectionPoint::IsConnected(DWORD cookie) const
{
    return std::ranges::binary_search(connections_, cookie, {}, &Connection::cookie);
}

EventConnection::EventConnection(IUnknown* source, REFIID events, IUnknown* sink)
{
    Check(Query<IConnectionPointContainer>(source)->FindConnectionPoint(events, point_.Put()));
    Check(point_->Advise(sink, &cookie_));
}

EventConnection& EventConnection::operator=(EventConnection&& other) noexcept
{
    Disconnect();
    point_ = std::move(other.point_);
    cookie_ = other.cookie_;
    return *this;
}

void EventConnection::Disconnect() noexcept
{
    if (const ComPtr<IConnectionPoint> point = std::move(point_))
        point->Unadvise(cookie_);
}

} // namespace hx
