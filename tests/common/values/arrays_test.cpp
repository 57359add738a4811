/*
 * Checks how typed arrays and records are read, converted, created and stored in VARIANTs. Element
 * conversion comes first, then the rules for regrouping records into their components, then the
 * layers that use both: ArrayArgument and ToVector for reading, FromVariant for access that may
 * change the value, and the store functions for results. Many cases compare data pointers, because
 * whether the caller's memory is used in place or replaced is part of the contract. Shapes are
 * listed with the fastest dimension last.
 */
#include "common/values/arrays.h"

#include "common/values/element_conversion.h"
#include "common/values/records.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/errors.h"
#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"
#include "tests/support/errors.h"
#include "tests/support/type_models.h"

#include <gmock/gmock.h>

#include <cmath>

namespace HXU {
namespace {

using hx::SameValue;
using hx::Shape;
using hx::Variant;
using testing::Each;
using testing::ElementsAre;

// Converts 100 equal values and demands equal results, so the block loop and the loop for the rest
// cannot differ unnoticed. A NaN result would fail here, since NaN does not equal itself.
template <class Target, class Source>
Target Converted(Source value)
{
    // Long enough for both the block loops and the loop for the rest.
    const std::vector<Source> source(100, value);
    std::vector<Target> result(source.size());
    ConvertElements(kElementTypeOf<Source>, source.data(), kElementTypeOf<Target>, result.data(),
                    result.size());
    EXPECT_THAT(result, Each(result.back()));
    return result.back();
}

// Builds a type library with a single record of two fields, so a test can use a record type under
// a GUID of its own. The fields can be told by their types alone.
Variant ForeignRecord(REFGUID guid, VARTYPE first, VARTYPE second)
{
    using namespace hx::typelib;
    Library model;
    model.types.push_back({.kind = TKIND_RECORD,
                           .name = u"Foreign",
                           .guid = guid,
                           .variables = {{.name = u"a", .id = 1, .type = {first}},
                                         {.name = u"b", .id = 2, .type = {second}}}});
    const auto library = std::make_shared<LibraryView>(std::move(model), "");
    return Variant::Record(*RecordInfoOf(*library->FindType(guid)), nullptr);
}

TEST(ElementConversion, TruncatesAndWrapsLikeTheMachine)
{
    // Fractions are cut towards zero. What a LONG cannot hold, NaN included, gives INT32_MIN.
    EXPECT_EQ(Converted<LONG>(-3.9f), -3);
    EXPECT_EQ(Converted<LONG>(3e9), INT32_MIN);
    EXPECT_EQ(Converted<LONG>(std::nan("")), INT32_MIN);
    EXPECT_EQ(Converted<ULONG>(3e9), 3000000000u);
    EXPECT_EQ(Converted<ULONG>(-1.0), 4294967295u);
    // 70000 - 65536 = 4464: the value fits 32 bits and its low 16 bits remain.
    EXPECT_EQ(Converted<std::int16_t>(70000.0), 4464);
    // The signed target goes through 32 bits first: 3e9 + 1 becomes INT32_MIN, whose low 16 bits
    // are 0. The unsigned target on the next line keeps the low bits of 3000000001 itself, which
    // are 24065.
    EXPECT_EQ(Converted<std::int16_t>(3e9 + 1), 0);
    EXPECT_EQ(Converted<std::uint16_t>(3e9 + 1), 24065);
    EXPECT_EQ(Converted<std::uint8_t>(-1.0), 255);
    EXPECT_EQ(Converted<std::uint8_t>(std::nan("")), 0);
    EXPECT_EQ(Converted<std::uint64_t>(1e19), 10000000000000000000u);
    // 1e20 is beyond 64 bits and gives 2^63, whereas 1e19 still fits an unsigned 64-bit number and
    // stays exact.
    EXPECT_EQ(Converted<std::uint64_t>(1e20), 9223372036854775808u);
    EXPECT_EQ(Converted<std::uint64_t>(-1.0), 18446744073709551615u);
    EXPECT_EQ(Converted<double>(4294967295u), 4294967295.0);
    EXPECT_EQ(Converted<std::int16_t>(4294967295u), -1);
    // A signed byte is treated as an unsigned one, so -2 arrives as 256 - 2 = 254.
    EXPECT_EQ(Converted<LONG>(std::int8_t{-2}), 254);
}

// The values of numpy's astype.
TEST(ElementConversion, WrapsAndRoundsAsNumpyDoes)
{
    // Integers wrap modulo the width of the target: -300 + 512 = 212.
    EXPECT_EQ(Converted<std::uint8_t>(std::int16_t{-300}), 212);
    EXPECT_EQ(Converted<std::uint64_t>(std::int16_t{-300}), 18446744073709551316u);
    EXPECT_EQ(Converted<std::int16_t>(std::uint16_t{65535}), -1);
    EXPECT_EQ(Converted<std::int16_t>(LONG{-70000}), -4464);
    EXPECT_EQ(Converted<std::uint16_t>(LONG{-70000}), 61072);
    // 16777217 is 2^24 + 1, halfway between two floats, and rounds to the even one.
    EXPECT_EQ(Converted<float>(LONG{16777217}), 16777216.0f);
    EXPECT_EQ(Converted<LONG>(ULONG{4000000000}), -294967296);
    EXPECT_EQ(Converted<std::int16_t>(ULONG{4000000000}), 10240);
    EXPECT_EQ(Converted<ULONG>(std::int64_t{-1099511627781}), 4294967291u);
    EXPECT_EQ(Converted<double>(std::int64_t{9007199254740993}), 9007199254740992.0);
    // The source is 2^63 + 2049. As a signed number it wraps to INT64_MIN + 2049; as a double it
    // loses the last 1, because doubles of that size are 2048 apart.
    EXPECT_EQ(Converted<std::int64_t>(std::uint64_t{9223372036854777857u}), INT64_MIN + 2049);
    EXPECT_EQ(Converted<double>(std::uint64_t{9223372036854777857u}), 9223372036854777856.0);
    EXPECT_EQ(Converted<float>(std::uint64_t{9223372036854777857u}), 9223372036854775808.0f);
    EXPECT_EQ(Converted<std::int16_t>(-3.7), -3);
    EXPECT_EQ(Converted<float>(-3.7), -3.7f);
    EXPECT_EQ(Converted<std::uint16_t>(65535.9), 65535);
    EXPECT_EQ(Converted<ULONG>(2.5e9), 2500000000u);
}

TEST(ElementConversion, EveryPairOfTypesKeepsValuesInRangeAndTheShape)
{
    const VARTYPE types[] = {VT_UI1, VT_I2,   VT_UI2, VT_I4,  VT_UI4, VT_R4,
                             VT_R8,  VT_DATE, VT_I8,  VT_UI8, VT_INT, VT_PTR};
    // The values stay within 0 to 255, the range of the narrowest type here, so none of the 144
    // pairs may lose anything on the way there and back.
    const Variant original = MakeArray(std::vector<LONG>{0, 1, 2, 127, 128, 255}, {3, 2});
    for (VARTYPE from : types) {
        for (VARTYPE to : types) {
            const Variant result =
                CHxSafeArray::Converted(CHxSafeArray::Converted(original, from), to);
            EXPECT_EQ(result.vt, VT_ARRAY | to);
            EXPECT_TRUE(SameValue(CHxSafeArray::Converted(result, VT_I4), original)) << from << to;
        }
    }
}

TEST(ElementType, RecordsRegroupOnlyWithinTheirFamily)
{
    // A positive ratio says how many requested elements one source element yields, a negative one
    // how many source elements make up one requested element, and 0 that the two do not go
    // together. A double rectangle is two points, so 2; sixteen doubles make one matrix, so -16.
    // Equal size is not enough: a transform gives four doubles but no double rectangle.
    const struct {
        VARTYPE source;
        VARTYPE requested;
        int ratio;
    } cases[] = {
        {kLongPoint, kLongRange, 1},
        {kLongPoint, VT_UI4, 2},
        {kFloatRange, kFloatRect, -2},
        {kDoubleRect, kDoublePoint, 2},
        {kFloatBox, kFloatPoint3D, 2},
        {VT_R8, kDoubleMatrix, -16},
        {VT_DATE, VT_R8, 1},
        {kAffineTransform, VT_R8, 4},
        {kAffineTransform, kDoubleRect, 0},
        {kLongBox, kLongPoint, 0},
        {kDoubleMatrix, kDoubleRect, 0},
        {kFloatPoint, VT_R8, 0},
        {VT_DATE, kDoublePoint, 0},
        {VT_I2, VT_I4, 0},
    };
    for (const auto& row : cases)
        EXPECT_EQ(CompatibilityRatio(row.source, row.requested), row.ratio) << &row - cases;
}

// Walks the record types as consecutive numbers, so a new type must extend the range without a
// gap. It also has to come with matching entries in the type library and the component table, or
// the sizes differ.
TEST(Records, TypeLibraryAgreesWithTheComponentTable)
{
    for (VARTYPE type = kLongPoint; type <= kAffineTransform; ++type) {
        const Variant records = CreateArray(type, 3);
        const Components components = ComponentsOf(type);
        EXPECT_EQ(GetVariantElementType(records), VT_ARRAY | type);
        EXPECT_EQ(CHxSafeArray::ElementSizeOf(records),
                  components.count * VarTypeSize(components.type));
    }
    // The number after the last type must be refused, so this line and the loop bound have to
    // follow when a type is added at the end.
    EXPECT_ERROR(E_INVALIDARG, RecordGuidOfType(kAffineTransform + 1));
}

TEST(Records, ForeignRecordsAreRecognisedByTheirFields)
{
    constexpr GUID kPair = hx::test::TestGuid(1);
    constexpr GUID kMix = hx::test::TestGuid(2);
    // Two doubles look like a double point and are handled as one, though the GUID is unknown. The
    // last argument of the second call turns this off and yields plain VT_RECORD.
    const Variant pair = ForeignRecord(kPair, VT_R8, VT_R8);
    EXPECT_EQ(GetVariantElementType(pair), kDoublePoint);
    EXPECT_EQ(GetVariantElementType(pair, true, false), VT_RECORD);
    EXPECT_EQ(ToVector<float>(pair).size(), 2u);

    Variant mixed = ForeignRecord(kMix, VT_I4, VT_R4);
    EXPECT_EQ(GetVariantElementType(mixed), VT_RECORD);
    EXPECT_ERROR(hxheUnsupportedConversion, ToVector<float>(mixed));
    // Fields of different types have no common element type, so such a record is reachable just as
    // VT_RECORD with its own GUID. Any other GUID counts as a wrong type.
    EXPECT_EQ(CHxSafeArray::FromVariant(mixed, VT_RECORD, {.record = &kMix}).count, 1u);
    EXPECT_ERROR(hxheWrongType, CHxSafeArray::FromVariant(mixed, VT_RECORD, {.record = &kPair}));
}

TEST(ArrayArgument, ReadsCompatibleDataWhereTheyLie)
{
    // Five floats make two points and the fifth is left out. The pointer comparison shows that
    // regrouping within a family copies nothing.
    const Variant floats = MakeArray({1.f, 2.f, 3.f, 4.f, 5.f});
    const ArrayArgument<tCHxPoint<float>> points(floats);
    EXPECT_EQ(static_cast<const void*>(points.data()), floats.parray->pvData);
    EXPECT_THAT(points, ElementsAre(tCHxPoint<float>{1, 2}, tCHxPoint<float>{3, 4}));

    const Variant rect = MakeRecord(tCHxRect<LONG>{1, 2, 3, 4});
    EXPECT_EQ(ArrayArgument<LONG>(rect).data(), rect.pvRecord);
    EXPECT_ERROR(hxheTooFewElements, ToVector<LONG>(rect, 5));
}

TEST(ArrayArgument, ConvertsWithoutTouchingTheCallersVariable)
{
    Variant variable = MakeArray({1.9, -2.9, 3.0, 4.0});
    // The argument refers to the variable, so a conversion in place would reach the caller. The
    // result is LONG while the variable keeps its doubles.
    const Variant argument = Variant::ReferenceTo(variable);
    EXPECT_EQ(ToRecord<tCHxRect<LONG>>(argument), (tCHxRect<LONG>{1, -2, 3, 4}));
    EXPECT_EQ(variable.vt, VT_ARRAY | VT_R8);

    // A single value is rounded, 1.9 to 2, unlike array elements, which are cut: 1.9 became 1
    // above.
    EXPECT_THAT(ToVector<LONG>(Variant(1.9)), ElementsAre(2));
    EXPECT_THAT(ToVector<double>(Variant(u"1.5")), ElementsAre(1.5));
    EXPECT_THAT(ToVector<LONG>(Variant::Missing()), ElementsAre());
    EXPECT_TRUE(SameValue(ToVector<Variant>(Variant(u"lone")).at(0), Variant(u"lone")));
}

TEST(ArrayArgument, ReadsNativeIntegersByTheirRealWidth)
{
    const Variant narrow = hx::SafeArray(VT_INT, 2);
    // VT_INT elements of this array are four bytes wide. Read as eight, the two would merge into
    // one number, -25769803783, instead of giving -7 twice.
    std::ranges::fill(narrow.Elements<LONG>(), -7);
    EXPECT_THAT(ToVector<std::int64_t>(narrow), ElementsAre(-7, -7));
    EXPECT_THAT(ToVector<double>(CHxSafeArray::Converted(narrow, VT_INT)), ElementsAre(-7, -7));
    EXPECT_THAT(ToVector<std::int64_t>(hx::ChangeType(Variant(-7), VT_INT)), ElementsAre(-7));
}

TEST(Conversion, RecordsAndNestedArraysAddFastestDimensions)
{
    Variant rects = NewArray<FLOATRECT>(5);
    // Splitting a rectangle into four floats needs another dimension, and the conversion reports
    // false until the third argument permits it. Five rectangles then become 5 by 4.
    EXPECT_FALSE(CHxSafeArray::ConvertToType(rects, VT_R4));
    EXPECT_TRUE(CHxSafeArray::ConvertToType(rects, VT_R4, true));
    EXPECT_EQ(rects.Shape(), (Shape{5, 4}));

    // The inner arrays may differ in element type, and even hold a string that reads as a number,
    // as long as their lengths agree. Two rows of three give the shape {2, 3}.
    const Variant rows =
        MakeArray<Variant>({MakeArray({1.5, 2.5, 3.5}), MakeArray<Variant>({4, u"5", 6.f})});
    EXPECT_TRUE(SameValue(CHxSafeArray::Converted(rows, VT_I4),
                          MakeArray(std::vector{1, 2, 3, 4, 5, 6}, {2, 3})));

    const Variant points =
        MakeArray<Variant>({MakeRecord(LONGPOINT{1, 2}), MakeRecord(FLOATPOINT{3, 4})});
    EXPECT_THAT(ToVector<float>(points), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(ToVector<hx::Bstr>(MakeArray<Variant>({1, u"two"})), ElementsAre(u"1", u"two"));
}

TEST(Conversion, RefusesWhatHasNoFlatForm)
{
    const Variant loop = NewArray<Variant>(1);
    // The element refers to the variable that holds its own array, so following it would go on
    // without end. The depth has to be bounded for this to come back as an error.
    loop.Elements<Variant>()[0] = Variant::ReferenceTo(const_cast<Variant&>(loop));
    EXPECT_ERROR(DISP_E_OVERFLOW, ToVector<LONG>(loop));

    const Variant ragged = MakeArray<Variant>({NewArray<double>(3), NewArray<double>(4)});
    EXPECT_ERROR(hxheUnequalElements, ToVector<LONG>(ragged));
    // Strings are converted inside an array of variants, as the "5" above, but not from an array
    // of BSTR.
    EXPECT_ERROR(hxheUnsupportedConversion, ToVector<LONG>(MakeArray<hx::Bstr>({u"1"})));
    EXPECT_ERROR(hxheUnsupportedConversion,
                 CHxSafeArray::Converted(NewArray<LONG>(2), kFloatPoint));
    EXPECT_ERROR(DISP_E_BADVARTYPE, CHxSafeArray::Converted(NewArray<LONG>(2), VT_BOOL));
}

TEST(FromVariant, ChangesTheValueOnlyAsFarAsAllowed)
{
    Variant value = MakeArray({1.0, 2.0});
    EXPECT_ERROR(hxheWrongType, CHxSafeArray::FromVariant(value, VT_I4));
    EXPECT_ERROR(hxheTooFewElements, CHxSafeArray::FromVariant(value, VT_R8, {.required = 3}));
    EXPECT_ERROR(hxheTooFewElements, CHxSafeArray::CheckElementCount(value, VT_R8, 3));
    EXPECT_THAT(CHxSafeArray::CheckElementCount(value, VT_I4, 2).As<LONG>(), ElementsAre(1, 2));

    // The two doubles are too few and of the wrong type, so a new array of three LONGs takes their
    // place. Its zeros show that the old contents are not carried over.
    CHxSafeArray::FromVariant(value, VT_I4, {.required = 3, .allowChange = true});
    EXPECT_THAT(value.Elements<LONG>(), ElementsAre(0, 0, 0));

    LONG scalar = 5;
    value.Clear();
    value.vt = VT_BYREF | VT_I4;
    value.plVal = &scalar;
    // With keepReference, a reference to a matching scalar is used where it lies, and a type that
    // does not match is an error even though changes are allowed.
    ArrayRequest request{.allowChange = true, .keepReference = true};
    EXPECT_EQ(CHxSafeArray::FromVariant(value, VT_I4, request).data, &scalar);
    EXPECT_ERROR(hxheWrongType, CHxSafeArray::FromVariant(value, VT_R8, request));
    request.createIfEmpty = true;
    EXPECT_ERROR(hxheArrayRequired, CHxSafeArray::FromVariant(value, VT_I4, request));
    // A reference to a single LONG offers no place to put an array, so storing one fails.
    EXPECT_ERROR(hxheUnusableReference, CHxSafeArray::StoreTypedArray(value, &scalar, VT_I4, 1));
}

TEST(FromVariant, MissingValueBecomesWhatIsAskedFor)
{
    Variant points;
    EXPECT_EQ(CHxSafeArray::FromVariant(points, kFloatPoint, {.required = 4}).count, 4u);
    EXPECT_EQ(GetVariantElementType(points), VT_ARRAY | VARTYPE{kFloatPoint});

    Variant triples = Variant::Missing();
    const ArrayRequest one{.required = 1, .allowChange = true, .createIfEmpty = true};
    // One point of three components needs three elements. With no type to go by, they are created
    // as bytes.
    EXPECT_EQ(CHxSafeArray::GetPointCount(triples, 3, false, true, one).count, 1u);
    EXPECT_THAT(triples.Elements<std::uint8_t>(), ElementsAre(0, 0, 0));
}

TEST(Store, ResultReusesAFittingArrayOfTheCaller)
{
    Variant variable = NewArray<double>({4, 3});
    Variant argument = Variant::ReferenceTo(variable);
    // The last argument asks to reuse what the caller has: 2 by 3 fits into 4 by 3, so the same
    // memory comes back.
    EXPECT_EQ(VariantStoreArray<double>(argument, {2, 3}, true).data(), variable.parray->pvData);
    // The fastest dimension has to match exactly, so 2 against 3 fails. In the next case the 12
    // elements would suffice in total, but 6 rows do not fit into 4.
    EXPECT_ERROR(hxheWrongDimensions, VariantStoreArray<double>(argument, {2, 2}, true));
    EXPECT_ERROR(hxheTooFewElements, VariantStoreArray<double>(argument, {6, 2}, true));

    // Without that argument the caller's variable gets a new array with the new type and shape,
    // reached through the reference.
    EXPECT_THAT(VariantStoreArray<LONG>(argument, {2, 2}), ElementsAre(0, 0, 0, 0));
    EXPECT_EQ(variable.Shape(), (Shape{2, 2}));
}

TEST(Store, LentArrayIsWrittenInPlaceAndLivesForEightMore)
{
    float data[6] = {};
    Variant lent = LendArray(data, {2, 3});
    EXPECT_TRUE(IsStaticArrayRef(lent));
    std::ranges::fill(VariantStoreArray<float>(lent, {2, 3}), 7.f);
    EXPECT_THAT(data, Each(7));

    // The copy is taken while the lent array is still valid. It must outlive the reuse of the
    // descriptor below.
    const Variant kept = Variant::ValueOf(lent);
    for (int i = 0; i < 7; ++i)
        LendArray(data, 1);
    EXPECT_TRUE(SameValue(lent, kept));
    // The eighth loan after the first takes over its descriptor, so a lent VARIANT must not be
    // kept for longer than that.
    EXPECT_EQ(LendArray(data, 1).pparray, lent.pparray);
    EXPECT_EQ(kept.Shape(), (Shape{2, 3}));
    EXPECT_ERROR(E_POINTER, LendArray<float>(nullptr, 1));
}

TEST(Store, RefusesShapesThatCannotBe)
{
    EXPECT_ERROR(DISP_E_OVERFLOW, NewArray<LONG>({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    // 65536 * 65536 is 2^32, which would wrap to 0 in a 32-bit count and pass as a tiny array.
    EXPECT_ERROR(hxheOutOfMemory, NewArray<std::uint8_t>({65536, 65536}));
    EXPECT_ERROR(hxheWrongDimensions, MakeArray(std::vector{1, 2, 3}, {2, 2}));

    Variant colours;
    // The three components are folded into the fastest dimension: 2 by 5 becomes 2 by 15, and the
    // 30 elements are returned.
    EXPECT_EQ(CHxSafeArray::StoreArray(colours, nullptr, {2, 5}, 3, false, true), 30u);
    EXPECT_EQ(colours.Shape(), (Shape{2, 15}));
    EXPECT_ERROR(E_INVALIDARG, CHxSafeArray::StoreArray(colours, nullptr, 1, 2, true, false));
}

} // namespace
} // namespace HXU
