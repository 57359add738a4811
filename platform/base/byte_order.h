/*
 * Moves numbers between memory and byte buffers in a chosen byte order, and views strings and
 * ranges as raw bytes. Load and Store copy through memcpy and call ByteSwapped for big-endian data
 * only. The span and text helpers copy nothing, so their results last no longer than the storage
 * behind them.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace hx {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;

enum class ByteOrder { Little, Big };

// Load and Store take Little to mean no swap, which holds only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

template <class Number>
constexpr Number ByteSwapped(Number value)
{
    // The bit casts let floats and signed numbers share the unsigned swaps: 0x1234 becomes 0x3412.
    if constexpr (sizeof value == 2)
        return std::bit_cast<Number>(__builtin_bswap16(std::bit_cast<std::uint16_t>(value)));
    else if constexpr (sizeof value == 4)
        return std::bit_cast<Number>(__builtin_bswap32(std::bit_cast<std::uint32_t>(value)));
    else if constexpr (sizeof value == 8)
        return std::bit_cast<Number>(__builtin_bswap64(std::bit_cast<std::uint64_t>(value)));
    else
        return value;
}

/// Reads a number from an address of any alignment.
template <class Number>
Number Load(const void* address, ByteOrder order = ByteOrder::Little)
{
    Number value;
    std::memcpy(&value, address, sizeof value);
    return order == ByteOrder::Little ? value : ByteSwapped(value);
}

/// Writes a number to an address of any alignment.
template <class Number>
void Store(void* address, Number value, ByteOrder order = ByteOrder::Little)
{
    if (order == ByteOrder::Big)
        value = ByteSwapped(value);
    std::memcpy(address, &value, sizeof value);
}

/// The bytes of a string, a vector or any other contiguous range.
template <class Range>
ByteSpan AsBytes(const Range& range)
{
    // The size is in bytes, not elements: three 32-bit values give 12.
    return {reinterpret_cast<const std::uint8_t*>(std::data(range)),
            std::size(range) * sizeof(*std::data(range))};
}

template <class Range>
MutableByteSpan AsMutableBytes(Range&& range)
{
    return {reinterpret_cast<std::uint8_t*>(std::data(range)),
            std::size(range) * sizeof(*std::data(range))};
}

inline std::string_view AsText(ByteSpan bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace hx
