#pragma once

#include "imagesets/HxImageSetFileTifLib/tiff/plane_layout.h"

namespace hx::tifset {

/// Turns one decoded row of a directory into a row of its frame. For separate planes the row is
/// of `plane`, whose samples take their place among the frame's three.
void ConvertRow(const PlaneLayout& layout, std::uint16_t plane, ByteSpan source,
                MutableByteSpan target);

/// Each sample becomes the largest value of its bits less itself.
void InvertSamples(const PlaneLayout& layout, MutableByteSpan samples);

/// Whether the decoder's rows are the frame's rows, so that they are decoded in place.
bool IsDirectLayout(const PlaneLayout& layout);

} // namespace hx::tifset
