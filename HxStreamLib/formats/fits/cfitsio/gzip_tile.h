#pragma once

#include "platform/base/byte_order.h"

#include <cstdint>

namespace hx::stream {

/// Whether a gzip-coded tile inflates whole to no more than `most` bytes. CFITSIO inflates a tile's
/// stream into a buffer that it enlarges as it goes, however much larger than the tile.
bool InflatesWithin(ByteSpan tile, std::uint64_t most);

} // namespace hx::stream
