/*
 * Tests the link between an object and the item that represents it in the host's object tree. The
 * fixture creates a meter in the host and keeps both ends: the object's side of the link and its
 * item. From there the tests connect, move and release objects, and store or look up extended
 * properties through the link. The last test covers the conversion of text to a class identifier.
 */
#include "common/host_access/application.h"
#include "common/host_access/extended_properties.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"
#include "tests/host/objects/meter/interfaces/meter.h"
#include "tests/support/host.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using HXU::GetExtendedProperty;
using HXU::Lookup;

class HostLink : public HostTest {
protected:
    // Passes only the identifier and no name, category or context, so the property's own
    // definition decides how the value is stored.
    void Store(DISPID id, const Variant& value) const
    {
        link.StoreValue(id, u"", u"", Variant::Missing(), value);
    }

    const api::Meter meter = Create<api::Meter>(u"HxMeter");
    // These two are derived from the meter and must stay declared after it, because members are
    // initialized in order of declaration.
    const api::HasObject link = meter.As<api::HasObject>();
    const api::ObjMgrItem item = link.Object();
};

TEST_F(HostLink, AnUnconnectedObjectHasNoItemButFindsTheEngine)
{
    // Created directly by class rather than through the host, so no item is made for it.
    const auto tester = api::Tester::Create(CLSID_HxTester);
    const auto loose = tester.As<api::HasObject>();
    EXPECT_FALSE(loose.Object());
    EXPECT_ERROR(E_POINTER, loose.ServiceObject());
    EXPECT_EQ(tester.As<api::ObjConnection>().ConnectionCount(), 0);
    EXPECT_EQ(HXU::GetHostEngine(tester.Raw()).Raw(), engine.Raw());
    EXPECT_ERROR(E_INVALIDARG, HXU::GetHostEngine(engine.Progress().Raw()));

    // A wish to keep the item waits for one.
    loose.SetStateFlags(hxosKeepItem);
    // The flag is kept while there is no item and takes effect when the tester is put into a place
    // below.
    EXPECT_EQ(loose.StateFlags(), hxosKeepItem);
    const api::ObjMgrItem place = engine.ItemOf(engine.CreateObject(u"HxTester", item, u"place"));
    // Empties the place first, as it already holds the tester that CreateObject made.
    place.SetValue(Variant::Missing());
    place.SetValue(tester);
    EXPECT_TRUE(place.HeldByTarget());
}

TEST_F(HostLink, TheStateFlagsSayWhoOwnsWhom)
{
    EXPECT_EQ(link.StateFlags(), 0x8002);
    EXPECT_TRUE(item.HeldByTarget());
    // Clearing the flags ends the hold on the item but leaves 0x8000 set, as the value read below
    // shows.
    link.SetStateFlags(0);
    EXPECT_FALSE(item.HeldByTarget());
    EXPECT_REPORTED(hxheWrongState, item.SetHeldByTarget(true));
    // The refused combination changes nothing: the flags are still 0x8000.
    EXPECT_ERROR(E_INVALIDARG, link.SetStateFlags(0x8003));
    EXPECT_EQ(link.StateFlags(), 0x8000);

    const auto connection = meter.As<api::ObjConnection>();
    EXPECT_EQ(connection.ConnectionAt(0).Raw(), item.Raw());
    // An index past the end gives an empty result and no error.
    EXPECT_FALSE(connection.ConnectionAt(1));
    EXPECT_EQ(Enumerate(ObjectOf(connection.GetConnections())).size(), 1u);
    EXPECT_EQ(connection.CanConnect(item, Create<api::Meter>(u"HxMeter")), hxcaPinned);
    // A replacement is accepted only after the item holds the object; before that the answer is
    // hxcaPinned. The class still has to fit, so a tester is turned down.
    link.SetStateFlags(hxosItemHeld);
    EXPECT_EQ(connection.CanConnect(item, Create<api::Meter>(u"HxMeter")), hxcaAccepted);
    EXPECT_EQ(connection.CanConnect(item, Create<api::Tester>(u"HxTester")), hxcaWrongInterface);
}

TEST_F(HostLink, ChangesAreAnnouncedUnlessThatIsSwitchedOff)
{
    NotificationRecorder recorder(meter.Raw());
    link.Notify(7);
    // The change 8 is dropped, not delayed, so the recorder sees 7 alone.
    link.SetNotifyEnabled(false);
    link.Notify(8);
    EXPECT_THAT(recorder.TakeChanges(), testing::ElementsAre(7));
}

TEST_F(HostLink, AnObjectThatMovesTakesItsValuesAlongAndLeavesNoItemBehind)
{
    meter.Put(u"Rate", 25.0);
    const Variant sensor = meter.Get(u"Sensor");
    const auto occupant = api::Meter::Query(engine.Get(u"Meter"));
    occupant.Put(u"Remark", u"of the occupant");
    const api::ObjMgrItem place = engine.ItemOf(occupant);

    // Frees the place from its occupant. That alone is not enough: the move is refused until the
    // meter, too, gives up its hold on its old item.
    occupant.As<api::HasObject>().SetStateFlags(hxosNotHeld);
    EXPECT_REPORTED(hxheConnectionRefused, engine.PutRef(u"Meter", meter));
    link.SetStateFlags(hxosItemHeld);
    engine.PutRef(u"Meter", meter);

    EXPECT_EQ(link.Object().Raw(), place.Raw());
    // The old item is dead, the occupant has lost its place, and the new item is not held by the
    // meter.
    EXPECT_FALSE(item.IsAlive() || occupant.As<api::HasObject>().Object() || place.HeldByTarget());
    EXPECT_EQ(meter.Get(u"Rate").As<double>(), 25);
    EXPECT_TRUE(SameValue(meter.Get(u"Sensor"), sensor));
    // The occupant's remark must not pass to the object that takes its place.
    EXPECT_TRUE(meter.Get(u"Remark").IsEmpty());
}

TEST_F(HostLink, StoringFollowsTheKindOfTheProperty)
{
    Store(hxmmRate, 2.5);
    EXPECT_EQ(link.LookupValue(0, u"Rate").As<double>(), 2.5);

    // A link leads to the item of an object that has one, and keeps any other object as a value.
    const api::ObjMgrItem partner = link.LookupObject(hxmmPartner);
    const auto other = Create<api::Meter>(u"HxMeter");
    Store(hxmmPartner, other);
    EXPECT_EQ(partner.LinkedItem().Raw(), engine.ItemOf(other).Raw());
    Store(hxmmPartner, engine.ErrorLog());
    // The error log has no item to link to, so it becomes the target itself.
    EXPECT_FALSE(partner.LinkedItem());
    EXPECT_TRUE(IsSameObject(partner.Target().Raw(), engine.ErrorLog().Raw()));
    Store(hxmmPartner, Variant());
    EXPECT_FALSE(partner.Target());

    // An object that is taken away is made anew when it is next needed.
    const Variant sensor = link.LookupValue(hxmmSensor);
    // The variable above keeps the old sensor alive, so the new one cannot be mistaken for it by
    // having the same address.
    Store(hxmmSensor, nullptr);
    EXPECT_FALSE(api::HasObject::Query(sensor).Object());
    EXPECT_FALSE(SameValue(link.LookupValue(hxmmSensor), sensor));

    // With a context, an unknown name becomes a value of that type.
    link.StoreValue(0, u"Count", u"", hxvtLong, 3);
    EXPECT_EQ(link.LookupObject(0, u"Count").Flags(), LONG{hxvtLong} | hxifValue);
}

TEST_F(HostLink, APropertyThatCannotBeHadFailsOnlyWhereItIsRequired)
{
    EXPECT_ERROR(E_INVALIDARG, GetExtendedProperty(item, {}, Lookup::Existing));
    // Lookup::Existing reports an absent property as an empty result and does not create it.
    EXPECT_FALSE(
        GetExtendedProperty(item, {.name = u"New", .category = u"User"}, Lookup::Existing));
    // An impossible key gives an empty result where creation is optional and an error where it is
    // demanded.
    for (const HXU::PropertyKey& key : {HXU::PropertyKey{-1}, {999}, {.name = u"Unknown"}}) {
        EXPECT_FALSE(GetExtendedProperty(item, key, Lookup::CreateIfPossible));
        EXPECT_ERROR(DISP_E_MEMBERNOTFOUND, GetExtendedProperty(item, key, Lookup::Create));
    }
    // Heard is a member of the meter itself, not an added property, and fails with a code of its
    // own.
    EXPECT_ERROR(hxheNoCategory, GetExtendedProperty(item, {IHxMeter::kIdHeard}, Lookup::Create));
}

TEST(GuidFromText, TakesBracesOrAProgrammaticIdentifier)
{
    EXPECT_EQ(HXU::GuidFromText(u"{9D4B6E13-2C7A-4F35-B1D8-5E0A7C3F6200}"), CLSID_HxMeter);
    EXPECT_EQ(HXU::GuidFromText(u"HxMeterLib.HxMeter"), CLSID_HxMeter);
    // Text in braces has to be a complete identifier. Other text is looked up as a registered
    // name, hence the different error below.
    EXPECT_ERROR(E_INVALIDARG, HXU::GuidFromText(u"{9D4B6E13}"));
    EXPECT_ERROR(CO_E_CLASSSTRING, HXU::GuidFromText(u"HxMeterLib.HxNonsense"));
}

} // namespace
} // namespace hx::test
