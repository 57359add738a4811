#pragma once

#include "platform/base/byte_order.h"
#include "platform/base/hresult.h"
#include "platform/files/paths.h"

#include <filesystem>
#include <optional>

namespace hx {

/// An open file, unbuffered. Every failure throws, with the path and the reason as its detail.
/// The members that take an offset leave the position alone, so threads may share them.
class File {
public:
    enum class Mode {
        Read,      ///< An existing regular file.
        Update,    ///< An existing regular file, for reading and writing.
        Create,    ///< For reading and writing; an existing file is emptied.
        CreateNew, ///< For reading and writing; an existing file is an error.
    };

    /// A closed file.
    File() = default;

    /// A failure to open throws `failure` if one is given, else the system's code.
    explicit File(const std::filesystem::path& path, Mode mode = Mode::Read,
                  HRESULT failure = S_OK);

    /// Takes over an open descriptor.
    File(int descriptor, std::filesystem::path path);

    /// A closed file instead of an exception.
    static File TryOpen(const std::filesystem::path& path, Mode mode = Mode::Read);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();

    explicit operator bool() const { return descriptor_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }
    int Descriptor() const { return descriptor_; }

    /// From now on every failure, a short read included, throws this code instead of the system's.
    void SetErrorCode(HRESULT code) { errorCode_ = code; }

    std::uint64_t Size() const;
    /// What an existing file held when it was opened by its path, without asking again.
    std::optional<std::uint64_t> SizeWhenOpened() const
    {
        return statusWhenOpened_ ? std::optional(statusWhenOpened_->size) : std::nullopt;
    }
    /// Its size and date then.
    const std::optional<FileStatus>& StatusWhenOpened() const { return statusWhenOpened_; }

    /// Reads less than `target` holds only at the end of the file.
    std::size_t ReadSomeAt(std::uint64_t offset, MutableByteSpan target) const;
    void ReadAt(std::uint64_t offset, MutableByteSpan target) const;

    /// Checks `count` against the size of the file before it allocates.
    Bytes ReadAt(std::uint64_t offset, std::uint64_t count) const;
    void WriteAt(std::uint64_t offset, ByteSpan bytes);

    std::uint64_t Position() const { return position_; }
    void Seek(std::uint64_t position) { position_ = position; }
    std::size_t ReadSome(MutableByteSpan target);
    void Read(MutableByteSpan target);
    Bytes Read(std::uint64_t count);
    void Write(ByteSpan bytes);

    /// Cuts the file, or extends it with zeros.
    void Resize(std::uint64_t size);

    /// Call this after writing: the destructor cannot report a write that fails late.
    void Close();

private:
    [[noreturn]] void ThrowTruncated() const;

    int descriptor_ = -1;
    std::filesystem::path path_;
    std::uint64_t position_ = 0;
    HRESULT errorCode_ = S_OK;
    std::optional<FileStatus> statusWhenOpened_;
};

Bytes ReadWholeFile(const std::filesystem::path& path);

/// Nothing when the file cannot be opened.
std::optional<Bytes> TryReadWholeFile(const std::filesystem::path& path);

} // namespace hx
