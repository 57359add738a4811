/*
 * Converts text between UTF-16, UTF-8 and Windows-1252, and reads and writes whole text files by
 * their byte order mark. The decoders take one character at a time off the front of a view, and
 * their callers loop until it is empty; the UTF-8 conversions move runs of ASCII in bulk between
 * such steps. Malformed input does not stop a conversion: it becomes U+FFFD, or '?' in
 * Windows-1252, and only IsValidUtf8 reports it. The encoding found by DetectEncoding can be given
 * to EncodeTextFile to keep a file's form.
 */
#include "platform/text/encoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace hx {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr char16_t kByteOrderMark = 0xFEFF;

// Windows-1252 differs from Latin-1 only in these 32 bytes. Its five gaps keep their own value.
constexpr unsigned kFirstSpecialByte = 0x80;
constexpr std::array<char16_t, 32> kSpecialCharacters = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
constexpr char16_t kGreekMu = 0x03BC;
constexpr char kMicroSignByte = '\xB5';

bool IsSurrogate(char32_t unit)
{
    return unit >= kFirstHighSurrogate && unit <= kLastSurrogate;
}

bool IsSpecialByte(unsigned value)
{
    return value >= kFirstSpecialByte && value < kFirstSpecialByte + kSpecialCharacters.size();
}

// Takes one character off the front; the text must not be empty.
char32_t TakeUtf16(std::u16string_view& text)
{
    const char32_t first = text.front();
    text.remove_prefix(1);
    if (!IsSurrogate(first))
        return first;
    const char32_t second = text.empty() ? 0 : text.front();
    // A low surrogate in first place, or a high one without a low one after it, uses up a single
    // unit. The unit that follows is then decoded on its own, so a good character after a stray
    // surrogate survives.
    if (first >= kFirstLowSurrogate || second < kFirstLowSurrogate || second > kLastSurrogate)
        return kReplacement;
    text.remove_prefix(1);
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    return kFirstSupplementary + ((first - kFirstHighSurrogate) << 10) +
           (second - kFirstLowSurrogate);
}

/// The length of the ASCII that the text starts with, looked at eight bytes at a time: most texts
/// are nothing else, and every process converts thousands of them as it reads the registry.
std::size_t AsciiRunOf(std::string_view text)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::size_t run = 0;
    for (std::uint64_t word; run + sizeof word <= text.size(); run += sizeof word) {
        // Copied rather than read through a cast pointer, because the text may start at any
        // address.
        std::memcpy(&word, text.data() + run, sizeof word);
        if (word & kHighBits)
            break;
    }
    // Finds the exact end within the word that stopped the loop above, and handles a tail shorter
    // than eight bytes.
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80)
        ++run;
    return run;
}

/// The length of the ASCII that a wide text starts with, looked at four units at a time.
std::size_t AsciiRunOf(std::u16string_view text)
{
    // Covers bits 7 to 15 of each unit. The pattern is the same for all four, so the test holds in
    // either byte order.
    constexpr std::uint64_t kHighBits = 0xFF80FF80FF80FF80;
    std::size_t run = 0;
    for (std::uint64_t word; run + 4 <= text.size(); run += 4) {
        std::memcpy(&word, text.data() + run, sizeof word);
        if (word & kHighBits)
            break;
    }
    while (run < text.size() && text[run] < 0x80)
        ++run;
    return run;
}

/// Appends ASCII units as bytes, four at a time: the low byte of each unit of a word, in order.
void AppendNarrowed(std::string& out, std::u16string_view ascii)
{
    // Every unit must be below 0x80, since the upper bytes are dropped unseen; ToUtf8 passes only
    // what AsciiRunOf has measured.
    const std::size_t start = out.size();
    out.resize(start + ascii.size());
    char* to = out.data() + start;
    std::size_t i = 0;
    for (; i + 4 <= ascii.size(); i += 4) {
        std::uint64_t word;
        std::memcpy(&word, ascii.data() + i, sizeof word);
        if constexpr (std::endian::native == std::endian::little) {
            // On a little-endian machine "abcd" loads as 0x0064006300620061 and packs to
            // 0x64636261, which is stored as the bytes 61 62 63 64.
            const auto packed =
                static_cast<std::uint32_t>((word & 0xFF) | (word >> 8 & 0xFF00) |
                                           (word >> 16 & 0xFF0000) | (word >> 24 & 0xFF000000));
            std::memcpy(to + i, &packed, sizeof packed);
            continue;
        }
        for (std::size_t j = i; j < i + 4; ++j)
            to[j] = static_cast<char>(ascii[j]);
    }
    for (; i < ascii.size(); ++i)
        to[i] = static_cast<char>(ascii[i]);
}

/// Takes one sequence, or one byte when the sequence is malformed.
std::optional<char32_t> TakeUtf8(std::string_view& text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    // Only the lead byte goes now. The trailing bytes are removed once the whole sequence has
    // proved valid, so after an error decoding resumes at the very next byte.
    text.remove_prefix(1);
    if (lead < 0x80)
        return lead;
    const std::size_t trailing = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    // Refuses a stray trailing byte (0x80 to 0xBF), for which the count above means nothing, a
    // lead of 0xF8 or more, and a sequence cut off by the end of the text.
    if (lead < 0xC0 || lead >= 0xF8 || text.size() < trailing)
        return std::nullopt;

    // Keeps the payload bits of the lead. E2 82 AC has two trailing bytes: E2 & 0x0F is 2, then
    // 0x82, then 0x20AC.
    char32_t point = lead & (0x3F >> trailing);
    for (const char next : text.substr(0, trailing)) {
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        point = point << 6 | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, kFirstSupplementary};
    // Each length has a smallest value, so overlong forms are refused: C0 80 would decode to 0,
    // below 0x80.
    if (point < kSmallest[trailing] || point > kLastCodePoint || IsSurrogate(point))
        return std::nullopt;
    text.remove_prefix(trailing);
    return point;
}

void AppendUtf8(std::string& text, char32_t point)
{
    constexpr unsigned kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
    // Each comparison that holds adds a trailing byte. U+20AC passes two, so its lead is 0xE0 | 2,
    // followed by 82 and AC. For ASCII the count is 0 and the loop below does not run.
    const int trailing = (point >= 0x80) + (point >= 0x800) + (point >= kFirstSupplementary);
    text += static_cast<char>(kLeadBits[trailing] | point >> (6 * trailing));
    for (int shift = 6 * (trailing - 1); shift >= 0; shift -= 6)
        text += static_cast<char>(0x80 | (point >> shift & 0x3F));
}

void AppendUtf16(std::u16string& text, char32_t point)
{
    if (point < kFirstSupplementary) {
        text += static_cast<char16_t>(point);
        return;
    }
    // The reverse of TakeUtf16: U+1F600 leaves 0xF600, whose upper part 0x3D and lower ten bits
    // 0x200 give D83D DE00.
    point -= kFirstSupplementary;
    text += static_cast<char16_t>(kFirstHighSurrogate + (point >> 10));
    text += static_cast<char16_t>(kFirstLowSurrogate + (point & 0x3FF));
}

char ToWindows1252Byte(char32_t point)
{
    if (point <= 0xFF && !IsSpecialByte(point))
        return static_cast<char>(point);
    // Unit names are typed with either letter, and "?m" would no longer be a unit.
    if (point == kGreekMu)
        return kMicroSignByte;
    // The index in the table gives the byte: U+20AC is first and becomes 0x80. Code points U+0080
    // to U+009F also come here, so U+0081, one of the gaps, keeps its value while U+0080 becomes
    // '?'.
    const auto found = std::ranges::find(kSpecialCharacters, point);
    if (found == kSpecialCharacters.end())
        return '?';
    return static_cast<char>(kFirstSpecialByte + (found - kSpecialCharacters.begin()));
}

std::u16string SwapBytes(std::u16string text)
{
    for (char16_t& unit : text)
        unit = static_cast<char16_t>(unit << 8 | unit >> 8);
    return text;
}

Bytes ToVector(std::string_view text)
{
    return {text.begin(), text.end()};
}

} // namespace

std::string ToUtf8(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        // Runs of ASCII, which most texts are made of, need no decoding.
        const std::size_t ascii = AsciiRunOf(text);
        AppendNarrowed(result, text.substr(0, ascii));
        text.remove_prefix(ascii);
        // The run may have used up the text, and TakeUtf16 needs at least one unit.
        if (!text.empty())
            AppendUtf8(result, TakeUtf16(text));
    }
    return result;
}

std::u16string FromUtf8(std::string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    while (!text.empty()) {
        // Widened in place: appending a range of another character type builds a temporary.
        const std::size_t ascii = AsciiRunOf(text);
        result.resize(result.size() + ascii);
        std::copy_n(text.begin(), ascii, result.end() - std::ptrdiff_t(ascii));
        text.remove_prefix(ascii);
        if (!text.empty())
            AppendUtf16(result, TakeUtf8(text).value_or(kReplacement));
    }
    return result;
}

bool IsValidUtf8(std::string_view text)
{
    while (!text.empty()) {
        text.remove_prefix(AsciiRunOf(text));
        if (!text.empty() && !TakeUtf8(text))
            return false;
    }
    return true;
}

std::string ToWindows1252(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    // Decoding first makes a surrogate pair one character, and so one '?' instead of two.
    while (!text.empty())
        result += ToWindows1252Byte(TakeUtf16(text));
    return result;
}

std::u16string FromWindows1252(std::string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    // The bytes must be unsigned: as a signed char, 0xE9 would be negative and widen to the wrong
    // unit.
    for (const std::uint8_t byte : AsBytes(text))
        result += IsSpecialByte(byte) ? kSpecialCharacters[byte - kFirstSpecialByte] : byte;
    return result;
}

Bytes ToUtf16Le(std::u16string_view text)
{
    Bytes bytes;
    bytes.reserve(2 * text.size());
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

std::u16string FromUtf16Le(ByteSpan bytes)
{
    // An odd last byte is dropped, so 5 bytes give 2 units.
    std::u16string text(bytes.size() / 2, u'\0');
    // A LIF description holds megabytes of it.
    if constexpr (std::endian::native == std::endian::little) {
        // An empty span may have a null pointer, which memcpy does not accept even for a length of
        // 0.
        if (!text.empty())
            std::memcpy(text.data(), bytes.data(), 2 * text.size());
    } else {
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return text;
}

std::u16string FromUtf16Be(ByteSpan bytes)
{
    return SwapBytes(FromUtf16Le(bytes));
}

TextEncoding DetectEncoding(ByteSpan file)
{
    const std::string_view start = AsText(file);
    if (start.starts_with(kUtf8Mark))
        return TextEncoding::Utf8WithMark;
    if (start.starts_with(kUtf16LeMark))
        return TextEncoding::Utf16LeWithMark;
    if (start.starts_with(kUtf16BeMark))
        return TextEncoding::Utf16BeWithMark;
    // Whatever has no mark counts as Windows-1252, including an empty file and UTF-8 without a
    // mark.
    return TextEncoding::Windows1252;
}

std::u16string DecodeTextFile(ByteSpan file)
{
    // The mark is cut off before decoding, so the text never begins with the U+FEFF that
    // identified the file.
    switch (DetectEncoding(file)) {
    case TextEncoding::Utf8WithMark:
        return FromUtf8(AsText(file.subspan(kUtf8Mark.size())));
    case TextEncoding::Utf16LeWithMark:
        return FromUtf16Le(file.subspan(kUtf16LeMark.size()));
    case TextEncoding::Utf16BeWithMark:
        return FromUtf16Be(file.subspan(kUtf16BeMark.size()));
    case TextEncoding::Windows1252:
        break;
    }
    return FromWindows1252(AsText(file));
}

Bytes EncodeTextFile(std::u16string_view text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Windows1252)
        return ToVector(ToWindows1252(text));
    // The mark is added as a character and encoded with the text, which yields EF BB BF in UTF-8
    // and FF FE in UTF-16 LE. For BE the units are swapped first, so that writing the low byte
    // first gives FE FF.
    std::u16string marked(1, kByteOrderMark);
    marked += text;
    if (encoding == TextEncoding::Utf8WithMark)
        return ToVector(ToUtf8(marked));
    return ToUtf16Le(encoding == TextEncoding::Utf16BeWithMark ? SwapBytes(marked) : marked);
}

} // namespace hx
