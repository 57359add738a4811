#pragma once

#include "interfaces/host/attributes.h"

#include <string>

namespace hx::stream {

/// The settings that an image lists among its attributes, as lines of "name = value | unit".
/// Empty unless it has names, and a value for each.
std::string BuildSettingsText(const api::Attributes& attributes);

} // namespace hx::stream
