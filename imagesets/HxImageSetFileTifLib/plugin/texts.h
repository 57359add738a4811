/*
 * Declares the numbers that name the plug-in's texts and the function that returns their wording.
 */
#pragma once

#include "common/module/module.h"
#include "common/module/string_format.h"

#include <span>

namespace hx::tifset {

/// The plug-in's own texts, beside the messages of every plug-in.
std::span<const HXU::StringResource> PluginStrings();

// Each number here has its entry in the table behind PluginStrings; a new one needs an entry there
// too. The numbers have gaps, so they cannot serve as positions.
inline constexpr LONG kProjectNameText = 100;
inline constexpr LONG kScreenLineText = 1000;
inline constexpr LONG kPlateLineText = 1001;
inline constexpr LONG kPlateAcquisitionLineText = 1003;
inline constexpr LONG kSiteNumberText = 1004;
inline constexpr LONG kMicroscopeText = 1006;
inline constexpr LONG kDetectorsText = 1007;
inline constexpr LONG kChannelNumberText = 51081;
inline constexpr LONG kZPositionsNameText = 51083;
inline constexpr LONG kZPositionsDescriptionText = 51084;
inline constexpr LONG kSetImageText = 51087;
inline constexpr LONG kChannelImageText = 51088;

using HXU::HxFormatStringResource;

} // namespace hx::tifset
