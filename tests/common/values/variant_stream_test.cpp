/*
 * Checks the stored form of VARIANTs against exact words, in both directions. Save writes a
 * signature, a version and one record, in which arrays of variants hold further records; Load
 * takes that apart again. Since a block may come from anywhere, most cases build forged or
 * shortened ones with Block and expect a particular error. Both directions share one limit on
 * nesting.
 */
#include "common/values/variant_stream.h"

#include "common/values/arrays.h"
#include "platform/base/byte_writer.h"
#include "tests/support/errors.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace HXU {
namespace {

using hx::Bytes;
using hx::Variant;
using testing::ElementsAre;
using Words = std::vector<std::uint32_t>;

constexpr std::uint32_t kVersion1 = 0x10000;
constexpr std::uint32_t kVersion2 = 0x20000;

// Puts the signature and version in front of the record, so the cases below list the record alone.
Bytes Block(const Words& record, std::uint32_t version = kVersion2)
{
    return hx::ByteWriter().U32(0xFECDA987).U32(version).Append(hx::AsBytes(record)).Release();
}

// Depth counts the arrays around an empty value, so Nested(0) is no array at all.
Variant Nested(int depth)
{
    return depth == 0 ? Variant() : MakeArray<Variant>({Nested(depth - 1)});
}

Variant Mixture()
{
    return MakeArray<Variant>({Variant::Null(), true, Variant::Date(2.5), u"µm",
                               hx::ChangeType(Variant(-5), VT_INT), MakeArray<hx::Bstr>({u"a", {}}),
                               NewArray<float>(0), MakeArray(std::vector{1.0, 2.0}, {1, 2})});
}

TEST(VariantStream, WritesTheStoredLayout)
{
    // A reference is stored as the value it refers to, because an address means nothing in a
    // stored block.
    std::int16_t referred = 5;
    Variant reference;
    reference.vt = VT_BYREF | VT_I2;
    reference.piVal = &referred;
    EXPECT_EQ(CHxVariantStream::Save(reference), CHxVariantStream::Save(Variant(referred)));

    // An array record is type, element size, dimensions, descriptor length, descriptor, data
    // length and data. For 3 by 2 LONGs the descriptor has ten words, hence 40, and the data are 6
    // * 4 = 24 bytes. A string gives its length in characters, with "abc" padded to two words.
    const std::pair<Variant, Words> cases[] = {
        {{}, {0}},
        {5, {3, 4, 4, 5}},
        {u"abc", {8, 8, 3, 0x00620061, 0x00000063}},
        {hx::ChangeType(Variant(-2), VT_INT), {22, 8, 8, 0xFFFFFFFE, 0xFFFFFFFF}},
        {MakeArray(std::vector{1, 2, 3, 4, 5, 6}, {3, 2}),
         {0x2003, 4, 2, 40, /* descriptor */ 2, 4, 0, 0, 0, 0, 3, 0, 2, 0, 24, 1, 2, 3, 4, 5, 6}},
        {MakeArray<Variant>({{}}), {0x200C, 24, 1, 32, 0x08000001, 24, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (const auto& [value, record] : cases)
        EXPECT_EQ(CHxVariantStream::Save(value), Block(record));
}

TEST(VariantStream, ReadsBackWhatItWroteAndNoTruncationOfIt)
{
    const Bytes block = CHxVariantStream::Save(Mixture()).value();
    EXPECT_TRUE(hx::SameValue(CHxVariantStream::Load(block), Mixture()));
    // Each proper beginning of the block, down to no bytes at all, must fail with E_POINTER and
    // not read past its end.
    for (std::size_t size = 0; size < block.size(); ++size)
        EXPECT_ERROR(E_POINTER, CHxVariantStream::Load(Bytes(block.begin(), block.begin() + size)));
}

TEST(VariantStream, ReadsBothVersionsFromBothPointerWidths)
{
    // With a 32-bit data pointer a one-dimensional descriptor takes 24 bytes, with a 64-bit one
    // 32. Version 1 does not store that length, so the reader has to tell the two apart by the
    // contents.
    const Bytes blocks[] = {
        Block({0x2003, 4, 1, /* descriptor */ 1, 4, 0, 0, 2, 0, /* data */ 8, 7, 9}, kVersion1),
        Block({0x2003, 4, 1, /* descriptor */ 1, 4, 0, 0, 0, 0, 2, 0, 8, 7, 9}, kVersion1),
        Block({0x2003, 4, 1, 24, /* descriptor */ 1, 4, 0, 0, 2, 0, 8, 7, 9}),
        Block({0x200C, 16, 1, 24, 0x08000001, 16, 0, 0, 2, 0, /* data */ 3, 4, 4, 7, 3, 4, 4, 9}),
        // Features, element size, lock count and data pointer of the descriptor are not believed.
        Block({0x2003, 4, 1, 32, 0x0F020001, 99, 5, 0, 0xBAD, 0xBAD, 2, 0, 8, 7, 9}),
    };
    for (const Bytes& block : blocks)
        EXPECT_THAT(ToVector<LONG>(CHxVariantStream::Load(block)), ElementsAre(7, 9));
}

TEST(VariantStream, RefusesForgedRecordsBeforeItAllocates)
{
    // Sizes are checked before memory is requested. Two dimensions of 0x80000000 with four-byte
    // elements come to 2^64 bytes, which wraps to 0 and would match the stated length. 0x3FFFFFFF
    // elements do match their length, but the data are missing, hence E_POINTER.
    const std::pair<Words, HRESULT> cases[] = {
        {{VT_BYREF | VT_I4, 4, 4, 1}, E_INVALIDARG},
        {{VT_DISPATCH, 8, 8, 1, 1}, E_INVALIDARG},
        {{VT_RECORD, 0, 0}, E_INVALIDARG},
        {{VT_VARIANT, 24, 0}, E_INVALIDARG},
        {{VT_I4, 8, 8, 1, 1}, E_INVALIDARG},
        {{0x2003, 4, 11}, E_INVALIDARG},
        {{0x2003, 4, 1, 28, 1, 4, 0, 0, 0, 1, 0, 4, 7}, E_INVALIDARG},
        {{0x2003, 4, 1, 24, 9, 4, 0, 0, 1, 0, 4, 7}, E_INVALIDARG},
        {{0x2003, 4, 2, 32, 2, 4, 0, 0, 0x80000000, 0, 0x80000000, 0, 0}, E_INVALIDARG},
        {{0x2003, 4, 1, 24, 1, 4, 0, 0, 0x3FFFFFFF, 0, 0xFFFFFFFC}, E_POINTER},
        {{0x200C, 24, 1, 24, 1, 24, 0, 0, 0xFFFFFFFF, 0, 0}, E_POINTER},
        {{VT_BSTR, 8, 0xFFFFFFFF, 0}, E_POINTER},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        EXPECT_ERROR(row.second, CHxVariantStream::Load(Block(row.first)));
    }
    EXPECT_ERROR(E_INVALIDARG, CHxVariantStream::Load(Block({0}, 0x30000)));

    Words deep;
    // 65 arrays around an empty value are one more than the 64 that Save and Load both accept
    // below.
    for (int level = 0; level < 65; ++level)
        deep.insert(deep.end(), {0x200C, 24, 1, 24, 1, 24, 0, 0, 1, 0});
    deep.push_back(VT_EMPTY);
    EXPECT_ERROR(E_INVALIDARG, CHxVariantStream::Load(Block(deep)));
}

TEST(VariantStream, WritesNothingThatItCouldNotRead)
{
    // One element that cannot be stored makes the whole Save fail, instead of leaving a gap that
    // Load would trip over.
    EXPECT_FALSE(CHxVariantStream::Save(MakeArray<Variant>({1, nullptr})));
    EXPECT_FALSE(CHxVariantStream::Save(NewArray<tCHxPoint<float>>(1)));
    EXPECT_FALSE(CHxVariantStream::Save(Nested(65)));
    EXPECT_TRUE(
        hx::SameValue(CHxVariantStream::Load(*CHxVariantStream::Save(Nested(64))), Nested(64)));
}

TEST(VariantStream, SurvivesDamagedBlocks)
{
    hx::test::ExpectSurvivesDamage(
        {*CHxVariantStream::Save(Mixture()), *CHxVariantStream::Save(Nested(3)),
         Block({0x2003, 4, 1, 1, 4, 0, 0, 2, 0, 8, 7, 9}, kVersion1)},
        [](const Bytes& block) {
            // Whatever Load accepts from a damaged block has to be a value that Save can write
            // again.
            EXPECT_TRUE(CHxVariantStream::Save(CHxVariantStream::Load(block)));
        });
}

} // namespace
} // namespace HXU
