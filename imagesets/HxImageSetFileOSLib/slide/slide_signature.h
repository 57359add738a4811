#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace hx::slides {

/// Whether the file may be a slide of one of the vendors that the plug-in serves, told from its
/// name and a few of its bytes and tags alone. False only where OpenSlide would refuse it too, or
/// take it for a slide of another vendor, so that a probe of any other file, a plain pyramid among
/// them, leaves OpenSlide unloaded.
bool MayBeServedSlide(const std::filesystem::path& path);

/// What is wrong with the tiles and strips of a TIFF file, where damage to its directories makes
/// a tile claim more bytes than the whole file holds, or more pixels than it could fill. OpenSlide
/// makes room for a tile by its claim and its size before it reads it, and ends the process when it
/// cannot have that much memory. Nothing for sound blocks, and for a file of another kind.
std::optional<std::string_view> DamageOfBlocks(const std::filesystem::path& path);

} // namespace hx::slides
