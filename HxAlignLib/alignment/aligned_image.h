#pragma once

#include "HxAlignLib/alignment/align_engine.h"

namespace hx::align {

/// The name of a result: the source's name without its extension, and a suffix of the string
/// table as the host translates it.
std::u16string ResultImageName(const api::Image& source, LONG suffixId);

/// A new image of every frame of the engine's source moved onto the reference frame. The frames are
/// resampled straight into it. Throws the cancel code when the user stops it.
api::Image BuildAlignedImage(AlignEngine& engine, LONG flags);

} // namespace hx::align
