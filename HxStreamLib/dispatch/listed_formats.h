#pragma once

#include <string>

namespace hx::stream {

/// The registry script for the formats that the directory lists although their classes are not in
/// this library.
std::string ListedFormatsScript();

} // namespace hx::stream
