/*
 * Puts a COM stream with its own position over content that other streams may share. Read and
 * Write both run through Transfer, which checks the buffer, turns exceptions into result codes and
 * advances the position by what was moved. Growth, whether from Write or SetSize, passes the size
 * limit in Resize.
 */
#include "platform/storage/stream_object.h"

#include "platform/com/object.h"
#include "platform/com/task_memory.h"

#include <algorithm>
#include <limits>

namespace hx {
namespace {

/// The directory of a compound file has 32 bits for the size of a stream.
constexpr std::uint64_t kLargestStream = std::numeric_limits<std::uint32_t>::max();

class StreamObject final : public Implements<IStream> {
public:
    StreamObject(std::shared_ptr<StreamContent> content, std::u16string name, DWORD mode)
        : content_(std::move(content)), name_(std::move(name)), mode_(mode)
    {
    }

    HRESULT Read(void* buffer, ULONG count, ULONG* done) override
    {
        return Transfer(buffer, count, done, [&] {
            const std::uint64_t size = content_->Size();
            // With 100 bytes and position 90, a request for 20 gives 10. The inner minimum keeps
            // the subtraction from wrapping when the position lies past the end, and gives 0.
            const std::size_t available =
                std::min<std::uint64_t>(count, size - std::min(size, position_));
            if (available != 0)
                content_->ReadAt(position_, {static_cast<std::uint8_t*>(buffer), available});
            return static_cast<ULONG>(available);
        });
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* done) override
    {
        return Transfer(buffer, count, done, [&] {
            Require(AllowsWriting(mode_), STG_E_ACCESSDENIED);
            // Content can be written only within its size, so it grows first. Writing 10 bytes at
            // position 150 of a 100-byte stream makes it 160 long, with zeros in the gap.
            if (position_ + count > content_->Size())
                Resize(position_ + count);
            content_->WriteAt(position_, {static_cast<const std::uint8_t*>(buffer), count});
            return count;
        });
    }

    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position) override
    {
        return ToHResult([&] {
            Require(origin <= STREAM_SEEK_END, STG_E_INVALIDFUNCTION);
            const std::uint64_t starts[] = {0, position_, content_->Size()};
            LONGLONG target = 0;
            // Moving by -20 from 10 is refused and leaves the position alone; a target past the
            // end is allowed.
            const bool overflow = __builtin_add_overflow(starts[origin], move, &target);
            Require(!overflow && target >= 0, STG_E_INVALIDFUNCTION);
            position_ = static_cast<std::uint64_t>(target);
            if (position)
                *position = position_;
        });
    }

    HRESULT SetSize(ULONGLONG size) override
    {
        return ToHResult([&] {
            Require(AllowsWriting(mode_), STG_E_ACCESSDENIED);
            Resize(size);
        });
    }

    // Writes go straight to the content, so there is nothing to pass on.
    HRESULT Commit(DWORD) override { return S_OK; }

    HRESULT Stat(STATSTG* statistics, DWORD flags) override
    {
        return ToHResult([&] {
            Require(statistics, STG_E_INVALIDPOINTER);
            *statistics = {.type = STGTY_STREAM, .cbSize = content_->Size(), .grfMode = mode_};
            statistics->pwcsName = StatName(name_, flags);
        });
    }

private:
    template <class Move>
    HRESULT Transfer(const void* buffer, ULONG count, ULONG* done, Move move)
    {
        // Stays 0 if the transfer throws, so a failed call neither moves the position nor reports
        // bytes. A count of 0 succeeds before the buffer is looked at.
        ULONG moved = 0;
        const HRESULT result = ToHResult([&] {
            if (count == 0)
                return;
            Require(buffer, STG_E_INVALIDPOINTER);
            moved = move();
        });
        position_ += moved;
        if (done)
            *done = moved;
        return result;
    }

    void Resize(std::uint64_t size)
    {
        Require(size <= kLargestStream, STG_E_DOCFILETOOLARGE);
        content_->Resize(size);
    }

    std::shared_ptr<StreamContent> content_;
    std::u16string name_;
    DWORD mode_;
    std::uint64_t position_ = 0;
};

} // namespace

LPOLESTR StatName(std::u16string_view name, DWORD statFlags)
{
    // An empty name gives null, just as STATFLAG_NONAME does.
    return name.empty() || HasAny(statFlags, STATFLAG_NONAME) ? nullptr : AllocateTaskText(name);
}

ComPtr<IStream> MakeStream(std::shared_ptr<StreamContent> content, std::u16string name, DWORD mode)
{
    return Make<StreamObject>(std::move(content), std::move(name), mode);
}

} // namespace hx
