#pragma once

#include "platform/com/enumerator.h"

struct IConnectionPointContainer;

struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};

struct IEnumConnections : hx::IEnum<IEnumConnections, CONNECTDATA> {
    static constexpr IID kIid = hx::Guid("B196B287-BAB4-101A-B69C-00AA00341D07");
};

struct IConnectionPoint : IUnknown {
    static constexpr IID kIid = hx::Guid("B196B286-BAB4-101A-B69C-00AA00341D07");
    using Base = IUnknown;

    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

struct IEnumConnectionPoints : hx::IEnum<IEnumConnectionPoints, IConnectionPoint*> {
    static constexpr IID kIid = hx::Guid("B196B285-BAB4-101A-B69C-00AA00341D07");
};

struct IConnectionPointContainer : IUnknown {
    static constexpr IID kIid = hx::Guid("B196B284-BAB4-101A-B69C-00AA00341D07");
    using Base = IUnknown;

    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

namespace hx {

/// The part of a class that fires events. Its connection points are members of the class:
///
///     class Shape : public Implements<IHxShape, ConnectionPointContainer> {
///         ConnectionPoint events_{*this, _DHxShapeEvents::kIid};
///     };
class ConnectionPointContainer : public IConnectionPointContainer {
public:
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

private:
    friend class ConnectionPoint;
    std::vector<class ConnectionPoint*> points_;
};

/// The sinks of one event interface. It shares its container's lifetime.
class ConnectionPoint final : public IConnectionPoint {
public:
    struct Connection {
        /// The sink's event interface, or its IDispatch for a dispinterface.
        ComPtr<IUnknown> sink;
        DWORD cookie;
    };

    ConnectionPoint(ConnectionPointContainer& container, REFIID iid);
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    const IID& Iid() const { return iid_; }
    bool HasSinks() const { return !connections_.empty(); }

    /// Calls `fire(IUnknown* sink)` for each sink in the order of connection. A sink may connect
    /// or disconnect sinks meanwhile: a new one is not called, and neither is one that has left.
    template <class Fire>
    void ForEachSink(Fire&& fire) const
    {
        for (const Connection& connection : std::vector(connections_)) {
            if (IsConnected(connection.cookie))
                fire(connection.sink.Get());
        }
    }

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return container_.AddRef(); }
    ULONG Release() override { return container_.Release(); }

    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

private:
    bool IsConnected(DWORD cookie) const;

    ConnectionPointContainer& container_;
    IID iid_;
    std::vector<Connection> connections_;
    DWORD lastCookie_ = 0;
};

/// A sink's connection to a source of events, ended on destruction. It keeps the source alive.
class EventConnection {
public:
    EventConnection() = default;
    EventConnection(IUnknown* source, REFIID events, IUnknown* sink);
    EventConnection(EventConnection&&) noexcept = default;
    EventConnection& operator=(EventConnection&& other) noexcept;
    ~EventConnection() { Disconnect(); }

    explicit operator bool() const { return bool(point_); }
    void Disconnect() noexcept;

private:
    ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

} // namespace hx
