#pragma once

#include "platform/base/byte_order.h"

#include <cstdint>

namespace hx::stream {

/// Whether an HCOMPRESS tile has the header that it begins with, and claims no more pixels in it
/// than the tile has. CFITSIO decodes as many as the header claims into a buffer of the tile's.
bool HcompressHeaderFits(ByteSpan tile, std::int64_t pixels);

} // namespace hx::stream
