/*
 * Checks COM object support through small bells and towers: interface lookup, aggregation, failed
 * construction and connection points. A Bell turns each Ring into a callback, so the tests see a
 * call arrive as a counter or a list entry. A Tower holds the connection point that bells are
 * connected to as sinks. The tests that read moduleLockCount expect it to be zero once their
 * objects are gone, so an object that outlives its test would upset a later one.
 */
#include "platform/com/class_factory.h"
#include "platform/com/connection_point.h"
#include "tests/support/errors.h"

#include <gmock/gmock.h>

namespace hx {
namespace {

struct IBell : IUnknown {
    static constexpr IID kIid = Guid("6B1E0001-0000-4000-8000-000000000000");
    static constexpr IID kAliasIid = Guid("6B1E0002-0000-4000-8000-000000000000");
    using Base = IUnknown;
    virtual HRESULT Ring() = 0;
};

// Adds no method. Base links it to IBell, so Bell, which lists only ILoudBell, also answers for
// IBell and its alias.
struct ILoudBell : IBell {
    static constexpr IID kIid = Guid("6B1E0003-0000-4000-8000-000000000000");
    using Base = IBell;
};

class Bell : public Implements<ILoudBell, Implementation<Bell>> {
public:
    static constexpr IID kImplementationIid = Guid("6B1E0004-0000-4000-8000-000000000000");

    // The empty default lets a Bell be made without arguments, as Cracked is.
    explicit Bell(std::function<void()> onRing = [] {}) : onRing_(std::move(onRing)) {}
    HRESULT Ring() override { return ToHResult(onRing_); }

private:
    std::function<void()> onRing_;
};

class Tower final : public Implements<ConnectionPointContainer> {
public:
    ConnectionPoint bells{*this, IBell::kIid};
};

class BellInACase final : public Implements<ConnectionPointContainer> {
    void FinalConstruct() override
    {
        ClassFactory factory(Allocate<Bell>, moduleLockCount);
        // An aggregated object may hand out only its own IUnknown at creation, so asking for IBell
        // with an outer object must fail.
        EXPECT_EQ(factory.CreateInstance(ControllingUnknown(), IBell::kIid, bell_.PutVoid()),
                  CLASS_E_NOAGGREGATION);
        Check(factory.CreateInstance(ControllingUnknown(), IID_IUnknown, bell_.PutVoid()));
    }

    HRESULT QueryAggregate(REFIID iid, void** object) override
    {
        // Interfaces the case lacks are looked up on the inner bell.
        return bell_->QueryInterface(iid, object);
    }

    ComPtr<IUnknown> bell_;
};

TEST(Object, AnswersItsInterfacesTheirBasesAndAliases)
{
    struct BellWithEvents final : Implements<Bell, ConnectionPointContainer> {
        using Implements::Implements;
    };
    int rings = 0;
    // The lambda counts rings, first through the alias, then through an IBell reached by way of
    // the container interface.
    const auto bell = Make<BellWithEvents>([&] { ++rings; });

    ComPtr<IBell> byAlias;
    ASSERT_EQ(bell->QueryInterface(IBell::kAliasIid, byAlias.PutVoid()), S_OK);
    byAlias->Ring();
    bell.As<IConnectionPointContainer>().As<IBell>()->Ring();
    EXPECT_EQ(rings, 2);
    EXPECT_EQ(ImplementationOf<Bell>(byAlias.Get()).Get(), bell.Get());
    EXPECT_FALSE(ImplementationOf<Bell>(Make<Tower>()->ControllingUnknown()));
    EXPECT_ERROR(E_NOINTERFACE, bell.As<IClassFactory>());
}

TEST(Object, AnAggregateHasOneIdentityAndOneLifetime)
{
    // The pointer from Make dies with this statement, so the reference taken through the inner
    // bell's IBell must keep the whole case alive.
    auto bell = Make<BellInACase>().As<IBell>();
    // Two objects live here, the case and its bell; the factory was a local of FinalConstruct.
    EXPECT_EQ(moduleLockCount, 2);
    EXPECT_TRUE(IsSameObject(bell.Get(), bell.As<IConnectionPointContainer>().Get()));
    bell.Reset();
    EXPECT_EQ(moduleLockCount, 0);
}

TEST(Object, AFailedConstructionLeavesNothing)
{
    struct Cracked final : Bell {
        void FinalConstruct() override { Throw(E_ABORT); }
        // The temporary ComPtr adds and drops a reference on an object already being torn down,
        // which must not start a second destruction.
        void FinalRelease() noexcept override { ComPtr<IBell>(this)->Ring(); }
    };
    EXPECT_ERROR(E_ABORT, Make<Cracked>());
    EXPECT_EQ(moduleLockCount, 0);
}

TEST(ConnectionPoint, SinksMayLeaveWhileAnEventIsFired)
{
    const auto tower = Make<Tower>();
    std::vector<int> rung;
    EventConnection connections[3];
    for (int i = 0; i < 3; ++i) {
        const auto bell = Make<Bell>([&, i] {
            rung.push_back(i);
            // Bell 0 disconnects itself and bell 1 before bell 1 has its turn. Bell 2 still rings
            // and disconnects both again, which must do no harm, so rung is 0, 2.
            connections[0].Disconnect();
            connections[1].Disconnect();
        });
        connections[i] = EventConnection(tower.Get(), IBell::kIid, bell->ControllingUnknown());
    }

    // The cast is valid only if the sink is the pointer obtained for IBell, not just some IUnknown
    // of the object.
    tower->bells.ForEachSink([](IUnknown* sink) { static_cast<IBell*>(sink)->Ring(); });
    EXPECT_THAT(rung, testing::ElementsAre(0, 2));

    ComPtr<IEnumConnections> left;
    Check(tower->bells.EnumConnections(left.Put()));
    CONNECTDATA data[2];
    ULONG fetched = 0;
    // Two are asked for but only bell 2 is left, hence S_FALSE with one fetched. Its pointer comes
    // with a reference that the caller must release.
    EXPECT_EQ(left->Next(2, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1U);
    data[0].pUnk->Release();

    // The tower is no IBell, so it cannot be a sink; on the next line, no connection point exists
    // for IID_NULL.
    EXPECT_ERROR(CONNECT_E_CANNOTCONNECT, EventConnection(tower.Get(), IBell::kIid, tower.Get()));
    EXPECT_ERROR(CONNECT_E_NOCONNECTION, EventConnection(tower.Get(), IID_NULL, tower.Get()));
}

} // namespace
} // namespace hx
