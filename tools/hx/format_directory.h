#pragma once

#include "interfaces/HxStreamLib/stream.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hx::cli {

/// The description of each format that can be opened in a mode, by its patterns: "*.tif;*.tiff".
std::map<std::string, std::string> FormatsFor(const api::Stream& stream, hxfmFileMode mode);

/// The extensions in such patterns, without their dots.
std::vector<std::string> ExtensionsIn(std::string_view patterns);

/// Whether a library serves the format: the directory also lists formats that no installed library
/// serves.
bool HasClass(std::string_view patterns);

/// The patterns of the format that reads files of this extension, without its dot, if one does.
std::optional<std::string> FormatOf(const api::Stream& stream, std::string_view extension);

/// Whether the extension, without its dot, is that of a format that is written.
bool IsWritten(const api::Stream& stream, std::string_view extension);

/// Why a file of this extension is not written, and what is: "cannot write DICOM 3.0 Image
/// (.dcm): read only; writable: avi, bmp, ...".
std::string NotWrittenNotice(const api::Stream& stream, std::string_view extension);

} // namespace hx::cli
