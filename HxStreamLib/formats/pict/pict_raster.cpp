/*
 * Reads the header of a PICT raster and then decodes its rows one at a time. ReadPictRaster takes
 * the fields in file order and settles the packing, depth and colours in a PictRaster, which
 * PictRowReader then only reads. Each row goes through Unpack, a length check and Convert, and the
 * file position carries over from one to the next, so header and rows must be read in sequence
 * without other reads between them.
 */
#include "HxStreamLib/formats/pict/pict_raster.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/pixel_conversion.h"
#include "common/pixels/sample_packing.h"
#include "platform/base/byte_reader.h"
#include "platform/graphics/color.h"

#include <fmt/format.h>

#include <algorithm>

namespace hx::stream {
namespace {

constexpr std::uint16_t kPixelMapFlag = 0x8000;
// Rows of fewer bytes are stored plain, whatever run-length packing the header names.
constexpr int kShortestPackedRow = 8;
/// Longer rows give their packed length in two bytes.
constexpr int kLongestShortRow = 250;
/// Some programs draw that line at 200 bytes, and count only three of the four bytes of a pixel.
constexpr int kShortestDisputedRow = 201;
constexpr int kLongestDisputedRow = 268;
/// No disputed row packs into fewer bytes than this, nor into 256 times as many.
constexpr int kLeastPackedBytes = 3;

// The reader looks into the caller's buffer, which must outlive it.
ByteReader ReadRecord(CHxRasterFile& file, MutableByteSpan bytes)
{
    file.ReadBuffered(bytes);
    return ByteReader(bytes, ByteOrder::Big);
}

/// Pack type 0 asks for the usual packing of the pixel size, and short rows are never packed.
PictPacking PackingOf(int packType, const PictRaster& raster)
{
    Require(packType >= 0 && packType <= int(PictPacking::Planes), kNotSupported,
            fmt::format("The pack type {} is unknown.", packType));
    const PictPacking packing{packType};
    // There is a pad byte to drop only at 32 bits, so other depths fall back to plain rows. This
    // comes before the test for short rows, so a 32-bit row of 4 bytes still loses its pad.
    if (packing == PictPacking::DropPad)
        return raster.pixelBits == 32 ? packing : PictPacking::None;
    if (raster.rowBytes < kShortestPackedRow)
        return PictPacking::None;
    if (packing != PictPacking::Bytes || raster.pixelBits <= 8)
        return packing;
    // Type 0 at more than 8 bits becomes the packing that Unpack and Convert can tell apart:
    // 2-byte units for 16 bits, separate colour planes for 32.
    return raster.pixelBits == 16 ? PictPacking::Words : PictPacking::Planes;
}

bool IsDecodable(int pixelBits, int components)
{
    if (pixelBits == 16 || pixelBits == 32)
        return components == 3 || components == 4;
    // This leaves 1, 2, 4 and 8 bits. A depth of 0 has no bit set and fails too.
    return components == 1 && pixelBits <= 8 && std::has_single_bit(unsigned(pixelBits));
}

/// The fields after the bounds.
void ReadPixelMap(CHxRasterFile& file, PictRaster& raster)
{
    // The whole record is taken at once, so the fields left unread at its end are passed over as
    // well.
    std::uint8_t bytes[36];
    ByteReader in = ReadRecord(file, bytes);
    const int packType = in.Skip(2).I16(); // after the version
    in.Skip(4);                            // packed size
    // Resolutions are 16.16 fixed point and lose their fraction here: 0x00480000 gives 72.
    raster.dotsPerInchX = in.U32() >> 16;
    raster.dotsPerInchY = in.U32() >> 16;
    raster.pixelBits = in.Skip(2).U16(); // after the pixel type
    raster.components = in.U16();
    Require(
        IsDecodable(raster.pixelBits, raster.components), kNotSupported,
        fmt::format("A pixel has {} components in {} bits.", raster.components, raster.pixelBits));
    // PackingOf looks at pixelBits and rowBytes, so both must be set by now.
    raster.packing = PackingOf(packType, raster);
}

std::vector<COLORREF> ReadColorTable(CHxRasterFile& file)
{
    std::uint8_t bytes[8];
    // The file stores the count less one: 255 stands for 256 colours. The sum is an int, so 65535
    // becomes 65536 and is refused instead of wrapping to 0.
    const int count = ReadRecord(file, bytes).Skip(6).U16() + 1; // after the seed and the flags
    Require(count <= 256, kNotSupported, "The picture has more than 256 colours.");
    std::vector<COLORREF> colors(count);
    for (COLORREF& color : colors) {
        // An index that is not heeded, and three words of which the high bytes count.
        file.ReadBuffered(bytes);
        color = RGB(bytes[2], bytes[4], bytes[6]);
    }
    return colors;
}

// Stands in for the colour table that direct rasters lack. With 2 bits, indices 0 to 3 give 255,
// 170, 85 and 0.
std::vector<COLORREF> WhiteToBlack(int bits)
{
    const int last = (1 << bits) - 1;
    std::vector<COLORREF> colors;
    for (int i = 0; i <= last; ++i) {
        const BYTE grey = 255 - i * 255 / last;
        colors.push_back(RGB(grey, grey, grey));
    }
    return colors;
}

/// The bytes that the pixels of a row take once it is unpacked.
std::size_t UsedRowBytes(const PictRaster& raster)
{
    const std::size_t width = raster.bounds.Width();
    if (raster.packing == PictPacking::DropPad)
        return 3 * width;
    // Planes are stored only for the components present, so 100 pixels take 300 bytes with three
    // and 400 with four. At other depths this packing makes no difference to the size.
    if (raster.packing == PictPacking::Planes && raster.pixelBits == 32)
        return raster.components * width;
    return PackedSize(width, raster.pixelBits);
}

std::size_t ReadPackedLength(CHxRasterFile& file, int rowBytes)
{
    const int first = file.ReadByte();
    const bool disputed = rowBytes >= kShortestDisputedRow && rowBytes <= kLongestDisputedRow;
    // In a disputed row the first byte decides: below 3 it can only be the high byte of a longer
    // length. For a row of 240 bytes, 5 means 5 packed bytes, while 1 followed by 4 means 260.
    const bool hasTwoBytes = disputed ? first < kLeastPackedBytes : rowBytes > kLongestShortRow;
    return hasTwoBytes ? first << 8 | file.ReadByte() : first;
}

/// Returns the number of bytes that it has made of units of `unitBytes`.
std::size_t UnpackBits(MutableByteSpan row, ByteSpan packed, std::size_t unitBytes)
{
    ByteReader in(packed, ByteOrder::Big, kReadFailed);
    std::size_t size = 0;
    while (!in.AtEnd()) {
        const int code = in.I8();
        // A code of 0 or more copies code + 1 units as they are; a negative one takes a single
        // unit and repeats it 1 - code times. So 2 copies three units, and -2 writes one unit
        // three times.
        const ByteSpan units = in.Take(code < 0 ? unitBytes : (code + 1) * unitBytes);
        const int repeats = code < 0 ? 1 - code : 1;
        // Checked before anything is copied. As size never exceeds the row, the subtraction cannot
        // wrap.
        Require(repeats * units.size() <= row.size() - size, kReadFailed, "A row is too long.");
        for (int i = 0; i < repeats; ++i, size += units.size())
            std::ranges::copy(units, &row[size]);
    }
    return size;
}

} // namespace

PictRect ReadPictRect(CHxRasterFile& file)
{
    std::uint8_t bytes[8];
    ByteReader in = ReadRecord(file, bytes);
    // Braces evaluate their items from left to right, so the reads follow the file's order of top,
    // left, bottom, right.
    return {in.I16(), in.I16(), in.I16(), in.I16()};
}

PictRaster ReadPictRaster(CHxRasterFile& file, PictVersion version, RasterOpcode opcode)
{
    const bool isDirect = version == PictVersion::Two && opcode.isDirect;
    if (isDirect)
        file.Read<std::uint32_t>(); // base address

    PictRaster raster;
    const auto rowBytes = file.Read<std::uint16_t>(ByteOrder::Big);
    // The top bit only marks a pixel map and must not count towards the length of a row.
    raster.rowBytes = rowBytes & ~kPixelMapFlag;
    raster.bounds = ReadPictRect(file);
    if (isDirect) {
        ReadPixelMap(file, raster);
        if (raster.Channels() == 1)
            raster.colors = WhiteToBlack(raster.pixelBits);
    } else if (version == PictVersion::Two && (rowBytes & kPixelMapFlag)) {
        ReadPixelMap(file, raster);
        raster.colors = ReadColorTable(file);
    } else {
        // A plain bitmap has no packing field, so it takes the usual packing for one bit unless
        // its rows are too short.
        raster.packing = PackingOf(0, raster);
    }
    raster.source = ReadPictRect(file);
    raster.destination = ReadPictRect(file);
    file.Read<std::uint16_t>(); // transfer mode
    if (opcode.hasMaskRegion)
        SkipShape(file);

    // Convert divides by the width and rows are sized by it, so an empty or reversed rectangle
    // must not get past here.
    Require(raster.bounds.Width() > 0 && raster.bounds.Height() > 0, kInvalidSource,
            "A raster has no pixels.");
    return raster;
}

ByteSpan PictRowReader::Read(CHxRasterFile& file, const PictRaster& raster)
{
    Unpack(file, raster);
    // Convert cuts off exactly this many bytes. The test catches packed rows that end early as
    // well as a rowBytes too small for the width.
    Require(stored_.size() >= UsedRowBytes(raster), kReadFailed, "A row is too short.");
    Convert(raster);
    return pixels_;
}

void PictRowReader::Unpack(CHxRasterFile& file, const PictRaster& raster)
{
    // Without the pad, three of every four bytes are in the file: a rowBytes of 400 reads 300.
    stored_.resize(raster.packing == PictPacking::DropPad ? raster.rowBytes * 3 / 4
                                                          : raster.rowBytes);
    if (!raster.IsRunLengthCoded())
        return file.ReadBuffered(stored_);

    packed_.resize(ReadPackedLength(file, raster.rowBytes));
    file.ReadBuffered(packed_);
    // The buffer first has the full row size, which is the limit for UnpackBits, and then shrinks
    // to what was really made so that Read can see a short row.
    stored_.resize(UnpackBits(stored_, packed_, raster.packing == PictPacking::Words ? 2 : 1));
}

void PictRowReader::Convert(const PictRaster& raster)
{
    const std::size_t width = raster.bounds.Width();
    pixels_.resize(width * raster.Channels());
    const ByteSpan stored = ByteSpan(stored_).first(UsedRowBytes(raster));

    if (raster.pixelBits <= 8) {
        // A set bit of a bitmap is ink.
        const bool inverted = raster.pixelBits == 1;
        UnpackSamples(pixels_, stored, width, raster.pixelBits, SampleMode::Scaled, inverted);
    } else if (raster.pixelBits == 16) {
        for (std::size_t x = 0; x < width; ++x) {
            // Five bits each of red, green and blue lie below an unused top bit. Shifting left by
            // 3 makes 31 into 248, so 0x7C00 becomes 248, 0, 0.
            const unsigned pixel = Load<std::uint16_t>(&stored[2 * x], ByteOrder::Big);
            for (std::size_t channel = 0; channel < 3; ++channel)
                pixels_[3 * x + channel] = (pixel >> (10 - 5 * channel) & 0x1F) << 3;
        }
    } else if (raster.packing == PictPacking::Planes) {
        // Alpha, if there is any, comes first.
        const ByteSpan planes = stored.last(3 * width);
        InterleavePlanes(pixels_, planes.first(width), planes.subspan(width, width),
                         planes.last(width), DataType::UnsignedChar);
    } else {
        // Three bytes a pixel after DropPad, otherwise four with the colours last: pixel 1 then
        // spans bytes 4 to 7, and 5 to 7 are copied.
        const std::size_t pixelBytes = stored.size() / width;
        for (std::size_t x = 0; x < width; ++x)
            std::ranges::copy(stored.first((x + 1) * pixelBytes).last(3), &pixels_[3 * x]);
    }
}

} // namespace hx::stream
