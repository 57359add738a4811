/*
 * Decodes bitmap rows to 8 bits a sample, and writes bitmaps from packed rows. The decoder reads
 * its header once and keeps it. ReadRow turns a row counted from the top into its place in the
 * file, then seeks straight to it if rows are plain, or runs through the codes up to it if they
 * are run-length coded. Coded reading depends on the file position and decoder left by the call
 * before. For writing, BmpHeaderFor settles depth, colours and coding, and WriteBmp then asks for
 * the rows from the bottom up.
 */
#include "HxStreamLib/formats/bmp/bmp_codec.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/pixel_conversion.h"
#include "HxStreamLib/core/raster_codec.h"
#include "common/pixels/sample_packing.h"
#include "platform/graphics/color.h"

#include <algorithm>
#include <utility>

namespace hx::stream {
namespace {

/// A run of two bytes gives up to 255 pixels.
constexpr int kLargestRunExpansion = 128;

/// Moves the bits of each mask to the top of a byte.
template <class Pixel>
void ConvertMaskedRow(MutableByteSpan line, ByteSpan stored, std::span<const std::uint32_t> masks)
{
    const std::size_t width = stored.size() / sizeof(Pixel);
    for (std::size_t channel = 0; channel < masks.size(); ++channel) {
        const std::uint32_t mask = masks[channel];
        // Leading zeros are counted in 32 bits, whatever the size of the pixel. The mask 0x03E0
        // has 22, so its five bits move to bits 27 to 31, and a full channel gives 0xF8. A mask of
        // 0 would ask for a shift by 32, which is undefined, so it shifts by nothing and gives 0.
        const int gap = mask == 0 ? 0 : std::countl_zero(mask);
        for (std::size_t x = 0; x < width; ++x)
            line[3 * x + channel] = (Load<Pixel>(&stored[x * sizeof(Pixel)]) & mask) << gap >> 24;
    }
}

std::vector<COLORREF> ColorTableFor(const FileLayout& image)
{
    const std::size_t count = std::size_t{1} << image.bitDepth;
    std::vector<COLORREF> colors = image.palette;
    // A table has one entry for each pixel value: a shorter palette is filled up with black, a
    // longer one cut.
    colors.resize(count);
    if (image.colorModel != hxcmPalette) {
        for (std::size_t i = 0; i < count; ++i) {
            // The step is whole for each depth that BmpHeaderFor admits: 255 for 1 bit, 17 for 4
            // bits and 1 for 8 bits, so the last entry is white.
            const BYTE grey = i * (255 / (count - 1));
            colors[i] = RGB(grey, grey, grey);
        }
    }
    return colors;
}

} // namespace

BmpDecoder::BmpDecoder(const std::filesystem::path& path)
    : file_(path), header_(ReadBmpHeader(file_))
{
}

FileLayout BmpDecoder::Layout() const
{
    FileLayout layout{
        .width = header_.width,
        .height = header_.height,
        .channels = Channels(),
        .frames = 1,
        .colorModel = Channels() == 3 ? hxcmRGB : hxcmMinIsBlack,
        .bottomUp = header_.bottomUp,
        .availableBytes = MostDecodedBytes(),
    };
    // A bilevel image is black and white whatever its two colours are.
    if (header_.bitCount > 1 && !IsIdentityPalette(header_.colors)) {
        layout.colorModel = hxcmPalette;
        // Indices of 4 bits do not come out as 0 to 15. A coded row gives index 3 as 0x30, so the
        // palette has to fit the 8-bit values.
        layout.palette = SpreadPalette(header_.colors, header_.bitCount);
    }
    return layout;
}

void BmpDecoder::ReadRow(std::int32_t row, MutableByteSpan line)
{
    // The exact size matters below, where rows of 8 and 24 bits are read straight into the line.
    Require(row >= 0 && row < header_.height &&
                line.size() == std::size_t(header_.width) * Channels(),
            E_INVALIDARG);
    const std::int32_t storedRow = header_.bottomUp ? header_.height - 1 - row : row;
    if (IsRunLengthCoded())
        ReadCodedRow(storedRow, line);
    else
        ReadPlainRow(storedRow, line);
}

std::int64_t BmpDecoder::MostDecodedBytes() const
{
    // An offset beyond the end of the file counts as no data, not as a negative size.
    const std::int64_t dataBytes = std::max<std::int64_t>(file_.Size() - header_.dataOffset, 0);
    // Coded rows have no fixed size, so the bound comes from the densest run: 255 pixels from 2
    // bytes, rounded up to 128 for one.
    if (IsRunLengthCoded())
        return PlausibleBytes(dataBytes, kLargestRunExpansion);
    // Dividing first counts whole rows only. With 10 pixels of 1 bit a row takes 2 bytes, so 100
    // bytes give at most 50 rows, or 500 decoded bytes.
    return dataBytes / header_.RowBytes() * header_.width * Channels();
}

void BmpDecoder::ReadCodedRow(std::int32_t storedRow, MutableByteSpan line)
{
    // Codes can only be followed forwards, so a row already passed means starting again from the
    // first. Reading a bottom-up file from the top does this for each row: of 100 rows, row 0
    // decodes all 100 and row 1 decodes 99 again.
    if (!runs_ || storedRow < nextCodedRow_) {
        file_.SeekBuffered(header_.dataOffset);
        runs_.emplace(file_, header_.bitCount);
        nextCodedRow_ = 0;
    }
    // Should a row fail, the next read starts again.
    std::int32_t next = std::exchange(nextCodedRow_, header_.height);
    // Rows before the wanted one are decoded into the same line and overwritten, as DecodeRow
    // clears it first.
    for (; next <= storedRow; ++next)
        runs_->DecodeRow(line);
    nextCodedRow_ = next;
}

void BmpDecoder::ReadPlainRow(std::int32_t storedRow, MutableByteSpan line)
{
    file_.SeekBuffered(header_.dataOffset + storedRow * header_.RowStride());
    // These rows already have the decoded size, so they need no buffer. Their padding stays
    // unread, since each call seeks to its own row.
    if (header_.bitCount == 8 || header_.bitCount == 24) {
        file_.ReadBuffered(line);
        if (header_.bitCount == 24)
            SwapRedBlue(line);
        return;
    }

    stored_.resize(header_.RowBytes());
    file_.ReadBuffered(stored_);
    if (header_.bitCount == 16)
        ConvertMaskedRow<std::uint16_t>(line, stored_, header_.masks);
    else if (header_.bitCount == 32)
        ConvertMaskedRow<std::uint32_t>(line, stored_, header_.masks);
    else
        UnpackSamples(line, stored_, header_.width, header_.bitCount, SampleMode::Scaled);
}

BmpHeader BmpHeaderFor(const FileLayout& image, bool runLengthCoded)
{
    const int bits = image.bitDepth;
    const bool isRgb = image.channels == 3 && bits == 8;
    Require(isRgb || (image.channels == 1 && (bits == 1 || bits == 4 || bits == 8)),
            kInvalidDestination, "A bitmap takes RGB of 8 bits, or one channel of 1, 4 or 8.");

    // The header keeps its default of bottom-up rows, the order in which WriteBmp writes them.
    BmpHeader header{
        .width = image.width, .height = image.height, .bitCount = bits * image.channels};
    if (!isRgb)
        header.colors = ColorTableFor(image);
    // RGB and bilevel images stay uncompressed even if coding is asked for.
    if (runLengthCoded && header.bitCount == 8)
        header.compression = BmpCompression::Rle8;
    else if (runLengthCoded && header.bitCount == 4)
        header.compression = BmpCompression::Rle4;
    return header;
}

void WriteBmp(const std::filesystem::path& path, const BmpHeader& header, BmpResolution resolution,
              const BmpRowSource& rowAt)
{
    // The size of coded rows is known only once they are written. That of plain rows is known now,
    // so a bitmap that is too large is refused before the file is created.
    const std::int64_t knownBytes =
        header.IsRunLengthCoded() ? 0 : header.RowStride() * header.height;
    const Bytes provisionalHeader = FormatBmpHeader(header, resolution, knownBytes);
    CHxRasterFile file(path, File::Mode::Create);
    file.WriteBuffered(provisionalHeader);

    Bytes padded(header.RowStride());
    for (std::int32_t y = header.height - 1; y >= 0; --y) {
        const ByteSpan row = rowAt(y);
        Require(std::ssize(row) == header.RowBytes(), E_INVALIDARG);
        if (header.IsRunLengthCoded()) {
            file.WriteBuffered(EncodeRleRow(row, header.width, header.bitCount, y == 0));
            continue;
        }
        // The source gives a read-only row, so red and blue are swapped in this copy. The padding
        // behind the row is never overwritten.
        std::ranges::copy(row, padded.begin());
        if (header.bitCount == 24)
            SwapRedBlue(std::span(padded).first(row.size()));
        file.WriteBuffered(padded);
    }

    // The final header has the length of the provisional one, since that depends only on the
    // number of colours, and so it fits exactly over it.
    const std::int64_t dataBytes = file.Position() - std::ssize(provisionalHeader);
    file.SeekBuffered(0);
    file.WriteBuffered(FormatBmpHeader(header, resolution, dataBytes));
    file.Close();
}

} // namespace hx::stream
