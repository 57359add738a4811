#pragma once

#include <string_view>

namespace HXU {

/// Whether a text spells a unit's symbol. The case of a prefix tells units apart, as Mm, mega,
/// from mm, milli, so a symbol matches in its own case, or written all in capitals, which says
/// nothing by its case.
bool SpellsSymbol(std::u16string_view text, std::u16string_view symbol);

} // namespace HXU
