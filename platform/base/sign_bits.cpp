#include "platform/base/sign_bits.h"

#include <limits>

namespace hx {
namespace {

/// Sixteen bytes of values, the widest vector that every x86-64 processor has. A plain loop is
/// vector code only where the compiler's cost model allows, and as scalar code its speed hung on
/// where it fell against the cache lines.
using Block = std::uint64_t __attribute__((vector_size(16)));

template <class Value>
void FlipEach(MutableByteSpan values)
{
    constexpr Value kSignBit = Value(Value{1} << (8 * sizeof(Value) - 1));
    // Whatever the size, the sign bits of native values lie in the same lanes of every word.
    constexpr std::uint64_t kLanes = ~std::uint64_t{0} / std::numeric_limits<Value>::max();
    constexpr std::uint64_t kSignBits = kLanes * kSignBit;
    constexpr Block kSignBlock = {kSignBits, kSignBits};
    std::uint8_t* const bytes = values.data();
    const auto flipBlock = [&](std::size_t from) {
        Block block;
        std::memcpy(&block, bytes + from, sizeof block);
        block ^= kSignBlock;
        std::memcpy(bytes + from, &block, sizeof block);
    };
    std::size_t at = 0;
    // Four blocks a turn: a loop of one spends more on its own turns than on the values.
    for (; at + 4 * sizeof(Block) <= values.size(); at += 4 * sizeof(Block)) {
        flipBlock(at);
        flipBlock(at + sizeof(Block));
        flipBlock(at + 2 * sizeof(Block));
        flipBlock(at + 3 * sizeof(Block));
    }
    for (; at + sizeof(Value) <= values.size(); at += sizeof(Value)) {
        Value value;
        std::memcpy(&value, bytes + at, sizeof(Value));
        value ^= kSignBit;
        std::memcpy(bytes + at, &value, sizeof(Value));
    }
}

} // namespace

void FlipSignBits(MutableByteSpan values, std::size_t valueBytes)
{
    switch (valueBytes) {
    case 1:
        FlipEach<std::uint8_t>(values);
        break;
    case 2:
        FlipEach<std::uint16_t>(values);
        break;
    case 4:
        FlipEach<std::uint32_t>(values);
        break;
    case 8:
        FlipEach<std::uint64_t>(values);
        break;
    default:
        break;
    }
}

} // namespace hx
