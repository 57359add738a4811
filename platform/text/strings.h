#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Nothing here depends on the locale of the process. Wide text follows Unicode. Narrow text may be
// UTF-8 or Windows-1252, so only its ASCII letters have a case.

namespace hx {

constexpr bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

constexpr bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

/// Blank, tab, line feed, vertical tab, form feed or carriage return.
constexpr bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsLetter(char16_t c);

/// The byte is read as Windows-1252, where the micro sign is a letter.
bool IsLetter(char c);

/// Whether the character leaves a mark: neither white space nor a control character. The halves of
/// a surrogate pair count as graphic.
bool IsGraphic(char16_t c);

char16_t ToLower(char16_t c);
char16_t ToUpper(char16_t c);
char ToLower(char c);
char ToUpper(char c);
std::u16string ToLower(std::u16string_view text);
std::u16string ToUpper(std::u16string_view text);
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

/// Negative, zero or positive, as the lower-case forms compare by code unit.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::u16string_view text, std::u16string_view start);
bool StartsWithNoCase(std::string_view text, std::string_view start);
bool EndsWithNoCase(std::u16string_view text, std::u16string_view end);
bool EndsWithNoCase(std::string_view text, std::string_view end);

/// The position of the first match at or after `from`, or npos.
std::size_t FindNoCase(std::u16string_view text, std::u16string_view wanted, std::size_t from = 0);
std::size_t FindNoCase(std::string_view text, std::string_view wanted, std::size_t from = 0);

/// Orders the keys of a std::map or std::set without regard to case.
struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const
    {
        return CompareNoCase(a, b) < 0;
    }
    bool operator()(std::string_view a, std::string_view b) const
    {
        return CompareNoCase(a, b) < 0;
    }
};

/// With EqualNoCase, for the keys of a std::unordered_map.
struct HashNoCase {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const;
    std::size_t operator()(std::string_view text) const;
};

struct EqualNoCase {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const
    {
        return EqualsNoCase(a, b);
    }
    bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};

inline constexpr std::u16string_view kWideSpaces = u" \t\n\v\f\r";
inline constexpr std::string_view kSpaces = " \t\n\v\f\r";

// The functions below that return views return views into `text`.

std::u16string_view Trim(std::u16string_view text, std::u16string_view drop = kWideSpaces);
std::u16string_view TrimLeft(std::u16string_view text, std::u16string_view drop = kWideSpaces);
std::u16string_view TrimRight(std::u16string_view text, std::u16string_view drop = kWideSpaces);
std::string_view Trim(std::string_view text, std::string_view drop = kSpaces);
std::string_view TrimLeft(std::string_view text, std::string_view drop = kSpaces);
std::string_view TrimRight(std::string_view text, std::string_view drop = kSpaces);

/// The text before its first zero character, as a fixed-width field of a file holds it.
std::u16string_view UpToNul(std::u16string_view text);
std::string_view UpToNul(std::string_view text);

/// The fields between separators, empty ones included: n separators give n + 1 fields.
std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator);
std::vector<std::string_view> Split(std::string_view text, char separator);

/// The non-empty runs between any of the separators, as strtok finds them.
std::vector<std::u16string_view> Tokenize(std::u16string_view text, std::u16string_view separators);
std::vector<std::string_view> Tokenize(std::string_view text, std::string_view separators);

/// The lines without their ends (CR LF, LF or CR). A last line end starts no further line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);
std::vector<std::string_view> SplitLines(std::string_view text);

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from,
                          std::u16string_view to);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

} // namespace hx
