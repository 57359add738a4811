#include "common/tiff/row_decoder.h"

#include "common/tiff/subsampled_jpeg.h"
#include "platform/base/numeric.h"
#include "platform/base/scope.h"

#include <algorithm>
#include <array>

namespace hx::tiff {
namespace {

constexpr std::string_view kTruncated = "The file ends before its last row.";

/// Strips that follow each other are read together up to this much, which stays in the cache for
/// decoding and spares a call to the system for each small strip.
constexpr std::uint64_t kStoredRunBytes = 64 << 10;

/// A tile may reach beyond a small image, but one that dwarfs its image is not believed.
constexpr std::uint64_t kUnquestionedTileBytes = 64 << 20;
constexpr std::uint64_t kLargestTileToImageRatio = 4;

/// Where a decoder wrote nothing, the end of its strip still holds these; where it could not be
/// told from what the decoder wrote, the strip is decoded once more.
constexpr std::array<std::uint8_t, 8> kGuard = {0x5A, 0xC3, 0x3C, 0xA5, 0x0F, 0xF0, 0x96, 0x69};

/// What the headers of classic TIFF and of BigTIFF take at the start of the file.
constexpr std::uint64_t kHeaderBytes = 8;
constexpr std::uint64_t kBigHeaderBytes = 16;

template <class Sample>
void SwapEach(MutableByteSpan samples)
{
    for (std::size_t i = 0; i + sizeof(Sample) <= samples.size(); i += sizeof(Sample))
        Store(&samples[i], Load<Sample>(&samples[i], ByteOrder::Big));
}

} // namespace

RowDecoder::RowDecoder(TiffReader& file)
    : file_(file),
      directory_(file.Current()),
      tiled_(TIFFIsTiled(file.Handle()) != 0),
      raw_(directory_.compression == COMPRESSION_NONE && directory_.bitsPerSample != 24 &&
           file.Tags().Field<std::uint16_t>(TIFFTAG_FILLORDER) == FILLORDER_MSB2LSB)
{
    if (directory_.compression == COMPRESSION_JPEG && directory_.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(file.Handle(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);

    rowBytes_ = TIFFScanlineSize64(file.Handle());
    const DirectoryTags& tags = file.Tags();
    blockLength_ =
        std::min(tags.Field<std::uint32_t>(tiled_ ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP),
                 directory_.length);
    Require(rowBytes_ != 0 && blockLength_ != 0, E_FAIL, "The strips or tiles have no size.");
}

void RowDecoder::Read(std::uint16_t plane, std::uint32_t firstRow, MutableByteSpan rows,
                      ColumnRange columns)
{
    Require(firstRow % BandRows() == 0 && rows.size() % rowBytes_ == 0 &&
                firstRow + rows.size() / rowBytes_ <= directory_.length,
            E_INVALIDARG, "The rows do not fit the directory.");
    if (raw_ && !tiled_)
        return ReadRawRows(plane, firstRow, rows);

    // The stored bytes that an earlier call read may have been changed by decoding them.
    run_.starts.clear();
    const auto lastRow = std::uint32_t(firstRow + rows.size() / rowBytes_ - 1);
    const std::uint32_t lastStrip = TIFFComputeStrip(file_.Handle(), lastRow, plane);
    for (std::uint32_t row = firstRow; !rows.empty(); row += blockLength_) {
        const MutableByteSpan band = rows.first(std::min(rows.size(), blockLength_ * rowBytes_));
        if (tiled_)
            ReadTiles(plane, row, band, columns);
        else
            Decode(TIFFComputeStrip(file_.Handle(), row, plane), band, lastStrip);
        rows = rows.subspan(band.size());
    }
}

/// Strips that follow each other in the file, as most do, are read in one call.
void RowDecoder::ReadRawRows(std::uint16_t plane, std::uint32_t row, MutableByteSpan rows)
{
    std::uint64_t runOffset = 0;
    std::size_t runSize = 0;
    while (runSize < rows.size()) {
        const std::uint32_t strip = TIFFComputeStrip(file_.Handle(), row, plane);
        const std::size_t skipped = row % blockLength_ * rowBytes_;
        const std::size_t size =
            std::min(blockLength_ * rowBytes_ - skipped, rows.size() - runSize);
        RequireStored(strip, skipped + size);

        const std::uint64_t offset = file_.StrileOffset(strip) + skipped;
        if (offset != runOffset + runSize) {
            ReadRaw(runOffset, rows.first(runSize));
            rows = rows.subspan(std::exchange(runSize, 0));
            runOffset = offset;
        }
        runSize += size;
        row += std::uint32_t(size / rowBytes_);
    }
    ReadRaw(runOffset, rows);
}

void RowDecoder::ReadTiles(std::uint16_t plane, std::uint32_t row, MutableByteSpan band,
                           ColumnRange columns)
{
    TIFF* handle = file_.Handle();
    const std::uint64_t tileWidth = file_.Tags().Field<std::uint32_t>(TIFFTAG_TILEWIDTH);
    const std::size_t tileRowBytes = TIFFTileRowSize64(handle);
    const std::uint64_t tileBytes = TIFFTileSize64(handle);
    const std::size_t rowCount = band.size() / rowBytes_;
    const std::uint64_t pixelBits =
        directory_.bitsPerSample *
        (directory_.HasSeparatePlanes() ? 1u : directory_.samplesPerPixel);
    Require(tileWidth != 0 && tileWidth * pixelBits == tileRowBytes * 8 &&
                tileBytes / tileRowBytes >= rowCount,
            E_FAIL, "The tiles have no usable size.");
    Require(tileBytes <= kUnquestionedTileBytes ||
                tileBytes / rowBytes_ / directory_.length < kLargestTileToImageRatio,
            E_FAIL, "The tiles are far larger than the image.");

    const std::uint32_t end = std::min(columns.end, directory_.width);
    for (std::uint64_t column = columns.first / tileWidth; column * tileWidth < end; ++column) {
        const std::uint32_t tile =
            TIFFComputeTile(handle, std::uint32_t(column * tileWidth), row, 0, plane);
        RequireStored(tile, tileBytes);
        tile_.resize(tileBytes);
        Decode(tile, tile_);

        const std::size_t start = column * tileRowBytes;
        const std::size_t size = std::min(tileRowBytes, rowBytes_ - start);
        for (std::size_t y = 0; y < rowCount; ++y)
            std::memcpy(&band[y * rowBytes_ + start], &tile_[y * tileRowBytes], size);
    }
}

void RowDecoder::ReadRaw(std::uint64_t offset, MutableByteSpan samples)
{
    if (samples.empty())
        return;
    Require(file_.Source().ReadSomeAt(offset, samples) == samples.size(), E_FAIL, kTruncated);
    if (!TIFFIsByteSwapped(file_.Handle()))
        return;
    if (directory_.bitsPerSample == 16)
        SwapEach<std::uint16_t>(samples);
    else if (directory_.bitsPerSample == 32)
        SwapEach<std::uint32_t>(samples);
    else if (directory_.bitsPerSample == 64)
        SwapEach<std::uint64_t>(samples);
}

/// Throws unless the file has enough bytes for a strip or a tile to give that much. None lies in
/// the header, where libtiff puts those that a short list of offsets leaves out.
void RowDecoder::RequireStored(std::uint32_t strile, std::uint64_t decodedSize) const
{
    const std::uint64_t fileSize = file_.Source().Size();
    const std::uint64_t stored = std::min(TIFFGetStrileByteCount(file_.Handle(), strile), fileSize);
    const std::uint64_t needed =
        DivideRoundingUp(decodedSize, LargestExpansion(directory_.compression));
    const std::uint64_t offset = file_.StrileOffset(strile);
    const std::uint64_t headerSize = TIFFIsBigTIFF(file_.Handle()) ? kBigHeaderBytes : kHeaderBytes;
    Require(offset < fileSize, E_FAIL, kTruncated);
    Require(offset >= headerSize, E_FAIL,
            "A strip or a tile is missing, or starts inside the file's header.");
    Require(stored >= needed, E_FAIL, "A strip or a tile is too short.");
}

ByteSpan RowDecoder::JpegTables() const
{
    std::uint32_t count = 0;
    const void* tables = nullptr;
    if (!TIFFGetField(file_.Handle(), TIFFTAG_JPEGTABLES, &count, &tables) || !tables)
        return {};
    return {static_cast<const std::uint8_t*>(tables), count};
}

/// Reads the stored bytes of `strile` in one call with those of the striles up to `last` that
/// come right after it in the file, as the small strips of a band mostly do, within a bound.
void RowDecoder::ReadStoredRun(std::uint32_t strile, std::uint32_t last)
{
    ClientFile& source = file_.Source();
    const std::uint64_t offset = file_.StrileOffset(strile);
    std::uint64_t end = offset;
    run_ = {.first = strile, .starts = {0}};
    for (std::uint32_t next = strile; next <= last; ++next) {
        if (next != strile && file_.StrileOffset(next) != end)
            break;
        // Laser scanning microscopes give an LZW strip the count of its decoded bytes, which may
        // reach beyond the file. That codec notices by itself when data are missing; others need
        // not.
        const std::uint64_t claimed = TIFFGetStrileByteCount(file_.Handle(), next);
        const std::uint64_t size = std::min(claimed, source.Size() - end);
        Require(size == claimed || directory_.compression == COMPRESSION_LZW, E_FAIL, kTruncated);
        if (next != strile && end - offset + size > kStoredRunBytes)
            break;
        end += size;
        run_.starts.push_back(end - offset);
        if (size != claimed)
            break;
    }
    const std::size_t size = end - offset;
    // The read covers every byte, so a larger buffer need neither be cleared nor keep the old one.
    if (storedSize_ < size) {
        stored_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        storedSize_ = size;
    }
    Require(source.ReadSomeAt(offset, {stored_.get(), size}) == size, E_FAIL, kTruncated);
}

MutableByteSpan RowDecoder::StoredBytes(std::uint32_t strile, std::uint32_t last)
{
    if (strile < run_.first || strile - run_.first + 1 >= run_.starts.size())
        ReadStoredRun(strile, last);
    const std::size_t i = strile - run_.first;
    return {stored_.get() + run_.starts[i], run_.starts[i + 1] - run_.starts[i]};
}

void RowDecoder::Decode(std::uint32_t strile, MutableByteSpan samples, std::uint32_t last)
{
    RequireStored(strile, samples.size());
    if (raw_)
        return ReadRaw(file_.StrileOffset(strile), samples);

    const MutableByteSpan stream = StoredBytes(strile, std::max(strile, last));
    if (directory_.compression == COMPRESSION_JPEG && directory_.photometric != PHOTOMETRIC_YCBCR &&
        IsSubsampledJpeg(stream)) {
        const std::uint32_t frameRows =
            tiled_ ? file_.Tags().Field<std::uint32_t>(TIFFTAG_TILELENGTH) : blockLength_;
        return DecodeSubsampledJpeg(JpegTables(), stream,
                                    tiled_ ? TIFFTileRowSize64(file_.Handle()) : rowBytes_,
                                    frameRows, samples);
    }
    // libdeflate, which libtiff prefers for a whole strip or tile, writes nothing where the codes
    // go on beyond it, and libtiff takes that for success. What was there shows through: the guard
    // at the end, or zeros where a predictor undoes its differences over them. zlib stops where
    // the strip is full.
    const bool deflate = directory_.compression == COMPRESSION_ADOBE_DEFLATE ||
                         directory_.compression == COMPRESSION_DEFLATE;
    const bool predicted = deflate && file_.Tags().Field<std::uint16_t>(
                                          TIFFTAG_PREDICTOR, PREDICTOR_NONE) != PREDICTOR_NONE;
    const MutableByteSpan guard = samples.last(std::min(samples.size(), kGuard.size()));
    const std::span expected = std::span(kGuard).first(guard.size());
    if (deflate && predicted)
        std::ranges::fill(samples, 0);
    else if (deflate)
        std::ranges::copy(expected, guard.begin());
    DecodeStored(strile, stream, samples);
    const bool untouched = predicted ? std::ranges::all_of(samples, [](auto b) { return b == 0; })
                                     : std::ranges::equal(guard, expected);
    if (deflate && untouched) {
        TIFF* handle = file_.Handle();
        int subcodec = DEFLATE_SUBCODEC_ZLIB;
        TIFFGetField(handle, TIFFTAG_DEFLATE_SUBCODEC, &subcodec);
        TIFFSetField(handle, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
        const ScopeExit restore([&] { TIFFSetField(handle, TIFFTAG_DEFLATE_SUBCODEC, subcodec); });
        DecodeStored(strile, stream, samples);
    }
}

void RowDecoder::DecodeStored(std::uint32_t strile, MutableByteSpan stream, MutableByteSpan samples)
{
    ClientFile& source = file_.Source();
    source.ForgetMessage();
    if (!TIFFReadFromUserBuffer(file_.Handle(), strile, stream.data(), tmsize_t(stream.size()),
                                samples.data(), tmsize_t(samples.size())) ||
        source.HeardOfDamage())
        source.Fail("The pixels cannot be decoded");
}

} // namespace hx::tiff
