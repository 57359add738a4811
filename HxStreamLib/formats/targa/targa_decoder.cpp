/*
 * Reads the header of a Targa file when the decoder is built and then delivers one row at a time.
 * A row goes from the file into stored_ as the file lays it out, is mirrored there if the header
 * asks for it, and is converted into the caller's line. Plain rows are reached by a seek.
 * Run-length coded rows can only be decoded one after another, so packet_ and nextCodedRow_ keep
 * the place between calls, and asking for an earlier row starts again at the first.
 */
#include "HxStreamLib/formats/targa/targa_decoder.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/pixel_conversion.h"
#include "platform/base/byte_reader.h"
#include "platform/graphics/color.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace hx::stream {
namespace {

using Kind = TargaHeader::Kind;

constexpr std::size_t kHeaderBytes = 18;
// Added to the type of a coded image: type 10 is 2 with this bit, true colour in packets.
constexpr std::uint8_t kCodedTypeFlag = 0x08;
constexpr std::uint8_t kAlphaBitsMask = 0x0F;
constexpr std::uint8_t kRightToLeftFlag = 0x10;
constexpr std::uint8_t kTopDownFlag = 0x20;

constexpr std::uint8_t kRunFlag = 0x80;
constexpr int kLongestPacket = 128;

struct ColorMap {
    bool present = false;
    int firstIndex = 0;
    int length = 0;
    int entryBits = 0;

    std::int64_t Size() const { return present ? length * ((entryBits + 7) / 8) : 0; }
};

bool IsDecodable(Kind kind, int bits)
{
    switch (kind) {
    case Kind::ColorMapped:
        return bits == 8;
    case Kind::Grey:
        return bits == 8 || bits == 16;
    case Kind::TrueColor:
        return bits == 16 || bits == 24 || bits == 32;
    }
    // Reached for a type without an enumerator, as ReadTargaHeader casts the raw byte to Kind. A
    // known type of another depth returns false and gets a different error.
    Throw(kInvalidSource, "The file has no image of a known type.");
}

/// White becomes 251: only the two highest bits are repeated below.
std::uint8_t WidenFiveBits(unsigned field)
{
    const unsigned value = (field & 0x1F) << 3;
    return static_cast<std::uint8_t>(value | value >> 6);
}

/// Entries of 15 or 16 bits are five of each colour, as pixels are; of 32 bits, colour and alpha.
std::vector<COLORREF> ReadColorMap(CHxRasterFile& file, const ColorMap& map)
{
    const int bits = map.entryBits;
    const bool isKnownEntry = bits == 15 || bits == 16 || bits == 24 || bits == 32;
    Require(map.present && map.firstIndex + map.length <= 256 && isKnownEntry, kNotSupported,
            "A colour map must have up to 256 colours of 15 to 32 bits.");
    // All 256 places exist, so any 8-bit index finds a colour; those outside the map stay black.
    std::vector<COLORREF> colors(256);
    for (COLORREF& color : std::span(colors).subspan(map.firstIndex, map.length)) {
        std::array<std::uint8_t, 4> entry{};
        file.ReadBuffered(std::span(entry).first((bits + 7) / 8));
        const unsigned packed = Load<std::uint16_t>(entry.data());
        // Two bytes hold red in bits 10 to 14 and blue lowest. Longer entries begin with blue, and
        // a fourth byte is not used.
        color = bits <= 16 ? RGB(WidenFiveBits(packed >> 10), WidenFiveBits(packed >> 5),
                                 WidenFiveBits(packed))
                           : RGB(entry[2], entry[1], entry[0]);
    }
    return colors;
}

TargaHeader ReadTargaHeader(CHxRasterFile& file)
{
    std::uint8_t bytes[kHeaderBytes];
    file.ReadBuffered(bytes);
    ByteReader in(bytes);
    TargaHeader header;
    ColorMap map;

    const int idLength = in.U8();
    map.present = in.U8() != 0;
    const std::uint8_t type = in.U8();
    header.kind = Kind{type & ~kCodedTypeFlag};
    header.runLengthCoded = type & kCodedTypeFlag;
    map.firstIndex = in.U16();
    map.length = in.U16();
    map.entryBits = in.U8();
    in.Skip(4); // the place on the screen
    header.width = in.U16();
    header.height = in.U16();
    header.pixelBits = in.U8();
    const std::uint8_t descriptor = in.U8();
    header.alphaBits = descriptor & kAlphaBitsMask;
    header.topDown = descriptor & kTopDownFlag;
    header.rightToLeft = descriptor & kRightToLeftFlag;

    Require(header.width > 0 && header.height > 0, kInvalidSource, "The image has no pixels.");
    // From here on a pixel has one to four bytes: rows are never empty, which Layout needs for its
    // division, and the pixel of a run fits Packet::value.
    Require(IsDecodable(header.kind, header.pixelBits), kNotSupported,
            fmt::format("An image of type {} has {} bits a pixel.", type, header.pixelBits));
    // The seek leaves the file at the colour map, where ReadColorMap goes on. A map is skipped
    // even if the pixels are not indices: with 10 bytes of ID and 256 entries of 24 bits, they
    // start at 18 + 10 + 768 = 796.
    header.dataOffset = file.SeekBuffered(kHeaderBytes + idLength) + map.Size();
    if (header.kind == Kind::ColorMapped)
        header.colors = ReadColorMap(file, map);
    return header;
}

void MirrorRow(MutableByteSpan row, std::size_t pixelBytes)
{
    for (; row.size() > pixelBytes; row = row.subspan(pixelBytes, row.size() - 2 * pixelBytes))
        std::ranges::swap_ranges(row.first(pixelBytes), row.last(pixelBytes));
}

} // namespace

std::size_t TargaHeader::LineBytes() const
{
    const std::size_t samples = kind == Kind::TrueColor ? 3 : IsGreyWithAlpha() ? 1 : PixelBytes();
    return std::size_t(width) * samples;
}

// The order of the members matters: header_ is read through file_, and stored_ is sized by
// header_.
TargaDecoder::TargaDecoder(const std::filesystem::path& path)
    : file_(path), header_(ReadTargaHeader(file_)), stored_(header_.width * header_.PixelBytes())
{
}

FileLayout TargaDecoder::Layout() const
{
    const Kind kind = header_.kind;
    FileLayout layout{
        .width = header_.width,
        .height = header_.height,
        .channels = kind == Kind::TrueColor ? 3 : 1,
        .frames = 1,
        .dataType = kind == Kind::Grey && header_.pixelBits == 16 && !header_.IsGreyWithAlpha()
                        ? DataType::UnsignedShort
                        : DataType::UnsignedChar,
        .colorModel = kind == Kind::TrueColor ? hxcmRGB
                      : kind == Kind::Grey    ? hxcmMinIsBlack
                                              : hxcmPalette,
        .palette = header_.colors,
        .bottomUp = !header_.topDown,
    };
    const std::int64_t dataBytes = std::max<std::int64_t>(file_.Size() - header_.dataOffset, 0);
    const std::int64_t expansion = header_.runLengthCoded ? kLongestPacket : 1;
    // Each coded byte is counted as 128, more than a packet can yield per byte, so coded files get
    // an upper bound. Dividing before multiplying counts whole rows: 1000 plain bytes in rows of
    // 400 give 2 lines.
    layout.availableBytes = dataBytes * expansion / std::ssize(stored_) * layout.LineBytes();
    return layout;
}

void TargaDecoder::ReadRow(std::int32_t row, MutableByteSpan line)
{
    Require(row >= 0 && row < header_.height && line.size() == header_.LineBytes(), E_INVALIDARG);

    const std::int32_t storedRow = header_.topDown ? row : header_.height - 1 - row;
    if (header_.runLengthCoded) {
        ReadCodedRow(storedRow);
    } else {
        file_.SeekBuffered(header_.dataOffset + storedRow * std::ssize(stored_));
        file_.ReadBuffered(stored_);
    }
    if (header_.rightToLeft)
        MirrorRow(stored_, header_.PixelBytes());
    ConvertRow(line);
}

void TargaDecoder::ReadCodedRow(std::int32_t storedRow)
{
    // Should a row fail, the next read starts again.
    std::int32_t next = std::exchange(nextCodedRow_, header_.height);
    // nextCodedRow_ is the height at first and after a failure, so any row then rewinds. After row
    // 5 it is 6: row 8 decodes 6, 7 and 8, while row 5 again starts from 0.
    if (storedRow < next) {
        file_.SeekBuffered(header_.dataOffset);
        packet_ = {};
        next = 0;
    }
    for (; next <= storedRow; ++next)
        DecodePackets();
    nextCodedRow_ = next;
}

void TargaDecoder::DecodePackets()
{
    // What is left of a packet must end within this row. With a width of 10, a packet of 25 begun
    // at the start of a row leaves 15 and fails here on the next.
    Require(std::cmp_less_equal(packet_.pixels, header_.width), kReadFailed,
            "A packet runs over more than two rows.");
    const std::size_t pixelBytes = header_.PixelBytes();
    for (MutableByteSpan missing = stored_; !missing.empty();) {
        if (packet_.pixels == 0)
            ReadPacketHeader();
        const std::size_t count = std::min(packet_.pixels, missing.size() / pixelBytes);
        if (packet_.isRun) {
            for (std::size_t i = 0; i < count; ++i)
                std::copy_n(packet_.value.begin(), pixelBytes, &missing[i * pixelBytes]);
        } else {
            file_.ReadBuffered(missing.first(count * pixelBytes));
        }
        packet_.pixels -= count;
        missing = missing.subspan(count * pixelBytes);
    }
}

void TargaDecoder::ReadPacketHeader()
{
    const std::uint8_t code = file_.ReadByte();
    // The count is stored less one: 0x83 is a run of 4 pixels, and 0x02 announces 3 separate ones,
    // which DecodePackets reads itself.
    packet_.pixels = (code & ~kRunFlag) + 1;
    packet_.isRun = code & kRunFlag;
    if (packet_.isRun)
        file_.ReadBuffered(std::span(packet_.value).first(header_.PixelBytes()));
}

void TargaDecoder::ConvertRow(MutableByteSpan line) const
{
    if (header_.IsGreyWithAlpha()) {
        for (std::size_t x = 0; x < line.size(); ++x)
            line[x] = stored_[2 * x];
    } else if (header_.pixelBits == 32) {
        PackRgbx(line, stored_);
    } else if (header_.pixelBits == 16 && header_.kind == Kind::TrueColor) {
        for (std::size_t x = 0; x < line.size() / 3; ++x) {
            // The lowest field is blue, so 0x7C00, pure red, gives 0, 0, 251 until the swap at the
            // end.
            const unsigned pixel = Load<std::uint16_t>(&stored_[2 * x]);
            for (std::size_t field = 0; field < 3; ++field)
                line[3 * x + field] = WidenFiveBits(pixel >> 5 * field);
        }
    } else {
        std::ranges::copy(stored_, line.begin());
    }
    if (header_.kind == Kind::TrueColor)
        SwapRedBlue(line);
}

} // namespace hx::stream
