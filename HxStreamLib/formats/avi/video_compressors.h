#pragma once

#include "HxStreamLib/dispatch/compression_types.h"

namespace hx::stream {

/// "Uncompressed", and the compressors that take the frames of an image or a pixel type.
CompressionTypes GetVideoCompressors(const VARIANT& image);

/// Codes that differ only in their digits are versions of one compressor, and share its name.
std::u16string VideoCompressorName(LONG code);

} // namespace hx::stream
