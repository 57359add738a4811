#pragma once

#include "platform/base/byte_order.h"

#include <cstddef>

namespace hx {

/// Flips the sign bit of each native value of `valueBytes` bytes (1, 2, 4 or 8) in place, which
/// adds half the range modulo the whole: signed values become the unsigned ones from 0 in the
/// same order. A trailing part of a value, and values of another size, are left alone.
void FlipSignBits(MutableByteSpan values, std::size_t valueBytes);

} // namespace hx
