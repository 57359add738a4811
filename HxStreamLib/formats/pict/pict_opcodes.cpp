#include "HxStreamLib/formats/pict/pict_opcodes.h"

#include "platform/base/error.h"

#include <algorithm>

namespace hx::stream {
namespace {

enum class Kind {
    Fixed,   ///< Nothing follows the fixed bytes.
    Shape,   ///< A 16-bit size that counts itself.
    Count8,  ///< A count of 8 bits and that many bytes.
    Count16, ///< The same with 16 bits ...
    Count32, ///< ... and with 32.
    Raster,
    QuickTime,
    End,
};

/// The opcodes after those of the previous entry, up to `last`.
struct OpcodeRange {
    std::uint16_t last;
    int fixedBytes;
    Kind kind = Kind::Fixed;
};

constexpr OpcodeRange kOpcodes[] = {
    // The clipping region, and the state of the pen and the text.
    {0x00, 0},
    {0x01, 0, Kind::Shape},
    {0x02, 8},
    {0x03, 2},
    {0x04, 1},
    {0x05, 2},
    {0x07, 4},
    {0x08, 2},
    {0x0A, 8},
    {0x0C, 4},
    {0x0D, 2},
    {0x0F, 4},
    {0x10, 8},
    {0x11, 1},
    {0x14, 6},
    {0x16, 2},
    {0x19, 0},
    {0x1B, 6},
    {0x1C, 0},
    {0x1D, 6},
    {0x1E, 0},
    {0x1F, 6},
    // Lines and text.
    {0x20, 8},
    {0x21, 4},
    {0x22, 6},
    {0x23, 2},
    {0x27, 0, Kind::Count16},
    {0x28, 4, Kind::Count8},
    {0x2A, 1, Kind::Count8},
    {0x2B, 2, Kind::Count8},
    {0x2F, 1, Kind::Count8},
    // Rectangles, rounded ones, ovals, arcs, polygons and regions: a new one, then the same again.
    {0x37, 8},
    {0x3F, 0},
    {0x47, 8},
    {0x4F, 0},
    {0x57, 8},
    {0x5F, 0},
    {0x67, 12},
    {0x6F, 4},
    {0x77, 0, Kind::Shape},
    {0x7F, 0},
    {0x87, 0, Kind::Shape},
    {0x8F, 0},
    // Pixels.
    {0x91, 0, Kind::Raster},
    {0x97, 0, Kind::Count16},
    {0x9B, 0, Kind::Raster},
    {0x9F, 0, Kind::Count16},
    // Comments, the header of version 2 and what is reserved.
    {0xA0, 2},
    {0xA1, 2, Kind::Count16},
    {0xAF, 0, Kind::Count16},
    {0xCF, 0},
    {0xFE, 0, Kind::Count32},
    {0xFF, 0, Kind::End},
    {0x01FF, 2},
    {0x0BFF, 4},
    {0x7EFF, 24},
    {0x7FFF, 254},
    {0x80FF, 0},
    {0x81FF, 0, Kind::Count32},
    {0x8201, 0, Kind::QuickTime},
    {0xFFFF, 0, Kind::Count32},
};
static_assert(std::ranges::is_sorted(kOpcodes, {}, &OpcodeRange::last));

constexpr std::uint16_t kFirstDirectOpcode = 0x9A;

/// A negative count skips nothing, so the search always moves on.
void Skip(CHxRasterFile& file, std::int64_t count)
{
    file.SeekBuffered(std::max<std::int64_t>(count, 0), CHxRasterFile::From::Current);
}

std::uint16_t ReadOpcode(CHxRasterFile& file, PictVersion version)
{
    if (version == PictVersion::One)
        return file.ReadByte();
    Skip(file, file.Position() % 2);
    return file.Read<std::uint16_t>(ByteOrder::Big);
}

std::optional<RasterOpcode> SkipToRaster(CHxRasterFile& file, PictVersion version)
{
    for (;;) {
        const std::uint16_t opcode = ReadOpcode(file, version);
        const OpcodeRange& range =
            *std::ranges::lower_bound(kOpcodes, opcode, {}, &OpcodeRange::last);
        Skip(file, range.fixedBytes);
        switch (range.kind) {
        case Kind::Fixed:
            break;
        case Kind::Shape:
            SkipShape(file);
            break;
        case Kind::Count8:
            Skip(file, file.ReadByte());
            break;
        case Kind::Count16:
            Skip(file, file.Read<std::int16_t>(ByteOrder::Big));
            break;
        case Kind::Count32:
            Skip(file, file.Read<std::int32_t>(ByteOrder::Big));
            break;
        case Kind::Raster:
            return RasterOpcode{opcode >= kFirstDirectOpcode, opcode % 2 != 0};
        case Kind::QuickTime:
            Throw(E_INVALIDARG, "The picture holds compressed QuickTime data.");
        case Kind::End:
            return std::nullopt;
        }
    }
}

} // namespace

std::optional<RasterOpcode> FindRasterOpcode(CHxRasterFile& file, PictVersion version)
{
    try {
        return SkipToRaster(file, version);
    } catch (const Error& error) {
        if (error.Code() != STG_E_READFAULT)
            throw;
        return std::nullopt;
    }
}

void SkipShape(CHxRasterFile& file)
{
    const std::int16_t size = file.Read<std::int16_t>(ByteOrder::Big);
    Skip(file, size - int{sizeof size});
}

} // namespace hx::stream
