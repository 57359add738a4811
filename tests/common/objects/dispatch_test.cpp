/*
 * Exercises late-bound access to host objects: finding members by name, reading type information,
 * and getting or putting values through IDispatch. The fixture creates a meter and a tester inside
 * the host, so their names can come from the object, from a library that extends it, or from the
 * user. Failures are checked both as return codes and as the text left in EXCEPINFO.
 */
#include "platform/automation/enum_variant.h"
#include "platform/automation/error_info.h"
#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"
#include "tests/host/objects/meter/interfaces/meter.h"
#include "tests/support/host.h"

namespace hx::test {
namespace {

class LateBinding : public HostTest {
protected:
    const api::Meter meter = Create<api::Meter>(u"HxMeter");
    const api::Tester tester = Create<api::Tester>(u"HxTester");
};

TEST_F(LateBinding, ANameIsTheObjectsOwnOrAddedByALibraryOrElseANewUserValue)
{
    EXPECT_EQ(FindMember(meter.Raw(), u"heard"), IHxMeter::kIdHeard);
    EXPECT_EQ(FindMember(meter.Raw(), u"RATE"), hxmmRate);

    // Occupies 200001 in advance. New names count up from 200000 and skip an identifier in use, so
    // First gets 200000 and Second 200002. Looking up first again finds the existing value, since
    // case is ignored.
    application.CreateItem(u"User", u"taken", engine.ItemOf(meter)).SetId(200001);
    EXPECT_EQ(FindMember(meter.Raw(), u"First"), 200000);
    EXPECT_EQ(FindMember(meter.Raw(), u"Second"), 200002);
    EXPECT_EQ(FindMember(meter.Raw(), u"first"), 200000);

    // Each object has values of its own.
    meter.Put(u"First", 1);
    // Identifiers are counted for each object, so Other on the tester is 200000 too, although
    // First has that number on the meter.
    tester.Put(u"Other", meter);
    EXPECT_EQ(meter.Get(200000).As<int>(), 1);
    EXPECT_TRUE(IsSameObject(ObjectOf(tester.Get(200000)), meter.Raw()));
    EXPECT_TRUE(tester.Get(u"First").IsEmpty());
}

TEST_F(LateBinding, TheTypeInformationIncludesAddedMembers)
{
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(meter->GetTypeInfo(1, LOCALE_NEUTRAL, info.Put()), DISP_E_BADINDEX);
    EXPECT_EQ(meter->GetTypeInfo(0, LOCALE_NEUTRAL, nullptr), E_POINTER);
    ASSERT_EQ(meter->GetTypeInfo(0, LOCALE_NEUTRAL, info.Put()), S_OK);
    // Heard is the meter's own member and Partner an added one; the same type information has to
    // offer both.
    EXPECT_TRUE(typelib::ViewOf(info.Get())->FindMember(u"Heard"));
    EXPECT_TRUE(typelib::ViewOf(info.Get())->FindMember(u"Partner"));
}

TEST_F(LateBinding, TheEnumeratorMayBeCalledAsAMethod)
{
    const Variant enumerator = InvokeMember(tester.Raw(), DISPID_NEWENUM, DISPATCH_METHOD, {});
    EXPECT_EQ(Enumerate(ObjectOf(enumerator)).size(), 2u);
}

TEST_F(LateBinding, AssigningNothingReachesThePropertyAsANullObject)
{
    Variant empty;
    // Companion is set again in every round, as otherwise only the first kind of nothing would be
    // seen to clear it. The last kind is a reference to an empty variant.
    for (const Variant& nothing :
         {Variant(), Variant::Null(), Variant::Missing(), Variant::ReferenceTo(empty)}) {
        tester.PutRef(u"Companion", meter);
        ASSERT_TRUE(tester.Companion());
        tester.PutRef(u"Companion", nothing);
        EXPECT_FALSE(tester.Companion());
    }
    EXPECT_ERROR(DISP_E_TYPEMISMATCH, tester.PutRef(u"Companion", 5));
}

TEST_F(LateBinding, AFailureOfAnExtendedPropertyNamesIt)
{
    // The argument block points at this variable, so assigning to it later changes what the next
    // call passes.
    Variant argument(1);
    DISPPARAMS arguments{&argument, nullptr, 1, 0};
    const auto invoke = [&](DISPID id, WORD flags, EXCEPINFO* exception) {
        return meter->Invoke(id, IID_NULL, 0, flags, &arguments, nullptr, exception, nullptr);
    };
    EXCEPINFO exception{};
    // Without an EXCEPINFO to fill, the failure comes back as a plain code.
    EXPECT_EQ(invoke(hxmmRate, DISPATCH_PROPERTYGET, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(hxmmRate, DISPATCH_METHOD, &exception), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(-9, DISPATCH_PROPERTYGET, &exception), DISP_E_MEMBERNOTFOUND);

    // Leaves a stale error on the thread. The empty source below proves that it does not get into
    // the new report.
    SetThreadError({.source = u"an earlier failure"});
    // Rate takes no argument but is given one, which is the DISP_E_BADPARAMCOUNT found in scode.
    ASSERT_EQ(invoke(hxmmRate, DISPATCH_PROPERTYGET, &exception), DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, DISP_E_BADPARAMCOUNT);
    const ErrorDetails details = TakeDetails(exception);
    EXPECT_EQ(details.description, u"Cannot access property IHxMeter.Rate");
    EXPECT_EQ(details.source, u"");

    // The meter is offered as its own sensor. The reason for the refusal follows the property name
    // on a second line.
    argument = meter;
    ASSERT_EQ(invoke(hxmmSensor, DISPATCH_PROPERTYPUTREF, &exception), DISP_E_EXCEPTION);
    EXPECT_EQ(TakeDetails(exception).description,
              u"Cannot access property IHxMeter.Sensor\r\n"
              u"The object cannot be placed under this parent.");
}

} // namespace
} // namespace hx::test
