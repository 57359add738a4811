#pragma once

#include "platform/com/enumerator.h"

#include <mutex>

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
///
/// Each sink has a slot, and its cookie is the slot's number plus 1. The slots are 4 at first and
/// double when they are full; one that a sink has left goes to the next, so cookies come again.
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
    bool HasSinks() const;

    /// Calls `fire(IUnknown* sink)` for the sink in each slot. A sink may connect or disconnect
    /// sinks meanwhile: the slots are those that there were when firing began, and each is looked
    /// at when its turn comes. No lock is held during a call.
    template <class Fire>
    void ForEachSink(Fire&& fire) const
    {
        const std::size_t count = SlotCount();
        for (std::size_t slot = 0; slot < count; ++slot) {
            if (const ComPtr<IUnknown> sink = SinkAt(slot))
                fire(sink.Get());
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
    std::size_t SlotCount() const;
    /// Null for an empty slot, or one that is no longer there.
    ComPtr<IUnknown> SinkAt(std::size_t slot) const;
    DWORD Add(ComPtr<IUnknown> sink);
    std::vector<Connection> Connections() const;

    ConnectionPointContainer& container_;
    IID iid_;
    mutable std::mutex mutex_;
    std::vector<ComPtr<IUnknown>> slots_;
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
