/*
 * Finds the few boxes of a JP2 file that matter and forms those that go before a code stream.
 * Reading narrows a range of the file step by step, from the whole file to the header box and then
 * to a box inside it; FindBox takes each step by box headers alone, so the code stream is located
 * but not loaded. Writing goes from the innermost contents outwards, because a box starts with its
 * length. Both directions use big-endian numbers.
 */
#include "platform/jpeg2000/boxes.h"

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace hx::jpeg2000 {
namespace {

using namespace std::literals;

// The sv suffix keeps the leading zero bytes, at which a plain C string would end.
constexpr std::string_view kSignatureBox = "\0\0\0\x0CjP  \r\n\x87\n"sv;
constexpr std::uint32_t kBoxHeaderBytes = 8;

// In place of the length of a box.
constexpr std::uint32_t kReachesTheEnd = 0;
// The real length then takes eight bytes after the type, which makes the header 16 bytes long.
constexpr std::uint32_t kLongLengthFollows = 1;

constexpr std::uint8_t kWaveletCompression = 7;
constexpr std::uint8_t kEnumeratedMethod = 1;
enum EnumeratedSpace : std::uint32_t { kSrgb = 16, kGreyscale = 17, kSycc = 18 };

/// Where the content of a box lies.
struct Box {
    // Offsets in the file, with the header of the box left out and the end exclusive.
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

/// The first box of this type among those inside `parent`.
std::optional<Box> FindBox(const File& file, Box parent, std::string_view type)
{
    // The length is capped below, so position never passes parent.end and the subtraction cannot
    // wrap. A rest of fewer than eight bytes ends the search.
    for (std::uint64_t position = parent.start; parent.end - position >= kBoxHeaderBytes;) {
        std::uint8_t bytes[2 * kBoxHeaderBytes];
        ByteReader in({bytes, file.ReadSomeAt(position, bytes)}, ByteOrder::Big);
        std::uint64_t length = in.U32();
        const bool found = AsText(in.Take(type.size())) == type;
        if (length == kLongLengthFollows)
            length = in.U64();
        else if (length == kReachesTheEnd)
            length = parent.end - position;

        // A file that is cut short still has a header to tell.
        length = std::min(length, parent.end - position);
        // Position is 8 here, or 16 after a long length. A shorter box would have its end before
        // its content, and one of length zero would keep the loop in place for ever.
        Require(length >= in.Position(), E_FAIL, "A box of the file has an impossible length.");
        // A box at 100 with a length of 30 and a short header gives 108 to 130.
        if (found)
            return Box{position + in.Position(), position + length};
        position += length;
    }
    return std::nullopt;
}

Box RequireBox(const File& file, Box parent, std::string_view type)
{
    const std::optional<Box> box = FindBox(file, parent, type);
    Require(box, E_FAIL, fmt::format("The file has no \"{}\" box.", type));
    return *box;
}

Bytes ContentOf(const File& file, Box box)
{
    return file.ReadAt(box.start, box.end - box.start);
}

/// A profile is not applied, so it only tells grey from colour by the number of channels.
ColorSpace ParseColorSpace(const Bytes& content, int channels)
{
    ByteReader in(content, ByteOrder::Big);
    // With any other method the channels decide, which for a palette are its columns.
    if (in.U8() != kEnumeratedMethod)
        return channels < 3 ? ColorSpace::Grey : ColorSpace::Rgb;
    // The two bytes skipped are the precedence and the approximation.
    switch (const std::uint32_t space = in.Skip(2).U32()) {
    case kSrgb:
        return ColorSpace::Rgb;
    case kGreyscale:
        return ColorSpace::Grey;
    case kSycc:
        return ColorSpace::YCbCr;
    default:
        Throw(E_FAIL, fmt::format("The colour space {} is not supported.", space));
    }
}

/// Returns the number of its columns.
int ParsePalette(const Bytes& content, Palette& palette)
{
    ByteReader in(content, ByteOrder::Big);
    const std::size_t entries = in.U16();
    const int columns = in.U8();
    // The top bit of this byte marks signed values, so they are refused too: signed 8 bits are
    // 0x87, or 135.
    const auto fitsByte = [](std::uint8_t bitsLessOne) { return bitsLessOne < 8; };
    // Take also moves the reader past the depths to the first entry, and runs only once the number
    // of columns is known to be 1 or 3.
    Require(entries == palette.size() && (columns == 1 || columns == 3) &&
                std::ranges::all_of(in.Take(columns), fitsByte),
            E_FAIL, "A palette must have 256 greys or colours of up to 8 bits.");
    for (auto& color : palette) {
        const ByteSpan values = in.Take(columns);
        // With three columns the indices are 0, 1 and 2; with one they are all 0, so a grey of 90
        // becomes 90, 90, 90.
        color = {values.front(), values[columns / 2], values.back()};
    }
    return columns;
}

// The length counts the header too: 14 bytes of content give a box of 22.
Bytes BoxOf(std::string_view type, const ByteWriter& content)
{
    ByteWriter out(ByteOrder::Big);
    return out.U32(kBoxHeaderBytes + content.Size()).Text(type).Append(content.Data()).Release();
}

ByteWriter Content()
{
    return ByteWriter(ByteOrder::Big);
}

/// Dots per metre as a fraction and a power of ten, which for dots per inch is exact.
Bytes ResolutionBox(Resolution resolution)
{
    // 300 dots per inch become 300 / 254 x 10^4, about 11811 dots per metre.
    constexpr std::uint16_t kTenthMillimetersPerInch = 254;
    constexpr std::uint8_t kExponent = 4;
    ByteWriter capture = Content();
    // The vertical resolution goes first. Zero and negative values become 1, and large ones are
    // cut to what 16 bits hold.
    for (const std::int32_t dotsPerInch : {resolution.dotsPerInchY, resolution.dotsPerInchX})
        capture.U16(std::clamp(dotsPerInch, 1, 0xFFFF)).U16(kTenthMillimetersPerInch);
    capture.U8(kExponent).U8(kExponent);
    return BoxOf("res ", Content().Append(BoxOf("resc", capture)));
}

} // namespace

Jp2Header ReadJp2Header(const File& file)
{
    const Box whole{0, file.Size()};
    // The size is tested first, so that a tiny file is refused as no JP2 instead of being read
    // past its end.
    Require(whole.end >= kSignatureBox.size() &&
                AsText(file.ReadAt(0, kSignatureBox.size())) == kSignatureBox,
            E_FAIL, "The file is not in the JP2 format.");
    const Box boxes = RequireBox(file, whole, "jp2h");

    Jp2Header header;
    const Bytes imageHeader = ContentOf(file, RequireBox(file, boxes, "ihdr"));
    ByteReader in(imageHeader, ByteOrder::Big);
    header.height = in.U32();
    header.width = in.U32();
    int channels = in.U16();
    // The palette comes before the colour space, which may need the number of channels after the
    // indices are looked up.
    if (const std::optional<Box> palette = FindBox(file, boxes, "pclr"))
        channels = ParsePalette(ContentOf(file, *palette), header.palette.emplace());
    header.colorSpace = ParseColorSpace(ContentOf(file, RequireBox(file, boxes, "colr")), channels);
    // Some writers give greys in three columns and call the result grey.
    const auto isGrey = [](const auto& colour) {
        return colour[0] == colour[1] && colour[1] == colour[2];
    };
    // YCbCr with a palette is always refused, and so is RGB from a single column.
    const bool fits = !header.palette || (header.colorSpace == ColorSpace::Rgb && channels == 3) ||
                      (header.colorSpace == ColorSpace::Grey &&
                       (channels == 1 || std::ranges::all_of(*header.palette, isGrey)));
    Require(fits, E_FAIL, "The palette does not fit the colour space.");

    const Box codeStream = RequireBox(file, whole, "jp2c");
    header.codeStreamOffset = codeStream.start;
    header.codeStreamSize = codeStream.end - codeStream.start;
    return header;
}

Bytes FormatJp2Header(const ImageFormat& format, Resolution resolution,
                      std::uint64_t codeStreamSize)
{
    ByteWriter image = Content();
    // Height goes before width, and the depth is stored less one: 8 bits as 7.
    image.U32(format.height).U32(format.width).U16(format.channels).U8(format.bits - 1);
    // The zeros say that the colour space is known and that no property rights are recorded.
    image.U8(kWaveletCompression).Zeros(2);
    ByteWriter color = Content();
    color.U8(kEnumeratedMethod).Zeros(2).U32(format.channels == 1 ? kGreyscale : kSrgb);
    ByteWriter boxes = Content();
    boxes.Append(BoxOf("ihdr", image)).Append(BoxOf("colr", color));
    boxes.Append(ResolutionBox(resolution));

    const std::uint64_t length = kBoxHeaderBytes + codeStreamSize;
    ByteWriter out = Content();
    out.Text(kSignatureBox).Append(BoxOf("ftyp", Content().Text("jp2 ").U32(0).Text("jp2 ")));
    out.Append(BoxOf("jp2h", boxes));
    // The largest code stream with a stated length has 4294967287 bytes; beyond that the box is
    // said to reach the end, so nothing may follow it. Either form takes eight bytes, so a header
    // made for size 0 already has its final length.
    out.U32(std::in_range<std::uint32_t>(length) ? length : kReachesTheEnd).Text("jp2c");
    return out.Release();
}

} // namespace hx::jpeg2000
