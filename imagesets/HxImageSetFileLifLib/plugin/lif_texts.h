#pragma once

#include "common/module/module.h"
#include "common/module/string_format.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hx::imagesets {

/// The plug-in's own texts, beside the messages of every plug-in.
std::span<const HXU::StringResource> LifStrings();

inline constexpr LONG kLifProjectNameText = 100;
inline constexpr LONG kLifWavelengthText = 101;
inline constexpr LONG kLifDataSetText = 1001;
inline constexpr LONG kLifChannelText = 1002;
inline constexpr LONG kLifSetNumberText = 1003;
inline constexpr LONG kLifZPositionsNameText = 51083;
inline constexpr LONG kLifZPositionsDescriptionText = 51084;
inline constexpr LONG kLifChannelImageText = 51088;

/// A text of the string table whose first conversion alone differs from one use to the next, any
/// second given once: looked up and filled in once for all the channels of a set, not for each.
class LifTextPattern {
public:
    explicit LifTextPattern(LONG id, std::optional<std::u16string_view> second = std::nullopt);

    /// As HxFormatStringResource gives the text with `first` and the second in place.
    std::u16string With(std::u16string_view first) const;

private:
    /// The text with nothing in place of its first conversion, and where that lies.
    std::u16string rest_;
    std::size_t at_ = 0;
};

} // namespace hx::imagesets
