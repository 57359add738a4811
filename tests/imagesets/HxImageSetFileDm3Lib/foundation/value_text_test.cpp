/*
 * Checks how numbers and truth values are read from and written to UTF-16 text, how characters are
 * classed and compared, and how streams behave in fixed memory. The readers and writers share one
 * shape: they take a cursor and an end, move the cursor past what they used or wrote, and return
 * false on failure. The templates `Read` and `Write` wrap that shape, so each check can state the
 * value and the length, or the text, in one line.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace hx::dm {
namespace {

/// The value read and the characters used, or -1 for a failure.
template <class Value, class Reader>
std::pair<Value, int> Read(Reader reader, std::u16string_view text)
{
    Value value{};
    const char16_t* cursor = text.data();
    if (!reader(value, cursor, text.data() + text.size()))
        return {value, -1};
    return {value, static_cast<int>(cursor - text.data())};
}

TEST(ValueText, IntegersReadWithSaturation)
{
    // Reading stops at the first character that does not belong to the number: leading zeros count
    // as used, the x does not.
    EXPECT_EQ(Read<std::int32_t>(ReadInt32Text, u"0042x"), std::make_pair(42, 4));
    EXPECT_EQ(Read<std::int32_t>(ReadInt32Text, u"-").second, -1);
    // Integers take neither a plus sign nor a leading blank, whereas doubles and truth values
    // below skip blanks and count them as used.
    EXPECT_EQ(Read<std::int32_t>(ReadInt32Text, u"+5").second, -1);
    EXPECT_EQ(Read<std::int32_t>(ReadInt32Text, u" 5").second, -1);
    EXPECT_EQ(Read<std::int32_t>(ReadInt32Text, u"").second, -1);
    // Too large a number is no failure: it becomes the nearest limit of the type.
    EXPECT_EQ(Read<std::int32_t>(ReadInt32Text, u"99999999999").first, 2147483647);
    EXPECT_EQ(Read<std::int32_t>(ReadInt32Text, u"-99999999999").first, INT32_MIN);
    EXPECT_EQ(Read<std::int64_t>(ReadInt64Text, u"-9223372036854775808").first, INT64_MIN);
    EXPECT_EQ(Read<std::int64_t>(ReadInt64Text, u"99999999999999999999").first, INT64_MAX);
    // A negative number for an unsigned type becomes 0, and both of its characters are used up.
    EXPECT_EQ(Read<std::uint32_t>(ReadUInt32Text, u"-7"), std::make_pair(0u, 2));
    EXPECT_EQ(Read<std::uint64_t>(ReadUInt64Text, u"99999999999999999999").first, UINT64_MAX);
}

TEST(ValueText, DoublesAndTruthValuesRead)
{
    EXPECT_EQ(Read<double>(ReadDoubleText, u"  2.5e3"), std::make_pair(2500.0, 7));
    EXPECT_EQ(Read<double>(ReadDoubleText, u"x").second, -1);
    // The longest matching start of the word is taken: four characters of "Trueish", but only one
    // of "tx".
    EXPECT_EQ(Read<bool>(ReadBoolText, u"Trueish"), std::make_pair(true, 4));
    EXPECT_EQ(Read<bool>(ReadBoolText, u"tx"), std::make_pair(true, 1));
    EXPECT_EQ(Read<bool>(ReadBoolText, u"FALSE"), std::make_pair(false, 5));
    EXPECT_EQ(Read<bool>(ReadBoolText, u"2"), std::make_pair(true, 1));
    EXPECT_EQ(Read<bool>(ReadBoolText, u" 0"), std::make_pair(false, 2));
    EXPECT_EQ(Read<bool>(ReadBoolText, u"x").second, -1);
}

// Gives the writer exactly `room` characters and returns those before the cursor, so any surplus
// or missing character shows. A failure comes back as a text of its own, which no expected value
// uses.
template <class Writer, class Value>
std::u16string Write(Writer writer, Value value, std::size_t room = 64)
{
    std::u16string buffer(room, u'#');
    char16_t* cursor = buffer.data();
    if (!writer(value, cursor, buffer.data() + room))
        return u"(failed)";
    return {buffer.data(), cursor};
}

TEST(ValueText, ValuesWrite)
{
    // The four characters of -120 need a room of four. No terminator is written, so an exact fit
    // is enough.
    EXPECT_EQ(Write(WriteInt32Text, -120, 3), u"(failed)");
    EXPECT_EQ(Write(WriteInt32Text, -120, 4), u"-120");
    EXPECT_EQ(Write(WriteUInt32Text, 0u), u"0");
    EXPECT_EQ(Write(WriteInt64Text, INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(Write(WriteUInt64Text, UINT64_MAX), u"18446744073709551615");
    EXPECT_EQ(Write(WriteBoolText, false), u"false");
    EXPECT_EQ(Write(WriteDoubleText, 0.0), u"0.0");
    // Zero is written with a fraction, and negative zero loses its sign.
    EXPECT_EQ(Write(WriteDoubleText, -0.0), u"0.0");
    // Six significant digits are kept, so 1234567 is rounded and needs an exponent.
    EXPECT_EQ(Write(WriteDoubleText, 1.0 / 3), u"0.333333");
    EXPECT_EQ(Write(WriteDoubleText, 1234567.0), u"1.23457e+06");
    EXPECT_EQ(Write(WriteDoubleText, -2.5), u"-2.5");
    EXPECT_EQ(Write(WriteDoubleText, INFINITY), u"inf");
    EXPECT_EQ(Write(WriteDoubleText, 1.0 / 3, 5), u"(failed)");
}

TEST(ValueText, CharactersAndClasses)
{
    EXPECT_FALSE(IsBooleanTextChar(u'r', 0));
    // The second argument is the position in the word: r is the second letter of "true", but
    // stands at position 3 in neither "true" nor "false".
    EXPECT_TRUE(IsBooleanTextChar(u'r', 1));
    EXPECT_TRUE(IsBooleanTextChar(u'T', 0));
    EXPECT_FALSE(IsBooleanTextChar(u'r', 3));
    EXPECT_EQ(CharClasses(u'7'), kDecimalDigit | kOctalDigit | kHexDigit | kNumberChar);
    EXPECT_EQ(CharClasses(u' '), kBlank);
    EXPECT_EQ(CharClasses(12), 0u);
    EXPECT_EQ(CharClasses(u'e'), kLetter | kHexDigit | kNumberChar | kBooleanChar);
    EXPECT_EQ(CharClasses(u'\u00E9'), 0u);
    EXPECT_EQ(CompareNoCase("Scale", "sCALE"), 0);
    // With case set aside, the shorter text comes first when the other begins with it.
    EXPECT_LT(CompareNoCase("Scal", "scale"), 0);
    EXPECT_GT(CompareNoCase("b", "A"), 0);
    const std::u16string text = u"ab";
    const char16_t* cursor = text.data();
    // A mismatch leaves the cursor where it was, so the next call can still match the a.
    EXPECT_FALSE(MatchWideChar(u'b', cursor, text.data() + 2));
    EXPECT_TRUE(MatchWideChar(u'a', cursor, text.data() + 2));
    EXPECT_EQ(cursor, text.data() + 1);
}

TEST(ValueText, FixedStreamsStayInTheirMemory)
{
    char memory[4];
    FixedOStream out(memory, memory + 4);
    out << "abc";
    EXPECT_FALSE(out.fail());
    out << "de";
    EXPECT_TRUE(out.fail());
    // Only the d of "de" still fits: the memory is filled to its fourth byte, and the stream fails
    // without writing beyond it.
    EXPECT_EQ(out.Written(), 4u);
    const std::string text = "12 x";
    FixedIStream in(text.data(), text.data() + text.size());
    int number = 0;
    in >> number;
    EXPECT_EQ(number, 12);
    in >> number;
    // After the 12 the stream meets the x, which is no number.
    EXPECT_TRUE(in.fail());
}

} // namespace
} // namespace hx::dm
