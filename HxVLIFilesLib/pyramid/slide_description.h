#pragma once

#include "platform/automation/vartype.h"

#include <string_view>

namespace hx::vli {

/// What a scanner wrote about an acquisition into the description of a slide's first image.
struct SlideDescription {
    /// In the unit below; 0 when the text gives none.
    double micronsPerPixel = 0;
    /// A host unit: 2 nanometre, 3 micrometre, 4 millimetre; 0 for none.
    LONG unit = 0;
    double magnification = 0;
    /// 0 when the text gives no date and time.
    DATE date = 0;
};

/// Reads fields "key = value" between '|', or lines "key=value". A text of up to nine characters
/// says nothing and changes nothing; the line layout holds no date and leaves it as it was.
void ParseSlideDescription(std::string_view text, SlideDescription& description);

} // namespace hx::vli
