/*
 * Moves numbers, byte runs, short strings and buffers between the caller and a shared sink, which
 * holds the position. Reads first try the bytes the sink already holds (TakeHeld) and fall back to
 * its Read; ReadBytes and WriteBytes turn a short count into StreamShortfall when the caller asked
 * for an exact run. Only the numbers of 2, 4 and 8 bytes follow the swap flag, length prefixes
 * included, so it must be right before the first of them moves.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"
#include "platform/base/byte_order.h"

#include <algorithm>
#include <limits>

namespace hx::dm {

RawStream::RawStream(std::shared_ptr<AbstractSink> sink) : sink_(std::move(sink)) {}

template <class Number>
RawStream& RawStream::ReadNumber(Number& value)
{
    if (!sink_->TakeHeld(&value, sizeof value))
        ReadBytes(&value, sizeof value, true);
    if (swapBytes_)
        value = ByteSwapped(value);
    return *this;
}

template <class Number>
RawStream& RawStream::WriteNumber(Number value)
{
    if (swapBytes_)
        value = ByteSwapped(value);
    WriteBytes(&value, sizeof value, true);
    return *this;
}

RawStream& RawStream::ReadU8(std::uint8_t& value)
{
    ReadBytes(&value, 1, true);
    return *this;
}

RawStream& RawStream::ReadU16(std::uint16_t& value)
{
    return ReadNumber(value);
}

RawStream& RawStream::ReadU32(std::uint32_t& value)
{
    return ReadNumber(value);
}

RawStream& RawStream::ReadU64(std::uint64_t& value)
{
    return ReadNumber(value);
}

RawStream& RawStream::WriteU8(std::uint8_t value)
{
    WriteBytes(&value, 1, true);
    return *this;
}

RawStream& RawStream::WriteU16(std::uint16_t value)
{
    return WriteNumber(value);
}

RawStream& RawStream::WriteU32(std::uint32_t value)
{
    return WriteNumber(value);
}

RawStream& RawStream::WriteU64(std::uint64_t value)
{
    return WriteNumber(value);
}

std::uint64_t RawStream::ReadBytes(void* target, std::uint64_t count, bool exact)
{
    if (sink_->TakeHeld(target, count))
        return count;
    const std::uint64_t got = sink_->Read(target, count, exact);
    // Without exact, a short count is a normal result that the caller must check.
    if (got < count && exact)
        throw StreamShortfall(kShortReadText);
    return got;
}

void RawStream::WriteBytes(const void* source, std::uint64_t count, bool exact)
{
    const std::uint64_t put = sink_->Write(source, count, exact);
    if (put < count && exact)
        throw StreamShortfall(kShortWriteText);
}

std::uint64_t RawStream::GetPosition() const
{
    return sink_->GetPosition();
}

std::uint64_t RawStream::GetSize() const
{
    return sink_->GetSize();
}

std::uint64_t RawStream::Remaining() const
{
    const std::uint64_t size = GetSize();
    const std::uint64_t position = GetPosition();
    // A position past the end, as after a sink is cut shorter, gives 0; a plain subtraction would
    // wrap to a huge count.
    return position < size ? size - position : 0;
}

void RawStream::Seek(std::int32_t origin, std::int64_t offset)
{
    sink_->Seek(origin, offset);
}

void RawStream::RequireRemaining(std::uint64_t count) const
{
    if (count > Remaining())
        throw StreamShortfall(kShortReadText);
}

void RawStream::ReadShortString(char* buffer, std::size_t capacity)
{
    std::uint16_t stored = 0;
    ReadU16(stored);
    // The length is taken as signed: a stored 0x8000 or more turns negative and is refused.
    const auto length = static_cast<std::int16_t>(stored);
    if (length < 0)
        RaiseFailureText("A short string has a negative length.");
    // The NUL needs a byte of its own, so a capacity of 256 takes up to 255 characters. A longer
    // text is stepped over, which leaves the stream at whatever follows it.
    if (static_cast<std::size_t>(length) >= capacity) {
        Seek(1, length);
        buffer[0] = '\0';
        return;
    }
    ReadBytes(buffer, static_cast<std::uint64_t>(length), true);
    buffer[length] = '\0';
}

void RawStream::WriteShortString(const char* begin, const char* end)
{
    const auto length = static_cast<std::uint64_t>(end - begin);
    if (length > std::numeric_limits<std::uint16_t>::max())
        RaiseFailureText("A short string is longer than 65,535 bytes.");
    WriteU16(static_cast<std::uint16_t>(length));
    WriteBytes(begin, length, true);
}

void RawStream::ReadIntoBuffer(I_Buffer& buffer)
{
    BufferLock lock(buffer);
    ReadBytes(lock.Data(), buffer.GetSize(), true);
}

void RawStream::ReadSizedBuffer(I_Buffer& buffer)
{
    std::uint32_t length = 0;
    ReadU32(length);
    // A damaged length of 4,000,000,000 in a stream with 100 bytes left fails here, and the buffer
    // keeps its old size.
    RequireRemaining(length);
    buffer.Resize(length);
    ReadIntoBuffer(buffer);
}

std::shared_ptr<I_Buffer> RawStream::ReadNewBuffer(std::uint64_t size)
{
    RequireRemaining(size);
    auto buffer = CreateHandleBuffer(size);
    ReadIntoBuffer(*buffer);
    return buffer;
}

void RawStream::ReadIntoRegion(RegionProvider& provider, std::uint64_t count)
{
    Region<char> region;
    const std::uintptr_t token = provider.Acquire(count, region);
    const auto room = static_cast<std::uint32_t>(region.capacityEnd - region.begin);
    // With a count of 300 and room for 256, 256 bytes are read, notStored becomes 44 and the
    // stream skips 44, so it ends 300 bytes further on as if all had fitted.
    const std::uint64_t stored = std::min<std::uint64_t>(room, count);
    ReadBytes(region.begin, stored, true);
    region.filled = region.begin + stored;
    region.notStored = count - stored;
    if (stored < count)
        Seek(1, static_cast<std::int64_t>(count - stored));
    // Commit comes last, when filled and notStored are set; a read that throws never reaches it.
    if (token != 0)
        provider.Commit(token, region);
}

} // namespace hx::dm
