/*
 * Decodes the raster images of a PICT picture row by row. The constructor reads the picture header
 * and the first raster, which settle the size and the colours that Layout reports. A picture may
 * be cut into several bands, each a raster of its own, and ReadRow goes through them from top to
 * bottom. The rows can only be decoded forwards, so the file position, band_ and lastRow_ belong
 * together, and a step back starts again at firstRowOffset_.
 */
#include "HxStreamLib/formats/pict/pict_decoder.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/raster_codec.h"

#include <algorithm>
#include <utility>

namespace hx::stream {
namespace {

/// After a header that belongs to the writing program, and a size that is too small to be of use.
constexpr std::int64_t kFrameOffset = 512 + 2;
constexpr std::uint8_t kVersionOpcode = 0x11;

/// Two bytes of a bitmap give up to 129 times 8 pixels.
constexpr int kLargestExpansion = 129 * 8 / 2;

/// The frame in the raster's resolution, but no less than what the raster draws. A raster that is
/// drawn at its own size makes the frame's units its pixels, whatever resolution it claims.
std::int32_t ImageLength(int frame, int dotsPerInch, int bounds, int source, int destination)
{
    // With 72 units per inch, a frame of 144 around a raster of 300 dpi gives 144 * 300 / 72 = 600
    // pixels. If source and destination are equally long, the result is the frame's own 144. The
    // product is formed in 64 bits so that it cannot overflow.
    const int resolution = source == destination ? kPictDotsPerInch : dotsPerInch;
    const auto scaled = std::int32_t(std::int64_t{frame} * resolution / kPictDotsPerInch);
    return std::max(scaled > 0 ? scaled : bounds, source);
}

/// The stored pixels that are drawn, counted from the corner of the bounds.
PictRect DrawnPart(const PictRaster& raster)
{
    const PictRect &bounds = raster.bounds, &source = raster.source;
    // The overlap of source and bounds, moved to the corner of the bounds: bounds from 10 to 110
    // and a source from 20 to 60 give 10 to 50. If they do not overlap, the whole of the bounds is
    // drawn.
    const PictRect part{
        .top = std::max(source.top - bounds.top, 0),
        .left = std::max(source.left - bounds.left, 0),
        .bottom = std::min(source.bottom, bounds.bottom) - bounds.top,
        .right = std::min(source.right, bounds.right) - bounds.left,
    };
    return part.Width() > 0 && part.Height() > 0 ? part
                                                 : PictRect{0, 0, bounds.Height(), bounds.Width()};
}

} // namespace

PictDecoder::PictDecoder(const std::filesystem::path& path) : file_(path)
{
    ReadPictureHeader();
    const std::optional<RasterOpcode> opcode = FindRasterOpcode(file_, version_);
    Require(opcode, kNotSupported, "The picture has no raster image.");
    first_ = ReadPictRaster(file_, version_, *opcode);
    // Taken right behind the raster's header, where its pixel data starts. ReadRow returns to this
    // place.
    firstRowOffset_ = file_.Position();

    // For version 1 both rectangles stay empty. Their equal lengths make ImageLength use the
    // frame's units as pixels.
    const bool isTwo = version_ == PictVersion::Two;
    const PictRect source = isTwo ? first_.source : PictRect();
    const PictRect shown = isTwo ? first_.destination : PictRect();
    width_ = ImageLength(frame_.Width(), first_.dotsPerInchX, first_.bounds.Width(), source.Width(),
                         shown.Width());
    height_ = ImageLength(frame_.Height(), first_.dotsPerInchY, first_.bounds.Height(),
                          source.Height(), shown.Height());
}

void PictDecoder::ReadPictureHeader()
{
    file_.SeekBuffered(kFrameOffset);
    frame_ = ReadPictRect(file_);

    std::uint8_t opcode = 0;
    // Skips zero bytes, among them the upper half of the two-byte opcode of version 2, which
    // starts 00 11 02 FF. At the end of the file the opcode stays 0, which gives version 0 and is
    // refused below.
    while (opcode == 0 && file_.ReadSome({&opcode, 1}) > 0) {
    }
    version_ = PictVersion{opcode == kVersionOpcode ? file_.ReadByte() : 0};
    Require(version_ == PictVersion::One || version_ == PictVersion::Two, kInvalidSource,
            "The file is no PICT picture.");
    // The second byte of the version, FF in the sequence above, must be gone before opcodes are
    // searched.
    if (version_ == PictVersion::Two)
        file_.ReadByte();
}

FileLayout PictDecoder::Layout() const
{
    FileLayout layout{
        .width = width_,
        .height = height_,
        .channels = first_.Channels(),
        .frames = 1,
        .colorModel = first_.Channels() == 3 ? hxcmRGB : hxcmMinIsBlack,
        .availableBytes = PlausibleBytes(file_.Size(), kLargestExpansion),
    };
    // A single channel of more than one bit holds indices into the colours of the first raster.
    // Pixels of one bit stay black and white without a palette.
    if (first_.Channels() == 1 && first_.pixelBits > 1) {
        layout.colorModel = hxcmPalette;
        layout.palette = SpreadPalette(first_.colors, first_.pixelBits);
    }
    return layout;
}

void PictDecoder::ReadRow(std::int32_t row, MutableByteSpan line)
{
    Require(row >= 0 && row < height_ && line.size() == std::size_t(width_) * first_.Channels(),
            E_INVALIDARG);
    // Should the row fail, the next read starts again.
    if (row < std::exchange(lastRow_, height_) || !band_) {
        file_.SeekBuffered(firstRowOffset_);
        band_ = MakeBand(first_, 0);
    }
    while (row - band_->top >= band_->height)
        band_ = NextBand(*band_);

    const PictRect drawn = DrawnPart(band_->raster);
    // Maps the row to a stored one. In a band of 50 rows drawn from 100, the row 10 below its top
    // needs stored row 20, so 21 rows below drawn.top have to be read.
    const auto step = int(std::int64_t{row - band_->top} * drawn.Height() / band_->height);
    ReadStoredRows(*band_, drawn.top + step + 1);
    PlaceColumns(*band_, line);
    lastRow_ = row;
}

/// A band that is drawn larger or smaller fills the share of the image that it has of the frame.
PictDecoder::Band PictDecoder::MakeBand(PictRaster raster, std::int32_t top) const
{
    std::int64_t height = DrawnPart(raster).Height();
    const int shown = raster.destination.Height();
    // A band shown 36 units high in a frame of 144 takes 36 * 600 / 144 = 150 rows of an image of
    // 600. The lower limit of 1 makes ReadRow advance with each such band. A band that is drawn at
    // its own size keeps its stored rows.
    if (version_ == PictVersion::Two && shown != raster.source.Height() && height < height_ &&
        frame_.Height() > 0)
        height =
            std::clamp<std::int64_t>(std::int64_t{shown} * height_ / frame_.Height(), 1, height_);
    return {std::move(raster), top, std::int32_t(height)};
}

PictDecoder::Band PictDecoder::NextBand(Band& band)
{
    // Rows that nobody asked for must be read as well, or the search for the next opcode would
    // start inside pixel data.
    ReadStoredRows(band, band.raster.bounds.Height());
    const std::optional<RasterOpcode> opcode = FindRasterOpcode(file_, version_);
    Require(opcode, kReadFailed, "The picture ends before its last row.");
    PictRaster raster = ReadPictRaster(file_, version_, *opcode);
    // Layout has promised the pixel format of the first band for the whole image.
    Require(raster.pixelBits == first_.pixelBits, kReadFailed,
            "The bands of the picture have pixels of different sizes.");
    return MakeBand(std::move(raster), band.top + band.height);
}

void PictDecoder::ReadStoredRows(Band& band, int count)
{
    // The count is a total from the top of the band, so rows that were read before are not read
    // again.
    for (; band.rowsRead < count; ++band.rowsRead)
        band.lastRow = rows_.Read(file_, band.raster);
}

void PictDecoder::PlaceColumns(const Band& band, MutableByteSpan line) const
{
    const PictRaster& raster = band.raster;
    const PictRect drawn = DrawnPart(raster);
    const std::size_t channels = raster.Channels();
    const ByteSpan pixels = band.lastRow.subspan(drawn.left * channels, drawn.Width() * channels);

    if (version_ == PictVersion::Two && raster.source.Width() != raster.destination.Width()) {
        // Picks the nearest stored pixel to the left: with 100 drawn pixels on a width of 400, x =
        // 10 takes pixel 2. The division comes before the multiplication by channels, or a copy
        // could start in the middle of a pixel.
        for (std::int64_t x = 0; x < width_; ++x)
            std::copy_n(&pixels[x * drawn.Width() / width_ * channels], channels,
                        &line[x * channels]);
        return;
    }
    // Unscaled pixels are cut at the end of the line, and a row that is too short is filled up
    // with zeros.
    const std::size_t count = std::min(pixels.size(), line.size());
    std::fill(std::copy_n(pixels.begin(), count, line.begin()), line.end(), 0);
}

} // namespace hx::stream
