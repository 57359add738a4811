#pragma once

#include "host/objects/compact_text.h"
#include "interfaces/host/calibration.h"

#include <string_view>

namespace hx::host {

/// A standard unit of length.
struct LengthUnit {
    hxLengthUnit code;
    std::u16string_view name;
    std::u16string_view abbreviation;
    double perMillimeter;
};

/// Null for a code that is no standard unit.
const LengthUnit* FindLengthUnit(hxLengthUnit code);

/// The unit that a name, an abbreviation or another spelling denotes, in any case; or null.
const LengthUnit* FindLengthUnit(std::u16string_view text);

/// A calibration's text: none where it is empty, and the one copy that all share where it is the
/// name or the abbreviation of a standard unit.
CompactText CompactOf(std::u16string_view text);

} // namespace hx::host
