/*
 * Writes and reads the words, numbers and byte blocks that a saved list consists of. The writer
 * appends to one string and puts a space between the words of a line. The reader takes its input
 * from the front of `rest_`, a view that shrinks towards the end of `text_`, and reports a
 * mismatch through Expect with the position reached. Block and WideText give a length before their
 * bytes, so that these may contain line ends and spaces.
 */
#include "HxRegionLib/features/list/list_text.h"

#include "HxRegionLib/frame/messages.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace hx::region {
namespace {

constexpr int kSignificantDigits = 8;
// ToChars does not look at the error code, so the buffer must have room for the longest number. An
// int64_t takes up to 20 characters with its sign.
constexpr size_t kMaxNumberLength = 24;
constexpr char kCommentMark = '\'';

/// The largest float, rounded to eight digits, is a little more than itself.
constexpr double kLargestWrittenFloat = 3.4028235e38;

template <class... Arguments>
std::string_view ToChars(std::span<char> buffer, Arguments... arguments)
{
    char* const first = buffer.data();
    return {first, std::to_chars(first, first + buffer.size(), arguments...).ptr};
}

} // namespace

ListTextWriter& ListTextWriter::Word(std::string_view word)
{
    // Puts a space before each word but the first of a line. An empty word counts too, which
    // Indent uses to make the next word start after a space.
    if (std::exchange(lineStarted_, true))
        text_ += ' ';
    text_ += word;
    return *this;
}

ListTextWriter& ListTextWriter::Decimal(int64_t value)
{
    char buffer[kMaxNumberLength];
    return Word(ToChars(buffer, value));
}

ListTextWriter& ListTextWriter::Hex(uint32_t value)
{
    char buffer[kMaxNumberLength];
    // Called for zero as well, since the word also brings the separating space. 255 becomes "0xff"
    // and 0 becomes "0".
    Word(value != 0 ? "0x" : "");
    text_ += ToChars(buffer, value, 16);
    return *this;
}

ListTextWriter& ListTextWriter::Float(float value)
{
    char buffer[kMaxNumberLength];
    // Eight digits hide the rest of the binary fraction: 0.1f is written as "0.1", not as
    // 0.10000000149.
    return Word(ToChars(buffer, double{value}, std::chars_format::general, kSignificantDigits));
}

ListTextWriter& ListTextWriter::Indent()
{
    return Word("");
}

void ListTextWriter::EndLine()
{
    text_ += '\n';
    lineStarted_ = false;
}

void ListTextWriter::Block(ByteSpan bytes)
{
    Decimal(std::ssize(bytes)).EndLine();
    // An empty block is the line "0" alone. The reader likewise expects no second line after a
    // zero.
    if (!bytes.empty())
        Word(AsText(bytes)).EndLine();
}

void ListTextWriter::WideText(std::u16string_view text)
{
    if (text.empty())
        return Decimal(0).EndLine();
    // The length is in bytes and includes a terminator: "abc" is written as 8, a space, 6 bytes of
    // text, 2 zero bytes and the line end.
    Decimal(sizeof(char16_t) * (text.size() + 1)).Word(AsText(AsBytes(text)));
    text_.append(sizeof(char16_t), '\0');
    EndLine();
}

bool ListTextReader::SkipCommentAndSpace()
{
    SkipSpace();
    // Passes one comment at most, up to the end of its line. The result tells whether any text is
    // left.
    if (NextIs(kCommentMark)) {
        Line(rest_.size());
        SkipSpace();
    }
    return !rest_.empty();
}

ListTextReader& ListTextReader::Keyword(std::string_view keyword)
{
    SkipCommentAndSpace();
    Expect(TakeWord(keyword), keyword);
    return *this;
}

bool ListTextReader::TakeWord(std::string_view word)
{
    SkipSpace();
    // Only a whole word matches, so "Name" is not found in "Names". The space after the word is
    // left in place.
    const bool found =
        rest_.starts_with(word) && (rest_.size() == word.size() || IsSpace(rest_[word.size()]));
    if (found)
        rest_.remove_prefix(word.size());
    return found;
}

int32_t ListTextReader::Decimal()
{
    using Limits = std::numeric_limits<int32_t>;
    return static_cast<int32_t>(Integer(10, Limits::min(), Limits::max()));
}

uint32_t ListTextReader::Hex()
{
    return static_cast<uint32_t>(Integer(16, 0, std::numeric_limits<uint32_t>::max()));
}

float ListTextReader::Float()
{
    SkipSpace();
    const Scanned<double> number = ScanDouble(rest_);
    // NaN fails this comparison as well and is refused, as is infinity.
    Expect(number && std::abs(number.value) <= kLargestWrittenFloat, "a number");
    rest_.remove_prefix(number.length);
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Brings a largest float that was rounded up in writing back into range, as the cast could not
    // represent it.
    return static_cast<float>(std::clamp(number.value, -kLargest, kLargest));
}

int32_t ListTextReader::Count()
{
    const int32_t count = Decimal();
    // Keeps a damaged count from asking for more items than there are bytes left.
    Expect(count >= 0 && count <= std::ssize(rest_), "a count that the rest of the text can hold");
    return count;
}

void ListTextReader::SkipSpace()
{
    while (!rest_.empty() && IsSpace(rest_.front()))
        rest_.remove_prefix(1);
}

void ListTextReader::EndLine()
{
    // Accepts both kinds of line end but no space before them.
    Take('\r');
    Expect(Take('\n'), "the end of the line");
}

std::string_view ListTextReader::Line(size_t maxLength)
{
    // The last line may lack its line end, in which case it reaches to the end of the text.
    const size_t length = std::min(rest_.find('\n'), rest_.size());
    Expect(!rest_.empty() && length <= maxLength, "a line within the limit");
    const std::string_view line = TakeBytes(length);
    Take('\n');
    return line;
}

ByteSpan ListTextReader::Block()
{
    const int32_t count = Count();
    EndLine();
    // A view into the text and not a copy, so it is valid only as long as the text is.
    const std::string_view bytes = TakeBytes(count);
    if (count > 0)
        EndLine();
    return AsBytes(bytes);
}

std::u16string ListTextReader::WideText()
{
    const int32_t count = Count();
    Expect(count % sizeof(char16_t) == 0, "an even number of bytes");
    // Takes exactly one space. Skipping all of them could eat the first byte of a text that itself
    // begins with a space.
    Expect(count == 0 || Take(' '), "a space");
    std::u16string text = FromUtf16Le(AsBytes(TakeBytes(count)));
    EndLine();
    // Drops the terminator and whatever follows the first zero character.
    text.resize(UpToNul(text).size());
    return text;
}

void ListTextReader::Expect(bool condition, std::string_view expected) const
{
    if (!condition) {
        Throw(kDamagedList,
              fmt::format("Expected {} at byte {}.", expected, text_.size() - rest_.size()));
    }
}

bool ListTextReader::Take(char c)
{
    const bool found = NextIs(c);
    rest_.remove_prefix(found ? 1 : 0);
    return found;
}

std::string_view ListTextReader::TakeBytes(size_t count)
{
    Expect(count <= rest_.size(), "more bytes");
    // The right-hand side is cut before the exchange gives back the old view. The check above must
    // come first, as substr throws its own error for a position past the end.
    return std::exchange(rest_, rest_.substr(count)).substr(0, count);
}

int64_t ListTextReader::Integer(int base, int64_t lowest, int64_t highest)
{
    SkipSpace();
    const Scanned<int64_t> number = ScanInteger(rest_, base);
    Expect(number && number.value >= lowest && number.value <= highest, "a whole number");
    // Moves on only after the checks, so that the error names the byte where the number begins.
    rest_.remove_prefix(number.length);
    return number.value;
}

} // namespace hx::region
