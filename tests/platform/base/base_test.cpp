/*
 * Checks the base helpers for GUID text, numeric conversion, byte streams and sample bytes. Reader
 * and writer are tested against one byte sequence, so that they agree on the layout. The routines
 * that work on whole buffers are compared with plain loops, on lengths that leave an incomplete
 * value at the end.
 */
#include "platform/base/byte_reader.h"
#include "platform/base/byte_swap.h"
#include "platform/base/byte_writer.h"
#include "platform/base/guid.h"
#include "platform/base/numeric.h"
#include "platform/base/sign_bits.h"
#include "tests/support/errors.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

namespace hx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Guid, ReadsAndWritesTheRegistryForm)
{
    const GUID guid{0x1CC159FD, 0x0A0B, 0xC0D0, {0xC0, 0x01, 2, 3, 4, 5, 6, 0x46}};
    EXPECT_EQ(ToString(guid), "{1CC159FD-0A0B-C0D0-C001-020304050646}");
    EXPECT_EQ(ParseGuid("{1CC159FD-0A0B-C0D0-C001-020304050646}"), guid);
    EXPECT_EQ(ParseGuid("1cc159fd-0a0b-c0d0-c001-020304050646"), guid);

    // The last text has a digit where the first hyphen belongs, so length and hex digits alone are
    // not enough to accept it.
    for (const char* text :
         {"", "{}", "1cc159fd-0a0b-c0d0-c001-02030405064g", "1cc159fd00a0b-c0d0-c001-020304050646"})
        EXPECT_FALSE(ParseGuid(text)) << text;
}

TEST(Numeric, FloatsOutOfRangeHaveDefinedResults)
{
    // In C++ an out-of-range float-to-integer cast is undefined, so the results are fixed here.
    // Truncate keeps the low bits for a byte, 257 giving 1, while Saturate stops at the limit,
    // 255.
    EXPECT_EQ(Truncate(-2.9), -2);
    EXPECT_EQ(Truncate(3e9), INT32_MIN);
    EXPECT_EQ(Truncate(kNaN), INT32_MIN);
    EXPECT_EQ(Truncate<std::uint32_t>(3e9), 3'000'000'000u);
    EXPECT_EQ(Truncate<std::uint8_t>(257.5), 1);
    EXPECT_EQ(Saturate<std::uint8_t>(257.5), 255);
    EXPECT_EQ(Saturate<std::int64_t>(1e19), INT64_MAX);
    EXPECT_EQ(Saturate(kNaN), 0);
}

TEST(Numeric, OverflowIsAnError)
{
    EXPECT_EQ(CheckedProduct(65536, 65536u, 3), 12'884'901'888);
    EXPECT_ERROR(kArithmeticOverflow, CheckedProduct(UINT32_MAX, UINT32_MAX));
    // The -1 must be refused by value, not first turned into a huge unsigned size.
    EXPECT_ERROR(kArithmeticOverflow, CheckedProduct<std::size_t>(-1, 2));
    EXPECT_ERROR(kArithmeticOverflow, CheckedSum<std::int32_t>(INT32_MAX, 1));
    EXPECT_ERROR(E_INVALIDARG, Narrow<std::uint16_t>(-1, E_INVALIDARG));
}

TEST(ByteReader, ReadsEitherOrderAndStopsAtTheEnd)
{
    // In big-endian order: 0x0102, then 1.0F as 3F 80 00 00, then "a" padded to two bytes, then
    // "z".
    const Bytes bytes = {0x01, 0x02, 0x3F, 0x80, 0, 0, 'a', 0, 'z'};
    EXPECT_EQ(ByteWriter(ByteOrder::Big).U16(0x0102).F32(1).FixedText("a", 2).Text("z").Data(),
              bytes);
    EXPECT_EQ(ByteReader(bytes).U16(), 0x0201);

    ByteReader in(bytes, ByteOrder::Big, E_FAIL);
    EXPECT_EQ(in.U16(), 0x0102);
    EXPECT_EQ(in.F32(), 1.0F);
    // Three bytes remain and four are asked for. A failed read must not advance, or the text read
    // below would not find its three bytes.
    EXPECT_ERROR(E_FAIL, in.U32());
    // Adding this count to the position would wrap round, so it has to be compared with what
    // remains.
    EXPECT_ERROR(E_FAIL, in.Skip(UINT64_MAX));
    // The text ends at its first zero, but all three bytes are consumed, including the "z".
    EXPECT_EQ(in.FixedText(3), "a");
    EXPECT_TRUE(in.AtEnd());
}

TEST(ByteSwap, ReversesEveryWholeValueAndLeavesTheRestAlone)
{
    // Forty-five bytes: two blocks of sixteen and a tail that ends inside a value of any size.
    Bytes counting(45);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = std::uint8_t(i);
    for (const std::size_t size : {1, 2, 3, 4, 8}) {
        SCOPED_TRACE(size);
        Bytes expected = counting;
        // Sizes 1 and 3 must leave the bytes as they are. With size 8, five blocks cover 40 bytes
        // and the last five stay put.
        if (size == 2 || size == 4 || size == 8)
            for (std::size_t at = 0; at + size <= expected.size(); at += size)
                std::reverse(expected.begin() + std::ptrdiff_t(at),
                             expected.begin() + std::ptrdiff_t(at + size));
        Bytes swapped = counting;
        SwapEachValue(swapped, size);
        EXPECT_EQ(swapped, expected);
    }
}

TEST(SignBits, RaiseSignedValuesByHalfTheirRange)
{
    // Flipping the top bit adds 32768 modulo 65536: -32768 becomes 0 and -1 becomes 32767, so the
    // order of the values is kept.
    const std::int16_t shorts[] = {-32768, -1, 0, 32767};
    Bytes bytes(sizeof shorts);
    std::memcpy(bytes.data(), shorts, sizeof shorts);
    RaiseSignedSamples(bytes, 2);
    std::uint16_t raised[4];
    std::memcpy(raised, bytes.data(), sizeof raised);
    EXPECT_THAT(raised, testing::ElementsAre(0, 32767, 32768, 65535));

    // Of 77 bytes, the top bit of each whole value's last byte, blocks and tail alike.
    Bytes counting(77);
    // Steps of 7 wrap within a byte, so top bits occur both set and clear.
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = std::uint8_t(i * 7);
    for (const std::size_t size : {1, 2, 3, 4, 8}) {
        SCOPED_TRACE(size);
        Bytes expected = counting;
        if (size != 3)
            for (std::size_t at = 0; at + size <= expected.size(); at += size)
                expected[at + size - 1] ^= 0x80;
        Bytes flipped = counting;
        RaiseSignedSamples(flipped, size);
        EXPECT_EQ(flipped, expected);
    }

    // Twelve bits in words, their sign extended or not: -2048, -1, 0 and 2047.
    const std::uint16_t words[] = {0xF800, 0x0FFF, 0x0000, 0x07FF, 0x0800, 0xFFFF};
    Bytes narrow(sizeof words);
    std::memcpy(narrow.data(), words, sizeof words);
    // Only the low twelve bits count: 0xF800 and 0x0800 both hold 0x800, which is -2048 and
    // becomes 0. Bits above them must not reach the result.
    RaiseSignedSamples(narrow, 2, 12);
    std::uint16_t raisedWords[6];
    std::memcpy(raisedWords, narrow.data(), sizeof raisedWords);
    EXPECT_THAT(raisedWords, testing::ElementsAre(0, 2047, 2048, 4095, 0, 2047));

    // Lowered again, the twelve bits fill signed words, and a value above them keeps its distance.
    const std::uint16_t raisedTwelve[] = {0, 2047, 2048, 4095, 5000};
    Bytes lowered(sizeof raisedTwelve);
    std::memcpy(lowered.data(), raisedTwelve, sizeof raisedTwelve);
    // Lowering subtracts 2048 and does not mask: 5000 becomes 2952, while 0 becomes -2048 with its
    // sign filling the word.
    LowerSignedSamples(lowered, 2, 12);
    std::int16_t signedWords[5];
    std::memcpy(signedWords, lowered.data(), sizeof signedWords);
    EXPECT_THAT(signedWords, testing::ElementsAre(-2048, -1, 0, 2047, 2952));
}

} // namespace
} // namespace hx
