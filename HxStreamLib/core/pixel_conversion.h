#pragma once

// Rearrangements of the samples of a line or of a whole frame. Buffers may have any alignment.

#include "HxStreamLib/core/data_type.h"
#include "platform/base/byte_order.h"

namespace hx::stream {

/// Changes the byte order of every sample.
void SwapSampleBytes(MutableByteSpan samples, DataType type);

/// Takes every sample from the largest value of its type, which is 1 for floating point.
void InvertSamples(MutableByteSpan samples, DataType type);

/// Shifts integer samples right by `bits`, or left if that is negative.
void ShiftSamples(MutableByteSpan samples, DataType type, int bits);

/// Exchanges the first and the third sample of every three.
void SwapRedBlue(MutableByteSpan pixels, DataType type = DataType::UnsignedChar);

/// Copies three samples of every four in `source`. The target may be the source itself.
void PackRgbx(MutableByteSpan target, ByteSpan source, DataType type = DataType::UnsignedChar);

/// Makes pixels of three planes of equal size.
void InterleavePlanes(MutableByteSpan target, ByteSpan first, ByteSpan second, ByteSpan third,
                      DataType type);

/// Replaces each index by its three bytes of `palette`. An index beyond the palette is black.
void ExpandPalette(MutableByteSpan target, ByteSpan indices, ByteSpan palette);

/// Reverses the order of the rows.
void FlipVertical(MutableByteSpan frame, std::size_t rowBytes);

/// Whether ConvertChannels can do it: the same count, from one to any, or from three to one.
bool CanConvertChannels(int from, int to);

/// Fills `target` with the pixels at the start of `source`. One channel is repeated in all; three
/// become their video luminance, which puts black at 16.
void ConvertChannels(MutableByteSpan target, int targetChannels, ByteSpan source,
                     int sourceChannels, DataType type);

} // namespace hx::stream
