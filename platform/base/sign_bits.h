#pragma once

#include "platform/base/byte_order.h"

#include <cstddef>

namespace hx {

/// Raises signed samples by half their range, so that the lowest becomes 0 and the order of the
/// values is kept. Images have no signed samples, and every reader delivers them this way.
///
/// Each native value of `valueBytes` bytes (1, 2, 4 or 8) holds a two's-complement sample of
/// `bits` bits in its low bits, or of all its bits where `bits` is 0; the bits above it are
/// cleared, whether they extend its sign or not. A trailing part of a value, and values of
/// another size, are left alone. Of samples of all the bits of their values it is its own reverse,
/// which lowers raised samples to signed ones again.
void RaiseSignedSamples(MutableByteSpan values, std::size_t valueBytes, int bits = 0);

/// Lowers samples of `bits` bits that were raised by half their range to signed values again, each
/// the two's complement of the whole native value of `valueBytes` bytes (1, 2, 4 or 8), so that
/// twelve raised bits in a word become a signed word. A value above the raised range is lowered
/// by as much, which keeps it on the line of its calibration; of samples of all the bits of their
/// values it does as `RaiseSignedSamples`.
void LowerSignedSamples(MutableByteSpan values, std::size_t valueBytes, int bits = 0);

} // namespace hx
