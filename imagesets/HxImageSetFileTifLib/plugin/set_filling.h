#pragma once

#include "imagesets/HxImageSetFileTifLib/plugin/tiff_set_layout.h"
#include "interfaces/host/image_set.h"

namespace hx::tifset {

/// Describes the set of a TIFF file on a host set without reading a pixel: its time points,
/// channels, Z positions, the file as the source of its planes, its totals, its first location (the
/// middle Z plane) and its dates.
void FillTiffImageSet(const api::ImageSet& set, const TiffSetLayout& layout,
                      std::u16string_view path);

} // namespace hx::tifset
