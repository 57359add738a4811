#include "platform/jpeg2000/code_stream.h"

#include "platform/base/byte_reader.h"
#include "platform/files/file.h"

#include <fmt/format.h>
#include <sys/mman.h>

#include <algorithm>

namespace hx::jpeg2000 {
namespace {

using namespace std::literals;

constexpr std::uint16_t kStartOfCodeStream = 0xFF4F;
constexpr std::uint16_t kCodingStyle = 0xFF52;
constexpr std::uint16_t kImageAndTileSize = 0xFF51;
constexpr std::uint16_t kStartOfTile = 0xFF90;
/// Every tile has a tile-part at least: its header and the start of its data.
constexpr std::uint64_t kLeastTileBytes = 12 + 2;
constexpr std::string_view kJp2Signature = "\0\0\0\x0CjP  \r\n\x87\n"sv;

} // namespace

bool AppliesComponentTransform(ByteSpan codeStream)
{
    try {
        ByteReader in(codeStream, ByteOrder::Big);
        if (in.U16() != kStartOfCodeStream)
            return false;
        // The main header is a row of marker segments, each with its length, up to the first tile.
        for (;;) {
            const std::uint16_t marker = in.U16();
            if (marker == kStartOfTile)
                return false;
            const std::uint16_t length = in.U16();
            ByteReader segment = in.Sub(length - 2u);
            if (marker == kCodingStyle) {
                segment.Skip(1 + 1 + 2); // the style, the progression order, the layers
                return segment.U8() != 0;
            }
        }
    } catch (const Error&) {
        return false;
    }
}

void CheckTileGrid(ByteSpan start, std::uint64_t size)
{
    ByteReader in(start, ByteOrder::Big);
    // What is no code stream, or has no sound grid, is the codec's to refuse.
    if (start.size() < kTileGridBytes || in.U16() != kStartOfCodeStream ||
        in.U16() != kImageAndTileSize)
        return;
    in.Skip(2 + 2); // the length, the capabilities
    const std::uint64_t right = in.U32(), bottom = in.U32();
    in.Skip(4 + 4); // the image's offset
    const std::uint64_t tileWidth = in.U32(), tileHeight = in.U32();
    const std::uint64_t gridLeft = in.U32(), gridTop = in.U32();
    if (tileWidth == 0 || tileHeight == 0 || gridLeft >= right || gridTop >= bottom)
        return;
    const std::uint64_t columns = (right - gridLeft + tileWidth - 1) / tileWidth;
    const std::uint64_t rows = (bottom - gridTop + tileHeight - 1) / tileHeight;
    // Each factor is below 2^32, so the product cannot overflow.
    Require(columns * rows <= size / kLeastTileBytes, E_FAIL,
            fmt::format("The code stream of {} bytes claims {} x {} tiles.", size, columns, rows));
}

bool IsJp2File(ByteSpan bytes)
{
    return bytes.size() >= kJp2Signature.size() &&
           std::ranges::equal(bytes.first(kJp2Signature.size()), kJp2Signature,
                              [](std::uint8_t a, char b) { return a == std::uint8_t(b); });
}

File MemoryFile(ByteSpan bytes)
{
    const int descriptor = memfd_create("jp2", MFD_CLOEXEC);
    Require(descriptor >= 0, E_OUTOFMEMORY);
    File file(descriptor, {});
    file.WriteAt(0, bytes);
    return file;
}

} // namespace hx::jpeg2000
