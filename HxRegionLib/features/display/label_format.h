#pragma once

#include <string>

namespace hx::region {

/// A client's text with a place for one number, written as for printf: "Cell %03d", "%.1f%%". The
/// number is converted to suit the place, and the result does not depend on the locale.
class LabelFormat {
public:
    /// Throws E_INVALIDARG for a second conversion, and for one that is not of a number.
    explicit LabelFormat(std::u16string_view text);

    /// At most 256 characters longer than the text.
    std::u16string Format(double value) const;

private:
    std::size_t ParseConversion(std::u16string_view text);
    std::string FormatNumber(double value) const;

    std::u16string before_;
    std::u16string after_;
    /// The conversion up to its letter: the sign, flags, width and precision.
    std::string layout_;
    char letter_ = 0;
    std::size_t maxLength_;
};

} // namespace hx::region
