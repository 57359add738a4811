#pragma once

// Fixed-width values, exact byte runs, short strings and buffers over a sink.

#include "imagesets/HxImageSetFileDm3Lib/foundation/region_provider.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace hx::dm {

class AbstractSink;
class I_Buffer;

/// An exact read or write that moved fewer bytes than asked.
class StreamShortfall : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kShortReadText = "Not all the data could be read.";
inline constexpr const char* kShortWriteText =
    "Not all the data could be written out. It is likely that a memory buffer was not large "
    "enough to hold the data.";

/// Reads and writes through a sink. With the swap flag set, every value of 2, 4 or 8 bytes is
/// reversed after a read and before a write; the stream's user sets it.
class RawStream {
public:
    explicit RawStream(std::shared_ptr<AbstractSink> sink);

    bool SwapBytes() const { return swapBytes_; }
    void SetSwapBytes(bool swap) { swapBytes_ = swap; }
    AbstractSink& Sink() const { return *sink_; }

    RawStream& ReadU8(std::uint8_t& value);
    RawStream& ReadU16(std::uint16_t& value);
    RawStream& ReadU32(std::uint32_t& value);
    RawStream& ReadU64(std::uint64_t& value);
    RawStream& WriteU8(std::uint8_t value);
    RawStream& WriteU16(std::uint16_t value);
    RawStream& WriteU32(std::uint32_t value);
    RawStream& WriteU64(std::uint64_t value);

    /// An exact read that falls short throws StreamShortfall.
    std::uint64_t ReadBytes(void* target, std::uint64_t count, bool exact);
    void WriteBytes(const void* source, std::uint64_t count, bool exact);

    std::uint64_t GetPosition() const;
    std::uint64_t GetSize() const;
    /// The bytes between the position and the end.
    std::uint64_t Remaining() const;
    void Seek(std::int32_t origin, std::int64_t offset);

    /// A text with a 16-bit length into a buffer of `capacity` bytes, ended with a NUL. A text
    /// that does not fit is skipped and read as empty; a negative length is a damaged stream.
    void ReadShortString(char* buffer, std::size_t capacity);
    /// At most 65,535 bytes.
    void WriteShortString(const char* begin, const char* end);

    void ReadIntoBuffer(I_Buffer& buffer);
    /// A 32-bit length, then that many bytes.
    void ReadSizedBuffer(I_Buffer& buffer);
    std::shared_ptr<I_Buffer> ReadNewBuffer(std::uint64_t size);
    /// `count` bytes into the provider's storage; what does not fit is skipped.
    void ReadIntoRegion(RegionProvider& provider, std::uint64_t count);

    /// Throws the short read unless `count` bytes remain, before anything is allocated for them.
    void RequireRemaining(std::uint64_t count) const;

private:
    template <class Number>
    RawStream& ReadNumber(Number& value);
    template <class Number>
    RawStream& WriteNumber(Number value);

    std::shared_ptr<AbstractSink> sink_;
    bool swapBytes_ = false;
};

/// Sets the swap flag of a stream for a scope, and restores the previous one.
class SwapScope {
public:
    SwapScope(RawStream& stream, bool swap) : stream_(stream), previous_(stream.SwapBytes())
    {
        stream.SetSwapBytes(swap);
    }
    SwapScope(const SwapScope&) = delete;
    SwapScope& operator=(const SwapScope&) = delete;
    ~SwapScope() { stream_.SetSwapBytes(previous_); }

private:
    RawStream& stream_;
    bool previous_;
};

} // namespace hx::dm
