#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace hx::tiff {

/// Memory for a decoder to write a tile or a row into that is copied out at once. It starts 8
/// bytes past a 64-byte boundary: aligned for any sample, and never for vector stores. On rows
/// aligned to their vectors, libjpeg-turbo's colour conversion writes with non-temporal stores,
/// which bypass the cache, so that the copy reads the whole tile back from memory: a JPEG tile then
/// takes a sixth longer. Where a heap block begins would otherwise decide it.
///
/// It only grows, and keeps its memory until it is destroyed, so that reads allocate nothing.
class DecodeBuffer {
public:
    /// Bytes beyond the old size are 0; those within it are kept.
    void resize(std::size_t size);

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::uint8_t* begin() { return data_; }
    std::uint8_t* end() { return data_ + size_; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }

private:
    std::unique_ptr<std::uint8_t[]> memory_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace hx::tiff
