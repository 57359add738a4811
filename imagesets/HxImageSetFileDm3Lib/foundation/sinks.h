#pragma once

// Positioned byte stores under the DM streams.

#include "platform/files/file.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace hx::dm {

class I_Buffer;

/// A store of bytes with a position. A store that lacks an operation raises 28801 for it.
class AbstractSink {
public:
    virtual ~AbstractSink() = default;

    virtual std::uint64_t GetPosition();
    virtual std::uint64_t GetSize();
    /// Fewer bytes than asked only at the end; `exact` is for the caller to judge.
    virtual std::uint64_t Read(void* buffer, std::uint64_t count, bool exact);
    /// Origin 0 from the start, 1 from the position, 2 from the end.
    virtual void Seek(std::int32_t origin, std::int64_t offset);
    virtual void SetSize(std::uint64_t size);
    virtual std::uint64_t Write(const void* buffer, std::uint64_t count, bool exact);

    /// Writes the smaller of `maximum` and the buffer's size from the buffer's data.
    std::uint64_t WriteBuffer(const std::shared_ptr<I_Buffer>& buffer, std::uint64_t maximum);

    /// Reads `count` bytes from the position on without a call, where the sink holds them all in
    /// memory already: false, with nothing read, otherwise. A number or a label of a file is
    /// read this way.
    bool TakeHeld(void* target, std::size_t count)
    {
        if (count == 0 || count > static_cast<std::size_t>(heldEnd_ - held_))
            return false;
        std::memcpy(target, held_, count);
        held_ += count;
        return true;
    }

protected:
    /// The bytes that the sink holds in memory from its position on, which TakeHeld reads: a
    /// sink that offers them counts the position from where they begin. Both null where it holds
    /// none.
    const std::uint8_t* held_ = nullptr;
    const std::uint8_t* heldEnd_ = nullptr;
};

/// A file as a sink. Reads go through a buffer of its own, so that reading a field costs no
/// system call; a seek past the end of the file raises 38.
class FileSinkObj : public AbstractSink {
public:
    /// The reader's own file record keeps `file`, which must outlive the sink.
    explicit FileSinkObj(const File& file);
    /// Owns the file.
    explicit FileSinkObj(File&& file);

    std::uint64_t GetPosition() override;
    std::uint64_t GetSize() override;
    std::uint64_t Read(void* buffer, std::uint64_t count, bool exact) override;
    void Seek(std::int32_t origin, std::int64_t offset) override;
    void SetSize(std::uint64_t size) override;
    std::uint64_t Write(const void* buffer, std::uint64_t count, bool exact) override;

    /// The largest run that one system call reads.
    static constexpr std::uint64_t kReadChunk = 256ull << 20;

private:
    std::uint64_t ReadDirect(std::uint8_t* target, std::uint64_t offset, std::uint64_t count);
    bool Refill();
    std::uint64_t ReadAtPosition(void* buffer, std::uint64_t count);
    /// Takes into the position what TakeHeld has read since.
    void SyncPosition();
    /// Offers the rest of the buffer from the position on to TakeHeld.
    void HoldFromPosition();
    void HoldNothing() { held_ = heldEnd_ = nullptr; }

    File owned_;
    const File* file_;
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;
    bool sizeKnown_ = false;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t refillSize_ = 0;
    std::uint64_t bufferStart_ = 0; ///< The file offset of buffer_[0].
    std::size_t bufferLength_ = 0;
};

} // namespace hx::dm
