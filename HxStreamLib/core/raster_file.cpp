/*
 * Gives a file one buffer that serves either reading ahead or collecting writes, and readEnd_
 * tells which: it is above 0 only while the buffer holds bytes that were read. The logical
 * position is bufferStart_ plus cursor_ in both states. Every change of state or place goes
 * through RestartAt, which first writes what waits.
 */
#include "HxStreamLib/core/raster_file.h"

#include "platform/base/error.h"

#include <algorithm>

namespace hx::stream {

CHxRasterFile::CHxRasterFile(const std::filesystem::path& path, File::Mode mode)
    : file_(path, mode, STG_E_FILENOTFOUND),
      readOnly_(mode == File::Mode::Read),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize))
{
    // Only a file that is just read keeps its length; one that can be written may grow.
    if (const std::optional<std::uint64_t> size = file_.SizeWhenOpened(); size && readOnly_)
        readLength_ = static_cast<std::int64_t>(*size);
}

std::int64_t CHxRasterFile::Size() const
{
    if (readOnly_) {
        if (!readLength_)
            readLength_ = file_.Size();
        return *readLength_;
    }
    // Waiting bytes may reach beyond the end of the file on disk, so the position counts as a
    // possible end.
    const bool writing = readEnd_ == 0 && cursor_ > 0;
    return std::max<std::int64_t>(file_.Size(), writing ? Position() : 0);
}

std::int64_t CHxRasterFile::SeekBuffered(std::int64_t offset, From origin)
{
    const std::int64_t base = origin == From::Begin ? 0 : origin == From::End ? Size() : Position();
    std::int64_t target = 0;
    Require(!__builtin_add_overflow(base, offset, &target) && target >= 0, STG_E_SEEKERROR);

    // The end of the buffer counts as inside. With 200 bytes read from 1000, a seek to 1200 keeps
    // the buffer, and the next read refills it.
    if (readEnd_ > 0 && target >= bufferStart_ && std::uint64_t(target - bufferStart_) <= readEnd_)
        cursor_ = target - bufferStart_;
    else if (target != Position())
        RestartAt(target);
    return target;
}

void CHxRasterFile::ReadBuffered(MutableByteSpan target)
{
    Require(ReadSome(target) == target.size(), STG_E_READFAULT, "The file ends too early.");
}

std::size_t CHxRasterFile::ReadSome(MutableByteSpan target)
{
    const auto takeBuffered = [&](MutableByteSpan part) {
        const std::size_t count = std::min(part.size(), readEnd_ - cursor_);
        std::copy_n(buffer_.get() + cursor_, count, part.data());
        cursor_ += count;
        return count;
    };
    // While bytes wait to be written readEnd_ is 0, and readEnd_ - cursor_ would wrap around to a
    // huge count.
    const std::size_t done = readEnd_ > 0 ? takeBuffered(target) : 0;
    if (done == target.size())
        return done;

    const MutableByteSpan rest = target.subspan(done);
    RestartAt(Position());
    // RestartAt may have set the code for a failed write, so the code for reading is set after it.
    file_.SetErrorCode(STG_E_READFAULT);
    // A large rest goes straight into the target and leaves the buffer empty. A smaller one is
    // covered by a single fill unless the file ends.
    if (rest.size() >= kBufferSize) {
        const std::size_t count = file_.ReadSomeAt(bufferStart_, rest);
        bufferStart_ += count;
        return done + count;
    }
    readEnd_ = file_.ReadSomeAt(bufferStart_, {buffer_.get(), FillLength()});
    return done + takeBuffered(rest);
}

std::size_t CHxRasterFile::FillLength() const
{
    // Asking for no more than the known length spares a read that only finds the end. Beyond it,
    // the file is asked again, since it may have grown.
    if (readOnly_ && bufferStart_ < Size())
        return static_cast<std::size_t>(std::min<std::int64_t>(kBufferSize, Size() - bufferStart_));
    return kBufferSize;
}

void CHxRasterFile::WriteBuffered(ByteSpan bytes)
{
    // Bytes read ahead are dropped, so that new ones are collected from the logical position and
    // not from where the buffer began.
    if (readEnd_ > 0)
        RestartAt(Position());
    while (!bytes.empty()) {
        const std::size_t count = std::min(bytes.size(), kBufferSize - cursor_);
        std::copy_n(bytes.data(), count, buffer_.get() + cursor_);
        cursor_ += count;
        bytes = bytes.subspan(count);
        if (cursor_ == kBufferSize)
            FlushWriteBuffer();
    }
}

void CHxRasterFile::FlushWriteBuffer()
{
    RestartAt(Position());
}

void CHxRasterFile::Close()
{
    FlushWriteBuffer();
    file_.SetErrorCode(STG_E_WRITEFAULT);
    file_.Close();
}

void CHxRasterFile::RestartAt(std::int64_t position)
{
    if (readEnd_ == 0 && cursor_ > 0) {
        file_.SetErrorCode(STG_E_WRITEFAULT);
        // This comes before the reset below, because bufferStart_ and cursor_ still say where the
        // bytes belong and how many there are.
        file_.WriteAt(bufferStart_, {buffer_.get(), cursor_});
    }
    bufferStart_ = position;
    cursor_ = 0;
    readEnd_ = 0;
}

} // namespace hx::stream
