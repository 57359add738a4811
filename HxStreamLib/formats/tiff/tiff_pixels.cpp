/*
 * Turns the selected TIFF directory into a layout, then delivers its rows as pixels. TiffLayout
 * checks the samples and settles data type, colour model and palette; ReadTiffPixels checks that
 * the decoder's rows match that layout and walks them in runs of whole bands. Interleaved rows are
 * decoded straight into the target's buffer, while separate planes pass through PlaneJoiner. Both
 * work on whatever directory the reader has selected, so it must be the same one for both calls.
 * ReadTiffThumbnail runs the whole sequence into a new image.
 */
#include "HxStreamLib/formats/tiff/tiff_pixels.h"

#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/pixel_conversion.h"
#include "HxStreamLib/core/raster_codec.h"
#include "common/pixels/sample_packing.h"
#include "common/tiff/row_decoder.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"
#include "platform/base/numeric.h"

#include <fmt/format.h>

#include <array>

namespace hx::stream {
namespace {

/// Few enough reads to cost nothing, of runs small enough to be converted in the cache.
constexpr std::int64_t kRunBytes = 1 << 20;

/// The colours of a palette image, whatever the depth of the file's indices.
constexpr std::size_t kPaletteSize = 256;

// Pairs a stored format and depth with the type that holds the sample in memory. Depths between
// two types take the larger: 6 bits go into a byte, 12 into a short.
struct SampleKind {
    std::uint16_t format;
    std::uint16_t bits;
    DataType type;
};

// DataTypeOf and ReadTiffPixels both search these rows, so adding one admits its samples to the
// layout and to the reading of pixels alike.
constexpr SampleKind kSampleKinds[] = {
    {SAMPLEFORMAT_UINT, 1, DataType::Bit},
    {SAMPLEFORMAT_UINT, 4, DataType::UnsignedChar},
    {SAMPLEFORMAT_UINT, 6, DataType::UnsignedChar},
    {SAMPLEFORMAT_UINT, 8, DataType::UnsignedChar},
    {SAMPLEFORMAT_UINT, 10, DataType::UnsignedShort},
    {SAMPLEFORMAT_UINT, 12, DataType::UnsignedShort},
    {SAMPLEFORMAT_UINT, 16, DataType::UnsignedShort},
    {SAMPLEFORMAT_UINT, 32, DataType::UnsignedLong},
    {SAMPLEFORMAT_INT, 8, DataType::SignedChar},
    {SAMPLEFORMAT_INT, 16, DataType::SignedShort},
    {SAMPLEFORMAT_INT, 32, DataType::SignedLong},
    {SAMPLEFORMAT_IEEEFP, 32, DataType::Float},
};

const SampleKind* FindSampleKind(std::uint16_t format, std::uint16_t bits)
{
    for (const SampleKind& kind : kSampleKinds) {
        if (kind.format == format && kind.bits == bits)
            return &kind;
    }
    return nullptr;
}

// Untyped samples count as unsigned integers. The layout and the pixel check both ask here, so
// that they agree on such a file.
std::uint16_t SampleFormatOf(const tiff::DirectoryInfo& directory)
{
    return directory.sampleFormat == SAMPLEFORMAT_VOID ? SAMPLEFORMAT_UINT : directory.sampleFormat;
}

/// Signed samples of a depth that only unsigned ones come in open as unsigned, so that their
/// properties can be had, and fail when their pixels are read.
DataType DataTypeOf(const tiff::DirectoryInfo& directory)
{
    const std::uint16_t format = SampleFormatOf(directory);
    const std::uint16_t bits = directory.bitsPerSample;
    if (const SampleKind* kind = FindSampleKind(format, bits))
        return kind->type;
    // Signed 12-bit samples have no row of their own and borrow UnsignedShort from the unsigned
    // one. The test of the format keeps 16-bit floating point out: it finds the unsigned row too,
    // but still ends in the throw.
    if (const SampleKind* kind = FindSampleKind(SAMPLEFORMAT_UINT, bits);
        kind != nullptr && format == SAMPLEFORMAT_INT)
        return kind->type;
    Throw(kNotSupported, fmt::format("Samples of {} bits in sample format {} cannot be read.",
                                     directory.bitsPerSample, format));
}

bool HasReadableChannels(const tiff::DirectoryInfo& directory)
{
    const std::uint16_t samples = directory.samplesPerPixel;
    return samples == 1 || samples == 3 || samples == 4;
}

void RequireReadableColors(const tiff::DirectoryInfo& directory)
{
    if (!HasReadableChannels(directory)) {
        Throw(kNotSupported,
              fmt::format("Pixels of {} samples cannot be read.", directory.samplesPerPixel));
    }
    // Interleaved JPEG data can be had from the decoder as RGB, separate planes cannot. A single
    // sample passes in any case, because ColorModelOf treats it as a grey level.
    const bool becomesRgb =
        directory.compression == COMPRESSION_JPEG && !directory.HasSeparatePlanes();
    Require(directory.photometric != PHOTOMETRIC_YCBCR || directory.samplesPerPixel == 1 ||
                becomesRgb,
            kNotSupported, "YCbCr can be read only where it is compressed as JPEG.");
}

/// Values are delivered as they are stored: min-is-white is not inverted, and inks stay inks.
hxColorModel ColorModelOf(const tiff::DirectoryInfo& directory)
{
    if (directory.samplesPerPixel == 1) {
        // ReadPalette relies on this limit of 8 bits, since its result has 256 entries. Deeper
        // indices are delivered as grey levels.
        const bool palette =
            directory.photometric == PHOTOMETRIC_PALETTE && directory.bitsPerSample <= 8;
        return palette ? hxcmPalette : hxcmMinIsBlack;
    }
    const bool inks =
        directory.samplesPerPixel == 4 && directory.photometric == PHOTOMETRIC_SEPARATED;
    return inks ? hxcmSeparated : hxcmRGB;
}

/// Indices of 1 or 4 bits are scaled to 0..255 as grey levels are, and their colours are spread
/// over the entries that they reach. Those of 6 bits keep their values, and so their entries.
std::vector<COLORREF> ReadPalette(const tiff::TiffReader& file, int bits)
{
    // libtiff returns pointers to arrays that it owns, so they are not freed here, and the colours
    // are copied while the directory is still selected.
    const std::uint16_t* red = nullptr;
    const std::uint16_t* green = nullptr;
    const std::uint16_t* blue = nullptr;
    Require(TIFFGetField(file.Handle(), TIFFTAG_COLORMAP, &red, &green, &blue), E_FAIL,
            "The colour map is missing.");
    // Entries of the map have 16 bits, and a COLORREF has 8 for each colour with red lowest, so
    // the high bytes are kept: red 0xFFFF, green 0x8000 and blue 0 give 0x000080FF.
    std::vector<COLORREF> palette(std::size_t{1} << bits);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = red[i] >> 8 | (green[i] >> 8) << 8 | (blue[i] >> 8) << 16;
    if (ImageSampleMode(bits) == SampleMode::Scaled)
        return SpreadPalette(palette, bits);
    // A 6-bit map has 64 colours; the 192 entries added here are zero, which is black.
    palette.resize(kPaletteSize);
    return palette;
}

/// Makes lines of whole pixels from the first three of separate planes.
class PlaneJoiner {
public:
    PlaneJoiner(tiff::RowDecoder& decoder, const FileLayout& layout)
        : decoder_(decoder), layout_(layout)
    {
    }

    // `lines` must be whole rows of three samples per pixel, so each plane takes a third: 10 rows
    // of 100 pixels at 16 bits are 6000 bytes, 2000 for each plane. The plane buffers are kept
    // from call to call, so that later runs can reuse their memory.
    void Read(std::uint32_t row, MutableByteSpan lines, tiff::ColumnRange columns)
    {
        for (std::uint16_t plane = 0; plane < planes_.size(); ++plane) {
            planes_[plane].resize(lines.size() / planes_.size());
            if (layout_.bitDepth % 8 == 0)
                decoder_.Read(plane, row, planes_[plane], columns);
            else
                ReadPacked(plane, row, planes_[plane], columns);
        }
        InterleavePlanes(lines, planes_[0], planes_[1], planes_[2], layout_.dataType);
    }

private:
    void ReadPacked(std::uint16_t plane, std::uint32_t row, MutableByteSpan samples,
                    tiff::ColumnRange columns)
    {
        // The number of rows follows from the unpacked size. At 12 bits and a width of 100 a line
        // has 200 bytes, so 2000 bytes are 10 rows, but each packed row has only 150. Hence the
        // two strides in the loop.
        const std::size_t lineBytes = std::size_t(layout_.width) * layout_.SampleBytes();
        const std::size_t rowCount = samples.size() / lineBytes;
        const std::size_t rowBytes = decoder_.RowBytes();
        packed_.resize(rowCount * rowBytes);
        decoder_.Read(plane, row, packed_, columns);
        for (std::size_t y = 0; y < rowCount; ++y) {
            UnpackSamples(samples.subspan(y * lineBytes), ByteSpan(packed_).subspan(y * rowBytes),
                          layout_.width, layout_.bitDepth, ImageSampleMode(layout_.bitDepth));
        }
    }

    // Both are only referred to, so they must outlive the joiner.
    tiff::RowDecoder& decoder_;
    const FileLayout& layout_;
    std::array<Bytes, 3> planes_;
    Bytes packed_;
};

/// The rows that are decoded, and how many at a time: all in whole bands.
struct RowRuns {
    std::int64_t first;
    std::int64_t end;
    std::int64_t length;
};

RowRuns PlanRuns(const FileLayout& layout, const OutputGeometry& output, std::int64_t band)
{
    // A preview skips most rows, so it decodes no more at a time than it has to.
    if (output.IsPreview())
        return {0, layout.height, band};
    // Both ends are widened to whole bands, then the lower one is cut at the image. With bands of
    // 16 rows, origin 20, height 30 and an image of 60 rows, the first row is 16 and the end is
    // 64, cut to 60.
    const std::int64_t end =
        DivideRoundingUp(std::int64_t{output.originY} + output.height, band) * band;
    // A run is as many whole bands as fit into kRunBytes, but at least one. Lines of 3000 bytes
    // and bands of 16 rows give 349 rows, so 21 bands or 336 rows.
    return {output.originY / band * band, std::min<std::int64_t>(end, layout.height),
            band * std::max<std::int64_t>(kRunBytes / layout.LineBytes() / band, 1)};
}

// The second value is one past the last column: origin 100 and width 50 give {100, 150}.
tiff::ColumnRange UsedColumns(const OutputGeometry& output)
{
    if (output.IsPreview())
        return {};
    return {std::uint32_t(output.originX), std::uint32_t(output.originX) + output.width};
}

} // namespace

FileLayout TiffLayout(const tiff::TiffReader& file)
{
    const tiff::DirectoryInfo directory = file.Current();
    // Has to come first: the code below takes any count of samples but 1 for three colours, and
    // would pass two samples off as RGB.
    RequireReadableColors(directory);
    const bool interleaved = !directory.HasSeparatePlanes();
    const bool grey = directory.samplesPerPixel == 1;
    // Four samples still make three channels. Where they are interleaved, `packRgbx` tells the
    // target so; where they are separate, PlaneJoiner leaves the fourth plane out. It also unpacks
    // its samples, which is why `packed` is set for interleaved rows only.
    FileLayout layout{
        .width = Narrow<std::int32_t>(directory.width),
        .height = Narrow<std::int32_t>(directory.length),
        .channels = grey ? 1 : 3,
        .frames = 1,
        .dataType = DataTypeOf(directory),
        .bitDepth = directory.bitsPerSample,
        .colorModel = ColorModelOf(directory),
        .colorClass = grey ? hxpcAny : hxpcRGB,
        .packed = interleaved && directory.bitsPerSample % 8 != 0,
        .packRgbx = interleaved && directory.samplesPerPixel == 4,
    };
    // ReadPalette throws if there is no colour map, so it is called only for images that need one.
    if (layout.colorModel == hxcmPalette)
        layout.palette = ReadPalette(file, directory.bitsPerSample);

    // Packed planes are delivered unpacked, in up to eight times the room.
    const int growth = interleaved || directory.bitsPerSample % 8 == 0 ? 1 : 8;
    layout.availableBytes = Saturate<std::int64_t>(file.MostPixelBytes() * growth);
    layout.storedPlain = growth == 1 && file.IsUncompressed();
    return layout;
}

void ReadTiffPixels(tiff::TiffReader& file, FrameTarget& target)
{
    const FileLayout& layout = target.Layout();
    // Even a preview needs room for a whole strip, which may be the whole frame.
    CheckFileHolds(layout, 0);
    tiff::RowDecoder decoder(file);
    // Stops the signed samples that DataTypeOf let through as unsigned, such as those of 12 bits.
    const std::uint16_t format = SampleFormatOf(decoder.Directory());
    Require(FindSampleKind(format, decoder.Directory().bitsPerSample) != nullptr, kReadFailed,
            fmt::format("Signed samples of {} bits cannot be read.",
                        decoder.Directory().bitsPerSample));
    PlaneJoiner planes(decoder, layout);
    const bool separate = decoder.Directory().HasSeparatePlanes();
    // The decoder fills buffers that were sized from the layout, so a longer row would run past
    // their end. Separate planes are compared in packed form, one sample per pixel; interleaved
    // rows are compared with the full line.
    const std::size_t rowBytes =
        separate ? PackedSize(layout.width, layout.bitDepth) : layout.LineBytes();
    Require(decoder.RowBytes() == rowBytes, kReadFailed, "The rows are not of the expected size.");

    const OutputGeometry& output = target.Output();
    const auto [first, end, run] = PlanRuns(layout, output, decoder.BandRows());
    const tiff::ColumnRange columns = UsedColumns(output);
    for (std::int64_t row = first; row < end; row += run) {
        const auto top = std::int32_t(row);
        // The last run may be shorter: 1000 rows in runs of 336 leave 328 for the third.
        const auto count = std::int32_t(std::min(run, end - row));
        // Asked before the buffer is requested, so that a run without a wanted row is never
        // decoded.
        if (!target.Wants(top, count))
            continue;
        if (separate)
            planes.Read(top, target.Buffer(top, count), columns);
        else
            decoder.Read(0, top, target.Buffer(top, count), columns);
        target.Commit();
    }
}

// Leaves the thumbnail's directory selected, so the caller must select its frame again before it
// reads on. Unsuitable sample counts also give null, but colours that TiffLayout refuses throw.
api::Image ReadTiffThumbnail(tiff::TiffReader& file, std::size_t thumbnail, IUnknown* stream)
{
    file.SelectThumbnail(thumbnail);
    const tiff::DirectoryInfo directory = file.Current();
    if (directory.sampleFormat != SAMPLEFORMAT_UINT || !HasReadableChannels(directory) ||
        (directory.bitsPerSample != 8 && directory.bitsPerSample != 16))
        return nullptr;

    const FileLayout layout = Completed(TiffLayout(file));
    // Checked before the image is added, so that a header promising more than the file holds
    // creates none.
    CheckFileHolds(layout, 0);
    const api::Image image = RequireHostEngine(stream).Images().Add(
        u"", layout.width, layout.height, 1, PixelTypeOf(layout, layout.channels), hxicfTemporary);
    const api::ImageData data = image.CreateDataAccess();
    // The target writes straight into the image's memory, taken as one block of stride times
    // height from row 0, so `data` must stay alive until the rows are read.
    FrameTarget target(layout, ComputeOutputSize(layout, {}, false),
                       {static_cast<std::uint8_t*>(data.RowPointer(0, hxdaWrite)),
                        std::size_t(data.RowStride()) * layout.height});
    ReadTiffPixels(file, target);
    data.Commit();
    return image;
}

} // namespace hx::stream
