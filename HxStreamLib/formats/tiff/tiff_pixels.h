#pragma once

// From the samples of a TIFF directory to the pixels of an image.

#include "HxStreamLib/core/frame_target.h"
#include "common/tiff/tiff_file.h"
#include "interfaces/host/image.h"

namespace hx::stream {

/// One frame of the selected directory. Throws kNotSupported for samples that no image can take.
FileLayout TiffLayout(const tiff::TiffReader& file);

/// Delivers the selected frame to a target that was made for its TiffLayout.
void ReadTiffPixels(tiff::TiffReader& file, FrameTarget& target);

/// A stored thumbnail as a new image; null unless its samples are of 8 or 16 unsigned bits.
api::Image ReadTiffThumbnail(tiff::TiffReader& file, std::size_t thumbnail, IUnknown* stream);

} // namespace hx::stream
