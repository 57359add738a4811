#pragma once

#include "common/tiff/tiff_file.h"
#include "interfaces/host/image.h"

namespace hx::stream {

/// Puts a frame's time, stage position, optics, capture settings and pseudo-colours into the
/// directory that is being written. With `imageLevel`, those of the whole image go there too.
void WritePrivateMetadata(tiff::TiffWriter& file, const api::Image& image, LONG frame,
                          bool imageLevel);

} // namespace hx::stream
