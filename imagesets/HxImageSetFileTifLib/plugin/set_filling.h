#pragma once

#include "imagesets/HxImageSetFileTifLib/plugin/tiff_set_layout.h"
#include "interfaces/host/image_set.h"

namespace hx::tifset {

/// The host first shows the middle Z plane, at the first time point and channel, of a set with
/// several Z positions.
void StartAtMiddlePlane(const api::ImageSet& set, std::int32_t zCount, std::int32_t timeCount,
                        std::int32_t channelCount);

/// Now, as an OLE date in UTC.
DATE CurrentDate();

/// Describes the set of a TIFF file on a host set without reading a pixel: its time points,
/// channels, Z positions, the file as the source of its planes, its totals, its first location (the
/// middle Z plane) and its dates.
void FillTiffImageSet(const api::ImageSet& set, const TiffSetLayout& layout,
                      std::u16string_view path);

} // namespace hx::tifset
