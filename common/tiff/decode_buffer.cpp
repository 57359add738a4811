/*
 * Resizes the buffer, moving to a larger block only when the capacity is exceeded and zeroing
 * whatever is gained, even after a shrink.
 */
#include "common/tiff/decode_buffer.h"

#include <algorithm>
#include <cstring>

namespace hx::tiff {
namespace {

constexpr std::uintptr_t kVectorBytes = 64;
constexpr std::uintptr_t kSampleBytes = 8;

} // namespace

void DecodeBuffer::resize(std::size_t size)
{
    if (size > capacity_) {
        auto memory =
            std::make_unique_for_overwrite<std::uint8_t[]>(size + kVectorBytes + kSampleBytes);
        const auto address = reinterpret_cast<std::uintptr_t>(memory.get());
        // An address 16 past a boundary moves on by 48 + 8 = 56 bytes; the most is 63 + 8, within
        // the 72 added.
        std::uint8_t* data =
            memory.get() + ((kVectorBytes - address % kVectorBytes) % kVectorBytes + kSampleBytes);
        std::copy_n(data_, size_, data);
        std::memset(data + size_, 0, size - size_);
        memory_ = std::move(memory);
        data_ = data;
        capacity_ = size;
    } else if (size > size_) {
        std::memset(data_ + size_, 0, size - size_);
    }
    size_ = size;
}

} // namespace hx::tiff
