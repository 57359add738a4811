#include "HxStreamLib/formats/fits/cfitsio/gzip_tile.h"

#include "platform/base/scope.h"

#include <zlib.h>

#include <array>
#include <limits>

namespace hx::stream {
namespace {

/// Takes a gzip or a zlib header.
constexpr int kAnyHeaderWindow = 15 + 32;

} // namespace

bool InflatesWithin(ByteSpan tile, std::uint64_t most)
{
    if (tile.size() > std::numeric_limits<uInt>::max())
        return false;
    z_stream stream{};
    if (inflateInit2(&stream, kAnyHeaderWindow) != Z_OK)
        return false;
    const ScopeExit end([&] { inflateEnd(&stream); });
    stream.next_in = const_cast<Bytef*>(tile.data());
    stream.avail_in = static_cast<uInt>(tile.size());

    std::array<Bytef, 1 << 14> scratch;
    std::uint64_t inflated = 0;
    for (;;) {
        stream.next_out = scratch.data();
        stream.avail_out = scratch.size();
        const int status = inflate(&stream, Z_NO_FLUSH);
        inflated += scratch.size() - stream.avail_out;
        if (inflated > most)
            return false;
        // CFITSIO takes a stream that is cut short for one that wants a larger buffer, and
        // enlarges its buffer without end.
        if (status != Z_OK)
            return status == Z_STREAM_END;
    }
}

} // namespace hx::stream
