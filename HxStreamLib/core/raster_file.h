#pragma once

#include "platform/files/file.h"

#include <optional>

namespace hx::stream {

/// A file with a buffer, for codecs that read and write a few bytes at a time.
///
/// A file that cannot be opened throws STG_E_FILENOTFOUND, a failed or short read STG_E_READFAULT,
/// a failed write STG_E_WRITEFAULT, and a position before the start STG_E_SEEKERROR.
class CHxRasterFile {
public:
    enum class From { Begin, Current, End };

    explicit CHxRasterFile(const std::filesystem::path& path, File::Mode mode = File::Mode::Read);

    /// The length of the file, with the bytes that wait to be written.
    std::int64_t Size() const;
    std::int64_t Position() const { return bufferStart_ + cursor_; }
    /// The size and date of a file that existed when it was opened.
    const std::optional<FileStatus>& StatusWhenOpened() const { return file_.StatusWhenOpened(); }

    /// Returns the new position, which may lie beyond the end.
    std::int64_t SeekBuffered(std::int64_t offset, From origin = From::Begin);

    /// Copies what there is, and then throws if that was less than `target` holds.
    void ReadBuffered(MutableByteSpan target);
    /// Reads less than `target` holds only at the end of the file.
    std::size_t ReadSome(MutableByteSpan target);

    std::uint8_t ReadByte()
    {
        return cursor_ < readEnd_ ? buffer_[cursor_++] : Read<std::uint8_t>();
    }

    template <class Number>
    Number Read(ByteOrder order = ByteOrder::Little)
    {
        std::uint8_t bytes[sizeof(Number)];
        ReadBuffered(bytes);
        return Load<Number>(bytes, order);
    }

    void WriteBuffered(ByteSpan bytes);
    void FlushWriteBuffer();

    /// Call this after writing: the destructor drops what is still in the buffer.
    void Close();

private:
    static constexpr std::size_t kBufferSize = 32768;

    /// How much to read into the buffer.
    std::size_t FillLength() const;
    /// Writes what waits, and empties the buffer at the given position.
    void RestartAt(std::int64_t position);

    File file_;
    /// The length of a file that is only read, as it was opened: codecs ask often.
    mutable std::optional<std::int64_t> readLength_;
    bool readOnly_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::int64_t bufferStart_ = 0;
    std::size_t cursor_ = 0;
    /// The end of the bytes that were read ahead; 0 while the buffer holds bytes to write.
    std::size_t readEnd_ = 0;
};

} // namespace hx::stream
