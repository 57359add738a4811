#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace hx::region {

/// The checksum behind feature signatures: the sum of the bytes after encryption by the eexec
/// cipher of the Type 1 font format. It tells that a shape changed; it does not identify shapes.
class Checksum {
public:
    static_assert(std::endian::native == std::endian::little, "Signatures are stored in files.");

    /// Adds the bytes of numbers, or of records that hold numbers without padding.
    template <class T>
    Checksum& AddAll(std::span<const T> values)
    {
        for (const std::byte plain : std::as_bytes(values)) {
            const uint32_t cipher = std::to_integer<uint32_t>(plain) ^ (key_ >> 8);
            sum_ += cipher;
            key_ = static_cast<uint16_t>((cipher + key_) * kMultiplier + kIncrement);
        }
        return *this;
    }

    template <class T>
    Checksum& Add(const T& value)
    {
        return AddAll(std::span<const T>(&value, 1));
    }

    uint32_t Value() const { return sum_; }

private:
    static constexpr uint16_t kInitialKey = 55665;
    static constexpr uint32_t kMultiplier = 52845;
    static constexpr uint32_t kIncrement = 22719;

    uint16_t key_ = kInitialKey;
    uint32_t sum_ = 0;
};

} // namespace hx::region
