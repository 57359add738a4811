#pragma once

// The settings text that some microscopes write into a private tag of each tile.

#include <optional>
#include <string_view>

namespace hx::tifset {

struct TileSettings {
    /// In pixels.
    std::optional<double> overlapX;
    std::optional<double> overlapY;
    std::int32_t framesX = 0;
    std::int32_t framesY = 0;
    /// The tile's stage position, in the unit of its pixel size.
    std::optional<double> stageX;
    std::optional<double> stageY;

    /// Whether the tile is one of a tiled set.
    bool IsTiled() const
    {
        return std::int64_t(framesX) * framesY > 1 || stageX.has_value() || stageY.has_value();
    }
};

/// Each key counts at its first place, unless that begins the text; its value is a field of a
/// fixed width after it.
TileSettings ReadTileSettings(std::string_view text);

} // namespace hx::tifset
