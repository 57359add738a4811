#pragma once

#include "platform/base/byte_order.h"

#include <cstdint>

namespace hx::stream {

/// How the pixels of a Rice-coded tile were coded.
struct RiceCoding {
    /// The pixels of a block share the number of their low bits that are stored plainly.
    int blockSize = 32;
    /// Of each pixel as it was coded: 1, 2 or 4.
    int pixelBytes = 4;
};

/// Whether the codes of `pixels` pixels lie within the tile. CFITSIO decodes a whole block before
/// it looks at where the block ended, and reads on past its buffer for a code that runs on past it.
bool RiceCodesFit(ByteSpan tile, std::int64_t pixels, RiceCoding coding);

} // namespace hx::stream
