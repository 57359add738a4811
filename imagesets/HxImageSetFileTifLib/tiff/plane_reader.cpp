/*
 * Reads pixels from a TIFF file into buffers laid out as the host's frames expect. Open selects
 * and scans the first directory; ReadPlane and ReadSamplePlane each select and scan the directory
 * they are given, so the selection and `layout_` always follow the last read. ReadPlane checks the
 * layout, decodes rows straight into the destination or through the work buffer, then adjusts
 * signed and min-is-white samples in place. ReadSamplePlane extracts one sample of each pixel
 * without colour conversion. Failures of the lower layers are rethrown with the image set's own
 * error codes.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/plane_reader.h"

#include "common/tiff/row_decoder.h"
#include "imagesets/HxImageSetFileTifLib/tiff/row_conversion.h"
#include "imagesets/common/messages.h"
#include "platform/base/numeric.h"
#include "platform/base/sign_bits.h"

#include <algorithm>

namespace hx::tifset {
namespace {

using namespace imagesets;

/// Rows are decoded this many bytes at a time where they are converted.
constexpr std::size_t kWorkBytes = 256 << 10;

// Floating-point samples are read at 32 bits only, so 64-bit ones are refused although the layout
// has a code for them. Palette indices may have 1, 8 or 16 bits, but not 12, and bilevel data must
// have a single sample per pixel.
bool HasSupportedDepth(const PlaneLayout& layout)
{
    const int bits = layout.fileBitsPerSample;
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP)
        return bits == 32;
    if (layout.isPalette)
        return bits == 1 || bits == 8 || bits == 16;
    if (bits == 1)
        return layout.samplesPerPixel == 1;
    return bits == 8 || bits == 12 || bits == 16 || bits == 32;
}

/// Rows that claim more bytes than a file of its size can hold are refused before anything is
/// allocated for them. The bound takes a pass over the file's frames, so that a claim small enough
/// to be harmless is let through without it.
void RequireHeld(const tiff::TiffReader& file, const tiff::RowDecoder& rows)
{
    constexpr double kHarmlessBytes = 1 << 26;
    // The product is taken in doubles, so huge claimed sizes cannot wrap round to a small number.
    // 10000 rows of 5000 bytes, 50 million, pass at once; 30000 rows of 30000 bytes exceed the
    // 67108864 allowed and are compared with what the file can hold.
    const double claimed = double(rows.RowBytes()) * double(rows.Directory().length);
    Require(claimed <= kHarmlessBytes || claimed <= file.MostPixelBytes(), kCorruptSetData,
            "The file is too short for the rows that it claims.");
}

/// Runs a decoding step; what goes wrong there is a plane that cannot be read.
template <class Step>
void Decoding(Step step)
{
    try {
        step();
    } catch (const Error& error) {
        // Lack of memory says nothing about the plane, so it keeps its own code instead of being
        // reported as a read failure.
        if (error.Code() == E_OUTOFMEMORY)
            throw;
        Throw(kSetReadFailed, error.Detail());
    }
}

} // namespace

CHxBigTiffReader::CHxBigTiffReader() = default;
CHxBigTiffReader::~CHxBigTiffReader() = default;

void CHxBigTiffReader::Open(const std::filesystem::path& path)
{
    // Closing first means that a failed open leaves no file and no path of the previous one
    // behind.
    Close();
    try {
        file_ = std::make_unique<tiff::TiffReader>(path);
    } catch (const Error& error) {
        Throw(kCannotOpenSetFile, error.Detail());
    }
    path_ = path;
    SelectDirectory(0);
    ScanTiffDirectory();
}

void CHxBigTiffReader::Close()
{
    file_.reset();
    path_.clear();
    layout_ = {};
    // Assigning empty values also drops the colour tables and the work buffer, which otherwise
    // stays at its largest size between reads.
    work_ = {};
}

std::size_t CHxBigTiffReader::DirectoryCount() const
{
    return file_ ? file_->Index().directories.size() : 0;
}

const tiff::DirectoryInfo& CHxBigTiffReader::DirectoryAt(std::size_t directory) const
{
    // With no file open the count is 0, so every index is refused here before the file is touched.
    Require(directory < DirectoryCount(), kCorruptSetHeader);
    return file_->Index().directories[directory];
}

tiff::TiffReader& CHxBigTiffReader::File() const
{
    Require(file_, E_INVALIDARG, "No file is open.");
    return *file_;
}

void CHxBigTiffReader::SelectDirectory(std::size_t directory)
{
    tiff::TiffReader& file = File();
    try {
        file.SelectChainDirectory(directory);
    } catch (const Error& error) {
        Throw(kCorruptSetHeader, error.Detail());
    }
    // Recorded only once the selection has succeeded.
    selected_ = directory;
}

const PlaneLayout& CHxBigTiffReader::ScanTiffDirectory()
{
    // The returned reference is to the member, so the next scan, including the one inside each
    // read, changes what an earlier caller holds.
    layout_ = tifset::ScanTiffDirectory(File());
    return layout_;
}

void CHxBigTiffReader::RequireReadable(const PlaneLayout& layout) const
{
    RequireColoursOfHost(layout);
    Require(layout.compressionClass != kCompressionJpeg2000, kSetReadFailed,
            "JPEG 2000 is not decoded in TIFF files.");
    Require(HasSupportedDepth(layout), E_FAIL, "No frame has samples of this depth.");
    // Grey and palette directories pass with any number of samples; only direct RGB needs three.
    Require(layout.colourModel == 1 || layout.isPalette || layout.samplesPerPixel >= 3, E_FAIL,
            "An RGB directory has fewer than three samples.");
    Require(!layout.isPalette || !layout.red.empty(), kCorruptSetData,
            "A colour-mapped directory has no colour map.");
}

void CHxBigTiffReader::ReadPlane(MutableByteSpan destination, std::size_t directory,
                                 const PlaneLayout& frame)
{
    SelectDirectory(directory);
    const PlaneLayout& layout = ScanTiffDirectory();
    // The caller allocated the buffer from `frame`, the layout of its image, while the directory
    // may differ. Both the shape and the size are checked before a byte is written.
    Require(frame.HoldsPlanesOf(layout) && destination.size() >= layout.BytesPerPlane(),
            kCorruptSetData, "The directory is not like the frames of its image.");
    RequireReadable(layout);
    // The span is cut to the plane, so the sign and inversion steps below leave any bytes beyond
    // it alone.
    destination = destination.first(layout.BytesPerPlane());

    Decoding([&] {
        if (IsDirectLayout(layout)) {
            tiff::RowDecoder decoder(*file_);
            // Rows are decoded straight into the frame here, so their size must match exactly;
            // otherwise each row would start at the wrong place.
            Require(decoder.RowBytes() == layout.BytesPerRow(), E_FAIL, "The rows have no size.");
            decoder.Read(0, 0, destination);
        } else {
            ReadConverted(destination, layout);
        }
    });
    // Signed samples move up by half their range: at 8 bits, -128 becomes 0 and 127 becomes 255.
    // The file's bit count is passed, not the storage width, so 12-bit samples in two bytes move
    // by 2048.
    if (const int bits = layout.SignedBits(); bits > 0)
        RaiseSignedSamples(destination, layout.BytesPerSample(), bits);
    if (layout.invertSamples)
        InvertSamples(layout, destination);
}

// Decodes a group of rows into `work_` and converts them one by one into the destination. With
// separate planes the whole image is passed over once for each channel, and ConvertRow is told
// which plane it has.
void CHxBigTiffReader::ReadConverted(MutableByteSpan destination, const PlaneLayout& layout)
{
    tiff::RowDecoder decoder(*file_);
    RequireHeld(*file_, decoder);
    const std::size_t rowBytes = decoder.RowBytes();
    const std::uint32_t band = decoder.BandRows();
    // The chunk is a whole number of the decoder's bands, as many as fit in 256 KiB but at least
    // one. With bands of 16 rows and 3000 bytes a row, 262144 / 48000 gives 5 bands, so 80 rows at
    // a time.
    const std::uint32_t chunk =
        band * std::uint32_t(std::max<std::size_t>(1, kWorkBytes / (std::size_t{band} * rowBytes)));
    const std::size_t chunkBytes = CheckedProduct<std::size_t>(chunk, rowBytes);
    if (work_.size() < chunkBytes)
        work_.resize(chunkBytes);

    // A colour map's indices are all in the first plane.
    const int planes = layout.planarSeparate && !layout.isPalette ? layout.channels : 1;
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
        for (std::uint32_t row = 0; row < layout.height; row += chunk) {
            // The last chunk may be shorter; the span below covers only its rows, not stale ones
            // left in the buffer.
            const std::uint32_t rows = std::min(chunk, layout.height - row);
            const MutableByteSpan decoded(work_.data(), std::size_t{rows} * rowBytes);
            decoder.Read(plane, row, decoded);
            for (std::uint32_t r = 0; r < rows; ++r)
                ConvertRow(
                    layout, plane, decoded.subspan(r * rowBytes, rowBytes),
                    destination.subspan((row + r) * layout.BytesPerRow(), layout.BytesPerRow()));
        }
    }
}

// Writes one sample of each pixel as a tightly packed plane in the sample's own width, with no
// gaps between rows. Depths that do not fill whole bytes are refused, because the copy below works
// in bytes.
void CHxBigTiffReader::ReadSamplePlane(MutableByteSpan destination, std::size_t directory,
                                       std::uint16_t sample)
{
    SelectDirectory(directory);
    const PlaneLayout& layout = ScanTiffDirectory();
    const int bits = layout.fileBitsPerSample;
    Require(bits == 8 || bits == 16 || bits == 32, E_FAIL, "Only whole bytes are read alone.");
    Require(sample < layout.samplesPerPixel, E_INVALIDARG, "The directory has no such sample.");
    const std::size_t sampleBytes = bits / 8;
    const std::size_t rowBytes = layout.width * sampleBytes;
    Require(destination.size() >= rowBytes * layout.height, E_INVALIDARG,
            "The plane does not fit.");

    Decoding([&] {
        tiff::RowDecoder decoder(*file_);
        RequireHeld(*file_, decoder);
        // Separate planes hold the sample side by side, so that plane is read with a stride of 1.
        // Interleaved data lie in plane 0 and are stepped through pixel by pixel: for sample 2 of
        // 4 at 16 bits, pixel 5 starts at byte (5 * 4 + 2) * 2 = 44.
        const std::uint16_t plane = layout.planarSeparate ? sample : 0;
        const std::size_t stride = layout.planarSeparate ? 1 : layout.samplesPerPixel;
        // One band is the unit of decoding, and the buffer is reused for each; the last band may
        // fill only part of it.
        Bytes row(decoder.RowBytes() * decoder.BandRows());
        for (std::uint32_t y = 0; y < layout.height; y += decoder.BandRows()) {
            const std::uint32_t rows = std::min(decoder.BandRows(), layout.height - y);
            decoder.Read(plane, y, {row.data(), rows * decoder.RowBytes()});
            for (std::uint32_t r = 0; r < rows; ++r) {
                const std::uint8_t* from = &row[r * decoder.RowBytes()];
                std::uint8_t* to = &destination[(y + r) * rowBytes];
                for (std::size_t x = 0; x < layout.width; ++x)
                    std::memcpy(to + x * sampleBytes,
                                from + (x * stride + (layout.planarSeparate ? 0 : sample)) *
                                           sampleBytes,
                                sampleBytes);
            }
        }
    });
    if (const int bits = layout.SignedBits(); bits > 0)
        RaiseSignedSamples(destination.first(rowBytes * layout.height), sampleBytes, bits);
}

} // namespace hx::tifset
