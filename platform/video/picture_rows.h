#pragma once

#include "platform/video/video_types.h"

namespace hx::video {

/// Gives as many pixels of a row as `target` holds, as red, green and blue. Five-bit samples are
/// only shifted, so their white is 248.
void ConvertRowToRgb(PixelLayout layout, const Palette* palette, const std::uint8_t* row,
                     MutableByteSpan target);

/// The same for indices into a palette of greys, as one byte each.
void ConvertRowToGrey(const Palette& palette, const std::uint8_t* row, MutableByteSpan target);

bool IsGrey(const Palette& palette);

} // namespace hx::video
