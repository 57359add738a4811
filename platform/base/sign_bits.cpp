#include "platform/base/sign_bits.h"

#include <cstring>
#include <limits>

namespace hx {
namespace {

/// Sixteen bytes of values, the widest vector that every x86-64 processor has. A plain loop is
/// vector code only where the compiler's cost model allows, and as scalar code its speed hung on
/// where it fell against the cache lines.
using Block = std::uint64_t __attribute__((vector_size(16)));

template <class Value>
void RaiseEach(MutableByteSpan values, int bits)
{
    constexpr int kValueBits = 8 * sizeof(Value);
    const int used = bits > 0 && bits < kValueBits ? bits : kValueBits;
    const auto signBit = Value(Value{1} << (used - 1));
    const auto kept = Value(std::numeric_limits<Value>::max() >> (kValueBits - used));
    // Whatever the size, the bits of native values lie in the same lanes of every word.
    constexpr std::uint64_t kLanes = ~std::uint64_t{0} / std::numeric_limits<Value>::max();
    const Block signBlock = {kLanes * signBit, kLanes * signBit};
    const Block keptBlock = {kLanes * kept, kLanes * kept};
    std::uint8_t* const bytes = values.data();
    const auto raiseBlock = [&](std::size_t from) {
        Block block;
        std::memcpy(&block, bytes + from, sizeof block);
        block = (block ^ signBlock) & keptBlock;
        std::memcpy(bytes + from, &block, sizeof block);
    };
    std::size_t at = 0;
    // Four blocks a turn: a loop of one spends more on its own turns than on the values.
    for (; at + 4 * sizeof(Block) <= values.size(); at += 4 * sizeof(Block)) {
        raiseBlock(at);
        raiseBlock(at + sizeof(Block));
        raiseBlock(at + 2 * sizeof(Block));
        raiseBlock(at + 3 * sizeof(Block));
    }
    for (; at + sizeof(Value) <= values.size(); at += sizeof(Value)) {
        Value value;
        std::memcpy(&value, bytes + at, sizeof(Value));
        value = (value ^ signBit) & kept;
        std::memcpy(bytes + at, &value, sizeof(Value));
    }
}

template <class Value>
void LowerEach(MutableByteSpan values, int bits)
{
    constexpr int kValueBits = 8 * sizeof(Value);
    if (bits <= 0 || bits >= kValueBits) {
        RaiseEach<Value>(values, bits);
        return;
    }
    const auto signBit = Value(Value{1} << (bits - 1));
    for (std::size_t at = 0; at + sizeof(Value) <= values.size(); at += sizeof(Value)) {
        Value value;
        std::memcpy(&value, values.data() + at, sizeof(Value));
        // Unsigned arithmetic wraps, which gives the two's complement of the difference.
        value = Value(value - signBit);
        std::memcpy(values.data() + at, &value, sizeof(Value));
    }
}

} // namespace

void RaiseSignedSamples(MutableByteSpan values, std::size_t valueBytes, int bits)
{
    switch (valueBytes) {
    case 1:
        RaiseEach<std::uint8_t>(values, bits);
        break;
    case 2:
        RaiseEach<std::uint16_t>(values, bits);
        break;
    case 4:
        RaiseEach<std::uint32_t>(values, bits);
        break;
    case 8:
        RaiseEach<std::uint64_t>(values, bits);
        break;
    default:
        break;
    }
}

void LowerSignedSamples(MutableByteSpan values, std::size_t valueBytes, int bits)
{
    switch (valueBytes) {
    case 1:
        LowerEach<std::uint8_t>(values, bits);
        break;
    case 2:
        LowerEach<std::uint16_t>(values, bits);
        break;
    case 4:
        LowerEach<std::uint32_t>(values, bits);
        break;
    case 8:
        LowerEach<std::uint64_t>(values, bits);
        break;
    default:
        break;
    }
}

} // namespace hx
