/*
 * Checks how the host's tree of items creates, finds, moves and releases objects, with meters and
 * sensors as the objects. These log their own connecting, moving and destruction, and Journal
 * turns that log into a list, so a test can assert the exact order of events as well as the final
 * state. Lifetime is the main theme: named objects and members are held by the tree, unnamed ones
 * by their callers. Handles to items outlive the items, which lets a test ask whether one is still
 * alive.
 */
#include "interfaces/host/error_log.h"
#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"
#include "platform/com/activation.h"
#include "platform/text/encoding.h"
#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"
#include "tests/host/objects/meter/interfaces/meter.h"
#include "tests/support/host.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class ObjectTree : public HostTest {
protected:
    /// What the meters have logged since the last call.
    std::vector<std::string> Journal() const
    {
        std::vector<std::string> lines;
        const api::ErrorLog log = engine.ErrorLog();
        for (LONG i = 0; i < log.Count(); ++i) {
            // The meters log at this severity; failures that the host has logged at another one
            // are skipped.
            if (log.Severity(i) == hxlsInformation)
                lines.push_back(ToUtf8(log.Text(i)));
        }
        // Clearing drops the skipped entries too, so the next call starts from nothing. Some tests
        // call Journal just for this, to forget their set-up.
        log.Clear();
        return lines;
    }

    // No name is given, so the journal calls such a meter "unnamed", and it lasts only while a
    // caller or a link holds it.
    api::Meter NewMeter(IUnknown* parent = nullptr) const
    {
        return Create<api::Meter>(u"HxMeter", parent);
    }

    template <class Wrapper>
    api::ObjMgrItem ItemOf(const Wrapper& object) const
    {
        return engine.ItemOf(object);
    }

    const api::ObjMgrItem root = application.GetService(hxhsObjectRegistry);
};

TEST_F(ObjectTree, AnExtendedPropertyIsCreatedOnDemandNotifiedAndTornDown)
{
    EXPECT_THAT(Enumerate(root.Raw()), IsEmpty());
    {
        const auto meter = api::Meter::Query(engine.Get(u"Meter"));
        const auto sensor = api::Sensor::Query(meter.Get(u"sensor"));
        EXPECT_TRUE(IsSameObject(ObjectOf(engine.Get(u"Meter")), meter.Raw()));
        // Each object connected once, although the meter was asked for twice, and under its
        // declared spelling, although the sensor was asked for in lower case.
        EXPECT_THAT(Journal(), ElementsAre("connect Meter", "connect Sensor"));

        const api::ObjMgrItem item = ItemOf(meter);
        EXPECT_EQ(item.Id(), hxmmMeter);
        EXPECT_EQ(item.Category(), u"Operators");
        EXPECT_EQ(item.Parent().Raw(), root.Raw());
        EXPECT_TRUE(item.IsOfType(u"HxMeter") && item.IsOfType(u"HxInstrument"));
        EXPECT_FALSE(item.IsOfType(u"HxSensor") || item.IsOfType(u""));
        EXPECT_TRUE(root.IsOfType(u"HxEngine"));

        // The sensor listens to the meter's item and the meter to the root, so this event raises
        // the sensor's count alone.
        EXPECT_FALSE(item.Notify(hxoePropertyChanged, 7));
        EXPECT_EQ(sensor.Heard(), 1);
        EXPECT_EQ(meter.Heard(), 0);
    }
    // The block has released its references and nothing was destroyed: the tree itself holds
    // objects that were created as members.
    EXPECT_THAT(Journal(), IsEmpty());

    const api::ObjMgrItem item = application.GetService(hxmmMeter);
    item.Remove();
    // Remove disconnects the child before its parent, and disconnects both before it destroys
    // either.
    EXPECT_THAT(Journal(), ElementsAre("disconnect Sensor", "disconnect Meter", "destroy Sensor",
                                       "destroy Meter"));
    EXPECT_FALSE(item.IsAlive() || item.Target() || item.Parent());
}

TEST_F(ObjectTree, AMemberIsFoundThroughAncestorsButMeasurementsOnlyAtTheNearest)
{
    const api::Meter meter = NewMeter();
    const api::ObjMgrItem helper = application.CreateItem(u"User", u"helper", ItemOf(meter));
    const api::ObjMgrItem sensor = application.GetService(hxmmSensor, helper);
    // The helper is a plain item without an object, so the search passes it and creates the sensor
    // below the meter.
    EXPECT_EQ(sensor.Parent().Raw(), ItemOf(meter).Raw());

    EXPECT_EQ(application.FindItem(u"MeterLength", helper).Parent().Raw(), ItemOf(meter).Raw());
    // The sensor is an object itself, so the search for a measurement stops there and does not go
    // on to the meter above it.
    EXPECT_FALSE(application.FindItem(u"MeterLength", sensor));
    EXPECT_FALSE(application.FindItem(u"helper", sensor));
    // The other way round, the nearest object to the helper is the meter, which has no SensorDepth
    // of its own.
    EXPECT_FALSE(application.GetService(hxmmSensorDepth, helper));
    EXPECT_FALSE(application.CreateItem(u"Measurement", u"Nonsense", helper));

    // A meter below a meter has a sensor of its own.
    const api::Meter inner = NewMeter(meter.Raw());
    EXPECT_NE(application.GetService(hxmmSensor, ItemOf(inner)).Raw(), sensor.Raw());
    EXPECT_ERROR(DISP_E_MEMBERNOTFOUND, engine.MemberObject(meter, u"Nonsense"));
}

TEST_F(ObjectTree, TheEngineListsEveryMeasurement)
{
    ComPtr<ITypeInfo> info;
    Check(engine->GetTypeInfo(0, LOCALE_NEUTRAL, info.Put()));
    const typelib::TypeView* type = typelib::ViewOf(info.Get());
    for (const char16_t* name : {u"MeterLength", u"SensorDepth", u"Meter", u"CreateObject"})
        EXPECT_TRUE(type->FindMember(name)) << ToUtf8(name);
    // A sensor is a member of a meter and not of the engine, yet its measurement SensorDepth is
    // listed above.
    EXPECT_FALSE(type->FindMember(u"Sensor"));
}

TEST_F(ObjectTree, ARefusedObjectLeavesNoItem)
{
    const api::Meter meter = NewMeter();
    // A sensor checks its parent's kind before it connects, so this makes the meter a parent that
    // it refuses.
    ItemOf(meter).SetKind(u"Hostile");
    Journal();

    EXPECT_REPORTED(hxheConnectionRefused, engine.MemberObject(meter, u"Sensor"));
    // The sensor was created but did not reach ConnectTo, so it still has its initial name and
    // logs no connection.
    EXPECT_THAT(Journal(), ElementsAre("destroy unconnected"));
    EXPECT_THAT(Enumerate(ItemOf(meter).Raw()), IsEmpty());
}

TEST_F(ObjectTree, AnUnnamedObjectBelongsToItsCallerAndOutlivesItsParent)
{
    api::Meter original = NewMeter();
    engine.MemberObject(original, u"Sensor");
    // This builds the chain original, Sensor, duplicate, MeterLength. The test holds the two
    // meters; the tree holds the two members.
    api::Meter duplicate = NewMeter(application.GetService(hxmmSensor, ItemOf(original)).Raw());
    engine.MemberObject(duplicate, u"MeterLength");
    Journal();

    original = nullptr;
    // The first "unnamed" is the original, the second the duplicate, which moves to the root with
    // its measurement because the test still holds it. Nobody outside the tree holds the sensor,
    // so it is destroyed.
    EXPECT_THAT(Journal(), ElementsAre("disconnect unnamed", "move unnamed", "move MeterLength",
                                       "disconnect Sensor", "destroy Sensor", "destroy unnamed"));
    EXPECT_EQ(ItemOf(duplicate).Parent().Raw(), root.Raw());

    duplicate = nullptr;
    // Unlike in Remove, the object whose last reference went disconnects before its child.
    EXPECT_THAT(Journal(), ElementsAre("disconnect unnamed", "disconnect MeterLength",
                                       "destroy MeterLength", "destroy unnamed"));
    EXPECT_THAT(Enumerate(root.Raw()), IsEmpty());
}

TEST_F(ObjectTree, ANamedObjectBelongsToItsParent)
{
    // The pointer holds no reference. The wrapper is gone after this line, and the object lives on
    // because the tree holds what has a name.
    const IUnknown* first = engine.CreateObject(u"HxMeterLib.HxMeter", nullptr, u"list::a").Raw();
    // Asking again for the same class and name returns the existing object; case does not count,
    // and the class may be given without its library.
    EXPECT_EQ(engine.CreateObject(u"hxmeter", nullptr, u"LIST::A").Raw(), first);
    EXPECT_THAT(Journal(), ElementsAre("connect list::a"));
    EXPECT_REPORTED(hxheNameInUse, engine.CreateObject(u"HxSensor", nullptr, u"list::a"));
    EXPECT_ERROR(CO_E_CLASSSTRING, engine.CreateObject(u"HxNonsense"));

    // Names are checked against those below "list::", where "a" is taken: "A" clashes in spite of
    // its case and becomes "A_2". Outer blanks are trimmed, and a name that is blank or holds a
    // tab is refused with an empty result.
    const struct {
        const char16_t* offered;
        hxNameCheck answer;
        const char16_t* checked;
    } kNames[] = {
        {u"b c", hxncAccepted, u"b c"}, {u"A", hxncChanged, u"A_2"}, {u" b ", hxncChanged, u"b"},
        {u" ", hxncRefused, u""},       {u"a\tb", hxncRefused, u""},
    };
    for (const auto& [offered, answer, expected] : kNames) {
        std::u16string checked;
        EXPECT_EQ(application.CheckName(offered, nullptr, u"list::", checked), answer);
        EXPECT_EQ(checked, expected);
    }
}

TEST_F(ObjectTree, ValuesAndLinksKeepWhatTheyAreGiven)
{
    const api::Meter meter = NewMeter();
    EXPECT_TRUE(meter.Get(u"Rate").IsEmpty());
    meter.Put(u"Rate", 12.5);
    meter.Put(u"Remark", u"mine");
    EXPECT_EQ(meter.Get(u"Rate").As<double>(), 12.5);
    EXPECT_EQ(meter.Get(u"remark").As<std::u16string>(), u"mine");
    EXPECT_EQ(application.FindItem(u"Remark", ItemOf(meter)).Id(), 200000);

    // The new meter has no other owner, so the link alone keeps it alive until it is set to null.
    meter.PutRef(u"Partner", NewMeter());
    const api::ObjMgrItem partner = engine.ItemOf(ObjectOf(meter.Get(u"Partner")));
    EXPECT_TRUE(partner.IsAlive());
    meter.PutRef(u"Partner", nullptr);
    EXPECT_FALSE(partner.IsAlive());

    // A link to its own object must not keep that alive.
    api::Meter vain = NewMeter();
    const api::ObjMgrItem item = ItemOf(vain);
    vain.PutRef(u"Partner", vain);
    vain = nullptr;
    EXPECT_FALSE(item.IsAlive());
}

TEST_F(ObjectTree, AMemberKeepsItsObjectUntilItIsEmptied)
{
    const api::Meter meter = NewMeter();
    const Variant sensor = meter.Get(u"Sensor");
    const api::ObjMgrItem item = application.GetService(hxmmSensor, ItemOf(meter));
    const ComPtr<IUnknown> other = CreateObject(CLSID_HxSensor);

    item.SetValue(sensor);
    EXPECT_REPORTED(hxheObjectRequired, item.SetValue(5));
    // The member still holds its first sensor, so another one is refused, and a failed assignment
    // leaves the old value in place.
    EXPECT_REPORTED(hxheConnectionRefused, item.SetValue(other));
    EXPECT_TRUE(SameValue(meter.Get(u"Sensor"), sensor));

    // Once the sensor is marked as not held, the member gives it up for another. The variant still
    // refers to the old sensor, which lives on without an item.
    api::HasObject::Query(sensor).SetStateFlags(hxosNotHeld);
    item.SetValue(other);
    EXPECT_TRUE(IsSameObject(ObjectOf(meter.Get(u"Sensor")), other.Get()));
    EXPECT_FALSE(api::HasObject::Query(sensor).Object());

    // A missing value empties the member. The next Get creates a new sensor with a new item, which
    // is why the old item is dead at the end.
    item.SetValue(Variant::Missing());
    EXPECT_FALSE(api::HasObject::Query(other.Get()).Object());
    EXPECT_TRUE(api::HasObject::Query(meter.Get(u"Sensor")).Object());
    EXPECT_FALSE(item.IsAlive());
}

TEST_F(ObjectTree, AnItemMovesAnywhereButBelowItself)
{
    const api::Meter outer = NewMeter();
    const api::Meter inner = NewMeter();
    Journal();
    ItemOf(inner).SetParent(ItemOf(outer));
    EXPECT_THAT(Journal(), ElementsAre("move unnamed"));
    // The inner meter is now below the outer one, so this move would close a loop.
    EXPECT_ERROR(E_INVALIDARG, ItemOf(outer).SetParent(ItemOf(inner)));
    EXPECT_REPORTED(hxheWrongState, root.Remove());
}

TEST_F(ObjectTree, ChildrenAreFoundByNameAndIdentifierWhileTheyComeAndGo)
{
    const api::ObjMgrItem parent = application.CreateItem(u"User", u"parent");
    // Enough that the index of the children grows several times.
    constexpr int kChildren = 3000;
    constexpr int kFirstId = 1000;
    const auto name = [](int i) { return FromUtf8("Child " + std::to_string(i)); };
    std::vector<api::ObjMgrItem> children;
    for (int i = 0; i < kChildren; ++i) {
        children.push_back(application.CreateItem(u"User", name(i), parent));
        children.back().SetId(kFirstId + i);
    }
    // Gaps where removed children were must not hide those that came after them.
    for (int i = 0; i < kChildren; i += 2)
        children[i].Remove();
    // Many children take -1 without a clash: it leaves a child with no identifier to be found by.
    for (int i = 1; i < kChildren; i += 4)
        children[i].SetId(-1);
    // Multiples of 6 are even, so these names are free again. The new children get no identifier.
    for (int i = 0; i < kChildren; i += 6)
        children[i] = application.CreateItem(u"User", name(i), parent);

    for (int i = 0; i < kChildren; ++i) {
        SCOPED_TRACE(i);
        // For example, 2 is gone, 0 is back by name alone, 1 has a name but lost its identifier,
        // and 3 has both.
        const bool removed = i % 2 == 0 && i % 6 != 0;
        const bool named = !removed;
        const bool numbered = i % 2 == 1 && i % 4 != 1;
        EXPECT_EQ(application.FindItem(ToUpper(name(i)), parent).Raw(),
                  named ? children[i].Raw() : nullptr);
        EXPECT_EQ(application.GetService(kFirstId + i, parent).Raw(),
                  numbered ? children[i].Raw() : nullptr);
    }
    // Child 7 kept its identifier, since 7 % 4 is 3, so child 3 cannot take it.
    EXPECT_REPORTED(hxheNameInUse, children[3].SetId(kFirstId + 7));
}

TEST_F(ObjectTree, SinksMayComeAndGoWhileTheyAreNotified)
{
    const api::ObjMgrItem item = application.CreateItem(u"User", u"source");
    std::string calls;
    const auto sink = [&](char name) {
        return MakeSink([&calls, name](LONG, const VARIANT&) { calls += name; });
    };
    // Declared ahead of the sinks and captured by reference, because Advise returns a cookie only
    // after its sink has been made.
    LONGLONG first = 0;
    LONGLONG second = 0;
    first = item.Advise(MakeSink([&](LONG, const VARIANT&) {
        // The sink withdraws itself and then goes on using its captures, so it has to stay alive
        // until this call returns.
        item.Unadvise(first);
        item.Unadvise(second);
        item.Advise(sink('d'));
        calls += 'a';
    }));
    second = item.Advise(sink('b'));
    item.Advise(sink('c'));

    item.Notify(hxoeFrameChanged);
    // The second sink was withdrawn before its turn and is skipped; the one added during the round
    // waits for the next.
    EXPECT_EQ(calls, "ac");
    item.Notify(hxoeFrameChanged);
    EXPECT_EQ(calls, "accd");
}

TEST_F(ObjectTree, ResetDisconnectsEvenWhatACallerHolds)
{
    const api::Meter meter = NewMeter();
    const api::Meter inner = NewMeter(meter.Raw());
    engine.Reset();
    EXPECT_THAT(Enumerate(root.Raw()), IsEmpty());
    EXPECT_FALSE(inner.As<api::HasObject>().Object());

    // It can be taken in again, and is recognised.
    EXPECT_TRUE(ItemOf(inner).IsOfType(u"HxInstrument"));
    EXPECT_TRUE(engine.MemberObject(inner, u"Sensor"));
}

} // namespace
} // namespace hx::test
