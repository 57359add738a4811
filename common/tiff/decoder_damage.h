#pragma once

#include <string_view>

namespace hx::tiff {

/// Whether a decoder's warning says that the data it decoded is damaged or ends early. A JPEG or a
/// fax decoder only warns of that and goes on, filling what it could not decode with grey or
/// leaving it as it was, so a read that heard it has not read the pixels that the file holds.
bool IsDamageWarning(std::string_view warning);

} // namespace hx::tiff
