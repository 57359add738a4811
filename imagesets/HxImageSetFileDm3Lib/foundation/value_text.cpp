/*
 * Reads and writes numbers, booleans and single characters at a cursor in UTF-16 text. Readers
 * copy the ASCII text at the cursor into a narrow string, parse that, and move the cursor by the
 * characters used; writers format into narrow scratch or a string and copy it out if it fits. On
 * failure readers leave value and cursor alone. The fixed streams at the end let standard stream
 * operators work directly on character ranges.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/value_text.h"

#include "platform/text/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <locale>
#include <string>

namespace hx::dm {
namespace {

constexpr std::size_t kScratch = 256;
// The most characters a reader looks at, and so the most it can consume in one call.
constexpr std::size_t kNarrowCapacity = 255;

// Runs at compile time. The classes are bits because they overlap: 'E' is a letter, a hex digit, a
// number character and a boolean character at once.
constexpr std::array<std::uint32_t, 128> BuildClasses()
{
    std::array<std::uint32_t, 128> classes{};
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] |= kLetter;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] |= kLetter;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] |= kDecimalDigit | kHexDigit | kNumberChar;
    for (int c = '0'; c <= '7'; ++c)
        classes[c] |= kOctalDigit;
    for (const char c : std::string_view("ABCDEFabcdef"))
        classes[static_cast<std::size_t>(c)] |= kHexDigit;
    for (const char c : std::string_view("+-.Ee"))
        classes[static_cast<std::size_t>(c)] |= kNumberChar;
    // The digits 0 and 1 and the letters of "true" and "false" in both cases.
    for (const char c : std::string_view("01AEFLRSTUaeflrstu"))
        classes[static_cast<std::size_t>(c)] |= kBooleanChar;
    classes['+'] |= kSignChar;
    classes['-'] |= kSignChar;
    classes['_'] |= kUnderscore;
    for (const int c : {9, 10, 11, 13, 26, 32})
        classes[static_cast<std::size_t>(c)] |= kBlank;
    for (const char c : std::string_view("!%&*+,-./:<=>?[]^{|}~"))
        classes[static_cast<std::size_t>(c)] |= kPunctuation;
    return classes;
}

constexpr std::array<std::uint32_t, 128> kClasses = BuildClasses();

/// The ASCII text at the cursor, up to the first character from 128 on.
std::string NarrowAscii(WideCursor cursor, WideCursor end)
{
    std::string narrow;
    // One narrow character stands for one wide one, so lengths found in the copy can be added to
    // the wide cursor directly.
    for (; cursor < end && narrow.size() < kNarrowCapacity && *cursor < 128; ++cursor)
        narrow += static_cast<char>(*cursor);
    return narrow;
}

/// An optional '-' and digits, saturating; gives the characters used or 0.
template <class Magnitude>
std::size_t ParseDigits(std::string_view text, bool& negative, Magnitude& magnitude,
                        Magnitude limit)
{
    std::size_t at = 0;
    // Only a minus sign is taken; a leading '+' or blank leaves no digits and gives 0.
    negative = at < text.size() && text[at] == '-';
    at += negative;
    const std::size_t digits = at;
    magnitude = 0;
    bool saturated = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const auto digit = static_cast<Magnitude>(text[at] - '0');
        // Tests before multiplying, so nothing overflows. With a limit of 2147483648 and a
        // magnitude of 214748364, the digit 8 still fits and 9 saturates. Later digits are still
        // consumed, so the cursor passes the whole number.
        if (saturated || magnitude > (limit - digit) / 10) {
            saturated = true;
            magnitude = limit;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    // A lone '-' has no digits and counts as nothing read.
    return at == digits ? 0 : at;
}

template <class Signed>
bool ReadSigned(Signed& value, WideCursor& cursor, WideCursor end)
{
    using Unsigned = std::make_unsigned_t<Signed>;
    const std::string text = NarrowAscii(cursor, end);
    bool negative = false;
    Unsigned magnitude = 0;
    const auto limit = static_cast<Unsigned>(std::numeric_limits<Signed>::max());
    // The limit is one above the largest positive value, so that the magnitude of the smallest
    // negative one can be told apart.
    const std::size_t used = ParseDigits<Unsigned>(text, negative, magnitude, limit + 1);
    if (used == 0)
        return false;
    // "-2147483648" has a magnitude above the 32-bit limit and gives the minimum without a
    // negation that would not fit. "2147483648" is held at 2147483647.
    if (negative)
        value = magnitude > limit ? std::numeric_limits<Signed>::min()
                                  : static_cast<Signed>(-static_cast<Signed>(magnitude));
    else
        value = static_cast<Signed>(std::min(magnitude, limit));
    cursor += used;
    return true;
}

template <class Unsigned>
bool ReadUnsigned(Unsigned& value, WideCursor& cursor, WideCursor end)
{
    const std::string text = NarrowAscii(cursor, end);
    bool negative = false;
    Unsigned magnitude = 0;
    const std::size_t used =
        ParseDigits<Unsigned>(text, negative, magnitude, std::numeric_limits<Unsigned>::max());
    if (used == 0)
        return false;
    // A negative number is consumed but held at the lower bound: "-5" gives 0 and moves the cursor
    // by 2.
    value = negative ? 0 : magnitude;
    cursor += used;
    return true;
}

/// Copies an ASCII text into the range only when all of it fits.
bool WidenAscii(std::string_view text, char16_t*& cursor, char16_t* end)
{
    // Checked before the loop, so text that is too long leaves the range and cursor untouched.
    if (text.size() > static_cast<std::size_t>(end - cursor))
        return false;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 128)
            return false;
        *cursor++ = static_cast<char16_t>(c);
    }
    return true;
}

template <class Integer>
bool WriteInteger(Integer value, char16_t*& cursor, char16_t* end)
{
    // The longest 64-bit integers take 20 characters, sign included, so to_chars has room enough.
    char scratch[32];
    const auto result = std::to_chars(scratch, scratch + sizeof scratch, value);
    return WidenAscii({scratch, result.ptr}, cursor, end);
}

} // namespace

std::uint32_t CharClasses(char16_t c)
{
    // The bound also guards the table, which has 128 entries; characters beyond it have no class.
    return c < 128 ? kClasses[c] : 0;
}

bool ReadInt32Text(std::int32_t& value, WideCursor& cursor, WideCursor end)
{
    return ReadSigned(value, cursor, end);
}

bool ReadInt64Text(std::int64_t& value, WideCursor& cursor, WideCursor end)
{
    return ReadSigned(value, cursor, end);
}

bool ReadUInt32Text(std::uint32_t& value, WideCursor& cursor, WideCursor end)
{
    return ReadUnsigned(value, cursor, end);
}

bool ReadUInt64Text(std::uint64_t& value, WideCursor& cursor, WideCursor end)
{
    return ReadUnsigned(value, cursor, end);
}

bool ReadDoubleText(double& value, WideCursor& cursor, WideCursor end)
{
    const std::string text = NarrowAscii(cursor, end);
    const Scanned<double> scanned = ScanDouble(text);
    if (!scanned)
        return false;
    value = scanned.value;
    cursor += scanned.length;
    return true;
}

// Accepts a word, its first letter, or an integer. "true" uses 4 characters, "tru" only 1, and
// "12" is true because it is not zero.
bool ReadBoolText(bool& value, WideCursor& cursor, WideCursor end)
{
    if (cursor >= end)
        return false;
    const std::string text = NarrowAscii(cursor, end);
    if (text.empty())
        return false;
    const auto word = [&](std::string_view expected) {
        return text.size() >= expected.size() &&
               CompareNoCase(std::string_view(text).substr(0, expected.size()), expected) == 0;
    };
    const char first = text[0];
    if (first == 't' || first == 'T') {
        value = true;
        cursor += word("true") ? 4 : 1;
        return true;
    }
    if (first == 'f' || first == 'F') {
        value = false;
        cursor += word("false") ? 5 : 1;
        return true;
    }
    std::int32_t number = 0;
    FixedIStream in(text.data(), text.data() + text.size());
    // A new stream takes the global locale, whose digit grouping could change what counts as a
    // number.
    in.imbue(std::locale::classic());
    in >> number;
    // Text with no number, or one too large for 32 bits, fails here before value or cursor
    // changes.
    if (in.fail())
        return false;
    value = number != 0;
    cursor += in.Consumed();
    return true;
}

bool WriteInt32Text(std::int32_t value, char16_t*& cursor, char16_t* end)
{
    return WriteInteger(value, cursor, end);
}

bool WriteInt64Text(std::int64_t value, char16_t*& cursor, char16_t* end)
{
    return WriteInteger(value, cursor, end);
}

bool WriteUInt32Text(std::uint32_t value, char16_t*& cursor, char16_t* end)
{
    return WriteInteger(value, cursor, end);
}

bool WriteUInt64Text(std::uint64_t value, char16_t*& cursor, char16_t* end)
{
    return WriteInteger(value, cursor, end);
}

bool WriteDoubleText(double value, char16_t*& cursor, char16_t* end)
{
    // Negative zero compares equal to 0 as well, so it is also written as "0.0" without a sign.
    if (value == 0)
        return WidenAscii("0.0", cursor, end);
    const std::u16string text = FormatGeneral(value, 6);
    const auto room = static_cast<std::size_t>(end - cursor);
    // The length is checked before copying, so a refusal writes nothing.
    if (text.size() > std::min(room, kScratch))
        return false;
    cursor = std::copy(text.begin(), text.end(), cursor);
    return true;
}

bool WriteBoolText(bool value, char16_t*& cursor, char16_t* end)
{
    // Eight characters hold the longer word, "false", with room to spare; no terminator is
    // written.
    char scratch[8];
    FixedOStream out(scratch, scratch + sizeof scratch);
    out << (value ? "true" : "false");
    if (out.fail())
        return false;
    return WidenAscii({scratch, out.Written()}, cursor, end);
}

// Consumes the character only on a match, so a caller can try alternatives at the same cursor.
bool MatchWideChar(char16_t c, WideCursor& cursor, WideCursor end)
{
    if (cursor >= end || *cursor != c)
        return false;
    ++cursor;
    return true;
}

bool PutWideChar(char16_t c, char16_t*& cursor, char16_t* end)
{
    if (cursor >= end)
        return false;
    *cursor++ = c;
    return true;
}

bool IsBooleanTextChar(char16_t c, int mode)
{
    const char narrow = static_cast<char>(c & 0xFF);
    // Mode 0 takes the characters of the one-character forms, modes 1 and 2 those of the full
    // words too; other modes accept nothing.
    if (mode == 0)
        return std::string_view("01tTfF").find(narrow) != std::string_view::npos;
    if (mode == 1 || mode == 2)
        return std::string_view("01trueTRUEfalseFALSE").find(narrow) != std::string_view::npos;
    return false;
}

// Folds only ASCII letters, whatever the locale. The sign gives the order, and a prefix sorts
// first: "True" against "true" gives 0, "tru" against "true" gives -1.
int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        // Compared as unsigned, so bytes from 128 on sort after ASCII even where char is signed.
        const int difference =
            static_cast<unsigned char>(lower(a[i])) - static_cast<unsigned char>(lower(b[i]));
        if (difference != 0)
            return difference;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// A null pair leaves that direction without characters; FixedIStream and FixedOStream each use one
// direction only.
FixedStreamBuf::FixedStreamBuf(char* getBegin, char* getEnd, char* putBegin, char* putEnd)
{
    setg(getBegin, getBegin, getEnd);
    setp(putBegin, putEnd);
}

FixedStreamBuf::int_type FixedStreamBuf::pbackfail(int_type c)
{
    // Steps back only when no character is given to store. Putting back a different one would
    // write into the text, which FixedIStream receives as const.
    if (gptr() == eback() || !traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::eof();
    gbump(-1);
    // An end-of-file value would signal failure, so it is mapped to something else.
    return traits_type::not_eof(c);
}

FixedIStream::FixedIStream(const char* begin, const char* end)
    : std::istream(nullptr),
      buffer_(const_cast<char*>(begin), const_cast<char*>(end), nullptr, nullptr)
{
    // The base is built before `buffer_` exists and so starts with a null buffer, which marks the
    // stream bad; attaching the real one clears that state.
    rdbuf(&buffer_);
    exceptions(std::ios::goodbit);
}

FixedOStream::FixedOStream(char* begin, char* end)
    : std::ostream(nullptr), buffer_(nullptr, nullptr, begin, end)
{
    rdbuf(&buffer_);
    // Running out of room raises no exception and only sets the stream state, which WriteBoolText
    // tests with fail().
    exceptions(std::ios::goodbit);
}

} // namespace hx::dm
