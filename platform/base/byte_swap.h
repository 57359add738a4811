#pragma once

#include "platform/base/byte_order.h"

#include <cstddef>

namespace hx {

/// Reverses the bytes of each value of `valueBytes` bytes (2, 4 or 8) in place, as when reading
/// samples of the other byte order; a trailing part of a value is left as it is. Values of one
/// byte, or of another size, are left alone.
void SwapEachValue(MutableByteSpan values, std::size_t valueBytes);

} // namespace hx
