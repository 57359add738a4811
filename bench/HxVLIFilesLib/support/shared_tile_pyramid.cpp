/*
 * Builds a tiled TIFF in memory, one directory per level, and writes it to disk in a single call.
 * One textured tile is encoded first, by libtiff through a temporary file or, for the JPEG 2000
 * codecs, as a code stream cut out of a JP2 file. Its bytes go in once, right after the header,
 * and the tile offsets of each level all point to them. The directories form a chain: each link is
 * written as zero and patched once the next directory has been placed, so the last one stays zero
 * and ends the chain.
 */
#include "bench/HxVLIFilesLib/support/shared_tile_pyramid.h"

#include "platform/base/byte_writer.h"
#include "platform/base/error.h"
#include "platform/files/file.h"
#include "platform/files/temporary.h"
#include "platform/jpeg2000/boxes.h"
#include "platform/jpeg2000/encoder.h"

#include <tiffio.h>

#include <memory>
#include <random>

namespace hx::bench {
namespace {

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

// The numbers are TIFF's own field type codes and are written to the file as they are. kLong8
// exists only in BigTIFF, so classic files must keep to the others.
enum FieldType : std::uint16_t { kAscii = 2, kShort = 3, kLong = 4, kLong8 = 16 };

constexpr std::uint16_t kJpeg2000YCbCr = 33003;
constexpr std::uint16_t kJpeg2000Rgb = 33005;

std::uint16_t CompressionOf(TileCodec codec)
{
    switch (codec) {
    case TileCodec::Jpeg:
        return COMPRESSION_JPEG;
    case TileCodec::Lzw:
        return COMPRESSION_LZW;
    case TileCodec::Jpeg2000Rgb:
        return kJpeg2000Rgb;
    case TileCodec::Jpeg2000YCbCr:
        return kJpeg2000YCbCr;
    default:
        return COMPRESSION_NONE;
    }
}

bool IsJpeg2000(TileCodec codec)
{
    return codec == TileCodec::Jpeg2000Rgb || codec == TileCodec::Jpeg2000YCbCr;
}

// Both JPEG 2000 codecs are declared RGB, and as CodeStream knows nothing of the codec, only the
// compression code tells their files apart.
std::uint16_t PhotometricOf(TileCodec codec)
{
    return codec == TileCodec::Jpeg ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB;
}

Bytes TilePixels(std::uint32_t side)
{
    Bytes pixels(std::size_t{side} * side * 3);
    // The generator keeps its default seed, so the same side gives the same pixels in every run
    // and the encoded tile keeps its size.
    std::minstd_rand noise;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::size_t x = i / 3 % side, y = i / 3 / side;
        // For side 256, i = 770 is channel 2 of pixel 256, which lies at x = 0, y = 1: 0 + 2 + 80
        // plus noise of 0 to 23 gives 82 to 105. Larger sums wrap at 256 through the cast.
        pixels[i] = static_cast<std::uint8_t>(x + 2 * y + 40 * (i % 3) + noise() % 24);
    }
    return pixels;
}

/// A lossy code stream, as scanners write them.
Bytes CodeStream(std::uint32_t side)
{
    const TemporaryFile scratch("tile", ".jp2");
    const Bytes pixels = TilePixels(side);
    const jpeg2000::ImageFormat format{std::int32_t(side), std::int32_t(side), 3, 8};
    {
        // The scope closes the file before it is opened again for reading below.
        File file(scratch.Path(), File::Mode::Create);
        jpeg2000::WriteJp2(file, format, {.quality = 70}, [&](std::int32_t row) {
            return ByteSpan(pixels).subspan(row * format.RowBytes(), format.RowBytes());
        });
    }
    const File file(scratch.Path());
    const jpeg2000::Jp2Header header = jpeg2000::ReadJp2Header(file);
    // A TIFF tile holds the bare code stream, so the boxes that JP2 wraps around it are left
    // behind.
    return file.ReadAt(header.codeStreamOffset, header.codeStreamSize);
}

/// One tile as libtiff stores it, JPEG with its own tables.
Bytes StoredTile(const SharedTilePyramid& spec)
{
    if (IsJpeg2000(spec.codec))
        return CodeStream(spec.tile);
    const TemporaryFile scratch("tile", ".tif");
    {
        // Closing the handle at the end of this scope makes libtiff write the directory, without
        // which the file could not be opened for reading below.
        const TiffHandle tiff(TIFFOpen(scratch.Path().c_str(), "w"), TIFFClose);
        Require(tiff, E_FAIL);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, spec.tile);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, spec.tile);
        TIFFSetField(tiff.get(), TIFFTAG_TILEWIDTH, spec.tile);
        TIFFSetField(tiff.get(), TIFFTAG_TILELENGTH, spec.tile);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, CompressionOf(spec.codec));
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PhotometricOf(spec.codec));
        if (spec.codec == TileCodec::Jpeg) {
            // libtiff then accepts RGB pixels and converts them to YCbCr itself. This setting
            // belongs to the JPEG codec, so it must follow the compression tag.
            TIFFSetField(tiff.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            // With mode 0 the tables stay inside the tile. Otherwise they would go into a tag of
            // the scratch file, and the copied tile could not be decoded without them.
            TIFFSetField(tiff.get(), TIFFTAG_JPEGTABLESMODE, 0);
            TIFFSetField(tiff.get(), TIFFTAG_JPEGQUALITY, 80);
        }
        Bytes pixels = TilePixels(spec.tile);
        Require(TIFFWriteTile(tiff.get(), pixels.data(), 0, 0, 0, 0) >= 0, E_FAIL);
    }
    const TiffHandle tiff(TIFFOpen(scratch.Path().c_str(), "r"), TIFFClose);
    Bytes stored(TIFFGetStrileByteCount(tiff.get(), 0));
    // The raw read skips decoding, so the bytes can be placed in another file under the same
    // compression.
    Require(TIFFReadRawTile(tiff.get(), 0, stored.data(), tmsize_t(stored.size())) > 0, E_FAIL);
    return stored;
}

/// Writes the directories of BigTIFF or classic TIFF, little-endian, after a header and a tile.
class DirectoryWriter {
public:
    explicit DirectoryWriter(bool bigTiff) : big_(bigTiff) {}

    // Entries are written in the order of these calls. TIFF wants tags ascending within a
    // directory, so the caller must add them that way.
    void Entry(std::uint16_t tag, FieldType type, std::vector<std::uint64_t> values)
    {
        entries_.push_back({tag, type, std::move(values), {}});
    }
    void Entry(std::uint16_t tag, std::string text)
    {
        entries_.push_back({tag, kAscii, {}, std::move(text)});
    }

    /// Appends the directory and its out-of-line values; gives where the directory starts.
    std::uint64_t WriteTo(ByteWriter& out)
    {
        // Where each value lies, or 0 if it fits in its entry. No value can lie at 0, since the
        // header is there.
        std::vector<std::uint64_t> places;
        for (const Field& field : entries_) {
            const Bytes value = Encoded(field);
            // Three shorts take 6 bytes: they fit in the 8 of a BigTIFF entry but go out of line
            // in classic TIFF, which has 4. Padding keeps offsets even, and out.Size() in it is
            // read after the append.
            places.push_back(value.size() > InlineBytes() ? out.Size() : 0);
            if (value.size() > InlineBytes())
                out.Append(value).Zeros(out.Size() % 2);
        }
        const std::uint64_t start = out.Size();
        big_ ? out.U64(entries_.size()) : out.U16(std::uint16_t(entries_.size()));
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Field& field = entries_[i];
            const Bytes value = Encoded(field);
            out.U16(field.tag).U16(field.type);
            big_ ? out.U64(Count(field)) : out.U32(std::uint32_t(Count(field)));
            if (places[i] != 0) {
                big_ ? out.U64(places[i]) : out.U32(std::uint32_t(places[i]));
            } else {
                out.Append(value).Zeros(InlineBytes() - value.size());
            }
        }
        // The link lies directly behind the entries. Its zero marks the last directory until the
        // caller patches it.
        nextLink_ = out.Size();
        big_ ? out.U64(0) : out.U32(0);
        entries_.clear();
        return start;
    }

    // Holds a position only after WriteTo; before that it is 0, which would patch the start of the
    // file.
    std::size_t NextLink() const { return nextLink_; }

private:
    struct Field {
        std::uint16_t tag;
        FieldType type;
        std::vector<std::uint64_t> values;
        std::string text;
    };

    std::size_t InlineBytes() const { return big_ ? 8 : 4; }

    static std::uint64_t Count(const Field& field)
    {
        // TIFF counts the terminating zero of a text, which Encoded appends, so "abc" counts 4.
        return field.type == kAscii ? field.text.size() + 1 : field.values.size();
    }

    static Bytes Encoded(const Field& field)
    {
        ByteWriter value(ByteOrder::Little);
        if (field.type == kAscii)
            value.Text(field.text).U8(0);
        for (const std::uint64_t number : field.values) {
            if (field.type == kShort)
                value.U16(std::uint16_t(number));
            else if (field.type == kLong)
                value.U32(std::uint32_t(number));
            else
                value.U64(number);
        }
        return value.Data();
    }

    bool big_;
    std::vector<Field> entries_;
    std::size_t nextLink_ = 0;
};

} // namespace

void WriteSharedTilePyramid(const std::filesystem::path& path, const SharedTilePyramid& spec)
{
    const Bytes tile = StoredTile(spec);
    ByteWriter out(ByteOrder::Little);
    out.Text("II");
    // The first link follows "II" and 42 in classic TIFF, at 4. BigTIFF puts the offset size 8 and
    // a zero word in between, so there it is at 8.
    const std::size_t firstLink = spec.bigTiff ? 8 : 4;
    spec.bigTiff ? out.U16(43).U16(8).U16(0).U16(0).U64(0) : out.U16(42).U32(0);
    const std::uint64_t tileOffset = out.Size();
    out.Append(tile).Zeros(out.Size() % 2);

    const FieldType offsetType = spec.bigTiff ? kLong8 : kLong;
    std::size_t link = firstLink;
    for (std::size_t level = 0; level < spec.sides.size(); ++level) {
        const std::uint32_t side = spec.sides[level];
        // Rounded up, so that a partial tile at the edge counts: side 1000 with tiles of 256 gives
        // 1255 / 256 = 4.
        const std::uint64_t across = (side + spec.tile - 1) / spec.tile;
        DirectoryWriter directory(spec.bigTiff);
        directory.Entry(TIFFTAG_IMAGEWIDTH, kLong, {side});
        directory.Entry(TIFFTAG_IMAGELENGTH, kLong, {side});
        directory.Entry(TIFFTAG_BITSPERSAMPLE, kShort, {8, 8, 8});
        directory.Entry(TIFFTAG_COMPRESSION, kShort, {CompressionOf(spec.codec)});
        directory.Entry(TIFFTAG_PHOTOMETRIC, kShort, {PhotometricOf(spec.codec)});
        if (level == 0 && !spec.description.empty())
            directory.Entry(TIFFTAG_IMAGEDESCRIPTION, spec.description);
        directory.Entry(TIFFTAG_SAMPLESPERPIXEL, kShort, {3});
        directory.Entry(TIFFTAG_PLANARCONFIG, kShort, {PLANARCONFIG_CONTIG});
        if (!spec.software.empty())
            directory.Entry(TIFFTAG_SOFTWARE, spec.software);
        directory.Entry(TIFFTAG_TILEWIDTH, kLong, {spec.tile});
        directory.Entry(TIFFTAG_TILELENGTH, kLong, {spec.tile});
        directory.Entry(TIFFTAG_TILEOFFSETS, offsetType,
                        std::vector<std::uint64_t>(across * across, tileOffset));
        directory.Entry(TIFFTAG_TILEBYTECOUNTS, offsetType,
                        std::vector<std::uint64_t>(across * across, tile.size()));
        // StoredTile sets no subsampling, so the tile has libtiff's default of 2 by 2, which is
        // stated here.
        if (spec.codec == TileCodec::Jpeg)
            directory.Entry(TIFFTAG_YCBCRSUBSAMPLING, kShort, {2, 2});
        const std::uint64_t start = directory.WriteTo(out);
        spec.bigTiff ? void(out.Patch<std::uint64_t>(link, start))
                     : void(out.Patch<std::uint32_t>(link, std::uint32_t(start)));
        link = directory.NextLink();
    }
    File file(path, File::Mode::Create);
    file.WriteAt(0, out.Data());
}

} // namespace hx::bench
