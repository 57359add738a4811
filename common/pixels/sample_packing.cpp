#include "common/pixels/sample_packing.h"

#include "platform/base/error.h"

#include <algorithm>
#include <array>

namespace hx {
namespace {

constexpr int kByteBits = 8;
constexpr int kWordBits = 16;

constexpr unsigned LargestField(int bits)
{
    return (1u << bits) - 1;
}

bool FillsItsSample(int bits)
{
    return bits == 8 || bits == 16 || bits == 32;
}

void CheckSizes(std::size_t packedBytes, std::size_t unpackedBytes, std::size_t count, int bits,
                SampleMode mode)
{
    Require((bits >= 1 && bits <= kWordBits) || bits == 32, E_INVALIDARG);
    const std::size_t packed = PackedSize(count, bits);
    const std::size_t unpacked = mode == SampleMode::Packed ? packed : count * PackedSize(1, bits);
    Require(packedBytes >= packed && unpackedBytes >= unpacked, E_INVALIDARG);
}

/// Calls `store(index, field)` for each field.
template <class StoreField>
void ForEachField(const std::uint8_t* source, std::size_t count, int bits, StoreField store)
{
    unsigned window = 0;
    int held = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (; held < bits; held += kByteBits)
            window = window << kByteBits | *source++;
        held -= bits;
        store(i, window >> held & LargestField(bits));
    }
}

/// Packs the low bits of `fieldAt(index)`.
template <class FieldAt>
void PackFields(std::uint8_t* target, std::size_t count, int bits, FieldAt fieldAt)
{
    unsigned window = 0;
    int held = 0;
    for (std::size_t i = 0; i < count; ++i) {
        window = window << bits | (fieldAt(i) & LargestField(bits));
        for (held += bits; held >= kByteBits; held -= kByteBits)
            *target++ = static_cast<std::uint8_t>(window >> (held - kByteBits));
    }
    if (held > 0)
        *target = static_cast<std::uint8_t>(window << (kByteBits - held));
}

std::array<std::uint8_t, 256> BuildSampleTable(int bits, SampleMode mode, bool inverted)
{
    std::array<std::uint8_t, 256> table;
    const unsigned largest = LargestField(bits);
    for (unsigned field = 0; field <= largest; ++field) {
        unsigned value = inverted ? largest - field : field;
        if (mode == SampleMode::LeftJustified)
            value <<= kByteBits - bits;
        else if (mode == SampleMode::Scaled)
            value = (value * 255 + largest / 2) / largest;
        table[field] = static_cast<std::uint8_t>(value);
    }
    return table;
}

void UnpackWords(std::uint8_t* target, const std::uint8_t* source, std::size_t count, int bits,
                 SampleMode mode)
{
    const int up = mode == SampleMode::Unscaled ? 0 : kWordBits - bits;
    // Repeating the high bits in the gap below stretches the range to the whole word.
    const int down = mode == SampleMode::Scaled ? bits - up : bits;
    ForEachField(source, count, bits, [=](std::size_t i, unsigned field) {
        Store(target + 2 * i, static_cast<std::uint16_t>(field << up | field >> down));
    });
}

} // namespace

void UnpackSamples(MutableByteSpan target, ByteSpan source, std::size_t count, int bits,
                   SampleMode mode, bool inverted)
{
    CheckSizes(source.size(), target.size(), count, bits, mode);
    if (mode == SampleMode::Packed || FillsItsSample(bits)) {
        source = source.first(PackedSize(count, bits));
        if (inverted && (mode == SampleMode::Packed || bits == kByteBits))
            std::ranges::transform(source, target.begin(), [](std::uint8_t v) { return ~v; });
        else
            std::ranges::copy(source, target.begin());
    } else if (bits > kByteBits) {
        UnpackWords(target.data(), source.data(), count, bits, mode);
    } else {
        const auto table = BuildSampleTable(bits, mode, inverted);
        ForEachField(source.data(), count, bits,
                     [&](std::size_t i, unsigned field) { target[i] = table[field]; });
    }
}

std::size_t PackSamples(MutableByteSpan target, ByteSpan source, std::size_t count, int bits,
                        SampleMode mode)
{
    CheckSizes(target.size(), source.size(), count, bits, mode);
    const std::size_t size = PackedSize(count, bits);
    if (mode == SampleMode::Packed || FillsItsSample(bits)) {
        std::ranges::copy(source.first(size), target.begin());
        return size;
    }
    const bool words = bits > kByteBits;
    const int down = mode == SampleMode::Unscaled ? 0 : (words ? kWordBits : kByteBits) - bits;
    PackFields(target.data(), count, bits, [&](std::size_t i) -> unsigned {
        return (words ? Load<std::uint16_t>(&source[2 * i]) : source[i]) >> down;
    });
    return size;
}

} // namespace hx
