#pragma once

// A fixed character buffer as storage for formatted messages.

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/region_provider.h"

namespace hx::dm {

/// Hands out the room after a cursor, and keeps what is committed there.
class TextBufferSink final : public RegionProvider {
public:
    explicit TextBufferSink(TextCursor& cursor) : cursor_(cursor) {}

    std::uintptr_t Acquire(std::uint64_t count, Region<char>& region) override;
    void Commit(std::uintptr_t token, Region<char>& region) override;
    /// Copies as much of the range as the buffer holds, from its start.
    std::uint64_t Assign(Range range) override;
    Range View() const override;

private:
    TextCursor& cursor_;
};

/// Formats printf-style into a provider's region of 256 characters.
void FormatToProvider(RegionProvider& provider, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/// The message of an error, into the sink.
void DescribeError(std::int32_t code, std::uint64_t parameter, TextBufferSink& sink);

} // namespace hx::dm
