#include "platform/jpeg2000/code_stream.h"

#include "platform/base/byte_reader.h"
#include "platform/files/file.h"

#include <sys/mman.h>

#include <algorithm>

namespace hx::jpeg2000 {
namespace {

using namespace std::literals;

constexpr std::uint16_t kStartOfCodeStream = 0xFF4F;
constexpr std::uint16_t kCodingStyle = 0xFF52;
constexpr std::uint16_t kStartOfTile = 0xFF90;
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
