#pragma once

#include <string>

namespace hx::align {

/// What every class of the library registers beyond what every class does: the library's
/// application identifier under its class key.
std::string AppIdScript();

} // namespace hx::align
