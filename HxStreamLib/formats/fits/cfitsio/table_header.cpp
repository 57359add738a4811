#include "HxStreamLib/formats/fits/cfitsio/table_header.h"

#include "platform/base/error.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace hx::stream {
namespace {

constexpr std::size_t kKeywordLength = 8;
constexpr std::string_view kValueMark = "= ";

struct Card {
    std::string keyword;
    std::string value;
};

/// As far as END, or as the file goes.
std::vector<Card> ReadCards(const File& file, std::uint64_t offset)
{
    std::vector<Card> cards;
    for (std::array<std::uint8_t, 80> bytes; file.ReadSomeAt(offset, bytes) == bytes.size();
         offset += bytes.size()) {
        const std::string_view keyword = TrimRight(AsText(bytes).substr(0, kKeywordLength), " ");
        std::string_view value = AsText(bytes).substr(kKeywordLength);
        if (keyword == "END" || (cards.empty() && keyword != "XTENSION"))
            break;
        value = value.starts_with(kValueMark) ? value.substr(kValueMark.size()) : "";
        cards.emplace_back(std::string(keyword),
                           std::string(Trim(value.substr(0, value.find('/')))));
    }
    return cards;
}

void RequireNumber(const Card& card, std::int64_t least, std::int64_t most)
{
    const auto number = ParseInteger(card.value);
    if (!number || *number < least || *number > most)
        Throw(E_FAIL, fmt::format("A table has no valid {}.", card.keyword));
}

} // namespace

void CheckTableHeader(const File& file, std::uint64_t offset)
{
    const std::vector<Card> cards = ReadCards(file, offset);
    if (cards.empty() || cards[0].value.find("TABLE") == std::string::npos)
        return;

    constexpr std::int64_t kAny = INT64_MAX, kMostFields = 999;
    constexpr std::pair<std::string_view, std::int64_t> kMandatory[] = {
        {"BITPIX", 8},    {"NAXIS", 2},  {"NAXIS1", kAny},         {"NAXIS2", kAny},
        {"PCOUNT", kAny}, {"GCOUNT", 1}, {"TFIELDS", kMostFields},
    };
    for (std::size_t place = 1; const auto& [keyword, most] : kMandatory) {
        Require(place < cards.size() && cards[place].keyword == keyword, E_FAIL,
                "A table lacks a mandatory keyword.");
        RequireNumber(cards[place++], 0, most);
    }

    // Those of a table that holds an image as compressed tiles. Of Rice codes, the first
    // parameter is the number of pixels of a block, by which the library divides.
    const bool isRiceCoded = std::ranges::any_of(cards, [](const Card& card) {
        return card.keyword == "ZCMPTYPE" &&
               (card.value.starts_with("'RICE_1") || card.value.starts_with("'RICE_ONE"));
    });
    for (const Card& card : cards) {
        if (card.keyword.starts_with("ZTILE") || card.keyword.starts_with("ZNAXIS") ||
            (isRiceCoded && card.keyword == "ZVAL1"))
            RequireNumber(card, 1, INT32_MAX);
        // The library gives the image these as its PCOUNT and GCOUNT, 0 and 1 in every image, and
        // fills as much room as they claim: gigabytes for a file of kilobytes, or, for a negative
        // count, more than its buffer holds.
        if (card.keyword == "ZPCOUNT" || card.keyword == "ZGCOUNT") {
            const std::int64_t usual = card.keyword == "ZPCOUNT" ? 0 : 1;
            RequireNumber(card, usual, usual);
        }
        // The library reads the parameters of compressed tiles as integers, and overflows a
        // buffer on a value of two numbers in parentheses whose comment holds parentheses too.
        Require(!card.keyword.starts_with('Z') || !card.value.starts_with('('), E_FAIL,
                fmt::format("A table holds two numbers as {}.", card.keyword));
        // The library copies a column's name into a buffer that no quoted name overflows, but
        // the longest name without quotes does.
        Require(!card.keyword.starts_with("TTYPE") || card.value.starts_with('\''), E_FAIL,
                "A table names a column without quotes.");
    }
}

} // namespace hx::stream
