#pragma once

#include "platform/base/byte_order.h"

namespace hx::tiff {

// A JPEG strip or tile whose colour is subsampled holds YCbCr, as only chroma is ever subsampled,
// even where its directory calls the pixels RGB. libtiff refuses such a stream; scanners of whole
// slides write them all the same.

/// Whether the stream's frame header samples any component other than 1 x 1.
bool IsSubsampledJpeg(ByteSpan stream);

/// Decodes such a stream as RGB, in the colour space that the stream itself gives, after the
/// directory's shared tables (none when empty): each row of the stream's first
/// `samples.size() / rowBytes` rows into `rowBytes` of `samples`, left as it was where the
/// stream's row is shorter. E_FAIL for a stream that does not decode, whose data the decoder found
/// damaged, or whose frame is wider than `rowBytes` or higher than `mostRows`, the strip's or the
/// tile's.
void DecodeSubsampledJpeg(ByteSpan tables, ByteSpan stream, std::size_t rowBytes,
                          std::uint32_t mostRows, MutableByteSpan samples);

} // namespace hx::tiff
