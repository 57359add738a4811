/*
 * Checks type descriptions, which are a code and a list of 64-bit words, for their size, byte
 * swapping, comparison and stream length. Most cases build the words by hand, so that the
 * arithmetic can be followed without the predefined table. In those words 20 opens an array, whose
 * element's words come next and whose count comes last, and 15 opens a struct, whose field count
 * is the third word and whose field types stand at words 4, 6 and so on. Types that have no size
 * must raise an error, both when measured and when swapped.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_data_type.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace hx::dm {
namespace {

// The code is 0, so results can come only from the words.
TagDataType Words(std::initializer_list<std::uint64_t> words)
{
    return TagDataType(0, words);
}

TEST(TagDataTypes, SizesAddFieldsAndMultiplyCounts)
{
    // An array of 100 two-byte values takes 200 bytes. The struct after it adds 4 and 8 to give
    // 12, and the array of ten structs is 10 * (4 + 4) = 80.
    EXPECT_EQ(Words({20, 2, 100}).ByteSize(), 200u);
    EXPECT_EQ(Words({15, 0, 2, 0, 3, 0, 7}).ByteSize(), 12u);
    EXPECT_EQ(Words({20, 15, 0, 2, 0, 6, 0, 6, 10}).ByteSize(), 80u);
    EXPECT_EQ(TagDataType().ByteSize(), 0u);
    try {
        Words({18}).ByteSize();
        FAIL();
    } catch (const FoundationError& error) {
        EXPECT_STREQ(error.what(), "size has no type.");
    }
    // A size that wraps in 64 bits is refused, not taken modulo 2^64.
    EXPECT_THROW(Words({20, 7, (1ull << 61) + 1}).ByteSize(), FoundationError);
}

TEST(TagDataTypes, SwappingReversesEachValueAndUndoesItself)
{
    std::uint8_t longs[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each four-byte value is reversed in its own place; the order of the two values stays.
    Words({20, 3, 2}).SwapValues(longs, sizeof longs);
    EXPECT_THAT(longs, testing::ElementsAre(4, 3, 2, 1, 8, 7, 6, 5));
    Words({20, 3, 2}).SwapValues(longs, sizeof longs);
    EXPECT_THAT(longs, testing::ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));

    std::uint8_t mixed[] = {1, 2, 3};
    // The two-byte field is reversed, and the one-byte field after it has nothing to swap.
    Words({15, 0, 2, 0, 2, 0, 10}).SwapValues(mixed, sizeof mixed);
    EXPECT_THAT(mixed, testing::ElementsAre(2, 1, 3));

    // The walk stops at the data's end, whatever count the type gives.
    std::uint8_t short_data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // In 64 bits, 8 * (2^61 + 1) wraps to 8. Nine bytes hold one whole eight-byte value, which is
    // reversed, and the ninth byte is left as it was.
    Words({20, 7, (1ull << 61) + 1}).SwapValues(short_data, sizeof short_data);
    EXPECT_THAT(short_data, testing::ElementsAre(8, 7, 6, 5, 4, 3, 2, 1, 9));

    // A code without a size cannot be swapped, alone or as a field.
    for (const TagDataType& unsized : {Words({18}), Words({15, 0, 2, 0, 2, 0, 18})}) {
        std::uint8_t bytes[] = {1, 2, 3, 4};
        try {
            unsized.SwapValues(bytes, sizeof bytes);
            ADD_FAILURE();
        } catch (const FoundationError& error) {
            EXPECT_STREQ(error.what(), "size has no type.");
        }
    }
}

TEST(TagDataTypes, CodesNameThePredefinedTypes)
{
    // Two different codes name the same type.
    EXPECT_TRUE(TypeFromCode(FourCharCode("lrct")).Equals(TypeFromCode(0x2D296C72)));
    EXPECT_EQ(TypeFromCode(FourCharCode("lrct")).TypeCode(), FourCharCode("lrct"));
    // An unknown code gives Octet and raises no error.
    for (const std::uint32_t code : {FourCharCode("zzzz"), FourCharCode("????"), 0x2D296F63u})
        EXPECT_TRUE(TypeFromCode(code).Equals(PredefinedType(Predefined::Octet)));
    EXPECT_EQ(PredefinedType(Predefined::ComplexDouble).ByteSize(), 16u);
    EXPECT_EQ(PredefinedType(Predefined::RectLongLong).ByteSize(), 32u);
    EXPECT_EQ(PredefinedType(Predefined::Tr16).ByteSize(), 6u);
}

TEST(TagDataTypes, SameTypeTrustsCodesAndEqualsComparesWords)
{
    TagDataType point = PredefinedType(Predefined::PointLong);
    // The extra word changes the words but not the code, so SameType, which is content with equal
    // codes, still matches, and Equals does not.
    point.AppendWord(std::uint64_t{9});
    EXPECT_TRUE(point.SameType(PredefinedType(Predefined::PointLong)));
    EXPECT_FALSE(point.Equals(PredefinedType(Predefined::PointLong)));
    // Appending to a copy leaves the predefined type alone.
    EXPECT_EQ(PredefinedType(Predefined::PointLong).Words().size(), 7u);

    // Here the codes differ and the words agree. Equals ignores the code, and SameType accepts
    // equal words too.
    const TagDataType a(FourCharCode("long"), {3});
    const TagDataType b(FourCharCode("tr08"), {3});
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(a.SameType(b));
    EXPECT_TRUE(TagDataType().Equals(TagDataType(1, {})));
}

TEST(TagDataTypes, ArraysAndTheirStreamSizes)
{
    const TagDataType array = TagDataType::MakeArray(PredefinedType(Predefined::Short), 5);
    EXPECT_TRUE(array.IsArray());
    EXPECT_EQ(array.ArrayLength(), 5u);
    EXPECT_TRUE(array.ElementType().Equals(PredefinedType(Predefined::Short)));
    // An array has no code of its own, whatever its element's code is.
    EXPECT_EQ(array.TypeCode(), 0u);
    EXPECT_THROW(TagDataType().ArrayLength(), FoundationError);
    EXPECT_THROW(PredefinedType(Predefined::Short).ArrayLength(), FoundationError);
    // The array has three words: the array mark, the element and the count. Up to 2 the size is
    // fixed at 4 bytes; 3 takes 4 bytes a word, 20 in all, and 4 takes 8 bytes a word, 36 in all.
    EXPECT_EQ(array.StreamSize(1), 4u);
    EXPECT_EQ(array.StreamSize(2), 4u);
    EXPECT_EQ(array.StreamSize(3), 8u + 4 * 3);
    EXPECT_EQ(array.StreamSize(4), 12u + 8 * 3);
    EXPECT_THROW(array.StreamSize(5), FoundationError);

    TagDataType widened;
    // A signed 32-bit word is sign-extended, so -1 fills all 64 bits.
    widened.AppendWord(std::int32_t{-1});
    EXPECT_EQ(widened.Words()[0], UINT64_MAX);
    // Setting the code to 0 makes the type null although a word was appended before.
    widened.SetTypeCode(0);
    EXPECT_TRUE(widened.IsNull());
}

} // namespace
} // namespace hx::dm
