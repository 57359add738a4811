#pragma once

#include <cstdint>

namespace hx::imagesets {

/// The colour, 0x00BBGGRR, in which a channel of this wavelength in nanometres is shown: violet
/// through red over the visible range, white beyond 800 nm.
std::uint32_t WavelengthToRgb(double wavelength);

} // namespace hx::imagesets
