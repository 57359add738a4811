#pragma once

#include "common/module/module.h"

#include <span>

namespace hx::dm3 {

/// The plug-in's own texts, beside the messages of every plug-in.
std::span<const HXU::StringResource> PluginStrings();

inline constexpr LONG kProjectNameText = 100;
inline constexpr LONG kSetNumberText = 1001;
inline constexpr LONG kWavelengthText = 51080;
inline constexpr LONG kChannelNumberText = 51081;
inline constexpr LONG kZPositionsNameText = 51083;
inline constexpr LONG kZPositionsDescriptionText = 51084;
inline constexpr LONG kSetImageText = 51087;
inline constexpr LONG kChannelImageText = 51088;

} // namespace hx::dm3
