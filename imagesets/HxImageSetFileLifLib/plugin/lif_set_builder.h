#pragma once

#include "imagesets/HxImageSetFileLifLib/plugin/lif_set.h"
#include "interfaces/host/image_sets.h"

#include <optional>

namespace hx::imagesets {

/// How a set is described: Open sets an empty description and counts a channel row's bytes from
/// its bits; the experiment interface leaves the description and rounds a row up to whole bytes.
enum class LifSetDescription { Open, Document };

/// Adds the set of element `index` of the file to `sets`, with its channels, positions, source,
/// sizes and dates, and records `plugin` on it; nothing for an element without dimensions. A set
/// that cannot keep the plug-in is removed again.
std::optional<LifSet> BuildLifImageSet(const api::ImageSets& sets,
                                       const std::shared_ptr<LifFile>& file, std::int32_t index,
                                       IUnknown* plugin,
                                       LifSetDescription description = LifSetDescription::Open);

/// "550 nm" or "Channel 2".
std::u16string LifChannelLabel(const LifElement& element, std::int32_t channel);

/// Whether the channels are tinted by their wavelengths, which needs one for each.
bool TintsByWavelength(const LifElement& element, std::int32_t channels);

/// The tint of a channel, if it has one.
std::optional<LONG> LifChannelTint(const LifElement& element, const LifSetLayout& layout,
                                   std::int32_t channel);

/// Seconds as the days in which the host counts times.
inline double SecondsToDays(double seconds)
{
    return seconds / 86400;
}

} // namespace hx::imagesets
