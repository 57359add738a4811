#pragma once

#include "platform/files/file.h"

#include <array>
#include <string>
#include <vector>

struct tiff;

namespace hx::tiff {

/// A file as libtiff sees it. Seeking costs no system call, the many small reads of a directory
/// share one, so do libtiff's writes that follow one another, such as the strips of a row each of
/// an uncompressed image, and libtiff's messages come here in place of standard error.
class ClientFile {
public:
    explicit ClientFile(File file);
    ClientFile(const ClientFile&) = delete;
    ClientFile& operator=(const ClientFile&) = delete;

    /// A handle that must be closed before this object goes; null if libtiff refuses the file.
    ::tiff* OpenHandle(const char* mode);

    std::uint64_t Size() const { return size_; }

    /// Reads less than `target` holds only at the end of the file.
    std::size_t ReadSomeAt(std::uint64_t offset, MutableByteSpan target);

    /// Every value of a few bytes that is read between KeepValues and StopKeeping stays in memory,
    /// and after UseKeptValues is read from there until ForgetValues: the counts and the links of
    /// the directories, which libtiff reads again when it walks the chain.
    void KeepValues();
    void StopKeeping();
    void UseKeptValues() { usingKept_ = true; }
    void ForgetValues();

    /// Writes beside libtiff, which learns of the new size.
    void WriteAt(std::uint64_t offset, ByteSpan bytes);
    /// Writes what libtiff has written and still waits in memory, which reads and writes beside
    /// libtiff do first themselves. A writer calls it when it has written all that it means to.
    void Flush();
    /// Lengthens the file by `bytes` that read as zeros until they are written; returns where they
    /// start.
    std::uint64_t Extend(std::uint64_t bytes);

    /// From now on libtiff's writes fail, so closing adds no directory that was left unfinished.
    void EndWriting() { writable_ = false; }

    /// Throws `summary`, followed by what libtiff or the system has said since ForgetMessage.
    [[noreturn]] void Fail(std::string_view summary) const;
    void ForgetMessage()
    {
        message_.clear();
        damaged_ = false;
    }
    /// Whether a decoder has said since ForgetMessage that it met damaged data, which it decoded as
    /// best it could; its warning is then the message.
    bool HeardOfDamage() const { return damaged_; }

private:
    struct Callbacks;

    /// Writes after what waits, if the bytes continue it, or else after writing that.
    void WriteBehind(std::uint64_t offset, ByteSpan bytes);
    void WriteThrough(std::uint64_t offset, ByteSpan bytes);

    /// Bytes of the file held for small reads.
    struct Window {
        Bytes bytes;
        std::uint64_t offset = 0;

        bool Holds(std::uint64_t from, std::size_t count) const
        {
            return from >= offset && from + count <= offset + bytes.size();
        }
    };

    /// A value of a few bytes, read while they are kept.
    struct KeptValue {
        std::uint64_t offset;
        std::array<std::uint8_t, 8> bytes;
        std::uint8_t size;
    };

    /// A small read, which one of the windows serves.
    std::size_t ReadThroughWindows(std::uint64_t offset, MutableByteSpan target);
    /// Copies the kept value at `offset` to `target`, if it has as many bytes.
    bool TakeKeptValue(std::uint64_t offset, MutableByteSpan target) const;

    File file_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    bool writable_ = true;
    /// The one read last first. Some writers give every directory of a stack the values that
    /// follow the first one, and so a window stays on them while the other moves along the stack.
    std::array<Window, 2> windows_;
    /// In the order read while they are kept, and then by offset.
    std::vector<KeptValue> kept_;
    bool keeping_ = false;
    bool usingKept_ = false;
    /// What libtiff has written at pendingOffset_ and the file does not hold yet.
    Bytes pending_;
    std::uint64_t pendingOffset_ = 0;
    std::string message_;
    bool damaged_ = false;
};

} // namespace hx::tiff
