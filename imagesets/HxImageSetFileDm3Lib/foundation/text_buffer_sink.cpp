/*
 * Writes messages into a character buffer of fixed size through the region provider interface.
 * Acquire offers the room between the cursor and the end, FormatToProvider prints into it, and
 * Commit moves the cursor past what was filled, so successive messages follow one another. The
 * cursor belongs to the caller and is shared by reference.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_buffer_sink.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace hx::dm {
namespace {

constexpr std::uint64_t kFormatRoom = 256;

} // namespace

// The count is ignored: the caller gets whatever room is left, possibly none, and has to check it.
std::uintptr_t TextBufferSink::Acquire(std::uint64_t, Region<char>& region)
{
    region.begin = cursor_.cursor;
    region.filled = cursor_.cursor;
    region.capacityEnd = cursor_.end;
    return reinterpret_cast<std::uintptr_t>(this);
}

void TextBufferSink::Commit(std::uintptr_t, Region<char>& region)
{
    cursor_.cursor = region.filled;
}

// Starts over at the beginning, so earlier messages are lost, and the cursor ends after the copied
// part.
std::uint64_t TextBufferSink::Assign(Range range)
{
    const auto count =
        std::min(range.size(), static_cast<std::size_t>(cursor_.end - cursor_.begin));
    std::copy_n(range.data(), count, cursor_.begin);
    cursor_.cursor = cursor_.begin + count;
    return count;
}

TextBufferSink::Range TextBufferSink::View() const
{
    return {cursor_.begin, static_cast<std::size_t>(cursor_.cursor - cursor_.begin)};
}

void FormatToProvider(RegionProvider& provider, const char* format, ...)
{
    Region<char> region;
    const std::uintptr_t token = provider.Acquire(kFormatRoom, region);
    const std::size_t space = static_cast<std::size_t>(region.capacityEnd - region.filled);
    if (space > 0) {
        va_list arguments;
        va_start(arguments, format);
        const int result = std::vsnprintf(region.filled, space, format, arguments);
        va_end(arguments);
        // vsnprintf returns the length of the whole message even when it cuts it. With a space of
        // 10 and a message of 15, `filled` moves by 9, leaving the terminator outside the text.
        if (result >= 0)
            region.filled += std::min(static_cast<std::size_t>(result), space - 1);
    }
    if (token != 0)
        provider.Commit(token, region);
}

void DescribeError(std::int32_t code, std::uint64_t parameter, TextBufferSink& sink)
{
    const std::string text = DescribeError(code, parameter);
    sink.Assign({text.data(), text.size()});
}

} // namespace hx::dm
