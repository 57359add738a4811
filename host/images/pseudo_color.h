#pragma once

#include "host/images/color_scheme.h"

namespace hx::host {

/// What one of the host's pseudo-colour objects defines. Throws for any other object.
ColorScheme SchemeOf(IUnknown* pseudoColor);

} // namespace hx::host
