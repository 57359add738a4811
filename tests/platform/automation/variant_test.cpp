/*
 * Checks ownership, copying and late binding of the automation types, and the error details kept
 * for each thread. Echo stands in for a scripted object: it hands back what reaches its Invoke, so
 * tests can see how arguments were passed, and its reference count shows whether variants and
 * arrays release what they hold. Error details pass from a failing member to its caller through
 * the thread's own slot, which a test must empty by taking them.
 */
#include "platform/automation/enum_variant.h"
#include "platform/automation/error_info.h"
#include "platform/automation/late_binding.h"
#include "platform/typelib/wrapper.h"
#include "tests/support/errors.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <span>
#include <thread>

namespace hx {
namespace {

using namespace std::literals;
using testing::ElementsAre;

// Release returns the count that remains, so adding a reference first and dropping it reads the
// count without changing it.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

/// Its default member gives back its arguments as they lie; the member "Fail" raises.
class Echo final : public Implements<IDispatch> {
public:
    static constexpr DISPID kIdFail = 1;

    Variant defaultValue;

    // With no type information on offer, callers have to work through GetIDsOfNames and Invoke
    // alone.
    HRESULT GetTypeInfoCount(UINT*) override { return E_FAIL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_FAIL; }

    // The identifier is written even for an unknown name; only the return code tells the two
    // apart.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override
    {
        *ids = kIdFail;
        return names[0] == u"Fail"sv ? S_OK : DISP_E_UNKNOWNNAME;
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* call, VARIANT* result,
                   EXCEPINFO* exception, UINT*) override
    {
        if (id == kIdFail) {
            // The details are set before the report, and a caller of "Fail" is expected to find
            // both E_ABORT and these details.
            SetThreadError({.source = u"Echo", .description = u"No µ here", .helpContext = 7});
            return ReportException(E_ABORT, exception);
        }
        // The flags are tested first because a call that is not a put may have no named arguments
        // to read. A put stores only its value, rgvarg[0], and ignores any index.
        if (flags == DISPATCH_PROPERTYPUT && call->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT)
            defaultValue = call->rgvarg[0];
        else if (call->cArgs == 0)
            *result = Variant(defaultValue);
        else
            *result = Variant(SafeArray::From(std::span(call->rgvarg, call->cArgs)));
        return S_OK;
    }
};

TEST(Bstr, CountsBytesAndKeepsEmbeddedZeros)
{
    // The literal's length is explicit, so the zero inside counts: three characters make six
    // bytes, and the terminator follows at index 3.
    const Bstr text(u"a\0b"sv);
    EXPECT_EQ(SysStringByteLen(text.Get()), 6u);
    EXPECT_EQ(text.Get()[3], 0);
    EXPECT_EQ(Variant(Variant(text)).As<std::u16string>(), u"a\0b"sv);
    EXPECT_EQ(Bstr(), u"");
    // This many characters would take 2^32 bytes, too many for the 32-bit length prefix, so the
    // call must fail rather than wrap to a small block.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000), nullptr);
}

TEST(Variant, TakesItsTypeFromTheCppValue)
{
    enum Colour { kRed = 3 };
    const std::pair<Variant, VARTYPE> cases[] = {
        {5, VT_I4},
        {std::uint8_t{5}, VT_UI1},
        {std::int64_t{5}, VT_I8},
        {5.0f, VT_R4},
        {true, VT_BOOL},
        {kRed, VT_I4},
        {u"text", VT_BSTR},
        {nullptr, VT_DISPATCH},
        {Make<Echo>(), VT_DISPATCH},
        {MakeEnumerator({}), VT_UNKNOWN},
        {SafeArray::From(std::vector{u"a"s, u"b"s}), VT_ARRAY | VT_BSTR},
    };
    for (const auto& [value, type] : cases)
        EXPECT_EQ(value.vt, type);
    EXPECT_EQ(Variant(true).boolVal, -1);
}

TEST(Variant, CopiesDeeplyAndReleasesWhatItOwns)
{
    const auto object = Make<Echo>();
    {
        const Variant inner = SafeArray::From(std::vector<Variant>{object, u"text"});
        const Variant outer = SafeArray::From(std::vector<Variant>{inner, 2.5});
        VARIANT out;
        // A raw VARIANT has no destructor, so it owns its contents only until Attach below hands
        // them to a Variant that will free them.
        Out(&out) = Variant(outer);
        // The four are the local pointer, inner, the copy of inner within outer, and the copy of
        // that within out.
        EXPECT_EQ(References(object.Get()), 4u);

        const Variant copy = Variant::Attach(out);
        EXPECT_TRUE(SameValue(copy, outer));
        // The change is made two arrays deep, so a copy that shared the nested array would alter
        // outer as well.
        copy.Elements<Variant>()[0].Elements<Variant>()[1] = u"other";
        EXPECT_FALSE(SameValue(copy, outer));
    }
    EXPECT_EQ(References(object.Get()), 1u);
}

TEST(Variant, TakesOverTheReferenceOfAGoingObjectAndCopiesAKeptOne)
{
    const auto object = Make<Echo>();
    {
        const Variant fromPointer = ComPtr<IUnknown>(object.Get());
        const Variant fromWrapper = api::Dispatch(object.Get());
        EXPECT_EQ(fromPointer.vt, VT_UNKNOWN);
        EXPECT_EQ(fromWrapper.vt, VT_DISPATCH);
        // A temporary gives its reference to the variant: the local pointer and two variants make
        // three. Below, kept, keptWrapper and their two copies add one each, making seven.
        EXPECT_EQ(References(object.Get()), 3u);

        const ComPtr<IDispatch> kept = object;
        const api::Dispatch keptWrapper(object.Get());
        const Variant copies[] = {kept, keptWrapper};
        EXPECT_TRUE(kept && keptWrapper);
        EXPECT_EQ(References(object.Get()), 7u);
    }
    EXPECT_EQ(References(object.Get()), 1u);
}

TEST(Variant, FollowsReferences)
{
    // The chain runs from outer through middle and inner to number, and reading outer follows it
    // to the end. ValueOf takes the number as it is then, so kept stays 2.5 when number becomes 4.
    double number = 2.5;
    Variant inner;
    inner.vt = VT_BYREF | VT_R8;
    inner.pdblVal = &number;
    Variant middle = Variant::ReferenceTo(inner);
    const Variant outer = Variant::ReferenceTo(middle);

    const Variant kept = Variant::ValueOf(outer);
    number = 4;
    EXPECT_EQ(outer.As<int>(), 4);
    EXPECT_TRUE(SameValue(kept, Variant(2.5)));

    inner = Variant::Missing();
    EXPECT_EQ(ValueOr(outer, -1), -1);
    // A reference that leads nowhere counts as a missing argument and must not be followed.
    middle.pvarVal = nullptr;
    EXPECT_TRUE(outer.IsMissing());
}

TEST(Variant, LockedArrayIsNotCleared)
{
    Variant value = SafeArray(VT_I4, 3);
    void* data = nullptr;
    Check(SafeArrayAccessData(value.parray, &data));
    // The refused clear must leave the value whole, since the array is still unlocked through it
    // and then cleared.
    EXPECT_EQ(VariantClear(&value), DISP_E_ARRAYISLOCKED);
    Check(SafeArrayUnaccessData(value.parray));
    EXPECT_EQ(VariantClear(&value), S_OK);
}

TEST(SafeArray, FirstIndexIsFastestAndTheDescriptorIsReversed)
{
    // A bound is a count and then a lower bound: three elements from 1, and two from -5. Shape
    // lists the dimensions in reverse, giving 2, 3.
    const SAFEARRAYBOUND bounds[] = {{3, 1}, {2, -5}};
    const auto array = SafeArray::Attach(SafeArrayCreate(VT_I4, 2, bounds));
    EXPECT_EQ(array.Shape(), (Shape{2, 3}));

    LONG upper = 0;
    Check(SafeArrayGetUBound(array.Get(), 2, &upper));
    EXPECT_EQ(upper, -4);

    const LONG value = 9;
    const LONG inside[] = {2, -4};
    const LONG outside[] = {4, -4};
    EXPECT_EQ(SafeArrayPutElement(array.Get(), inside, &value), S_OK);
    EXPECT_EQ(SafeArrayPutElement(array.Get(), outside, &value), DISP_E_BADINDEX);
    // Index {2, -4} is one step along the first dimension and one along the second: 1 + 3 * 1 = 4,
    // the fifth element.
    EXPECT_THAT(array.Elements<LONG>(), ElementsAre(0, 0, 0, 0, 9, 0));
    // A float is as wide as a LONG, so the check has to go by element type and not by size.
    EXPECT_ERROR(DISP_E_TYPEMISMATCH, array.Elements<float>());
}

TEST(SafeArray, RedimKeepsWhatRemainsAndFreesTheRest)
{
    const auto object = Make<Echo>();
    const auto array = SafeArray::From(std::vector<Variant>{u"kept", object});
    // Shrinking to one element must release the object; growing to three then adds empty variants,
    // not the old contents.
    for (const SAFEARRAYBOUND bound : {SAFEARRAYBOUND{1, 0}, SAFEARRAYBOUND{3, 0}})
        Check(SafeArrayRedim(array.Get(), &bound));

    EXPECT_EQ(References(object.Get()), 1u);
    EXPECT_TRUE(
        SameValue(Variant(array), Variant(SafeArray::From(std::vector<Variant>{u"kept", {}, {}}))));
}

// Small arrays are made with their data in the descriptor's block, large ones apart; each way of
// replacing the data must free what it replaces, and only that.
TEST(SafeArray, DataOfEverySizeSurviveCopyRedimAndRemaking)
{
    for (const ULONG count : {0u, 6u, 600u}) {
        SCOPED_TRACE(count);
        auto array = SafeArray::Attach(SafeArrayCreateVector(VT_R8, 0, count));
        ASSERT_TRUE(array);
        std::span<double> numbers = array.Elements<double>();
        for (std::size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = double(i) + 0.5;

        // Made before the resize, this copy keeps the original numbers to compare against.
        const SafeArray copy = array;
        const SAFEARRAYBOUND longer{count + 2, 0};
        Check(SafeArrayRedim(array.Get(), &longer));
        // The resize may move the data, so the earlier span must not be used again.
        numbers = array.Elements<double>();
        ASSERT_EQ(numbers.size(), count + 2);
        EXPECT_EQ(numbers[count + 1], 0.0);
        EXPECT_TRUE(std::ranges::equal(numbers.first(count), copy.Elements<double>()));
        EXPECT_EQ(array.Get()->fFeatures, copy.Get()->fFeatures);

        // Destroying the data keeps the descriptor and its bounds, so the same number of elements
        // can be allocated again, zeroed.
        Check(SafeArrayDestroyData(array.Get()));
        Check(SafeArrayAllocData(array.Get()));
        EXPECT_THAT(array.Elements<double>(), testing::Each(0.0));
        // The array's own cleanup now meets a descriptor without data.
        Check(SafeArrayDestroyData(array.Get()));
    }
    const auto texts = SafeArray::From(std::vector{u"kept"s, u"gone"s});
    SafeArray copy = texts;
    Check(SafeArrayDestroyData(copy.Get()));
    EXPECT_TRUE(
        SameValue(Variant(texts), Variant(SafeArray::From(std::vector{u"kept"s, u"gone"s}))));
}

TEST(SafeArray, StaticDataAreCopiedButNeverFreed)
{
    std::int16_t data[] = {1, 2, 3};
    SafeArray lent;
    Check(SafeArrayAllocDescriptorEx(VT_I2, 1, lent.Put()));
    // FADF_STATIC marks the data as not the array's to free; without it, cleanup would try to free
    // a local array. The flags are added to those the allocation set.
    lent.Get()->fFeatures |= FADF_STATIC | FADF_FIXEDSIZE;
    lent.Get()->rgsabound[0] = {3, 0};
    lent.Get()->pvData = data;

    const SafeArray copy = lent;
    // The lent descriptor goes first, then its data change: the copy must hold its own elements,
    // and the local array must still be usable.
    lent = {};
    data[0] = 7;
    EXPECT_THAT(copy.Elements<std::int16_t>(), ElementsAre(1, 2, 3));
    EXPECT_THAT(data, ElementsAre(7, 2, 3));
}

TEST(SafeArray, ImpossibleSizesFail)
{
    // The product is 2^31 * 2^31 * 4 = 2^64 elements, which wraps to zero in 64 bits and would
    // pass for an empty array if unchecked.
    EXPECT_ERROR(E_OUTOFMEMORY, SafeArray(VT_R8, {0x80000000, 0x80000000, 4}));
    EXPECT_ERROR(DISP_E_BADVARTYPE, SafeArray(VT_EMPTY, 1));
}

TEST(LateBinding, PassesArgumentsLastFirstAndNamesThePutValue)
{
    const auto echo = Make<Echo>();
    // COM passes arguments in reverse, so Echo sees "two" before 1.
    const Variant lying = CallMethod(echo.Get(), DISPID_VALUE, {1, u"two"});
    EXPECT_TRUE(SameValue(lying, Variant(SafeArray::From(std::vector<Variant>{u"two", 1}))));

    PutProperty(echo.Get(), DISPID_VALUE, {0}, 2.5);
    EXPECT_EQ(GetProperty(echo.Get(), DISPID_VALUE).As<double>(), 2.5);
}

TEST(LateBinding, FailureCarriesTheMembersCodeAndDescription)
{
    const auto echo = Make<Echo>();
    // An unknown name fails at the lookup, before Invoke; "Fail" is found and fails inside it.
    EXPECT_ERROR(DISP_E_UNKNOWNNAME, CallMethod(echo.Get(), u"Nothing"));
    EXPECT_ERROR(E_ABORT, CallMethod(echo.Get(), u"Fail"));

    // Another thread must not see the error. Taking it on this thread also removes it, so the
    // second take below finds nothing.
    std::thread([] { EXPECT_FALSE(TakeThreadError()); }).join();
    const ErrorDetails details = TakeThreadError().value();
    EXPECT_EQ(details.description, u"No µ here");
    EXPECT_EQ(details.helpContext, 7u);
    EXPECT_FALSE(TakeThreadError());
}

TEST(ErrorInfo, EachThreadSetsAndClearsOnlyItsOwn)
{
    SetThreadError({.description = u"main"});
    // Cleanup at the end of this thread must not touch the error waiting on the main one.
    std::thread([] { SetThreadError({.description = u"left as the thread ends"}); }).join();
    std::thread([] {
        EXPECT_FALSE(TakeThreadError());
        SetThreadError({.description = u"other"});
        Check(SetErrorInfo(0, nullptr));
        IErrorInfo* info = nullptr;
        EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    }).join();
    EXPECT_EQ(TakeThreadError().value().description, u"main");

    SetThreadError({.description = u"stale"});
    // Clearing through the COM call empties the same slot that SetThreadError fills.
    Check(SetErrorInfo(0, nullptr));
    EXPECT_FALSE(TakeThreadError());
}

TEST(Coercion, ObjectGivesItsDefaultValue)
{
    const auto echo = Make<Echo>();
    echo->defaultValue = u"12";
    EXPECT_EQ(Variant(echo).As<int>(), 12);
    EXPECT_ERROR(DISP_E_TYPEMISMATCH, ChangeType(Variant(echo), VT_I4, VARIANT_NOVALUEPROP));

    // The object is now its own default value, so the conversion must give up instead of following
    // it forever.
    echo->defaultValue = echo;
    EXPECT_ERROR(DISP_E_TYPEMISMATCH, Variant(echo).As<int>());
    // The object holds a reference to itself here and would never be freed unless this were
    // cleared.
    echo->defaultValue.Clear();

    EXPECT_EQ(ChangeType(ChangeType(Variant(echo), VT_UNKNOWN), VT_DISPATCH).pdispVal, echo.Get());
    EXPECT_ERROR(DISP_E_TYPEMISMATCH, ChangeType(Variant(MakeEnumerator({})), VT_DISPATCH));
}

TEST(Enumerator, ClonesKeepTheirOwnPosition)
{
    const auto items = MakeEnumerator({1, u"two", 3});
    // The clone starts at the second item. Reading the original to its end returns two of the
    // three items asked for, hence S_FALSE, and must not move the clone.
    Check(items->Skip(1));
    ComPtr<IEnumVARIANT> clone;
    Check(items->Clone(clone.Put()));

    Variant rest[3];
    ULONG fetched = 0;
    EXPECT_EQ(items->Next(3, rest, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(Enumerate(clone.Get()).at(0).As<std::u16string>(), u"two");
}

} // namespace
} // namespace hx
