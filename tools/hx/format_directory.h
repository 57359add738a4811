#pragma once

#include "interfaces/HxStreamLib/stream.h"

#include <map>
#include <string>
#include <vector>

namespace hx::cli {

/// The description of each format that can be opened in a mode, by its patterns: "*.tif;*.tiff".
std::map<std::string, std::string> FormatsFor(const api::Stream& stream, hxfmFileMode mode);

/// The extensions in such patterns, without their dots.
std::vector<std::string> ExtensionsIn(std::string_view patterns);

/// Whether the extension, without its dot, is that of a format that is written.
bool IsWritten(const api::Stream& stream, std::string_view extension);

} // namespace hx::cli
