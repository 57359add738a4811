#pragma once

#include "common/module/module.h"
#include "common/module/string_format.h"

#include <span>

namespace hx::imagesets {

/// The plug-in's own texts, beside the messages of every plug-in.
std::span<const HXU::StringResource> LifStrings();

inline constexpr LONG kLifProjectNameText = 100;
inline constexpr LONG kLifWavelengthText = 101;
inline constexpr LONG kLifDataSetText = 1001;
inline constexpr LONG kLifChannelText = 1002;
inline constexpr LONG kLifSetNumberText = 1003;
inline constexpr LONG kLifZPositionsNameText = 51083;
inline constexpr LONG kLifZPositionsDescriptionText = 51084;
inline constexpr LONG kLifChannelImageText = 51088;

} // namespace hx::imagesets
