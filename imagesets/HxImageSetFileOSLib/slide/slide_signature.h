#pragma once

#include <filesystem>

namespace hx::slides {

/// Whether the file may be a slide of one of the vendors that the plug-in serves, told from its
/// name and a few of its bytes and tags alone. False only where OpenSlide would refuse it too, or
/// take it for a slide of another vendor, so that a probe of any other file, a plain pyramid among
/// them, leaves OpenSlide unloaded.
bool MayBeServedSlide(const std::filesystem::path& path);

/// Whether no tile or strip of a TIFF file claims more bytes than the whole file holds, as damage
/// to its directories can make one claim. OpenSlide makes room for a tile by its claim before it
/// reads it, and ends the process when it cannot have that much memory. A file of another kind
/// holds no such claims.
bool BlocksFitTheirFile(const std::filesystem::path& path);

} // namespace hx::slides
