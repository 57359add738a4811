#pragma once

// A PICT picture is a list of drawing commands, of which only those with pixels matter here.

#include "HxStreamLib/core/raster_file.h"

#include <optional>

namespace hx::stream {

enum class PictVersion { One = 1, Two = 2 };

/// One of the six opcodes that are followed by a bitmap or a pixel map.
struct RasterOpcode {
    /// The pixels are colours, so there is no colour table.
    bool isDirect = false;
    bool hasMaskRegion = false;
};

/// Skips opcodes up to the next raster. Nothing at the end of the picture or of the file.
/// Compressed QuickTime data throws E_INVALIDARG.
std::optional<RasterOpcode> FindRasterOpcode(CHxRasterFile& file, PictVersion version);

/// Skips a region or a polygon, which starts with a size that counts itself.
void SkipShape(CHxRasterFile& file);

} // namespace hx::stream
