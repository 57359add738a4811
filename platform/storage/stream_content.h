#pragma once

#include "platform/base/byte_order.h"

namespace hx {

/// Bytes that can be read at any place within their size.
class StreamSource {
public:
    virtual ~StreamSource() = default;

    virtual std::uint64_t Size() const = 0;
    virtual void ReadAt(std::uint64_t offset, MutableByteSpan target) const = 0;
};

/// Bytes that can also be written at any place within their size.
class StreamContent : public StreamSource {
public:
    virtual void WriteAt(std::uint64_t offset, ByteSpan bytes) = 0;

    /// New bytes are zero.
    virtual void Resize(std::uint64_t size) = 0;
};

} // namespace hx
