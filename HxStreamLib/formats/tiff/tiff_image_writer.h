#pragma once

#include "HxStreamLib/core/write_source.h"
#include "HxStreamLib/formats/tiff/tiff_compression.h"
#include "common/tiff/tiff_file.h"

namespace hx::stream {

/// Adds a directory to the file for each frame of the source, or refuses the image before it has
/// written anything. `ranges` are the image's; `fileName` is the name that the file will have.
void WriteTiffImage(tiff::TiffWriter& file, WriteSource& source, const TiffCompression& compression,
                    const StreamMetadata& ranges, std::u16string_view fileName);

} // namespace hx::stream
