#pragma once

#include "interfaces/host/calibration.h"

#include <optional>
#include <string_view>

namespace HXU {

/// The unit that a file means by a name or an abbreviation, in any case. Decimetres and mils are
/// not among them: the host has no code for either.
std::optional<hxLengthUnit> FindLengthUnit(std::u16string_view text);

} // namespace HXU
