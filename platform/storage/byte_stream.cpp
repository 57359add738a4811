/*
 * Turns the partial, ULONG-sized transfers of IStream into calls that either finish or throw.
 * ReadSome and Write loop over blocks of at most 1 MiB, and the exact reads and both copies are
 * built on them. The wrapper keeps no position of its own: transfers go on from wherever the
 * stream stands, so Size and Position are asked of the stream each time.
 */
#include "platform/storage/byte_stream.h"

#include "platform/base/numeric.h"
#include "platform/files/file.h"
#include "platform/storage/stream_object.h"

#include <algorithm>
#include <memory>

namespace hx {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

ULONG BlockOf(std::uint64_t count)
{
    // The cap comes before the cast, so a count above 32 bits cannot be truncated: 5 GiB gives 1
    // MiB, not the 1 GiB left in its low bits.
    return static_cast<ULONG>(std::min<std::uint64_t>(count, kBlockSize));
}

class MemoryContent final : public StreamContent {
public:
    explicit MemoryContent(Bytes bytes) : bytes_(std::move(bytes)) {}

    std::uint64_t Size() const override { return bytes_.size(); }
    void Resize(std::uint64_t size) override { bytes_.resize(size); }

    // Offset and length must lie within Size(), since neither this nor WriteAt grows the content;
    // Resize has to come first.
    void ReadAt(std::uint64_t offset, MutableByteSpan target) const override
    {
        std::ranges::copy(ByteSpan(bytes_).subspan(offset, target.size()), target.begin());
    }

    void WriteAt(std::uint64_t offset, ByteSpan bytes) override
    {
        std::ranges::copy(bytes, bytes_.data() + offset);
    }

private:
    Bytes bytes_;
};

template <class Source, class Target>
std::uint64_t CopyRest(Source& source, Target& target)
{
    // Only what is read into it is ever written out, so it need not be cleared.
    const auto memory = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    const MutableByteSpan block(memory.get(), kBlockSize);
    std::uint64_t total = 0;
    while (const std::size_t count = source.ReadSome(block)) {
        target.Write(block.first(count));
        total += count;
    }
    return total;
}

} // namespace

ByteStream ByteStream::InMemory(Bytes content)
{
    return MakeStream(std::make_shared<MemoryContent>(std::move(content)), {}, STGM_READWRITE);
}

std::uint64_t ByteStream::Size() const
{
    STATSTG statistics{};
    Check(stream_->Stat(&statistics, STATFLAG_NONAME));
    return statistics.cbSize;
}

std::uint64_t ByteStream::Position() const
{
    ULONGLONG position = 0;
    Check(stream_->Seek(0, STREAM_SEEK_CUR, &position));
    return position;
}

void ByteStream::Seek(std::uint64_t position) const
{
    Check(stream_->Seek(Narrow<LONGLONG>(position, STG_E_SEEKERROR), STREAM_SEEK_SET, nullptr));
}

std::size_t ByteStream::ReadSome(MutableByteSpan target) const
{
    std::size_t total = 0;
    while (total < target.size()) {
        ULONG done = 0;
        // A stream may hand over fewer bytes than asked for before its end, so only a read of zero
        // bytes ends the loop early.
        Check(stream_->Read(target.data() + total, BlockOf(target.size() - total), &done));
        if (done == 0)
            break;
        total += done;
    }
    return total;
}

void ByteStream::Read(MutableByteSpan target) const
{
    Require(ReadSome(target) == target.size(), STG_E_READFAULT);
}

Bytes ByteStream::Read(std::uint64_t count) const
{
    const std::uint64_t size = Size();
    // The smaller of size and position is subtracted, because a position may lie past the end and
    // the unsigned difference would wrap: size 10 at position 15 leaves 0, and a count of 1
    // throws.
    Require(count <= size - std::min(size, Position()), STG_E_READFAULT);
    Bytes bytes(count);
    Read(bytes);
    return bytes;
}

Bytes ByteStream::ReadAll() const
{
    Seek(0);
    return Read(Size());
}

void ByteStream::Write(ByteSpan bytes) const
{
    while (!bytes.empty()) {
        const ULONG block = BlockOf(bytes.size());
        ULONG done = 0;
        Check(stream_->Write(bytes.data(), block, &done));
        Require(done == block, STG_E_WRITEFAULT);
        bytes = bytes.subspan(block);
    }
}

std::uint64_t ByteStream::CopyTo(File& file) const
{
    return CopyRest(*this, file);
}

std::uint64_t ByteStream::CopyFrom(File& file) const
{
    return CopyRest(file, *this);
}

} // namespace hx
