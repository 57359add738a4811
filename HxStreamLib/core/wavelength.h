#pragma once

#include "platform/base/types.h"

namespace hx::stream {

/// The colour, as 0x00BBGGRR, in which light of this wavelength is shown. Beyond the visible range
/// it stays red below 300 nm and magenta above 800 nm.
COLORREF HxWavelengthToRgb(LONG nanometers);

} // namespace hx::stream
