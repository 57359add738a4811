#pragma once

#include "platform/base/types.h"

namespace hx::imagesets {

/// The texts of the library's string table that name the images of a set.
inline constexpr LONG kChannelNameText = 51081;
inline constexpr LONG kSetImageText = 51087;
inline constexpr LONG kChannelImageText = 51088;

} // namespace hx::imagesets
