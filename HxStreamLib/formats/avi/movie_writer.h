#pragma once

#include "HxStreamLib/core/write_source.h"
#include "platform/files/file.h"

namespace hx::stream {

/// Writes the frames of `source` into an empty file: as they are, or as they are displayed.
/// `compressor` is a four-character code, or 0.
void WriteMovie(File& file, WriteSource& source, LONG compressor);

} // namespace hx::stream
