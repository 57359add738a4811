/*
 * Turns the cards of a FITS header into attributes and a few parsed fields, and turns attributes
 * and instrument settings back into cards of at most 80 characters. Reading sorts cards by their
 * first eight characters; commentaries, history, HIERARCH and CONTINUE get a running number that
 * keeps their keys apart. Writing goes back from such a key to the bare keyword, and leaves out
 * keywords tied to the old file. Settings take a separate path, as one HIERARCH card followed by
 * CONTINUE cards.
 */
#include "HxStreamLib/formats/fits/fits_cards.h"

#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace hx::stream {
namespace {

constexpr std::size_t kCardLength = 80;
constexpr std::size_t kKeywordLength = 8;
/// Column 10, counted from 0.
constexpr std::size_t kValueStart = 9;

// Padded to eight characters, because they are compared with the whole keyword field; without the
// blanks they would match no full card.
constexpr std::string_view kBlankKeyword = "        ";
constexpr std::string_view kCommentKeyword = "COMMENT ";
constexpr std::string_view kHistoryKeyword = "HISTORY ";
constexpr std::string_view kCommentKey = "Comment";
constexpr std::string_view kHistoryKey = "History";

constexpr std::string_view kStaleKeywords[] = {
    "DATE    ", "DATETIME", "FILEDATE", "ORIGIN  ", "DATAMIN ", "DATAMAX ", "BSCALE  ", "BZERO   ",
    "EXTEND  ", "XTENSION", "PCOUNT  ", "GCOUNT  ", "CHECKSUM", "DATASUM ", "END     ",
};

constexpr std::string_view kSettingStart = "HIERARCH PI ";
constexpr std::string_view kSettingEnd = "='&'";
constexpr std::string_view kContinue = "CONTINUE  ";
// 80 - 12 - 4 leaves 64 characters.
constexpr std::size_t kLongestName = kCardLength - kSettingStart.size() - kSettingEnd.size();
/// Between the quotes of a CONTINUE card.
constexpr std::size_t kLongestPiece = kCardLength - kContinue.size() - 2;

bool DescribesShape(std::string_view keyword)
{
    // Only digits and blanks may follow, so "NAXIS2  " is an axis and "NAXISX  " is not.
    const bool isAxis =
        keyword.starts_with("NAXIS") && keyword.find_first_not_of("0123456789 ", 5) == keyword.npos;
    return isAxis || keyword == "SIMPLE  " || keyword == "BITPIX  ";
}

bool IsCommentary(std::string_view keyword)
{
    return keyword == kCommentKeyword || keyword == kBlankKeyword ||
           TrimLeft(keyword).starts_with('/');
}

/// Such a card has no value of its own name: it names another, or goes on with the one before.
bool IsConvention(std::string_view keyword)
{
    return keyword == "HIERARCH" || keyword == "CONTINUE";
}

/// Fortran writes the exponent of a double with a D.
double NumberOf(std::string_view value)
{
    return LeadingDouble(ReplaceAll(value, "D", "E"));
}

void TakeValue(FitsKeywords& keywords, std::string_view keyword, std::string_view value)
{
    keywords.attributes.push_back({std::string(keyword), std::string(value)});
    // If a keyword comes twice, the later card sets the field, while both remain as attributes.
    if (keyword == "ORIGIN  ") {
        const std::string_view text = TrimLeft(value, " '");
        keywords.origin = text.substr(0, text.find('\''));
    } else if (keyword == "DATAMIN ") {
        keywords.dataMinimum = NumberOf(value);
    } else if (keyword == "DATAMAX ") {
        keywords.dataMaximum = NumberOf(value);
    } else if (keyword == "BZERO   ") {
        keywords.zero = NumberOf(value);
    } else if (keyword == "BSCALE  ") {
        keywords.scale = NumberOf(value);
    }
}

void TakeCommentary(FitsKeywords& keywords, std::string_view kind, int number,
                    const std::string& card)
{
    keywords.attributes.push_back({fmt::format("{}{}", kind, number), card});
    keywords.comments += keywords.comments.empty() ? card : "\r\n" + card;
}

std::string CardOf(std::string_view keyword, char separator, std::string_view value)
{
    // A keyword of 8, the separator and at most 71 characters of value make up 80; the rest of the
    // value is cut off.
    return fmt::format("{}{}{}", keyword, separator, value.substr(0, kCardLength - kValueStart));
}

/// One that was read from a file is a card already.
std::string CommentaryCard(std::string_view keyword, std::string_view text)
{
    const bool isCard = text.starts_with(keyword) || text.starts_with(kBlankKeyword);
    return isCard ? std::string(text.substr(0, kCardLength)) : CardOf(keyword, ' ', text);
}

/// A long name keeps as many of its last dotted parts as fit.
std::optional<std::string> SettingKeyword(std::string_view name)
{
    if (name.size() > kLongestName) {
        // Starting 65 characters from the end leaves at most 64 after the dot. A name of 70
        // characters is searched from index 5 on.
        const std::size_t dot = name.find('.', name.size() - kLongestName - 1);
        if (dot == name.npos)
            return std::nullopt;
        name.remove_prefix(dot + 1);
    }
    return ReplaceAll(name, ".", " ");
}

} // namespace

FitsKeywords ParseFitsCards(const std::vector<std::string>& cards)
{
    FitsKeywords keywords;
    // The keys are views of the constants above or of `cards`, which both outlive the map.
    std::map<std::string_view, int> counts;
    for (const std::string& card : cards) {
        const std::string_view keyword = std::string_view(card).substr(0, kKeywordLength);
        if (IsCommentary(keyword)) {
            TakeCommentary(keywords, kCommentKey, ++counts[kCommentKey], card);
        } else if (keyword == kHistoryKeyword) {
            TakeCommentary(keywords, kHistoryKey, ++counts[kHistoryKey], card);
        } else if (card.size() > kValueStart && !DescribesShape(keyword)) {
            // The size check comes first because `substr` below throws for a card of fewer than
            // nine characters, such as an END without its blanks.
            const int number = IsConvention(keyword) ? ++counts[keyword] : 1;
            const std::string key =
                std::string(keyword) + (number > 1 ? std::to_string(number) : "");
            TakeValue(keywords, key, std::string_view(card).substr(kValueStart));
        }
    }
    return keywords;
}

std::optional<std::string> CardOfAttribute(std::string_view key, std::string_view value)
{
    if (key.starts_with(kCommentKey))
        return CommentaryCard(kCommentKeyword, value);
    if (key.starts_with(kHistoryKey))
        return CommentaryCard(kHistoryKeyword, value);

    // Cuts "CONTINUE3" back to "CONTINUE". A key without its padding, such as "DATE-OB", is too
    // short and gives no card.
    const std::string_view keyword = key.substr(0, kKeywordLength);
    if (keyword.size() < kKeywordLength || DescribesShape(keyword) ||
        std::ranges::count(kStaleKeywords, keyword) > 0)
        return std::nullopt;
    return CardOf(keyword, IsConvention(keyword) ? ' ' : '=', value);
}

std::vector<std::string> CardsOfSetting(std::string_view name, std::string_view value,
                                        std::string_view unit)
{
    const std::optional<std::string> keyword = SettingKeyword(name);
    const std::string comment = unit.empty() ? "" : fmt::format(" /{}", unit);
    // A quote would end the quoted text early, and a unit longer than a piece would keep the loop
    // below from ever ending.
    if (!keyword || comment.size() > kLongestPiece || keyword->find('\'') != name.npos ||
        value.find('\'') != value.npos)
        return {};

    std::vector<std::string> cards{fmt::format("{}{}{}", kSettingStart, *keyword, kSettingEnd)};
    // Each piece gives up one character to the '&'. Without a unit, 68 characters fit in the last
    // card, while 100 are split into 67 and 33.
    while (value.size() + comment.size() > kLongestPiece) {
        const std::string_view piece = value.substr(0, kLongestPiece - 1);
        cards.push_back(fmt::format("{}'{}&'", kContinue, piece));
        value.remove_prefix(piece.size());
    }
    // If only the unit made the value continue, the last card has just the unit.
    const bool isUsedUp = value.empty() && cards.size() > 1;
    // An empty value that never entered the loop still gets its pair of quotes.
    cards.push_back(isUsedUp ? fmt::format("{}{}", kContinue, comment)
                             : fmt::format("{}'{}'{}", kContinue, value, comment));
    return cards;
}

} // namespace hx::stream
