#include "platform/com/connection_point.h"

#include <limits>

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

bool ConnectionPoint::HasSinks() const
{
    const std::lock_guard lock(mutex_);
    return std::ranges::any_of(slots_, [](const auto& slot) { return bool(slot); });
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    return ToHResult([&] {
        Out(cookie) = 0;
        Require(sink, E_POINTER);
        ComPtr<IUnknown> events;
        const HRESULT answer = sink->QueryInterface(iid_, events.PutVoid());
        Require(answer != E_NOINTERFACE, CONNECT_E_CANNOTCONNECT);
        Check(answer);
        *cookie = Add(std::move(events));
    });
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie)
{
    // Releasing the sink may call back here, so that happens after the lock is left.
    ComPtr<IUnknown> sink;
    const std::lock_guard lock(mutex_);
    if (cookie == 0 || cookie > slots_.size() || !slots_[cookie - 1])
        return CONNECT_E_NOCONNECTION;
    sink = std::move(slots_[cookie - 1]);
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    return ToHResult([&] {
        Out(connections) = nullptr;
        Make<ConnectionEnumerator>(Connections()).CopyTo(connections);
    });
}

std::size_t ConnectionPoint::SlotCount() const
{
    const std::lock_guard lock(mutex_);
    return slots_.size();
}

ComPtr<IUnknown> ConnectionPoint::SinkAt(std::size_t slot) const
{
    const std::lock_guard lock(mutex_);
    return slot < slots_.size() ? slots_[slot] : nullptr;
}

DWORD ConnectionPoint::Add(ComPtr<IUnknown> sink)
{
    constexpr std::size_t kFirstSlots = 4;
    const std::lock_guard lock(mutex_);
    const auto empty = std::ranges::find_if(slots_, [](const auto& slot) { return !slot; });
    const auto slot = static_cast<std::size_t>(empty - slots_.begin());
    if (slot == slots_.size()) {
        Require(slot < std::numeric_limits<DWORD>::max() / 2, CONNECT_E_ADVISELIMIT);
        try {
            slots_.resize(std::max(kFirstSlots, 2 * slot));
        } catch (const std::bad_alloc&) {
            Throw(CONNECT_E_ADVISELIMIT);
        }
    }
    slots_[slot] = std::move(sink);
    return static_cast<DWORD>(slot + 1);
}

std::vector<ConnectionPoint::Connection> ConnectionPoint::Connections() const
{
    const std::lock_guard lock(mutex_);
    std::vector<Connection> connections;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        if (slots_[slot])
            connections.push_back({slots_[slot], static_cast<DWORD>(slot + 1)});
    }
    return connections;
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
