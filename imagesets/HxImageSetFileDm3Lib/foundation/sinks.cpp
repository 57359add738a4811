/*
 * Implements a file sink with a read buffer, and a base sink whose default operations raise an
 * error. The buffer holds bufferLength_ bytes of the file from bufferStart_, and held_ points at
 * the next unread one. While held_ is set it is the true position and position_ may lag, so a
 * method calls SyncPosition first, then drops the held range before it changes the buffer or the
 * file. HoldFromPosition sets the range again where the buffer is still valid. Transfers pass
 * explicit offsets to pread and pwrite, so the descriptor's own position plays no part.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace hx::dm {
namespace {

constexpr std::size_t kBufferSize = 64 << 10;
/// A probe of a file's first bytes reads no more than it needs: the buffer's reads start at this
/// size and double up to the whole buffer.
constexpr std::size_t kFirstRefill = 4 << 10;
/// The largest run that one system call writes.
constexpr std::uint64_t kWritePiece = 0xFFFFFFFFull;

[[noreturn]] void RaiseNotProvided()
{
    RaiseError(kNotProvided, 1);
}

[[noreturn]] void RaiseLastOsError()
{
    ReportOsError(static_cast<std::uint32_t>(errno), 1);
    RaiseError(kSystemError, 0);
}

} // namespace

std::uint64_t AbstractSink::GetPosition()
{
    RaiseNotProvided();
}

std::uint64_t AbstractSink::GetSize()
{
    RaiseNotProvided();
}

std::uint64_t AbstractSink::Read(void*, std::uint64_t, bool)
{
    RaiseNotProvided();
}

void AbstractSink::Seek(std::int32_t, std::int64_t)
{
    RaiseNotProvided();
}

void AbstractSink::SetSize(std::uint64_t)
{
    RaiseNotProvided();
}

std::uint64_t AbstractSink::Write(const void*, std::uint64_t, bool)
{
    RaiseNotProvided();
}

std::uint64_t AbstractSink::WriteBuffer(const std::shared_ptr<I_Buffer>& buffer,
                                        std::uint64_t maximum)
{
    // The lock spans the write, which takes the bytes straight from the buffer's memory; a maximum
    // above the buffer's size is cut to it.
    BufferLock lock(*buffer);
    return Write(lock.Data(), std::min(maximum, buffer->GetSize()), true);
}

// The file is borrowed and must outlive the sink.
FileSinkObj::FileSinkObj(const File& file) : file_(&file) {}

FileSinkObj::FileSinkObj(File&& file) : owned_(std::move(file)), file_(&owned_) {}

void FileSinkObj::SyncPosition()
{
    if (held_ != nullptr)
        position_ = bufferStart_ + static_cast<std::uint64_t>(held_ - buffer_.get());
}

void FileSinkObj::HoldFromPosition()
{
    // With bufferStart_ 4096 and bufferLength_ 8192, position 5000 is held from byte 904 on;
    // position 12288 is just past the buffer and holds nothing.
    if (position_ < bufferStart_ || position_ - bufferStart_ >= bufferLength_) {
        HoldNothing();
        return;
    }
    held_ = buffer_.get() + (position_ - bufferStart_);
    heldEnd_ = buffer_.get() + bufferLength_;
}

std::uint64_t FileSinkObj::GetPosition()
{
    SyncPosition();
    return position_;
}

std::uint64_t FileSinkObj::GetSize()
{
    // The system is asked once; afterwards Write and SetSize keep the cached size up to date.
    if (!sizeKnown_) {
        struct stat status {};
        if (::fstat(file_->Descriptor(), &status) != 0)
            RaiseLastOsError();
        size_ = static_cast<std::uint64_t>(status.st_size);
        sizeKnown_ = true;
    }
    return size_;
}

std::uint64_t FileSinkObj::ReadDirect(std::uint8_t* target, std::uint64_t offset,
                                      std::uint64_t count)
{
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint64_t chunk = std::min(count - done, kReadChunk);
        const ssize_t got =
            ::pread(file_->Descriptor(), target + done, chunk, static_cast<off_t>(offset + done));
        if (got < 0) {
            // A signal interrupted the call before it moved anything, so the same piece is asked
            // for again.
            if (errno == EINTR)
                continue;
            RaiseLastOsError();
        }
        if (got == 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

bool FileSinkObj::Refill()
{
    if (buffer_ == nullptr) {
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
        refillSize_ = kFirstRefill;
    } else {
        // Successive refills ask for 4, 8, 16, 32 and then 64 KiB each.
        refillSize_ = std::min(refillSize_ * 2, kBufferSize);
    }
    // A read that fails leaves nothing in the buffer rather than the old bytes at a new place.
    bufferLength_ = 0;
    bufferStart_ = position_;
    bufferLength_ = static_cast<std::size_t>(ReadDirect(buffer_.get(), position_, refillSize_));
    return bufferLength_ > 0;
}

std::uint64_t FileSinkObj::Read(void* buffer, std::uint64_t count, bool /*exact*/)
{
    SyncPosition();
    // The buffer may be refilled, and a failure leave the position where it is.
    HoldNothing();
    const std::uint64_t done = ReadAtPosition(buffer, count);
    HoldFromPosition();
    return done;
}

std::uint64_t FileSinkObj::ReadAtPosition(void* buffer, std::uint64_t count)
{
    // Most reads are of a number or a label that the buffer holds whole.
    const std::uint64_t into = position_ - bufferStart_;
    if (count == 0)
        return 0;
    // The first test guards the offset, which wraps when the position lies before the buffer;
    // comparing with the bytes left avoids a sum that could overflow.
    if (position_ >= bufferStart_ && into < bufferLength_ && count <= bufferLength_ - into) {
        std::memcpy(buffer, buffer_.get() + into, count);
        position_ += count;
        return count;
    }
    auto* target = static_cast<std::uint8_t*>(buffer);
    std::uint64_t done = 0;
    while (done < count) {
        const bool buffered = position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_;
        if (buffered) {
            const std::uint64_t at = position_ - bufferStart_;
            const std::uint64_t chunk = std::min(count - done, bufferLength_ - at);
            std::memcpy(target + done, buffer_.get() + at, chunk);
            done += chunk;
            position_ += chunk;
            continue;
        }
        // A large run goes straight into the caller's memory.
        if (count - done >= kBufferSize) {
            // A read of 102,400 bytes with the first 4,096 buffered copies those, then reads the
            // remaining 98,304 here. ReadDirect returns short only at the end of the file, so the
            // loop is done either way.
            const std::uint64_t got = ReadDirect(target + done, position_, count - done);
            done += got;
            position_ += got;
            break;
        }
        if (!Refill())
            break;
    }
    return done;
}

void FileSinkObj::Seek(std::int32_t origin, std::int64_t offset)
{
    SyncPosition();
    const std::uint64_t base = origin == 0 ? 0 : origin == 1 ? position_ : GetSize();
    // A negative offset works by unsigned wraparound: from base 100, -30 gives 70, while -130
    // gives a value far above 100 and is caught as wrapped.
    const std::uint64_t target = base + static_cast<std::uint64_t>(offset);
    const bool wrapped = offset < 0 ? target > base : target < base;
    if (origin < 0 || origin > 2 || wrapped) {
        ReportOsError(EINVAL, 1);
    }
    // The end itself is a valid position.
    if (target > GetSize())
        RaiseError(kSeekPastEnd, 0);
    position_ = target;
    HoldFromPosition();
}

void FileSinkObj::SetSize(std::uint64_t size)
{
    SyncPosition();
    HoldNothing();
    if (::ftruncate(file_->Descriptor(), static_cast<off_t>(size)) != 0)
        RaiseLastOsError();
    size_ = size;
    sizeKnown_ = true;
    // The buffered bytes may no longer match the resized file. The position stays, even beyond a
    // new, smaller end.
    bufferLength_ = 0;
}

std::uint64_t FileSinkObj::Write(const void* buffer, std::uint64_t count, bool /*exact*/)
{
    SyncPosition();
    HoldNothing();
    const auto* source = static_cast<const std::uint8_t*>(buffer);
    // The write may replace bytes that the buffer holds, so later reads must fetch them anew.
    bufferLength_ = 0;
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint64_t chunk = std::min(count - done, kWritePiece);
        const ssize_t put = ::pwrite(file_->Descriptor(), source + done, chunk,
                                     static_cast<off_t>(position_ + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            RaiseLastOsError();
        }
        // A write that makes no progress reports the short count.
        if (put == 0)
            break;
        done += static_cast<std::uint64_t>(put);
    }
    // Moved only after the loop, so a write that raises leaves the position where it was.
    position_ += done;
    if (sizeKnown_)
        size_ = std::max(size_, position_);
    return done;
}

} // namespace hx::dm
