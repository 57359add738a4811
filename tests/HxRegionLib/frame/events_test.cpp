/*
 * Checks how features and measures offer their events to sinks: which interfaces they list, how
 * connections are numbered, which sinks are turned away and how a failing sink affects the others.
 * The fixture opens the connection point for the measures of an image's regions, and its tests
 * connect sinks there. What is connected is read back through the enumerators of the connection
 * point, and what is delivered is counted by the sinks themselves.
 */
#include "interfaces/HxRegionLib/features_events.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/HxRegionLib/user_measure.h"
#include "platform/com/connection_point.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;

/// Counts the changes of selection that it hears of, and answers them as it is told.
class SelectionSink final : public Implements<_IHxMeasuresEvents> {
public:
    // The answer is returned from SelectChanged only; the other events always succeed.
    explicit SelectionSink(HRESULT answer = S_OK) : answer_(answer) {}

    HRESULT MeasuresGoneStale(IHxMeasures*, VARIANT, hxMeasurementDependencyFlags) override
    {
        return S_OK;
    }
    HRESULT SelectChanged(IHxMeasures*) override
    {
        ++heard;
        return answer_;
    }
    HRESULT ComputeDone(IHxMeasures*) override { return S_OK; }
    HRESULT FilterDone(IHxMeasures*) override { return S_OK; }

    int heard = 0;

private:
    HRESULT answer_;
};

/// A sink that cannot say which interfaces it has.
class ConfusedSink final : public Implements<ConnectionPointContainer> {
    // The code is deliberately not E_NOINTERFACE, so that a sink which fails to answer can be told
    // from one that plainly lacks the interface.
    HRESULT QueryAggregate(REFIID, void**) override { return E_UNEXPECTED; }
};

// Lists the event interfaces of the source in the order of its enumerator. On the way it checks
// that every point leads back to the same object.
std::vector<IID> PointsOf(const api::Unknown& source)
{
    ComPtr<IEnumConnectionPoints> points;
    Check(Query<IConnectionPointContainer>(source.Raw())->EnumConnectionPoints(points.Put()));
    std::vector<IID> iids;
    IConnectionPoint* point = nullptr;
    while (points->Next(1, &point, nullptr) == S_OK) {
        // Next hands over a reference, which is adopted here without adding another.
        const auto owned = ComPtr<IConnectionPoint>::Attach(point);
        ComPtr<IConnectionPointContainer> container;
        Check(point->GetConnectionPointContainer(container.Put()));
        EXPECT_TRUE(IsSameObject(container.Get(), source.Raw()));
        Check(point->GetConnectionInterface(&iids.emplace_back()));
    }
    return iids;
}

std::vector<DWORD> CookiesOf(IConnectionPoint& point)
{
    ComPtr<IEnumConnections> connections;
    Check(point.EnumConnections(connections.Put()));
    std::vector<DWORD> cookies;
    CONNECTDATA data{};
    while (connections->Next(1, &data, nullptr) == S_OK) {
        // The enumerator adds a reference to each sink it reports. Only the cookie is wanted, so
        // the reference is given back at once.
        data.pUnk->Release();
        cookies.push_back(data.dwCookie);
    }
    return cookies;
}

class EventSources : public HostTest {
protected:
    DWORD Advise(IUnknown* sink)
    {
        DWORD cookie = 99;
        Check(point->Advise(sink, &cookie));
        return cookie;
    }

    const api::Image image = NewImage(hxptGray8, 8, 8);
    const api::Unknown regions = engine.MemberObject(image, u"RegionFeatures");
    const api::Measures measures = MemberOf<api::Measures>(regions.Raw(), u"Measures");
    // FindConnectionPoint answers through an out parameter, so a lambda is needed to initialise a
    // const member. It uses measures, which must therefore be declared before it.
    const ComPtr<IConnectionPoint> point = [&] {
        ComPtr<IConnectionPoint> found;
        Check(Query<IConnectionPointContainer>(measures.Raw())
                  ->FindConnectionPoint(_IHxMeasuresEvents::kIid, found.Put()));
        return found;
    }();
    const ComPtr<SelectionSink> sink = Make<SelectionSink>();
};

TEST_F(EventSources, ListTheInterfaceForCompiledClientsFirst)
{
    // The custom interface comes before the dispatch interface. The user measure below has only
    // the former.
    EXPECT_THAT(PointsOf(regions), ElementsAre(_IHxFeaturesEvents::kIid, DIID__DHxFeaturesEvents));
    EXPECT_THAT(PointsOf(measures), ElementsAre(_IHxMeasuresEvents::kIid, DIID__DHxMeasuresEvents));
    EXPECT_THAT(PointsOf(Create<api::UserMeasure>(u"HxUserMeasure")),
                ElementsAre(IHxUserMeasureEvents::kIid));
}

// Cookies count the slots from 1, and a new sink takes the lowest free slot. With 3 given back
// among 1 to 5, the next sink gets 3 and not 6. A cookie kept after Unadvise may thus name
// somebody else's connection.
TEST_F(EventSources, ACookieNamesASlotThatALaterSinkMayTake)
{
    const DWORD first = Advise(sink.Get());
    EXPECT_EQ(point->Unadvise(first), S_OK);
    EXPECT_EQ(Advise(sink.Get()), first);

    std::vector<ComPtr<SelectionSink>> others;
    for (int i = 0; i < 4; ++i)
        Advise(others.emplace_back(Make<SelectionSink>()).Get());
    EXPECT_THAT(CookiesOf(*point), ElementsAre(1, 2, 3, 4, 5));
    EXPECT_EQ(point->Unadvise(3), S_OK);
    EXPECT_THAT(CookiesOf(*point), ElementsAre(1, 2, 4, 5));
    // The same sink already holds cookie 1, and a second connection of it is accepted.
    EXPECT_EQ(Advise(sink.Get()), 3U);
    EXPECT_THAT(CookiesOf(*point), ElementsAre(1, 2, 3, 4, 5));

    // Zero is never a cookie, and 6 and 9 are beyond the last slot.
    for (const DWORD unknown : {0U, 6U, 9U})
        EXPECT_EQ(point->Unadvise(unknown), CONNECT_E_NOCONNECTION) << unknown;
    EXPECT_EQ(point->Unadvise(5), S_OK);
    EXPECT_EQ(point->Unadvise(5), CONNECT_E_NOCONNECTION);
}

TEST_F(EventSources, RefuseWhatIsNoSinkOfTheirEvents)
{
    const auto confused = Make<ConfusedSink>();
    const struct {
        IUnknown* sink;
        HRESULT expected;
    } kCases[] = {
        {nullptr, E_POINTER},
        {image.Raw(), CONNECT_E_CANNOTCONNECT},
        {confused->ControllingUnknown(), E_UNEXPECTED},
    };
    for (const auto& c : kCases) {
        // The cookie starts at 99 to show that a refused Advise sets it to zero instead of leaving
        // it alone.
        DWORD cookie = 99;
        EXPECT_EQ(point->Advise(c.sink, &cookie), c.expected);
        EXPECT_EQ(cookie, 0U);
    }
    // Without a place for the cookie nothing may be connected, since the caller could never
    // disconnect it. The empty list that follows covers all four refusals.
    EXPECT_EQ(point->Advise(sink.Get(), nullptr), E_POINTER);
    EXPECT_THAT(CookiesOf(*point), ElementsAre());
}

TEST_F(EventSources, ASinkThatFailsKeepsNoOtherFromTheEvent)
{
    const auto failing = Make<SelectionSink>(E_FAIL);
    // The failing sink connects first and so holds the lower cookie. If its error ended the round,
    // the second sink would hear nothing.
    Advise(failing.Get());
    Advise(sink.Get());
    measures.Select(u"mRgnArea");
    EXPECT_EQ(std::pair(failing->heard, sink->heard), std::pair(1, 1));
}

} // namespace
} // namespace hx::test
