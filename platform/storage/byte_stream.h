#pragma once

#include "platform/base/byte_order.h"
#include "platform/com/com_ptr.h"
#include "platform/storage/stream.h"

namespace hx {

class File;

/// Any IStream, with exceptions for its failures and no limit of 32 bits on a transfer.
class ByteStream {
public:
    ByteStream() = default;
    ByteStream(ComPtr<IStream> stream) : stream_(std::move(stream)) {}
    ByteStream(IStream* stream) : stream_(stream) {}

    /// A growing stream in memory, positioned at its start.
    static ByteStream InMemory(Bytes content = {});

    explicit operator bool() const { return static_cast<bool>(stream_); }
    IStream* Get() const { return stream_.Get(); }

    std::uint64_t Size() const;
    std::uint64_t Position() const;
    void Seek(std::uint64_t position) const;

    /// Reads less than `target` holds only at the end of the stream.
    std::size_t ReadSome(MutableByteSpan target) const;

    /// A stream that ends too early is STG_E_READFAULT.
    void Read(MutableByteSpan target) const;

    /// Likewise, and checks `count` against the size of the stream before it allocates.
    Bytes Read(std::uint64_t count) const;

    /// The whole stream, from its start.
    Bytes ReadAll() const;

    /// A short write is STG_E_WRITEFAULT.
    void Write(ByteSpan bytes) const;

    /// Both copy from the position of the source to its end, and return the number of bytes.
    std::uint64_t CopyTo(File& file) const;
    std::uint64_t CopyFrom(File& file) const;

private:
    ComPtr<IStream> stream_;
};

} // namespace hx
