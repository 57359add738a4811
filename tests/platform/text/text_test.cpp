/*
 * Pins down the conversion of encodings, the handling of strings without regard to case, and the
 * reading and formatting of numbers. Most tests are pairs of input and expected output, chosen at
 * the borders where a simple implementation goes wrong, and encodings are checked in both
 * directions where the conversion can be undone. The last test instead takes snprintf as its
 * reference and compares a large set of values at each precision.
 */
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace hx {
namespace {

using Views = std::vector<std::string_view>;

TEST(Encoding, Utf8CoversEverySequenceLength)
{
    // Characters of one, two, three and four bytes. The last needs a surrogate pair, so 5 units of
    // UTF-16 stand against 10 bytes.
    const std::u16string wide = u"a\u00B5\u20AC\U0001F52C";
    const std::string narrow = "a\xC2\xB5\xE2\x82\xAC\xF0\x9F\x94\xAC";
    EXPECT_EQ(ToUtf8(wide), narrow);
    EXPECT_EQ(FromUtf8(narrow), wide);
    // Surrogates without a partner each become U+FFFD. They are given as numbers because a literal
    // cannot name them.
    EXPECT_EQ(ToUtf8(std::u16string{0xD83D, u'x', 0xDC00}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

// Runs of ASCII are taken several bytes at a time, so a sequence must be found wherever it lies.
TEST(Encoding, Utf8SequencesAreFoundAnywhereInRunsOfAscii)
{
    // The positions run from before the first letter to after the last.
    for (std::size_t at = 0; at <= 20; ++at) {
        const std::string ascii = "abcdefghijklmnopqrst";
        const std::string narrow = ascii.substr(0, at) + "\xC2\xB5" + ascii.substr(at);
        std::u16string wide(ascii.begin(), ascii.end());
        wide.insert(at, 1, u'\u00B5');
        EXPECT_EQ(FromUtf8(narrow), wide) << at;
        EXPECT_EQ(ToUtf8(wide), narrow) << at;
        EXPECT_TRUE(IsValidUtf8(narrow)) << at;
        // Cut between the two bytes of the sequence, so the text ends in a lead byte with nothing
        // after it.
        EXPECT_FALSE(IsValidUtf8(narrow.substr(0, at + 1))) << at;
        // A unit whose low byte is ASCII is not.
        wide[at] = u'\u0141';
        EXPECT_EQ(ToUtf8(wide), ascii.substr(0, at) + "\xC5\x81" + ascii.substr(at)) << at;
    }
}

TEST(Encoding, MalformedUtf8IsReplacedAndNeverSwallowsWhatFollows)
{
    // In order: a stray continuation byte, an overlong slash, a sequence cut short, an encoded
    // surrogate and a value above U+10FFFF.
    for (const std::string bad :
         {"\xB5", "\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        EXPECT_FALSE(IsValidUtf8(bad));
        // Each bad byte gives one U+FFFD, so "\xE2\x82" gives two, and the m after it must
        // survive.
        EXPECT_EQ(FromUtf8(bad + "m"), std::u16string(bad.size(), u'\uFFFD') + u"m");
    }
}

TEST(Encoding, Windows1252KeepsEveryByte)
{
    std::string bytes;
    // Counted in an int, because a counter of one byte would never reach 256.
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    // Includes the five bytes to which Windows-1252 assigns no character; they must survive the
    // round trip as well.
    EXPECT_EQ(ToWindows1252(FromWindows1252(bytes)), bytes);
    EXPECT_EQ(FromWindows1252("\x80\x99\xB5"), u"\u20AC\u2122\u00B5");
    // The Greek mu is not in the code page and becomes the micro sign. The surrogate pair gives
    // one question mark, not two.
    EXPECT_EQ(ToWindows1252(u"\u03BCm \u4E2D\U0001F52C"), "\xB5m ??");
}

TEST(Encoding, TextFilesAreReadByTheirMark)
{
    // The same text in four forms. A file without a mark is read as Windows-1252, so a lone 0xB5
    // is valid there.
    const std::pair<TextEncoding, std::vector<std::uint8_t>> files[] = {
        {TextEncoding::Windows1252, {0xB5, 'm'}},
        {TextEncoding::Utf8WithMark, {0xEF, 0xBB, 0xBF, 0xC2, 0xB5, 'm'}},
        {TextEncoding::Utf16LeWithMark, {0xFF, 0xFE, 0xB5, 0, 'm', 0}},
        {TextEncoding::Utf16BeWithMark, {0xFE, 0xFF, 0, 0xB5, 0, 'm'}},
    };
    for (const auto& [encoding, bytes] : files) {
        EXPECT_EQ(DecodeTextFile(bytes), u"\u00B5m");
        EXPECT_EQ(EncodeTextFile(u"\u00B5m", encoding), bytes);
    }
}

TEST(Strings, CaseAndClassesReachBeyondAscii)
{
    EXPECT_TRUE(EqualsNoCase(u"Gr\u00DCn \u0416", u"gR\u00FCN \u0436"));
    // Strings that are equal without case must have equal hashes, or a hash table would miss them.
    EXPECT_EQ(HashNoCase()(u"\u00DCber"), HashNoCase()(u"\u00FCBER"));
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    // Bytes are compared as unsigned: as a signed char, 0xB5 would be negative and come before z.
    EXPECT_LT(CompareNoCase("z", "\xB5"), 0);
    // The search starts at 2, past the dot of ".TIF", so the match is the second one, at 5.
    EXPECT_EQ(FindNoCase("a.TIF.tif", ".tif", 2), 5u);
    // The micro sign stays as it is, since its Unicode capital is a Greek letter.
    EXPECT_EQ(ToUpper(u"\u00B5m\u00E9"), u"\u00B5M\u00C9");
    EXPECT_TRUE(IsLetter('\xB5'));
    EXPECT_FALSE(IsLetter('\xB0'));
    EXPECT_TRUE(IsGraphic(u'\u4E2D'));
    EXPECT_FALSE(IsGraphic(u'\u0085'));
}

TEST(Strings, SplittingKeepsOrDropsEmptyFields)
{
    EXPECT_EQ(Split(",a,,b", ','), (Views{"", "a", "", "b"}));
    EXPECT_EQ(Tokenize("=a=;b=", "=;"), (Views{"a", "b"}));
    // "\r\n", "\n" and "\r" each end one line, and the end of the last line does not begin an
    // empty one.
    EXPECT_EQ(SplitLines("a\r\n\nb\rc\n"), (Views{"a", "", "b", "c"}));
    EXPECT_EQ(Trim(" \t "), "");
    // Replaced text is not searched again, or the growing run of a's would never end.
    EXPECT_EQ(ReplaceAll("aXaa", "a", "aa"), "aaXaaaa");
}

TEST(Numbers, ScanDoubleStopsWhereTheNumberEnds)
{
    // The length counts from the start of the text, with leading space and sign, so " +1.5e3"
    // gives 7; 0 means that there is no number. An exponent without digits is left out, and
    // "Infrared" is not taken for infinity as strtod would. Values out of range become infinite or
    // zero, yet their whole text is consumed.
    const struct {
        std::u16string_view text;
        double value;
        std::size_t length;
    } cases[] = {
        {u" +1.5e3\u00B5m", 1500, 7},
        {u"-.25", -0.25, 4},
        {u"2e", 2, 1},
        {u"1,5", 1, 1},
        {u"0x10", 0, 1},
        {u"Infrared", 0, 0},
        {u"+-1", 0, 0},
        {u".", 0, 0},
        {u"", 0, 0},
        {u"-1e999", -HUGE_VAL, 6},
        {u"1e-999", 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(ScanDouble(c.text).value, c.value);
        EXPECT_EQ(ScanDouble(c.text).length, c.length);
    }
    EXPECT_EQ(ParseDouble(" 2.5 "), 2.5);
    EXPECT_FALSE(ParseDouble("2.5 nm"));
    // The scan accepts overflow as infinity, but parsing refuses it.
    EXPECT_FALSE(ParseDouble("1e999"));
}

TEST(Numbers, IntegersSaturate)
{
    EXPECT_EQ(LeadingInt("  -42px"), -42);
    // Too large for 32 bits, so it is held at the maximum, whereas ParseInteger below fails when
    // 64 bits overflow.
    EXPECT_EQ(LeadingInt("3000000000"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ParseInteger("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(ParseInteger("9223372036854775808"));
    // Base 0 takes the base from the prefix: 0x means hexadecimal, and a leading 0 octal.
    EXPECT_EQ(ParseInteger(u"0xfF", 0), 255);
    EXPECT_EQ(ParseInteger("010", 0), 8);
    // No hexadecimal digit follows the x, so only the 0 counts as read.
    EXPECT_EQ(ScanInteger("0xg", 16).length, 1u);
}

TEST(Numbers, FormattingMatchesPrintf)
{
    // The width of 5 includes the sign.
    EXPECT_EQ(FormatInteger(-42, 5), u"-0042");
    EXPECT_EQ(FormatHex(0xBEEF, 6), u"00BEEF");
    EXPECT_EQ(FormatGeneral(1234567.0), u"1.23457e+06");
    // 2.25 is exact in binary and thus a true tie, which goes to the even digit.
    EXPECT_EQ(FormatFixed(2.25, 1), u"2.2");
    // 309 digits, the point and two decimals make 312 characters, too many for a small fixed
    // buffer.
    EXPECT_EQ(FormatFixed(1e308, 2).size(), 312u);
    EXPECT_EQ(FormatScientific(0.00125, 2), u"1.25e-03");
    EXPECT_EQ(FormatShortest(0.1), u"0.1");
}

/// Against printf: numbers near a halfway of their rounding, near powers of ten, short decimals
/// and the steps of a sweep, at every precision that a double can round to.
TEST(Numbers, GeneralFormattingMatchesPrintfAtEveryPrecision)
{
    std::vector<double> values = {0.000125, 2.5,       0.5,       1234565, 9.9999995, 999999.5,
                                  1e-5,     0.0001,    1e15,      1e-7,    -42.25,    1e300,
                                  5e-324,   123456789, 0.1 + 0.2, 1.0 / 3};
    for (int e = -8; e <= 16; ++e) {
        const double power = std::pow(10.0, e);
        // The nearest doubles on both sides of a power of ten show whether rounding picks the
        // right exponent.
        values.insert(values.end(), {power, std::nextafter(power, 0.0),
                                     std::nextafter(power, HUGE_VAL), 9.5 * power, 2.5 * power});
    }
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 20000; ++i) {
        // Spreads the exponents evenly from -9 to 17, so small and large magnitudes are equally
        // frequent.
        const double value = std::pow(10.0, 26 * unit(random) - 9);
        // The last value is computed in float, so its later digits are noise, as in measured steps
        // from 400 upwards.
        values.insert(values.end(),
                      {value, -value, std::round(value * 1e3) / 1e3, 400 + i * 7.6923077e-5F});
    }
    for (const double value : values) {
        for (int precision = 1; precision <= 17; ++precision) {
            std::array<char, 400> expected;
            std::snprintf(expected.data(), expected.size(), "%.*g", precision, value);
            // Stops at the first mismatch, because 80,141 values at 17 precisions could otherwise
            // report the same fault over a million times.
            ASSERT_EQ(ToUtf8(FormatGeneral(value, precision)), expected.data())
                << precision << " digits";
        }
    }
}

} // namespace
} // namespace hx
