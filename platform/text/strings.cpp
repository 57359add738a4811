/*
 * Compares, searches, splits and rewrites text in wide and narrow form. Where both forms need the
 * same steps, thin overloads pass to one template that deduces the character type. Comparison,
 * search and hashing all rest on the one-character ToLower, reached through Folded, so they agree
 * on which texts are equal. The one shared state is the table handle in UnicodeTables, made on
 * first use. Case changes map one code unit to one code unit, so they never alter a text's length.
 */
#include "platform/text/strings.h"

#include "platform/text/encoding.h"

#include <algorithm>
#include <clocale>
#include <cwctype>

namespace hx {
namespace {

template <class Char>
using View = std::basic_string_view<Char>;

// One constant serves both view types, since npos is the greatest std::size_t in each.
constexpr std::size_t kNotFound = std::string_view::npos;
constexpr char16_t kFirstNonAscii = 0x80;
constexpr char16_t kFirstSurrogate = 0xD800;
constexpr char16_t kLastSurrogate = 0xDFFF;
constexpr char16_t kMicroSign = 0xB5;
constexpr int kCaseDistance = 'a' - 'A';

/// The C library's Unicode tables. ASCII text never loads them.
locale_t UnicodeTables()
{
    // Initialised once, even when threads race for it, and kept until the process ends. Where
    // "C.UTF-8" is not installed the plain "C" tables stand in, because the _l functions need a
    // valid handle.
    static const locale_t tables = [] {
        const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return unicode ? unicode : newlocale(LC_CTYPE_MASK, "C", nullptr);
    }();
    return tables;
}

template <class Char>
std::basic_string<Char> MapCharacters(View<Char> text, Char (*map)(Char))
{
    std::basic_string<Char> result(text);
    std::ranges::transform(result, result.begin(), map);
    return result;
}

// The detour through the unsigned type keeps a byte such as 0xE9 at 233 where char is signed.
// Otherwise it would sort before ASCII. As int, the difference of two results cannot overflow.
template <class Char>
int Folded(Char c)
{
    return static_cast<std::make_unsigned_t<Char>>(ToLower(c));
}

template <class Char>
int CompareFolded(View<Char> a, View<Char> b)
{
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        // Equal units skip the folding, which spares most table lookups when the texts are alike.
        if (a[i] != b[i] && Folded(a[i]) != Folded(b[i]))
            return Folded(a[i]) - Folded(b[i]);
    }
    // Reached when the shorter text is a prefix of the longer one: "ab" against "abc" gives 0 - 1
    // = -1.
    return (a.size() > b.size()) - (a.size() < b.size());
}

template <class Char>
std::size_t FindFolded(View<Char> text, View<Char> wanted, std::size_t from)
{
    // The first test keeps the subtraction from wrapping, so a start beyond the end finds nothing.
    // An empty `wanted` matches at `from` itself, even at the very end.
    for (; from <= text.size() && wanted.size() <= text.size() - from; ++from) {
        if (StartsWithNoCase(text.substr(from), wanted))
            return from;
    }
    return kNotFound;
}

/// FNV-1a over the lower-case form.
template <class Char>
std::size_t HashFolded(View<Char> text)
{
    constexpr std::size_t kOffsetBasis = 0xCBF29CE484222325;
    constexpr std::size_t kPrime = 0x100000001B3;
    std::size_t hash = kOffsetBasis;
    for (const Char c : text)
        hash = (hash ^ static_cast<std::size_t>(Folded(c))) * kPrime;
    return hash;
}

template <class Char>
std::vector<View<Char>> SplitAtAny(View<Char> text, View<Char> separators)
{
    std::vector<View<Char>> fields;
    // Each turn drops just one separator, so "a,,b" gives "a", "" and "b". The rest is pushed even
    // when empty, hence an empty text gives one empty field.
    for (std::size_t end; (end = text.find_first_of(separators)) != kNotFound;) {
        fields.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    fields.push_back(text);
    return fields;
}

template <class Char>
std::vector<View<Char>> TokensOf(View<Char> text, View<Char> separators)
{
    std::vector<View<Char>> tokens = SplitAtAny(text, separators);
    // Compares by content, so every empty field goes; a text of separators alone leaves no token.
    std::erase(tokens, View<Char>());
    return tokens;
}

template <class Char>
std::vector<View<Char>> LinesOf(View<Char> text)
{
    // The final zero is needed: both uses below take the array as a C string, once as a set of
    // characters and once as the pair in order.
    static constexpr Char kCrLf[] = {'\r', '\n', '\0'};
    std::vector<View<Char>> lines;
    while (!text.empty()) {
        lines.push_back(text.substr(0, text.find_first_of(kCrLf)));
        text.remove_prefix(lines.back().size());
        // What is left here starts with a line end, so at least one unit goes and the loop
        // advances. "a\r\n\nb" gives "a", "" and "b".
        if (!text.empty())
            text.remove_prefix(text.starts_with(kCrLf) ? 2 : 1);
    }
    return lines;
}

template <class Char>
std::basic_string<Char> Replaced(View<Char> text, View<Char> from, View<Char> to)
{
    std::basic_string<Char> result;
    // An empty `from` would match at 0 forever, so it leaves the text as it is. Replacements are
    // not searched again: "aaa" with "aa" to "a" gives "aa".
    for (std::size_t at; !from.empty() && (at = text.find(from)) != kNotFound;) {
        result.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return result.append(text);
}

} // namespace

bool IsLetter(char16_t c)
{
    // Among ASCII characters only letters differ between their cases, so no table is needed.
    if (c < kFirstNonAscii)
        return ToLower(c) != ToUpper(c);
    return iswalpha_l(c, UnicodeTables()) != 0;
}

bool IsLetter(char c)
{
    return IsLetter(FromWindows1252({&c, 1}).front());
}

bool IsGraphic(char16_t c)
{
    if (c < kFirstNonAscii)
        return c > u' ' && c <= u'~';
    // Half a pair is no character that the tables could judge, so it is accepted before they are
    // asked.
    return (c >= kFirstSurrogate && c <= kLastSurrogate) || iswgraph_l(c, UnicodeTables()) != 0;
}

char ToLower(char c)
{
    // Bytes from 0x80 up fall outside the range whether char is signed or not, so UTF-8 sequences
    // stay intact.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + kCaseDistance) : c;
}

char ToUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - kCaseDistance) : c;
}

char16_t ToLower(char16_t c)
{
    if (c < kFirstNonAscii)
        return static_cast<char16_t>(ToLower(static_cast<char>(c)));
    return static_cast<char16_t>(towlower_l(c, UnicodeTables()));
}

char16_t ToUpper(char16_t c)
{
    if (c < kFirstNonAscii)
        return static_cast<char16_t>(ToUpper(static_cast<char>(c)));
    // The capital of the micro sign looks like an M, which would turn micro into mega.
    return c == kMicroSign ? c : static_cast<char16_t>(towupper_l(c, UnicodeTables()));
}

std::u16string ToLower(std::u16string_view text)
{
    return MapCharacters<char16_t>(text, ToLower);
}

std::string ToLower(std::string_view text)
{
    return MapCharacters<char>(text, ToLower);
}

std::u16string ToUpper(std::u16string_view text)
{
    return MapCharacters<char16_t>(text, ToUpper);
}

std::string ToUpper(std::string_view text)
{
    return MapCharacters<char>(text, ToUpper);
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    return CompareFolded(a, b);
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    return CompareFolded(a, b);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    // Folding keeps lengths, so unequal sizes settle the answer without reading a character.
    return a.size() == b.size() && CompareFolded(a, b) == 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareFolded(a, b) == 0;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view start)
{
    // substr stops at the end of a shorter text, and the size test in EqualsNoCase then refuses
    // it.
    return EqualsNoCase(text.substr(0, start.size()), start);
}

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    return EqualsNoCase(text.substr(0, start.size()), start);
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view end)
{
    // The size test must come first, or the subtraction would wrap and substr would throw.
    return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

std::size_t FindNoCase(std::u16string_view text, std::u16string_view wanted, std::size_t from)
{
    return FindFolded(text, wanted, from);
}

std::size_t FindNoCase(std::string_view text, std::string_view wanted, std::size_t from)
{
    return FindFolded(text, wanted, from);
}

std::size_t HashNoCase::operator()(std::u16string_view text) const
{
    return HashFolded(text);
}

std::size_t HashNoCase::operator()(std::string_view text) const
{
    return HashFolded(text);
}

std::u16string_view Trim(std::u16string_view text, std::u16string_view drop)
{
    return TrimLeft(TrimRight(text, drop), drop);
}

std::string_view Trim(std::string_view text, std::string_view drop)
{
    return TrimLeft(TrimRight(text, drop), drop);
}

std::u16string_view TrimLeft(std::u16string_view text, std::u16string_view drop)
{
    // With nothing to keep the search gives npos, which substr would reject by throwing; the
    // minimum turns it into the size and so an empty view.
    return text.substr(std::min(text.find_first_not_of(drop), text.size()));
}

std::string_view TrimLeft(std::string_view text, std::string_view drop)
{
    return text.substr(std::min(text.find_first_not_of(drop), text.size()));
}

std::u16string_view TrimRight(std::u16string_view text, std::u16string_view drop)
{
    // With nothing to keep, npos + 1 wraps to 0 and the view is empty. For "ab  " the last kept
    // index is 1, so the count is 2.
    return text.substr(0, text.find_last_not_of(drop) + 1);
}

std::string_view TrimRight(std::string_view text, std::string_view drop)
{
    return text.substr(0, text.find_last_not_of(drop) + 1);
}

std::u16string_view UpToNul(std::u16string_view text)
{
    // Without a zero the count is npos, which keeps the whole text.
    return text.substr(0, text.find(u'\0'));
}

std::string_view UpToNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator)
{
    // The view of the local `separator` is used only during the call; the fields point into
    // `text`.
    return SplitAtAny(text, {&separator, 1});
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    return SplitAtAny(text, {&separator, 1});
}

std::vector<std::u16string_view> Tokenize(std::u16string_view text, std::u16string_view separators)
{
    return TokensOf(text, separators);
}

std::vector<std::string_view> Tokenize(std::string_view text, std::string_view separators)
{
    return TokensOf(text, separators);
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text)
{
    return LinesOf(text);
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    return LinesOf(text);
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from,
                          std::u16string_view to)
{
    return Replaced(text, from, to);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    return Replaced(text, from, to);
}

} // namespace hx
