/*
 * Cuts the descriptor into tokens, one for each call of Next, by removing them from the front of
 * rest_. Blanks and comments are skipped first, and that step also keeps the line number and the
 * line-start mark that tells a comment from a plain "#". Every token leaves through Take, which
 * stamps it with the line.
 */
#include "HxStreamLib/formats/flat/descriptor_scanner.h"

#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <algorithm>

namespace hx::stream {
namespace {

using Kind = DescriptorToken::Kind;

// A word that the parser is to accept has to be listed here too, or it arrives as single
// characters.
constexpr std::string_view kKeywords[] = {
    "IFFCL_BILEVEL", "IFFCL_GRAY",    "IFFCL_PALETTE",  "IFFCL_RGB",    "bit_offset",
    "bits",          "byte",          "datatype",       "height",       "ilong",
    "ishort",        "line_offset",   "lsb_msb",        "lsb_msb_high", "lsb_msb_low",
    "msb_lsb",       "msb_lsb_high",  "msb_lsb_low",    "next_sample",  "pad_bits",
    "palette",       "sample_offset", "sample_offset1", "slong",        "sshort",
    "start_offset",  "width",
};

/// A keyword needs nothing to end it, so the longest that fits counts.
std::size_t KeywordLength(std::string_view text)
{
    // Both sample_offset and sample_offset1 fit the start of "sample_offset1"; the greater length,
    // 14, wins whatever the order of the table.
    std::size_t length = 0;
    for (const std::string_view keyword : kKeywords) {
        if (text.starts_with(keyword))
            length = std::max(length, keyword.size());
    }
    return length;
}

} // namespace

DescriptorToken DescriptorScanner::Next()
{
    SkipBlanksAndComments();
    if (rest_.empty())
        return Take(Kind::End, 0);
    if (const std::size_t length = KeywordLength(rest_); length > 0)
        return Take(Kind::Keyword, length);
    if (IsDigit(rest_[0])) {
        // Without a hexadecimal digit after "0x", the text is scanned as decimal.
        const bool isHex = rest_.size() > 2 && rest_.starts_with("0x") && IsHexDigit(rest_[2]);
        const Scanned<std::int64_t> number = ScanInteger(rest_, isHex ? 16 : 10);
        return Take(Kind::Number, number.length, number.value);
    }
    if (rest_.size() >= 3 && rest_[0] == '\'' && rest_[1] != '\n' && rest_[2] == '\'')
        return Take(Kind::Number, 3, static_cast<std::int8_t>(rest_[1]));
    return Take(Kind::Character, 1);
}

void DescriptorScanner::SkipBlanksAndComments()
{
    while (!rest_.empty()) {
        const char next = rest_[0];
        // Even a blank before "#" clears the mark, so an indented "#" is an ordinary character.
        const bool isComment = next == '#' && atLineStart_;
        if (!isComment && next != ' ' && next != '\t' && next != '\r' && next != '\n')
            return;
        // Stops before the line break, which the next round counts. The minimum covers a last
        // comment without one, where find returns npos.
        rest_.remove_prefix(isComment ? std::min(rest_.find('\n'), rest_.size()) : 1);
        atLineStart_ = next == '\n';
        line_ += atLineStart_;
    }
}

DescriptorToken DescriptorScanner::Take(Kind kind, std::size_t length, std::int64_t value)
{
    const DescriptorToken token{kind, rest_.substr(0, length), value, line_};
    rest_.remove_prefix(length);
    atLineStart_ = false;
    return token;
}

} // namespace hx::stream
