#include "HxStreamLib/formats/fits/cfitsio/hcompress_tile.h"

#include "platform/base/byte_reader.h"

namespace hx::stream {
namespace {

/// A mark of two bytes, then the two sides.
constexpr std::size_t kHeaderBytes = 10;
constexpr std::size_t kMarkBytes = 2;

} // namespace

bool HcompressHeaderFits(ByteSpan tile, std::int64_t pixels)
{
    if (tile.size() < kHeaderBytes)
        return false;
    ByteReader in(tile, ByteOrder::Big);
    in.Skip(kMarkBytes);
    const std::int64_t columns = in.I32();
    const std::int64_t rows = in.I32();
    return columns >= 1 && rows >= 1 && columns * rows <= pixels;
}

} // namespace hx::stream
