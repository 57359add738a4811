#pragma once

#include <filesystem>

namespace hx::slides {

/// Whether the file may be a slide of one of the vendors that the plug-in serves, told from its
/// name and a few of its bytes alone. False only where OpenSlide would refuse it too, so that a
/// probe of any other file leaves OpenSlide unloaded.
bool MayBeServedSlide(const std::filesystem::path& path);

} // namespace hx::slides
