#pragma once

#include "HxStreamLib/dispatch/format_directory.h"
#include "platform/automation/variant.h"

namespace hx::stream {

/// Names and codes, element for element.
struct CompressionTypes {
    TextList names;
    std::vector<LONG> codes;
};

/// Whether the directory leaves the list to the format's class.
bool HasCustomCompressionTypes(std::u16string_view formatKey);

/// What the directory offers for the format; given an image or a pixel type, only what the format
/// can apply to it. Nothing for a format that has no attributes.
std::optional<CompressionTypes> ListCompressionTypes(std::u16string_view formatKey,
                                                     const VARIANT& image);

} // namespace hx::stream
