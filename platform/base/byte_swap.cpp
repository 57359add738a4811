#include "platform/base/byte_swap.h"

#include <algorithm>

namespace hx {
namespace {

/// Sixteen bytes of values, the widest vector that every x86-64 processor has. The compiler does
/// not make vector code of a loop of unknown length by itself, and one value a turn is several
/// times slower.
using Block16 = std::uint16_t __attribute__((vector_size(16)));
using Block32 = std::uint32_t __attribute__((vector_size(16)));
using Block64 = std::uint64_t __attribute__((vector_size(16)));

Block16 Swapped(Block16 block)
{
    return block << 8 | block >> 8;
}

Block32 Swapped(Block32 block)
{
    block = (block << 8 & 0xFF00FF00U) | (block >> 8 & 0x00FF00FFU);
    return block << 16 | block >> 16;
}

Block64 Swapped(Block64 block)
{
    // Each half swapped, then the halves.
    block = reinterpret_cast<Block64>(Swapped(reinterpret_cast<Block32>(block)));
    return block << 32 | block >> 32;
}

template <class Block, class Value>
void SwapEach(MutableByteSpan values)
{
    std::uint8_t* const bytes = values.data();
    std::size_t at = 0;
    for (; at + sizeof(Block) <= values.size(); at += sizeof(Block)) {
        Block block;
        std::memcpy(&block, bytes + at, sizeof block);
        block = Swapped(block);
        std::memcpy(bytes + at, &block, sizeof block);
    }
    for (; at + sizeof(Value) <= values.size(); at += sizeof(Value))
        std::reverse(bytes + at, bytes + at + sizeof(Value));
}

} // namespace

void SwapEachValue(MutableByteSpan values, std::size_t valueBytes)
{
    switch (valueBytes) {
    case 2:
        SwapEach<Block16, std::uint16_t>(values);
        break;
    case 4:
        SwapEach<Block32, std::uint32_t>(values);
        break;
    case 8:
        SwapEach<Block64, std::uint64_t>(values);
        break;
    default:
        break;
    }
}

} // namespace hx
