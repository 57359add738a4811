#include "imagesets/HxImageSetFileTifLib/tiles/tile_settings.h"

#include "platform/text/numbers.h"

#include <cmath>

namespace hx::tifset {
namespace {

/// The field of `width` characters after the key's first place; nothing without one.
std::optional<std::string_view> Field(std::string_view text, std::string_view key,
                                      std::size_t width)
{
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos || at == 0)
        return std::nullopt;
    return text.substr(at + key.size(), width);
}

/// A value beyond a double is none, as a missing one.
std::optional<double> Real(std::string_view text, std::string_view key, std::size_t width)
{
    const auto field = Field(text, key, width);
    if (!field)
        return std::nullopt;
    const double value = LeadingDouble(*field);
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::int32_t Integer(std::string_view text, std::string_view key)
{
    if (const auto field = Field(text, key, 5))
        return LeadingInt(*field);
    return 0;
}

} // namespace

TileSettings ReadTileSettings(std::string_view text)
{
    // Stage values are written in tenths of the unit.
    const auto stage = [&](std::string_view key) -> std::optional<double> {
        if (const auto value = Real(text, key, 15))
            return *value / 10;
        return std::nullopt;
    };
    return {
        .overlapX = Real(text, "AMF overlap X=", 5),
        .overlapY = Real(text, "AMF overlap Y=", 5),
        .framesX = Integer(text, "AMF frames X="),
        .framesY = Integer(text, "AMF frames Y="),
        .stageX = stage("FldImgPropReserveDbl1="),
        .stageY = stage("FldImgPropReserveDbl2="),
    };
}

} // namespace hx::tifset
