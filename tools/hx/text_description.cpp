#include "tools/hx/text_description.h"

#include "platform/base/numeric.h"
#include "tools/hx/failure.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace hx::cli {
namespace {

constexpr std::size_t kStep = 2;
constexpr std::size_t kPieceBytes = TextPieces::kPieceBytes;

/// Of each byte: whether JSON escapes it, or checks it as UTF-8.
constexpr std::array<bool, 256> kEscapedBytes = [] {
    std::array<bool, 256> escaped{};
    for (std::size_t c = 0; c < escaped.size(); ++c)
        escaped[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
    return escaped;
}();

/// Texts come from the file; JSON's escapes keep their control codes off the terminal. Only a
/// text that JSON would escape, or check as UTF-8, needs its writer.
bool IsPlainText(std::string_view text)
{
    bool escaped = false;
    for (const char c : text)
        escaped |= kEscapedBytes[static_cast<unsigned char>(c)];
    return !escaped;
}

void AppendUnquotedText(std::string& out, std::string_view text)
{
    if (IsPlainText(text)) {
        out += text;
        return;
    }
    const std::string quoted = Json(text).dump();
    out.append(quoted, 1, quoted.size() - 2);
}

/// Every whole number up to it is a double.
constexpr double kExactWholeNumbers = 9007199254740992.0;

/// As far as they are doubles.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// The whole number nearest a value from 0 to kExactWholeNumbers, a tie rounded up: the standard
/// rounding is a library call on the base instruction set, and a series has millions of numbers.
double NearestWhole(double value)
{
    return double(Truncate<std::int64_t>(value + 0.5));
}

/// `factor * scale - whole` exactly, where the product lies within one of `whole` and 2^53:
/// the product and its rounding error, as the halves of the factors give them, rather than a
/// fused multiply and add, which the base instruction set leaves to a slow library call.
double ExactProductLess(double factor, double scale, double whole)
{
    const auto split = [](double value) {
        const double spread = 134217729.0 * value;
        const double high = spread - (spread - value);
        return std::pair{high, value - high};
    };
    const auto [factorHigh, factorLow] = split(factor);
    const auto [scaleHigh, scaleLow] = split(scale);
    const double product = factor * scale;
    const double error =
        ((factorHigh * scaleHigh - product) + factorHigh * scaleLow + factorLow * scaleHigh) +
        factorLow * scaleLow;
    return (product - whole) + error;
}

/// The two digits of each number below 100, one pair after another.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = char('0' + i / 10);
        pairs[2 * i + 1] = char('0' + i % 10);
    }
    return pairs;
}();

void WriteDigitPair(char* out, std::uint32_t value)
{
    std::memcpy(out, &kDigitPairs[2 * value], 2);
}

void WriteFourDigits(char* out, std::uint32_t value)
{
    WriteDigitPair(out, value / 100);
    WriteDigitPair(out + 2, value % 100);
}

/// The eight digits of a number below 10^8, leading zeros and all.
void WriteEightDigits(char* out, std::uint32_t value)
{
    WriteFourDigits(out, value / 10000);
    WriteFourDigits(out + 4, value % 10000);
}

/// The number of decimal digits of a number from 1 to 2^53.
int DecimalDigits(std::uint64_t value)
{
    // log10(2) is nearly 1233 / 4096, which leaves the power of ten below or at the value.
    const int guess = int((std::bit_width(value) * 1233) >> 12);
    return guess + (value >= std::uint64_t(kPowersOfTen[guess]) ? 1 : 0);
}

/// Writes digits times 10^exponent as the serializer lays out the digits of a double: in fixed
/// notation from 10^-4 up to 10^15, with ".0" after a whole number, and otherwise as one digit,
/// the others after a point, and an exponent of at least two digits with its sign. `digits` is
/// from 1 to 2^53 and ends in no zero.
void AppendLaidOut(std::string& out, std::uint64_t digits, int exponent)
{
    constexpr int kLeastFixed = -4;
    constexpr int kMostFixed = 15;
    // Sixteen places hold every number to 2^53; the copies below read a whole sixteen from
    // where the digits begin, so the room after them is set too.
    std::array<char, 32> all{};
    WriteEightDigits(all.data(), std::uint32_t(digits / 100000000));
    WriteEightDigits(all.data() + 8, std::uint32_t(digits % 100000000));
    const int count = DecimalDigits(digits);
    const char* const first = all.data() + (16 - count);
    // Where the point falls, counted in digits from the first.
    const int point = count + exponent;
    std::array<char, 48> text;
    std::size_t length = 0;
    if (point > 0 && point <= kMostFixed) {
        std::memcpy(text.data(), first, 16);
        if (count <= point) {
            std::memset(text.data() + count, '0', 16);
            text[std::size_t(point)] = '.';
            text[std::size_t(point) + 1] = '0';
            length = std::size_t(point) + 2;
        } else {
            text[std::size_t(point)] = '.';
            std::memcpy(text.data() + point + 1, first + point, 16);
            length = std::size_t(count) + 1;
        }
    } else if (point > kLeastFixed && point <= 0) {
        std::memcpy(text.data(), "0.000", 5);
        std::memcpy(text.data() + 2 - point, first, 16);
        length = std::size_t(2 - point + count);
    } else {
        text[0] = first[0];
        length = 1;
        if (count > 1) {
            text[1] = '.';
            std::memcpy(text.data() + 2, first + 1, 16);
            length = std::size_t(count) + 1;
        }
        const int power = point - 1;
        text[length++] = 'e';
        text[length++] = power < 0 ? '-' : '+';
        const auto magnitude = std::uint32_t(std::abs(power));
        if (magnitude >= 100)
            text[length++] = char('0' + magnitude / 100);
        text[length++] = char('0' + magnitude / 10 % 10);
        text[length++] = char('0' + magnitude % 10);
    }
    out.append(text.data(), length);
}

/// A number above 0 that is the double nearest a decimal of at most 22 places whose digits,
/// without the point, count below 2^53, written as JSON writes it, if it is one, as times and
/// sizes mostly are. Of the fewest places that give the number back, its grid is coarser than
/// the half gaps to its neighbours, so that no other number of as few digits lies within them.
/// The serializer finds the shortest digits in those gaps less a margin of its rounding, under
/// 1/128 of them, so the decimal must lie within 15/16 of them; then only the serializer's
/// layout of the digits is left, which is the costly search of a long series saved. `places` is
/// where the search begins, and becomes the places found: the numbers of a series mostly have
/// as many as the one before.
bool AppendShortDecimal(std::string& out, double magnitude, int& places)
{
    if (!(magnitude > 0 && magnitude < kExactWholeNumbers))
        return false;
    // A decimal of fewer places is one of more, and one whose digits reach 2^53 lies on a grid
    // finer than the half gaps, so the search walks one way; such a one is refused after it.
    const auto givesBack = [&](int tried) {
        const double scale = kPowersOfTen[tried];
        return magnitude * scale >= kExactWholeNumbers ||
               NearestWhole(magnitude * scale) / scale == magnitude;
    };
    constexpr int kMostPlaces = std::size(kPowersOfTen) - 1;
    if (givesBack(places)) {
        while (places > 0 && givesBack(places - 1))
            --places;
    } else {
        do {
            if (++places > kMostPlaces) {
                places = kMostPlaces;
                return false;
            }
        } while (!givesBack(places));
    }
    const double scale = kPowersOfTen[places];
    if (magnitude * scale >= kExactWholeNumbers)
        return false;
    const double count = NearestWhole(magnitude * scale);
    const double excess = ExactProductLess(magnitude, scale, count);
    // The neighbours of a finite double above 0 are those of the next and previous bits.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const double gapAbove = std::bit_cast<double>(bits + 1) - magnitude;
    const double gapBelow = magnitude - std::bit_cast<double>(bits - 1);
    const double gap = excess > 0 ? gapBelow : gapAbove;
    if (std::max(gapAbove, gapBelow) * scale >= 1 || std::abs(excess) * 32 > gap * scale * 15)
        return false;
    auto digits = static_cast<std::uint64_t>(count);
    int exponent = -places;
    for (; digits % 10 == 0; digits /= 10)
        ++exponent;
    AppendLaidOut(out, digits, exponent);
    return true;
}

/// A number as JSON writes it: the serializer's own conversion, so that a series written here
/// reads as the same numbers written through `Value`, down to the last digit.
void AppendNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::array<char, 64> digits;
    char* const end =
        nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), std::size_t(end - digits.data()));
}

/// A number of a series, which times and the like are: as AppendNumber writes it. `places` is
/// that of AppendShortDecimal.
void AppendSeriesNumber(std::string& out, double value, int& places)
{
    const std::size_t start = out.size();
    if (std::signbit(value))
        out += '-';
    if (AppendShortDecimal(out, std::abs(value), places))
        return;
    out.resize(start);
    AppendNumber(out, value);
}

void AppendDigits(std::string& out, const fmt::format_int& digits)
{
    out.append(digits.data(), digits.size());
}

/// Below it, the serializer writes a whole number other than 0 as its digits and ".0".
constexpr double kPlainWholeNumbers = 1e15;

/// A single number: sizes and factors are often whole, which is quickly seen, and a set's
/// downsample of 1 is written for every set.
void AppendWholeOrNumber(std::string& out, double value)
{
    if (std::abs(value) < kPlainWholeNumbers) {
        const auto whole = Truncate<std::int64_t>(value);
        if (whole != 0 && double(whole) == value) {
            AppendDigits(out, fmt::format_int(whole));
            out += ".0";
            return;
        }
    }
    int places = 0;
    if (value == std::trunc(value))
        AppendSeriesNumber(out, value, places);
    else
        AppendNumber(out, value);
}

/// Appends a value that is no text, no object and no array as JSON writes it; says whether it
/// was one.
bool AppendScalar(std::string& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        AppendDigits(out, fmt::format_int(value.get<std::int64_t>()));
        return true;
    case Json::value_t::number_unsigned:
        AppendDigits(out, fmt::format_int(value.get<std::uint64_t>()));
        return true;
    case Json::value_t::number_float:
        AppendWholeOrNumber(out, value.get<double>());
        return true;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return true;
    case Json::value_t::null:
        out += "null";
        return true;
    default:
        return false;
    }
}

/// An array of numbers, as the pixel size is, without a serializer for each.
bool AppendNumbers(std::string& out, const Json& value)
{
    if (!std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_number(); }))
        return false;
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0)
            out += ',';
        AppendScalar(out, value[i]);
    }
    out += ']';
    return true;
}

/// A value as JSON writes it, a text without its quotes.
void AppendUnquoted(std::string& out, const Json& value)
{
    if (value.is_string()) {
        AppendUnquotedText(out, value.get_ref<const std::string&>());
        return;
    }
    if (AppendScalar(out, value) || (value.is_array() && AppendNumbers(out, value)))
        return;
    out += value.dump();
}

/// A value as the serializer's dump with an indent of two spaces writes it, its first line where
/// the text has got to and its last `indent` spaces in.
void AppendJson(std::string& out, const Json& value, std::size_t indent)
{
    const bool object = value.is_object();
    if (!object && !value.is_array()) {
        if (value.is_string())
            AppendJsonText(out, value.get_ref<const std::string&>());
        else if (!AppendScalar(out, value))
            out += value.dump();
        return;
    }
    if (value.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (const auto& [key, member] : value.items()) {
        out += first ? "" : ",\n";
        first = false;
        out.append(indent + kStep, ' ');
        if (object) {
            AppendJsonText(out, key);
            out += ": ";
        }
        AppendJson(out, member, indent + kStep);
    }
    out += '\n';
    out.append(indent, ' ');
    out += object ? '}' : ']';
}

} // namespace

void AppendJsonText(std::string& out, std::string_view text)
{
    if (!IsPlainText(text)) {
        out += Json(text).dump();
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void TextPieces::AddPiece()
{
    if (file_ != nullptr && !pieces_.empty()) {
        Flush();
        return;
    }
    pieces_.emplace_back().reserve(kPieceBytes + kPieceBytes / 16);
}

void TextPieces::Flush()
{
    try {
        WriteTo(file_);
    } catch (const Error& error) {
        throw OutputFault(error.what());
    }
    // The one piece is kept, and its room with it.
    pieces_.resize(std::min<std::size_t>(pieces_.size(), 1));
    if (!pieces_.empty())
        pieces_.front().clear();
}

void TextPieces::Append(TextPieces&& text)
{
    std::move(text.pieces_.begin(), text.pieces_.end(), std::back_inserter(pieces_));
    text.pieces_.clear();
}

void TextPieces::WriteTo(std::FILE* file) const
{
    for (const std::string& piece : pieces_)
        RequireSystem(std::fwrite(piece.data(), 1, piece.size(), file) == piece.size());
}

TextWriter::TextWriter(TextPieces& out, std::size_t indent)
    : out_(out), levels_{Level{.indent = indent}}
{
}

void TextWriter::Value(std::string_view key, Json value)
{
    Touch();
    if (value.empty())
        return;
    std::string& out = StartLine(key);
    AppendUnquoted(out, value);
    out += '\n';
}

void TextWriter::Integer(std::string_view key, std::int64_t value)
{
    Touch();
    const fmt::format_int digits(value);
    AppendLine(key, {digits.data(), digits.size()});
}

void TextWriter::Number(std::string_view key, double value)
{
    Touch();
    std::string text;
    AppendWholeOrNumber(text, value);
    AppendLine(key, text);
}

void TextWriter::Text(std::string_view key, std::string_view text)
{
    Touch();
    if (IsPlainText(text)) {
        AppendLine(key, text);
        return;
    }
    std::string escaped;
    AppendUnquotedText(escaped, text);
    AppendLine(key, escaped);
}

void TextWriter::Null(std::string_view)
{
    Touch();
}

/// Begins the line of a field, up to its value.
std::string& TextWriter::StartLine(std::string_view key)
{
    std::string& out = out_.Back();
    out.append(levels_.back().indent, ' ');
    AppendUnquotedText(out, key);
    out += ": ";
    return out;
}

/// The line of a field whose value is unquoted already.
void TextWriter::AppendLine(std::string_view key, std::string_view value)
{
    if (!AppendShortLine(levels_.back().indent, key, ": ", value)) {
        std::string& out = StartLine(key);
        out += value;
        out += '\n';
    }
}

/// A line of `indent` spaces, the key, `separator` and `value`, put together where it is short
/// and its key plain, as nearly every line is, so that it is appended at once: a file of many
/// sets has many lines, and each append of a part costs as much as the part.
bool TextWriter::AppendShortLine(std::size_t indent, std::string_view key,
                                 std::string_view separator, std::string_view value)
{
    constexpr std::size_t kSpaces = 16;
    std::array<char, 256> line;
    const std::size_t length = indent + key.size() + separator.size() + value.size() + 1;
    if (indent > kSpaces || length > line.size())
        return false;
    // Spaces to the widest indent, as one store; what follows writes over those beyond.
    std::memset(line.data(), ' ', kSpaces);
    char* next = line.data() + indent;
    bool escaped = false;
    for (const char c : key) {
        escaped |= kEscapedBytes[static_cast<unsigned char>(c)];
        *next++ = c;
    }
    if (escaped)
        return false;
    for (const char c : separator)
        *next++ = c;
    // An empty value may have no text at all to copy from.
    if (!value.empty())
        std::memcpy(next, value.data(), value.size());
    next[value.size()] = '\n';
    out_.Back().append(line.data(), length);
    return true;
}

void TextWriter::Numbers(std::string_view key, std::span<const double> values)
{
    Touch();
    if (values.empty())
        return;
    std::string* out = &out_.Back();
    out->append(levels_.back().indent, ' ');
    AppendUnquotedText(*out, key);
    *out += ": [";
    int places = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            *out += ',';
        AppendSeriesNumber(*out, values[i], places);
        if (out->size() >= kPieceBytes)
            out = &out_.Back();
    }
    *out += "]\n";
}

void TextWriter::BeginObject(std::string_view key)
{
    Open(key);
}

void TextWriter::EndObject()
{
    Close();
}

void TextWriter::BeginList(std::string_view key)
{
    Open(key);
}

void TextWriter::BeginItem()
{
    Touch();
    Level& list = levels_.back();
    const fmt::format_int number(list.items++);
    AppendHeading(list.indent, {number.data(), number.size()});
    levels_.push_back(Level{.indent = list.indent + kStep});
}

void TextWriter::EndItem()
{
    levels_.pop_back();
}

void TextWriter::EndList()
{
    Close();
}

void TextWriter::Touch()
{
    if (unheaded_ == 0)
        return;
    unheaded_ = 0;
    for (Level& level : levels_) {
        if (level.headed)
            continue;
        AppendHeading(level.indent - kStep, level.heading);
        level.headed = true;
    }
}

/// An object or list that held nothing leaves no heading.
void TextWriter::Close()
{
    if (!levels_.back().headed)
        --unheaded_;
    levels_.pop_back();
}

void TextWriter::AppendHeading(std::size_t indent, std::string_view heading)
{
    if (AppendShortLine(indent, heading, ":", {}))
        return;
    std::string& out = out_.Back();
    out.append(indent, ' ');
    out += heading;
    out += ":\n";
}

/// An object's fields, or a list's numbered items, lie one step deeper than its heading.
void TextWriter::Open(std::string_view key)
{
    Touch();
    const std::size_t indent = levels_.back().indent + kStep;
    levels_.push_back(Level{.indent = indent, .heading = std::string(key), .headed = false});
    ++unheaded_;
}

} // namespace hx::cli

namespace hx::cli {

JsonTextWriter::JsonTextWriter(TextPieces& out, std::size_t depth) : out_(out), depth_(depth)
{
    Open('{');
}

void JsonTextWriter::Finish()
{
    Close('}');
}

void JsonTextWriter::Value(std::string_view key, Json value)
{
    const std::size_t indent = StartMember(key);
    Keeping([&] { AppendJson(out_.Back(), value, indent); });
}

void JsonTextWriter::Integer(std::string_view key, std::int64_t value)
{
    StartMember(key);
    AppendDigits(out_.Back(), fmt::format_int(value));
}

void JsonTextWriter::Number(std::string_view key, double value)
{
    StartMember(key);
    AppendWholeOrNumber(out_.Back(), value);
}

void JsonTextWriter::Text(std::string_view key, std::string_view text)
{
    StartMember(key);
    Keeping([&] { AppendJsonText(out_.Back(), text); });
}

void JsonTextWriter::Null(std::string_view key)
{
    StartMember(key);
    out_.Back() += "null";
}

void JsonTextWriter::Numbers(std::string_view key, std::span<const double> values)
{
    const std::size_t indent = StartMember(key);
    std::string* out = &out_.Back();
    if (values.empty()) {
        *out += "[]";
        return;
    }
    *out += "[\n";
    int places = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        *out += i > 0 ? ",\n" : "";
        out->append(indent + kStep, ' ');
        AppendSeriesNumber(*out, values[i], places);
        if (out->size() >= kPieceBytes)
            out = &out_.Back();
    }
    *out += '\n';
    out->append(indent, ' ');
    *out += ']';
}

void JsonTextWriter::BeginObject(std::string_view key)
{
    StartMember(key);
    Open('{');
}

void JsonTextWriter::EndObject()
{
    Close('}');
}

void JsonTextWriter::BeginList(std::string_view key)
{
    StartMember(key);
    Open('[');
}

void JsonTextWriter::BeginItem()
{
    StartMember(std::nullopt);
    Open('{');
}

void JsonTextWriter::EndItem()
{
    Close('}');
}

void JsonTextWriter::EndList()
{
    Close(']');
}

std::size_t JsonTextWriter::StartMember(std::optional<std::string_view> key)
{
    std::string& out = out_.Back();
    const bool follows = filled_.back();
    filled_.back() = true;
    const std::size_t indent = kStep * (depth_ + filled_.size());
    if (AppendShortStart(out, follows, indent, key))
        return indent;
    out += follows ? ",\n" : "\n";
    out.append(indent, ' ');
    if (key) {
        Keeping([&] { AppendJsonText(out, *key); });
        out += ": ";
    }
    return indent;
}

/// The start of a member put together where it is short and its key plain, as nearly every one
/// is, so that it is appended at once: a file of many sets has many members.
bool JsonTextWriter::AppendShortStart(std::string& out, bool follows, std::size_t indent,
                                      std::optional<std::string_view> key)
{
    constexpr std::size_t kSpaces = 32;
    std::array<char, 256> start;
    const std::size_t keyBytes = key ? key->size() + 4 : 0;
    if (indent > kSpaces || indent + keyBytes + 2 > start.size())
        return false;
    char* next = start.data();
    if (follows)
        *next++ = ',';
    *next++ = '\n';
    // Spaces to the widest indent, as one store; what follows writes over those beyond.
    std::memset(next, ' ', kSpaces);
    next += indent;
    if (key) {
        *next++ = '"';
        bool escaped = false;
        for (const char c : *key) {
            escaped |= kEscapedBytes[static_cast<unsigned char>(c)];
            *next++ = c;
        }
        if (escaped)
            return false;
        *next++ = '"';
        *next++ = ':';
        *next++ = ' ';
    }
    out.append(start.data(), std::size_t(next - start.data()));
    return true;
}

template <class Write>
void JsonTextWriter::Keeping(Write&& write)
{
    try {
        write();
    } catch (const Json::exception&) {
        if (!unwritable_)
            unwritable_ = std::current_exception();
    }
}

void JsonTextWriter::Open(char bracket)
{
    out_.Back() += bracket;
    filled_.push_back(false);
}

/// An object or list that holds something closes on a line of its own, an empty one at once.
void JsonTextWriter::Close(char bracket)
{
    std::string& out = out_.Back();
    if (filled_.back()) {
        out += '\n';
        out.append(kStep * (depth_ + filled_.size() - 1), ' ');
    }
    out += bracket;
    filled_.pop_back();
}

} // namespace hx::cli
