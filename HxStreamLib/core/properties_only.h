#pragma once

// What the formats share that describe a file and label its planes, but never deliver its pixels.

#include "HxStreamLib/core/stream_format.h"

namespace hx::stream {

inline constexpr FormatTraits kPropertiesOnlyTraits{
    .hasStreamInfo = false,
};

/// The depth of the image that takes integer samples of up to 16 significant bits.
constexpr std::int32_t ImageBitsFor(std::int32_t bits)
{
    return bits <= 8 ? 8 : bits <= 12 ? 12 : 16;
}

/// Such a header is valid without its pixels, and yet each plane costs memory to label. So a large
/// count is believed only if the file `evidence` has a byte for each; otherwise this throws.
std::int32_t PlausiblePlaneCount(std::int32_t claimed, const std::filesystem::path& evidence);

/// The registry script of such a format. Its `name` is its extension in capitals.
std::string PropertiesOnlyScript(std::string_view name, std::string_view description);

/// The lines of a text header, which ends at the first zero byte, so that pixels behind it are
/// not read. A last line without a line end does not count.
std::vector<std::string> ReadHeaderLines(const std::filesystem::path& path);

/// What lies between tabs, blanks, commas and semicolons.
std::vector<std::string_view> SplitFields(std::string_view line);

} // namespace hx::stream
