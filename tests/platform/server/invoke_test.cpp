/*
 * Calls a gauge object through IDispatch and checks how arguments are converted, matched to
 * parameters, written back and refused. The fixture creates one gauge per test. Its Call method
 * packs raw arguments for Invoke and keeps the result, the exception and the index of the blamed
 * argument for the test to examine. Other tests use the api::Gauge wrapper, which takes names and
 * natural argument order.
 */
#include "tests/platform/server/interfaces/gauge.h"

#include "platform/automation/error_info.h"
#include "platform/com/object.h"

#include <gmock/gmock.h>

namespace hx {
namespace {

// Larger than any argument index used here. If blamed_ still holds it after a call, Invoke has
// named no argument.
constexpr UINT kNoArgument = 99;
constexpr WORD kMethod = DISPATCH_METHOD;

// Makes a Variant that points at a variable of the caller. Nothing is copied, so the target must
// outlive the reference.
Variant Reference(VARTYPE type, void* target)
{
    Variant reference;
    reference.vt = VT_BYREF | type;
    reference.byref = target;
    return reference;
}

class Invoke : public testing::Test {
protected:
    /// The arguments stand as Invoke takes them: the named ones, then the others in reverse.
    HRESULT Call(DISPID id, WORD flags, std::vector<Variant> arguments,
                 std::vector<DISPID> names = {})
    {
        DISPPARAMS packed{arguments.data(), names.data(), UINT(arguments.size()),
                          UINT(names.size())};
        // Reset before each call, so that an index from an earlier failure cannot pass for a new
        // one.
        blamed_ = kNoArgument;
        return gauge_->Invoke(id, IID_NULL, LOCALE_NEUTRAL, flags, &packed, result_.Put(),
                              &exception_, &blamed_);
    }

    const api::Gauge gauge_ = api::Gauge::Create(CLSID_HxGauge);
    Variant result_;
    EXCEPINFO exception_{};
    UINT blamed_ = kNoArgument;
};

TEST_F(Invoke, CoercesArgumentsAndSuppliesDefaults)
{
    const auto describe = [&](std::initializer_list<Variant> arguments) {
        return gauge_.Call(u"dESCRIBE", arguments).As<std::u16string>();
    };
    Variant variable = 2.5;
    // Only the first argument is given, as text, and becomes the number 3; the rest are defaults.
    // The last field shows a variant type: 10 is VT_ERROR, which marks an omitted argument, and 8
    // below is VT_BSTR.
    EXPECT_EQ(describe({u"3"}), u"3 2.5 µm -1 2 vt10");
    // The referenced 2.5 becomes 2, as halves round to the even number.
    EXPECT_EQ(describe({Variant::ReferenceTo(variable), 4, 12, 0, 1.0, u"x"}), u"2 4 12 0 1 vt8");
    EXPECT_EQ(describe({1, Variant::Missing(), u"m", Variant::Missing()}), u"1 2.5 m -1 2 vt10");
}

TEST_F(Invoke, BindsArgumentsByName)
{
    char16_t member[] = u"Describe", flags[] = u"FLAGS", factor[] = u"factor", other[] = u"other";
    LPOLESTR names[] = {member, flags, factor, other};
    DISPID ids[4];
    // One unknown name fails the call, yet the other ids must be filled in. Parameters are
    // numbered from 0, so "factor" is 1 and "FLAGS" is 4.
    EXPECT_EQ(gauge_->GetIDsOfNames(IID_NULL, names, 4, LOCALE_NEUTRAL, ids), DISP_E_UNKNOWNNAME);
    ASSERT_THAT(ids, testing::ElementsAre(IHxGauge::kIdDescribe, 4, 1, DISPID_UNKNOWN));

    // The named arguments come first: 0 goes to flags and 9 to factor. The unnamed 1 is left for
    // the first parameter.
    ASSERT_EQ(Call(ids[0], kMethod, {0, 9, 1}, {ids[1], ids[2]}), S_OK);
    EXPECT_EQ(result_.As<std::u16string>(), u"1 9 µm -1 0 vt10");
}

TEST_F(Invoke, ReachesEveryKindOfProperty)
{
    gauge_.Put(u"Label", 5);
    EXPECT_EQ(gauge_.Label(), u"5");

    // DISPID_VALUE reaches the default property, which is Note. With no index given, index 1 is
    // used, as the read below shows.
    gauge_.Put(DISPID_VALUE, u"default index");
    gauge_.Put(u"Note", {u"2"}, 0.5);
    EXPECT_EQ(gauge_.Note(1).As<std::u16string>(), u"default index");
    EXPECT_EQ(gauge_.Get(u"Note", {2}).As<double>(), 0.5);

    gauge_.SetSpan({3, 4});
    const auto partner = api::Gauge::Create(CLSID_HxGauge);
    // The record travels inside a Variant from one gauge to another.
    partner.Put(u"Span", gauge_.Get(u"Span"));
    EXPECT_EQ(partner.Span(), (HxGaugeSpan{3, 4}));

    // The interface is asked for, whichever one the argument holds.
    partner.PutRef(u"Partner", gauge_.As<ISupportErrorInfo>());
    EXPECT_EQ(partner.Partner().Raw(), gauge_.Raw());
    // Here the index 2 is applied to the partner that the property returns, whose default property
    // gives Note(2), which is 0.5.
    EXPECT_EQ(partner.Get(u"Partner", {2}).As<double>(), 0.5);
    partner.PutRef(u"Partner", nullptr);
    EXPECT_FALSE(partner.Partner());
}

TEST_F(Invoke, WritesBackThroughReferences)
{
    LONG number = 1;
    Bstr text = u"a";
    // Plain typed references are changed in place: 1 becomes 2 and "a" becomes "a!". The third
    // parameter is left out.
    gauge_.Call(u"Advance", {Reference(VT_I4, &number), Reference(VT_BSTR, &text)});
    EXPECT_EQ(number, 2);
    EXPECT_EQ(text.String(), u"a!");

    // Script variables need not have the parameter's type. The text "41" is converted, advanced
    // and stored back as the number 42, and the empty variable ends up holding "!".
    Variant scriptNumber = u"41", scriptText, scriptFlag = true;
    gauge_.Call(u"Advance", {Variant::ReferenceTo(scriptNumber), Variant::ReferenceTo(scriptText),
                             Variant::ReferenceTo(scriptFlag)});
    EXPECT_TRUE(SameValue(scriptNumber, Variant(42)));
    EXPECT_TRUE(SameValue(scriptText, Variant(u"!")));
    EXPECT_TRUE(SameValue(scriptFlag, Variant(false)));

    // What the variables of out parameters held is freed.
    gauge_.SetLabel(u"new");
    // Holds a different gauge at first, so the identity check below proves that Report replaced
    // it.
    ComPtr<IUnknown> object = api::Gauge::Create(CLSID_HxGauge).Raw();
    gauge_.Call(u"Report", {Reference(VT_BSTR, &text), Reference(VT_UNKNOWN, &object),
                            Variant::ReferenceTo(scriptText)});
    EXPECT_EQ(text.String(), u"new");
    EXPECT_TRUE(IsSameObject(object.Get(), gauge_.Raw()));
    EXPECT_TRUE(SameValue(scriptText, Variant(0)));
}

TEST_F(Invoke, LeavesArgumentsPassedByValueAlone)
{
    // In reverse order, so 1 is the number and "a" the text. Advance may change only converted
    // copies. The null result, exception and blame pointers must be accepted too.
    Variant arguments[] = {u"a", 1};
    DISPPARAMS packed{arguments, nullptr, 2, 0};
    ASSERT_EQ(gauge_->Invoke(IHxGauge::kIdAdvance, IID_NULL, LOCALE_NEUTRAL, kMethod, &packed,
                             nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_TRUE(SameValue(arguments[0], Variant(u"a")));
    EXPECT_TRUE(SameValue(arguments[1], Variant(1)));
}

TEST_F(Invoke, RefusesWithTheStandardCodes)
{
    constexpr DISPID kDescribe = IHxGauge::kIdDescribe;
    constexpr DISPID kLevel = IHxGauge::kIdLevel;
    constexpr DISPID kPartner = IHxGauge::kIdPartner;
    constexpr DISPID kAdvance = IHxGauge::kIdAdvance;
    constexpr WORD kPut = DISPATCH_PROPERTYPUT;
    constexpr WORD kPutRef = DISPATCH_PROPERTYPUTREF;
    // A property put must name its new value with this id; the "unnamed new value" case leaves it
    // out and is refused.
    const std::vector<DISPID> newValue = {DISPID_PROPERTYPUT};
    const Variant missing = Variant::Missing();
    // Implements nothing beyond IUnknown, so asking it for the partner's interface must fail.
    const Variant stranger = Make<Implements<IUnknown>>();
    double real = 0;

    // The blamed index counts in the reversed array: in "no number" the text "many" stands at 1
    // but is the first parameter. "given twice" names parameter 0, which the unnamed argument also
    // fills, and "unknown name" uses 6 where the last parameter is 5. 70000 does not fit 16 bits.
    // Errors about the member or the argument count blame nobody.
    const struct {
        const char* name;
        HRESULT code;
        UINT blamed;
        DISPID id;
        WORD flags;
        std::vector<Variant> arguments;
        std::vector<DISPID> names;
    } cases[] = {
        {"unknown id", DISP_E_MEMBERNOTFOUND, kNoArgument, 999, kMethod},
        {"local member", DISP_E_MEMBERNOTFOUND, kNoArgument, IHxGauge::kIdLevelAddress, kMethod},
        {"property as method", DISP_E_MEMBERNOTFOUND, kNoArgument, kLevel, kMethod},
        {"put for putref", DISP_E_MEMBERNOTFOUND, kNoArgument, kPartner, kPut, {nullptr}, newValue},
        {"too few", DISP_E_BADPARAMCOUNT, kNoArgument, kDescribe, kMethod},
        {"too many", DISP_E_BADPARAMCOUNT, kNoArgument, kLevel, DISPATCH_PROPERTYGET, {1}},
        {"unnamed new value", DISP_E_PARAMNOTFOUND, kNoArgument, kLevel, kPut, {1}},
        {"unknown name", DISP_E_PARAMNOTFOUND, 0, kDescribe, kMethod, {1, 1}, {6}},
        {"given twice", DISP_E_PARAMNOTFOUND, 0, kDescribe, kMethod, {1, 1}, {0}},
        {"required omitted", DISP_E_PARAMNOTOPTIONAL, 0, kDescribe, kMethod, {missing}},
        {"no number", DISP_E_TYPEMISMATCH, 1, kDescribe, kMethod, {1, u"many"}},
        {"too large", DISP_E_OVERFLOW, 0, kDescribe, kMethod, {70000}},
        {"no object", DISP_E_TYPEMISMATCH, 0, kPartner, kPutRef, {Variant()}, newValue},
        {"omitted object", DISP_E_TYPEMISMATCH, 0, kPartner, kPutRef, {missing}, newValue},
        {"wrong object", DISP_E_TYPEMISMATCH, 0, kPartner, kPutRef, {stranger}, newValue},
        {"no record", DISP_E_TYPEMISMATCH, 0, IHxGauge::kIdSpan, kPut, {1}, newValue},
        {"wrong variable",
         DISP_E_TYPEMISMATCH,
         1,
         kAdvance,
         kMethod,
         {u"", Reference(VT_R8, &real)}},
        {"null variable", E_POINTER, 1, kAdvance, kMethod, {u"", Reference(VT_I4, nullptr)}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(Call(each.id, each.flags, each.arguments, each.names), each.code);
        EXPECT_EQ(blamed_, each.blamed);
    }
}

TEST_F(Invoke, ReportsAMembersFailureAsAnException)
{
    // The member itself refuses -1. Invoke then returns DISP_E_EXCEPTION, and the member's own
    // code, source and description arrive in the EXCEPINFO.
    ASSERT_EQ(Call(IHxGauge::kIdLevel, DISPATCH_PROPERTYPUT, {-1}, {DISPID_PROPERTYPUT}),
              DISP_E_EXCEPTION);
    EXPECT_EQ(exception_.scode, E_INVALIDARG);
    const ErrorDetails details = TakeDetails(exception_);
    EXPECT_EQ(details.source, u"Gauge");
    EXPECT_EQ(details.description, u"The level is negative.");
}

} // namespace
} // namespace hx
