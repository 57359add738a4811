/*
 * Turns the several header forms into one BmpHeader, and formats a BmpHeader as a Windows 3
 * header. Reading goes strictly forwards once the first image is found: file header, info header,
 * then masks or colour table, each step starting where the one before left the file. The size of
 * the info header selects the field widths and the size of a colour entry. Formatting touches no
 * file, so it can be repeated when the size of the data is known.
 */
#include "HxStreamLib/formats/bmp/bmp_header.h"

#include "HxStreamLib/core/messages.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/numeric.h"
#include "platform/graphics/color.h"

#include <fmt/format.h>

namespace hx::stream {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kArrayHeaderBytes = 14;

// The forms of the info header are known by their sizes.
constexpr std::uint32_t kOs2V1Info = 12;
constexpr std::uint32_t kWindows3Info = 40;
constexpr std::uint32_t kOs2V2Info = 64;

constexpr std::array<std::uint32_t, 3> kDefaultMasks16 = {0x7C00, 0x03E0, 0x001F};
constexpr std::array<std::uint32_t, 3> kDefaultMasks32 = {0xFF0000, 0x00FF00, 0x0000FF};

// OS/2 1.x stores three bytes a colour; the other forms add a fourth, which is not used.
int ColorEntryBytes(std::uint32_t infoBytes)
{
    return infoBytes == kOs2V1Info ? 3 : 4;
}

/// Moves to the file header of the first image, and returns the size of its info header.
std::uint32_t FindFirstImage(CHxRasterFile& file)
{
    // Just enough for either start: 18 bytes reach the end of the info size in a plain file, and
    // 20 the end of the size field of the first image in an array.
    std::array<std::uint8_t, 20> start;
    file.ReadBuffered(start);
    ByteReader in(start);
    const std::string_view type = AsText(in.Take(2));
    if (type == "BM") {
        const std::uint32_t infoBytes = in.Seek(kFileHeaderBytes).U32();
        Require(infoBytes == kOs2V1Info || infoBytes == kWindows3Info || infoBytes == kOs2V2Info,
                kInvalidSource, fmt::format("A header of {} bytes is not supported.", infoBytes));
        file.SeekBuffered(0);
        return infoBytes;
    }

    Require(type == "BA", kInvalidSource, "The file is no bitmap.");
    const std::string_view imageType = AsText(in.Seek(kArrayHeaderBytes).Take(2));
    // The size field of the image's own file header tells the form: 14 + 64 = 78 means OS/2 2.x,
    // and any other value is taken as 1.x.
    const std::uint32_t infoBytes =
        in.U32() == kFileHeaderBytes + kOs2V2Info ? kOs2V2Info : kOs2V1Info;
    // A colour icon or pointer starts with its mask: a bitmap of two colours.
    const bool hasMask = imageType == "CI" || imageType == "CP";
    // The headers and two colours of the mask are stepped over to reach those of the colour image:
    // 14 + 12 + 6 = 32 bytes for OS/2 1.x, 14 + 64 + 8 = 86 for 2.x.
    const int maskBytes = kFileHeaderBytes + infoBytes + 2 * ColorEntryBytes(infoBytes);
    file.SeekBuffered(kArrayHeaderBytes + (hasMask ? maskBytes : 0));
    return infoBytes;
}

/// Returns the number of colours that the file claims to have, or 0 for all.
std::uint32_t ParseInfoHeader(ByteReader& in, std::uint32_t infoBytes, BmpHeader& header)
{
    const bool isShort = infoBytes == kOs2V1Info;
    in.Skip(sizeof infoBytes);
    header.width = isShort ? in.U16() : in.I32();
    // Held in 64 bits because the height may be -2147483648, whose absolute value does not fit 32;
    // Narrow then reports it as an invalid source. A negative height marks rows stored from the
    // top. The short form has unsigned sizes, so its rows are always bottom-up.
    const std::int64_t height = isShort ? in.U16() : in.I32();
    header.height = Narrow<std::int32_t>(std::abs(height), kInvalidSource);
    header.bottomUp = height > 0;
    in.U16(); // planes
    header.bitCount = in.U16();
    // The short form ends here. It has no compression and no count of colours, so its table is
    // full.
    if (isShort)
        return 0;
    header.compression = BmpCompression{in.U32()};
    in.Skip(12); // size and resolution
    return in.U32();
}

bool IsDecodable(BmpCompression compression, int bits)
{
    // The value comes from the file and may match no enumerator; it then drops out of the switch
    // and is refused.
    switch (compression) {
    case BmpCompression::None:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BmpCompression::Rle8:
        return bits == 8;
    case BmpCompression::Rle4:
        return bits == 4;
    case BmpCompression::Masks:
        return bits == 16 || bits == 32;
    }
    return false;
}

void ReadMasks(CHxRasterFile& file, BmpHeader& header)
{
    for (std::uint32_t& mask : header.masks) {
        mask = file.Read<std::uint32_t>();
        // A mask may span 8 bits at most: 0x07E0 shifts down to 0x3F and passes, while 0x3FF00000
        // shifts down to 0x3FF and throws. Zero is tested first, since a shift by 32 is undefined.
        Require(mask == 0 || mask >> std::countr_zero(mask) <= 0xFF, kNotSupported,
                "A channel has more than 8 bits.");
    }
}

/// Colours that the file leaves out continue a ramp of greys.
void ReadColorTable(CHxRasterFile& file, BmpHeader& header, std::uint32_t used, int entryBytes)
{
    const std::uint32_t count = 1u << header.bitCount;
    // The loop ends at the number of pixel values, so a larger count in the file reads no further
    // entries. With 8 of 16 colours present, entry 8 becomes grey 8 * 255 / 15 = 136.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 4> entry;
        if (used == 0 || i < used)
            file.ReadBuffered(std::span(entry).first(entryBytes));
        else
            entry.fill(i * 255 / (count - 1));
        // Entries are stored as blue, green, red.
        header.colors.push_back(RGB(entry[2], entry[1], entry[0]));
    }
}

std::int32_t PixelsPerMeter(std::int32_t dotsPerInch)
{
    // An inch is 254 / 10000 of a metre, and 127 rounds to nearest: 96 dots an inch give 960127 /
    // 254 = 3780. The product is taken in 64 bits so that it cannot overflow.
    return Narrow<std::int32_t>((std::int64_t{dotsPerInch} * 10000 + 127) / 254);
}

} // namespace

BmpHeader ReadBmpHeader(CHxRasterFile& file)
{
    const std::uint32_t infoBytes = FindFirstImage(file);
    Bytes bytes(kFileHeaderBytes + infoBytes);
    file.ReadBuffered(bytes);

    BmpHeader header;
    ByteReader in(bytes);
    // The offset is the last field of the file header, at byte 10, and the info header follows it
    // directly. BmpDecoder seeks to it as a position in the whole file, also for an image in an
    // array.
    header.dataOffset = in.Seek(kFileHeaderBytes - sizeof header.dataOffset).U32();
    const std::uint32_t colorsUsed = ParseInfoHeader(in, infoBytes, header);
    Require(header.width > 0 && header.height > 0, kInvalidSource, "The bitmap has no pixels.");
    // This has to come before the colour table, whose size is a power of the bit count and whose
    // ramp divides by that size less one.
    Require(IsDecodable(header.compression, header.bitCount), kNotSupported,
            fmt::format("The bitmap has {} bits a pixel and compression {}.", header.bitCount,
                        std::uint32_t(header.compression)));

    if (header.compression == BmpCompression::Masks)
        ReadMasks(file, header);
    else if (header.bitCount <= 8)
        ReadColorTable(file, header, colorsUsed, ColorEntryBytes(infoBytes));
    else
        header.masks = header.bitCount == 16 ? kDefaultMasks16 : kDefaultMasks32;
    return header;
}

Bytes FormatBmpHeader(const BmpHeader& header, BmpResolution resolution, std::int64_t dataBytes)
{
    // The rows start at 54 without colours, and at 54 + 256 * 4 = 1078 with a table for 8 bits.
    const std::uint32_t dataOffset =
        kFileHeaderBytes + kWindows3Info + header.colors.size() * ColorEntryBytes(kWindows3Info);
    Require(std::in_range<std::uint32_t>(dataOffset + dataBytes), kInvalidDestination,
            "A bitmap file holds less than 4 GiB.");

    ByteWriter out;
    out.Text("BM").U32(dataOffset + dataBytes).U32(0).U32(dataOffset);
    // The height goes out positive, which declares the rows bottom-up whatever header.bottomUp
    // says.
    out.U32(kWindows3Info).I32(header.width).I32(header.height).U16(1).U16(header.bitCount);
    out.U32(std::uint32_t(header.compression)).U32(dataBytes);
    out.I32(PixelsPerMeter(resolution.dotsPerInchX)).I32(PixelsPerMeter(resolution.dotsPerInchY));
    out.U32(header.colors.size()).U32(0);
    for (const COLORREF color : header.colors)
        out.U8(GetBValue(color)).U8(GetGValue(color)).U8(GetRValue(color)).U8(0);
    return out.Release();
}

} // namespace hx::stream
