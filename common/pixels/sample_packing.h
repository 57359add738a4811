#pragma once

// Between the bit fields of a file, most significant bit first, and whole bytes or words.
// Source and target never overlap; a span that is too short for `count` samples is E_INVALIDARG.

#include "platform/base/byte_order.h"

namespace hx {

/// How a field of fewer bits sits in its byte or, above 8 bits, in its 16-bit word.
enum class SampleMode {
    Packed,        ///< It stays as the file has it.
    Unscaled,      ///< In the low bits.
    LeftJustified, ///< In the high bits.
    Scaled,        ///< Stretched so that the largest field gives the largest sample.
};

/// How the fields of a file become the samples of an image.
constexpr SampleMode ImageSampleMode(int bits)
{
    return bits <= 4 ? SampleMode::Scaled : SampleMode::Unscaled;
}

/// The bytes that `count` fields take.
constexpr std::size_t PackedSize(std::size_t count, int bits)
{
    return (count * bits + 7) / 8;
}

/// Expands `count` fields of 1 to 16, or 32, bits. Fields of 16 and 32 bits are copied as they are.
/// `inverted` takes each field of up to 8 bits from the largest one first.
void UnpackSamples(MutableByteSpan target, ByteSpan source, std::size_t count, int bits,
                   SampleMode mode, bool inverted = false);

/// The reverse of UnpackSamples; fills the last byte with zero bits and returns the bytes written.
std::size_t PackSamples(MutableByteSpan target, ByteSpan source, std::size_t count, int bits,
                        SampleMode mode);

} // namespace hx
