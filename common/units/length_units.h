#pragma once

#include "common/units/unit_symbols.h"
#include "interfaces/host/calibration.h"

#include <optional>
#include <string_view>

namespace HXU {

/// The unit that a file means by a name or a symbol. Names match in any case; symbols in their
/// own case or in capitals (see `SpellsSymbol`). Decimetres and mils are not among them: the host
/// has no code for either.
std::optional<hxLengthUnit> FindLengthUnit(std::u16string_view text);

} // namespace HXU
