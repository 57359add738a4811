/*
 * Decodes a rectangle of one TIFF level into tightly packed rows of pixels. Prepare copies the
 * selected directory's geometry and must run before ReadArea, and again after another directory is
 * selected. ReadArea then goes by tiles or by strips, decodes each block it needs into a scratch
 * buffer and copies the wanted part to the target. JPEG 2000 data is fetched raw and given to a
 * separate decoder, while libtiff decodes the rest. The scratch buffers and the remembered row
 * position are shared by all these steps, so calls on one reader must not overlap.
 */
#include "HxVLIFilesLib/pyramid/level_reader.h"

#include "HxVLIFilesLib/core/messages.h"
#include "common/pixels/sample_packing.h"
#include "common/tiff/tiff_file.h"
#include "platform/base/numeric.h"
#include "platform/base/sign_bits.h"
#include "platform/jpeg2000/code_stream.h"
#include "platform/jpeg2000/decoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace hx::vli {
namespace {

constexpr std::uint16_t kJpeg2000YCbCr = 33003;
constexpr std::uint16_t kJpeg2000Rgb = 33005;
// Under this scheme alone a block may be a whole JP2 file; OpenCodeStream takes the other two as
// bare code streams.
constexpr std::uint16_t kJpeg2000File = 34712;

constexpr HRESULT kReadFailed = OwnCode(kReadingFailed);

/// Tiles and rows up to this size are taken as the directory gives them.
constexpr std::uint64_t kUnquestionedBlockBytes = 64 << 20;
/// A tile this many times the size of its level is no tile of it.
constexpr std::uint64_t kLargestTileToLevelRatio = 4;

bool IsJpeg2000(std::uint16_t compression)
{
    return compression == kJpeg2000YCbCr || compression == kJpeg2000Rgb ||
           compression == kJpeg2000File;
}

/// What three components of a code stream mean, where a TIFF tag or a JP2 box does not say.
jpeg2000::ColorSpace ColorSpaceOf(std::uint16_t compression, ByteSpan codeStream)
{
    if (compression == kJpeg2000YCbCr)
        return jpeg2000::ColorSpace::YCbCr;
    // The component transform of JPEG 2000 is defined on RGB input, so a code stream that applies
    // it comes out as RGB. An explicit YCbCr scheme has already been honoured above.
    if (compression == kJpeg2000Rgb || jpeg2000::AppliesComponentTransform(codeStream))
        return jpeg2000::ColorSpace::Rgb;
    return jpeg2000::ColorSpace::YCbCr;
}

template <std::size_t Size>
void ScatterOf(const std::uint8_t* from, std::size_t fromStride, std::uint8_t* to,
               std::size_t toStride, std::size_t count)
{
    // A size known at compile time lets the copy become a single move, and memcpy puts no demand
    // on the alignment of either side.
    for (std::size_t i = 0; i < count; ++i, from += fromStride, to += toStride)
        std::memcpy(to, from, Size);
}

/// Copies `count` samples of `size` bytes from one stride to another.
void Scatter(std::size_t size, const std::uint8_t* from, std::size_t fromStride, std::uint8_t* to,
             std::size_t toStride, std::size_t count)
{
    switch (size) {
    case 1:
        return ScatterOf<1>(from, fromStride, to, toStride, count);
    case 2:
        return ScatterOf<2>(from, fromStride, to, toStride, count);
    case 4:
        return ScatterOf<4>(from, fromStride, to, toStride, count);
    // Whatever is not 1, 2 or 4 is copied as 8 bytes, so callers must pass one of these four
    // sizes.
    default:
        return ScatterOf<8>(from, fromStride, to, toStride, count);
    }
}

bool IsGrey(const std::array<std::uint8_t, 3>& colour)
{
    return colour[0] == colour[1] && colour[1] == colour[2];
}

/// Runs a step of the JPEG 2000 decoder, whose failures are failed reads.
template <class Step>
auto Wrapped(const Step& step)
{
    try {
        return step();
    } catch (const Error& failure) {
        // A failure that already carries the right code goes on untouched; another code is
        // replaced and its detail kept. Exceptions that are not an Error, such as std::bad_alloc,
        // pass through.
        if (failure.Code() == kReadFailed)
            throw;
        Throw(kReadFailed, failure.Detail());
    }
}

} // namespace

// The file is kept by reference and must outlive the reader. The layout is fixed here for every
// level, and Prepare refuses a level that differs from it.
LevelReader::LevelReader(PyramidFile& file, const SampleLayout& layout)
    : file_(file), layout_(layout), pixelBytes_(layout.PixelBytes())
{
}

LevelReader::~LevelReader() = default;

// If this throws, some fields may already describe the new level, so the reader must not be used
// until a later call succeeds.
void LevelReader::Prepare()
{
    const tiff::DirectoryInfo& directory = file_.SelectedInfo();
    // A level stored with other samples than the first would be copied as something it is not.
    Require(LayoutOf(directory) == layout_, kReadFailed,
            "A level has other samples than the full resolution.");
    tiled_ = directory.IsTiled();
    separatePlanes_ = directory.HasSeparatePlanes();
    compression_ = directory.compression;
    jpeg2000_ = IsJpeg2000(compression_);
    width_ = directory.width;
    height_ = directory.length;
    tileWidth_ = directory.tileWidth;
    tileHeight_ = directory.tileLength;
    rowsPerStrip_ = height_;
    TIFFGetFieldDefaulted(file_.Handle(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip_);
    // libtiff's default is the largest 32-bit number, meaning one strip for the whole image, which
    // becomes the height here. A stored 0 becomes 1, as rows are later divided by this value; the
    // inner max keeps the bounds in order for a height of 0.
    rowsPerStrip_ = std::clamp(rowsPerStrip_, 1u, std::max(height_, 1u));
    // The remembered row belongs to the directory read before. No real sample has this number, so
    // the next scanline starts at the top of its strip.
    lastSample_ = UINT16_MAX;
    RequirePlausibleBlock();
    // The mode also changes the tile and scanline sizes that libtiff reports for subsampled data,
    // so it has to be set before a buffer is sized from them.
    if (compression_ == COMPRESSION_JPEG)
        TIFFSetField(file_.Handle(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
}

void LevelReader::RequirePlausibleBlock() const
{
    // A damaged size would otherwise cost gigabytes before its first tile or row fails to read.
    const std::uint64_t rowBytes = std::uint64_t{pixelBytes_} * (tiled_ ? tileWidth_ : width_);
    // Levels in strips are decoded row by row, so there a block is a single row.
    const std::uint64_t blockBytes = rowBytes * (tiled_ ? tileHeight_ : 1);
    if (blockBytes <= kUnquestionedBlockBytes)
        return;
    // The file cannot decode to more than its size times the best ratio of its codec. Doubles keep
    // these products from wrapping around.
    const double mostBytes = double(file_.Size()) * double(tiff::LargestExpansion(compression_));
    const double levelBytes = double(pixelBytes_) * width_ * height_;
    // A tile of 8192 by 8192 pixels of 3 bytes takes 201,326,592 bytes and is therefore
    // questioned. In a level of 1000 by 1000 such pixels it is refused, as it exceeds four times
    // 3,000,000 bytes.
    Require(double(blockBytes) <= mostBytes &&
                (!tiled_ || double(blockBytes) < kLargestTileToLevelRatio * levelBytes),
            kReadFailed, "The tiles or rows of a level are larger than its file can fill.");
}

void LevelReader::ReadArea(const HXU::tCHxRect<LONG>& area, std::uint8_t* target)
{
    // The corners are inclusive, so a level of 100 by 50 pixels allows at most 0, 0, 99, 49. The
    // readers below turn them into unsigned numbers and offsets without another check, and a left
    // of -1 would become a huge column.
    Require(area.left >= 0 && area.top >= 0 && area.left <= area.right && area.top <= area.bottom &&
                std::cmp_less(area.right, width_) && std::cmp_less(area.bottom, height_),
            E_INVALIDARG);
    if (tiled_)
        ReadTiles(area, target);
    else
        ReadStrips(area, target);
    // The JPEG 2000 decoder raises signed samples itself.
    if (layout_.isSigned && !jpeg2000_) {
        // The target has no gaps between rows, so the area is one run of bytes: 10 columns by 4
        // rows of 6-byte pixels make 240.
        const std::size_t bytes = pixelBytes_ * std::size_t(area.right - area.left + 1) *
                                  std::size_t(area.bottom - area.top + 1);
        RaiseSignedSamples({target, bytes}, layout_.SampleBytes());
    }
}

void LevelReader::ReadTiles(const HXU::tCHxRect<LONG>& area, std::uint8_t* target)
{
    const std::size_t rowBytes = pixelBytes_ * (area.right - area.left + 1);
    const std::size_t tileRowBytes = pixelBytes_ * tileWidth_;
    block_.resize(tileRowBytes * tileHeight_);
    const std::uint32_t left = area.left, top = area.top, right = area.right, bottom = area.bottom;
    // Dividing and multiplying rounds down to the tile grid. With tiles 256 high, rows 300 to 600
    // start at tile row 256, which gives rows 300 to 511, and go on to 512, which gives rows 512
    // to 600.
    for (std::uint32_t tileTop = top / tileHeight_ * tileHeight_; tileTop <= bottom;
         tileTop += tileHeight_) {
        const std::uint32_t firstRow = std::max(top, tileTop);
        const std::uint32_t endRow = std::min(bottom + 1, tileTop + tileHeight_);
        for (std::uint32_t tileLeft = left / tileWidth_ * tileWidth_; tileLeft <= right;
             tileLeft += tileWidth_) {
            DecodeTile(tileLeft, tileTop);
            const std::uint32_t firstColumn = std::max(left, tileLeft);
            const std::size_t columnBytes =
                pixelBytes_ * (std::min(right + 1, tileLeft + tileWidth_) - firstColumn);
            // The block always has the full tile size, even at the right and bottom edges. Its
            // padding is never copied, because the area lies within the level.
            const std::uint8_t* from = block_.data() + (firstRow - tileTop) * tileRowBytes +
                                       (firstColumn - tileLeft) * pixelBytes_;
            std::uint8_t* to =
                target + (firstRow - top) * rowBytes + (firstColumn - left) * pixelBytes_;
            for (std::uint32_t row = firstRow; row < endRow; ++row) {
                std::memcpy(to, from, columnBytes);
                from += tileRowBytes;
                to += rowBytes;
            }
        }
    }
}

// Chooses among three ways through the strips. The plain one below decodes each row at its full
// width and then cuts out the columns of the area.
void LevelReader::ReadStrips(const HXU::tCHxRect<LONG>& area, std::uint8_t* target)
{
    if (jpeg2000_)
        return ReadJpeg2000Strips(area, target);
    if (separatePlanes_)
        return ReadPlanesOfStrips(area, target);
    const std::size_t rowBytes = pixelBytes_ * (area.right - area.left + 1);
    block_.resize(pixelBytes_ * width_);
    for (LONG row = area.top; row <= area.bottom; ++row) {
        DecodeRow(row);
        std::memcpy(target, block_.data() + pixelBytes_ * area.left, rowBytes);
        target += rowBytes;
    }
}

void LevelReader::ReadPlanesOfStrips(const HXU::tCHxRect<LONG>& area, std::uint8_t* target)
{
    // libtiff decodes one strip at a time, so going from plane to plane at each row would decode
    // every row again from the start of its strip: each plane goes through the area in turn.
    const std::size_t columns = area.right - area.left + 1;
    const std::size_t rowBytes = pixelBytes_ * columns;
    const std::size_t sampleBytes = layout_.SampleBytes();
    block_.resize(pixelBytes_ * width_);
    for (std::uint16_t sample = 0; sample < layout_.samples; ++sample) {
        // Each plane starts at its own place in the first pixel and moves on by whole pixels: with
        // three 16-bit samples, sample 2 starts at byte 4 and steps by 6.
        std::uint8_t* row = target + sample * sampleBytes;
        for (LONG y = area.top; y <= area.bottom; ++y, row += rowBytes) {
            stored_.resize(TIFFScanlineSize64(file_.Handle()));
            ReadScanline(y, sample, stored_.data());
            // Whole samples are taken where they lie; packed ones are widened first.
            const std::uint8_t* from = stored_.data() + sampleBytes * area.left;
            std::size_t fromStride = sampleBytes;
            if (layout_.IsPacked()) {
                // The widened samples land in the block at their place within each pixel, so from
                // here they lie a whole pixel apart and no longer one sample apart.
                Distribute(sample, width_, 1);
                from = block_.data() + pixelBytes_ * area.left + sample * sampleBytes;
                fromStride = pixelBytes_;
            }
            Scatter(sampleBytes, from, fromStride, row, pixelBytes_, columns);
        }
    }
}

void LevelReader::DecodeTile(std::uint32_t x, std::uint32_t y)
{
    TIFF* handle = file_.Handle();
    if (jpeg2000_)
        return DecodeJpeg2000Tile(x, y);
    DecodeBlock(TIFFTileSize(handle), tileWidth_, tileHeight_,
                [&](std::uint16_t sample, std::uint8_t* into) {
                    // Older messages are dropped first, so that damage heard after the read
                    // belongs to this tile. A read that reports success but was accompanied by
                    // damage fails as well.
                    file_.ForgetMessage();
                    if (TIFFReadTile(handle, into, x, y, 0, sample) < 0 || file_.HeardOfDamage())
                        file_.FailReading("A tile cannot be read");
                });
}

// ReadStrips sends separate planes elsewhere, so the read below runs once, for sample 0.
void LevelReader::DecodeRow(std::uint32_t y)
{
    DecodeBlock(TIFFScanlineSize64(file_.Handle()), width_, 1,
                [&](std::uint16_t sample, std::uint8_t* into) { ReadScanline(y, sample, into); });
}

// The caller must have sized the block for all rows and samples beforehand, as only the buffer for
// stored bytes is sized here.
void LevelReader::DecodeBlock(std::size_t storedBytes, std::uint32_t width, std::uint32_t rows,
                              const std::function<void(std::uint16_t, std::uint8_t*)>& read)
{
    // Whole samples side by side go straight to the block; others are spread out after.
    const bool direct = !separatePlanes_ && !layout_.IsPacked();
    const std::uint16_t planes = separatePlanes_ ? layout_.samples : 1;
    for (std::uint16_t sample = 0; sample < planes; ++sample) {
        if (direct) {
            read(sample, block_.data());
            continue;
        }
        stored_.resize(storedBytes);
        read(sample, stored_.data());
        // UINT16_MAX stands for all samples of a pixel at once, as contiguous data holds them.
        Distribute(separatePlanes_ ? sample : UINT16_MAX, width, rows);
    }
}

void LevelReader::ReadScanline(std::uint32_t y, std::uint16_t sample, std::uint8_t* into)
{
    TIFF* handle = file_.Handle();
    // This comes before the rows on the way, so damage heard while passing over them fails the
    // requested row too.
    file_.ForgetMessage();
    // Most codecs only decode a strip from its start, so libtiff is led there row by row.
    if (compression_ != COMPRESSION_NONE) {
        const std::uint32_t stripTop = y / rowsPerStrip_ * rowsPerStrip_;
        // With strips of 16 rows and row 20 read last, row 25 goes on from 21. Row 18 lies behind
        // and row 40 in another strip, so they start at 16 and 32. A change of sample also starts
        // anew.
        const bool onTheWay = sample == lastSample_ && nextRow_ > stripTop && y >= nextRow_;
        for (std::uint32_t row = onTheWay ? nextRow_ : stripTop; row < y; ++row) {
            // The rows passed over are decoded into the caller's buffer, and the requested row
            // then overwrites them.
            if (TIFFReadScanline(handle, into, row, sample) < 0)
                file_.FailReading("A row cannot be read");
        }
    }
    // After a failure the strip is decoded again from its start, so that damage met on the way is
    // heard again.
    lastSample_ = UINT16_MAX;
    if (TIFFReadScanline(handle, into, y, sample) < 0 || file_.HeardOfDamage())
        file_.FailReading("A row cannot be read");
    lastSample_ = sample;
    nextRow_ = y + 1;
}

void LevelReader::Distribute(std::uint16_t sample, std::uint32_t width, std::uint32_t rows)
{
    const bool oneSample = sample != UINT16_MAX;
    const std::size_t fields = std::size_t{width} * (oneSample ? 1 : layout_.samples);
    const std::size_t sampleBytes = layout_.SampleBytes();
    const std::size_t storedRowBytes =
        layout_.IsPacked() ? PackedSize(fields, layout_.storedBits) : fields * sampleBytes;
    // The rows are cut out of the stored bytes below, so all of them must be there first.
    Require(stored_.size() >= storedRowBytes * rows, kReadFailed);
    Bytes words;
    for (std::uint32_t row = 0; row < rows; ++row) {
        const ByteSpan stored = ByteSpan(stored_).subspan(row * storedRowBytes, storedRowBytes);
        std::uint8_t* line = block_.data() + row * pixelBytes_ * width;
        // Contiguous packed fields already follow the order of the pixels, so a whole row is
        // widened straight into its place.
        if (layout_.IsPacked() && !oneSample) {
            Unpack({line, pixelBytes_ * width}, stored, fields);
            continue;
        }
        ByteSpan samples = stored;
        if (layout_.IsPacked()) {
            // A single packed plane is widened apart from the block, since its samples must then
            // be spread over the pixels.
            words.resize(fields * sizeof(std::uint16_t));
            Unpack(words, stored, fields);
            samples = words;
        }
        // The sample is a real index here: contiguous whole samples never come to this method, and
        // contiguous packed ones were finished above. With three 16-bit samples, sample 1 of pixel
        // 2 goes to byte 2 * 6 + 1 * 2 = 14.
        for (std::uint32_t x = 0; x < width; ++x)
            std::memcpy(line + x * pixelBytes_ + sample * sampleBytes,
                        samples.data() + x * sampleBytes, sampleBytes);
    }
}

void LevelReader::Unpack(MutableByteSpan words, ByteSpan fields, std::size_t count) const
{
    try {
        UnpackSamples(words, fields, count, layout_.storedBits, SampleMode::Unscaled);
    } catch (const Error& failure) {
        // Gives a failed unpacking the same code as a failed read and keeps its detail.
        Throw(kReadFailed, failure.Detail());
    }
}

void LevelReader::DecodeJpeg2000Tile(std::uint32_t x, std::uint32_t y)
{
    const std::size_t rowBytes = pixelBytes_ * tileWidth_;
    if (!separatePlanes_) {
        file_.ReadRawTile(TIFFComputeTile(file_.Handle(), x, y, 0, 0), stored_);
        CodeStream stream;
        // The full tile size is required at the edges of the level too, so a code stream cut down
        // to the visible part is refused.
        OpenCodeStream(stored_, tileWidth_, tileHeight_, layout_.samples, stream);
        return ReadCodeStreamRows(stream, [&](std::int32_t row) {
            return MutableByteSpan(block_.data() + row * rowBytes, rowBytes);
        });
    }
    // A plane's code stream is of one component, whose samples go to their place in each pixel.
    const std::size_t sampleBytes = layout_.SampleBytes();
    planeLine_.resize(sampleBytes * tileWidth_);
    for (std::uint16_t plane = 0; plane < layout_.samples; ++plane) {
        file_.ReadRawTile(TIFFComputeTile(file_.Handle(), x, y, 0, plane), stored_);
        CodeStream stream;
        OpenCodeStream(stored_, tileWidth_, tileHeight_, 1, stream);
        for (std::uint32_t row = 0; row < tileHeight_; ++row) {
            Wrapped([&] { stream.ReadRow(std::int32_t(row), planeLine_); });
            Scatter(sampleBytes, planeLine_.data(), sampleBytes,
                    block_.data() + row * rowBytes + plane * sampleBytes, pixelBytes_, tileWidth_);
        }
    }
}

void LevelReader::ReadJpeg2000Strips(const HXU::tCHxRect<LONG>& area, std::uint8_t* target)
{
    const std::size_t columns = area.right - area.left + 1;
    const std::size_t rowBytes = pixelBytes_ * columns;
    const std::size_t sampleBytes = layout_.SampleBytes();
    // Contiguous code streams hold whole pixels; those of planes one sample of each.
    const std::uint16_t planes = separatePlanes_ ? layout_.samples : 1;
    const std::uint16_t components = separatePlanes_ ? 1 : layout_.samples;
    const std::size_t decodedBytes = separatePlanes_ ? sampleBytes : pixelBytes_;
    const std::uint32_t top = area.top, bottom = area.bottom;
    // Each strip decodes only the rows and columns of the area, however large the strip is.
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
        for (std::uint32_t stripTop = top / rowsPerStrip_ * rowsPerStrip_; stripTop <= bottom;
             stripTop += rowsPerStrip_) {
            // The last strip may be shorter: 100 rows in strips of 32 leave 4 for the one that
            // starts at row 96.
            const std::uint32_t rows = std::min(rowsPerStrip_, height_ - stripTop);
            const std::uint32_t first = std::max(top, stripTop);
            const std::uint32_t end = std::min(bottom + 1, stripTop + rows);
            file_.ReadRawStrip(TIFFComputeStrip(file_.Handle(), stripTop, plane), stored_);
            CodeStream stream;
            OpenCodeStream(stored_, width_, rows, components, stream);
            // The window wanted is counted from the top of the strip, with its right and bottom
            // exclusive, hence the 1 added to the area's inclusive corner.
            const jpeg2000::Decoder::Window window = Wrapped([&] {
                return stream.decoder->SetWindow({area.left, std::int32_t(first - stripTop),
                                                  area.right + 1, std::int32_t(end - stripTop)});
            });
            // Offsets are counted from the window the decoder returned and not from the one asked
            // for. If it begins at column 96 for an area that begins at 100, the first 4 pixels of
            // each row are skipped.
            block_.resize(decodedBytes * (window.right - window.left));
            const std::uint8_t* from = block_.data() + decodedBytes * (area.left - window.left);
            for (std::uint32_t row = first; row < end; ++row) {
                Wrapped([&] { stream.ReadRow(std::int32_t(row - stripTop) - window.top, block_); });
                std::uint8_t* to = target + (row - top) * rowBytes;
                if (separatePlanes_)
                    Scatter(sampleBytes, from, sampleBytes, to + plane * sampleBytes, pixelBytes_,
                            columns);
                else
                    std::memcpy(to, from, rowBytes);
            }
        }
    }
}

void LevelReader::OpenCodeStream(ByteSpan stored, std::uint32_t width, std::uint32_t rows,
                                 std::uint16_t samples, CodeStream& stream) const
{
    Wrapped([&] {
        // A JP2 file is opened as a file without a colour space being passed. For a bare code
        // stream the space must be chosen here: grey for one sample, otherwise by the scheme and
        // the stream itself.
        if (compression_ == kJpeg2000File && jpeg2000::IsJp2File(stored)) {
            stream.file = jpeg2000::MemoryFile(stored);
            stream.decoder.emplace(*stream.file);
        } else {
            const auto space =
                samples == 1 ? jpeg2000::ColorSpace::Grey : ColorSpaceOf(compression_, stored);
            stream.decoder.emplace(stored, space);
        }
    });
    const jpeg2000::Decoder& decoder = *stream.decoder;
    const jpeg2000::ImageFormat& format = decoder.Format();
    // One stored component that yields three channels means the samples are indices into a table
    // of colours.
    const bool palette = decoder.ComponentCount() == 1 && format.channels == 3;
    // One sample holds a palette's colours only where they are greys.
    stream.greyOfPalette = palette && samples == 1;
    Require(!stream.greyOfPalette || std::ranges::all_of(*decoder.IndexColours(), IsGrey),
            kReadFailed, "A palette of colours cannot be read as one sample.");
    // The callers size their buffers by the directory, so a code stream of another size or depth
    // must be refused before a row is decoded into them. A palette is excused from the comparison
    // of bits and components, because its single component holds indices and not the samples
    // delivered.
    Require(std::cmp_equal(format.width, width) && std::cmp_equal(format.height, rows) &&
                (stream.greyOfPalette || std::cmp_equal(format.channels, samples)) &&
                format.SampleBytes() == layout_.SampleBytes() &&
                (palette || std::cmp_equal(format.bits, layout_.storedBits)) &&
                (palette || decoder.ComponentCount() == samples),
            kReadFailed, "A JPEG 2000 tile differs from its directory.");
}

void LevelReader::CodeStream::ReadRow(std::int32_t row, MutableByteSpan line)
{
    if (!greyOfPalette)
        return decoder->ReadRow(row, line);
    const std::size_t width = decoder->Format().width;
    colours.resize(3 * width);
    decoder->ReadRow(row, colours);
    // The first of the three colour values is enough, because OpenCodeStream let the palette pass
    // only if all three are equal in each entry.
    for (std::size_t x = 0; x < width; ++x)
        line[x] = colours[3 * x];
}

void LevelReader::ReadCodeStreamRows(CodeStream& stream,
                                     const std::function<MutableByteSpan(std::int32_t)>& rowAt)
{
    // OpenCodeStream has matched this height with the directory, which keeps the rows asked of the
    // callback within the caller's block.
    const std::int32_t rows = stream.decoder->Format().height;
    for (std::int32_t row = 0; row < rows; ++row)
        Wrapped([&] { stream.ReadRow(row, rowAt(row)); });
}

} // namespace hx::vli
