#pragma once

// Between the cards of a FITS header and the attributes of an image. Texts are Windows-1252.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hx::stream {

/// The attribute group that holds the cards of a header.
inline constexpr std::u16string_view kFitsGroup = u"FITS";

/// What is used of a header.
struct FitsKeywords {
    struct Attribute {
        /// "Comment1", "History1" and so on, or else the keyword field with its trailing blanks.
        /// HIERARCH and CONTINUE come many times, and have a number from the second on.
        std::string key;
        /// The whole card for a commentary, or else the card from column 10 on.
        std::string value;
    };

    std::vector<Attribute> attributes;
    /// The commentaries and the history, a card to a line.
    std::string comments;
    std::string origin;
    double dataMinimum = 0;
    double dataMaximum = 0;
    double zero = 0;
    double scale = 1;
};

FitsKeywords ParseFitsCards(const std::vector<std::string>& cards);

/// The card for an attribute of the group. Nothing for a keyword that describes the file that it
/// came from, and so would be wrong in a new one.
std::optional<std::string> CardOfAttribute(std::string_view key, std::string_view value);

/// A HIERARCH card and the CONTINUE cards that hold the value. None for a setting that does not fit
/// that form.
std::vector<std::string> CardsOfSetting(std::string_view name, std::string_view value,
                                        std::string_view unit);

} // namespace hx::stream
