/*
 * Writes TIFF pyramids whose pixels follow from a formula, and patches finished files into unusual
 * ones. For each level the writer sets the tags, cuts the frame into tiles or strips, computes the
 * samples of a block, and stores them through libtiff's codec or as a JPEG 2000 stream encoded
 * here. Because a sample depends on nothing but the specification and its position, tests compute
 * the expected value with the same function. The patching functions work on the bytes of closed,
 * classic little-endian files: they find a tag's entry and change it in place or append data at
 * the end and point to it.
 */
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"

#include "common/pixels/sample_packing.h"
#include "platform/base/byte_order.h"
#include "platform/base/error.h"
#include "platform/files/file.h"
#include "platform/jpeg2000/boxes.h"
#include "platform/jpeg2000/encoder.h"

#include <openjpeg.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace hx::vli::test {
namespace {

// The room one sample takes in memory before packing, so 12 bits need 2 bytes and anything above
// 16 bits needs 4.
std::size_t SampleBytes(const PyramidSpec& spec)
{
    return spec.bits <= 8 ? 1 : spec.bits <= 16 ? 2 : 4;
}

/// Samples of one block, one plane or all, as whole bytes or words.
Bytes BlockSamples(const PyramidSpec& spec, std::size_t level, std::uint32_t left,
                   std::uint32_t top, std::uint32_t width, std::uint32_t rows, int plane)
{
    // A negative plane means that all samples of a pixel lie side by side; otherwise the block
    // holds that one plane.
    const std::uint16_t perPixel = plane < 0 ? spec.samples : 1;
    const std::size_t bytes = SampleBytes(spec);
    Bytes block(std::size_t{width} * rows * perPixel * bytes);
    std::uint8_t* next = block.data();
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint16_t s = 0; s < perPixel; ++s, next += bytes) {
                // Positions past the right or bottom edge get values from the formula too, so the
                // padding of an edge tile is filled and not zero.
                const std::uint32_t value =
                    SampleAt(spec, level, left + x, top + y, plane < 0 ? s : plane);
                // Copies the low bytes of the value, which come first on a little-endian machine.
                std::memcpy(next, &value, bytes);
            }
        }
    }
    return block;
}

/// As the file holds it: packed fields row by row.
Bytes Stored(const PyramidSpec& spec, const Bytes& samples, std::uint32_t width, std::uint32_t rows,
             std::uint16_t perPixel)
{
    // Whole bytes and words are stored just as they are in memory.
    if (spec.bits % 8 == 0)
        return samples;
    const std::size_t fields = std::size_t{width} * perPixel;
    // Each row starts on a byte of its own. With 64 pixels of 3 samples at 12 bits, 192 fields
    // shrink from 384 bytes to 288.
    const std::size_t rowBytes = PackedSize(fields, spec.bits);
    Bytes packed(rowBytes * rows);
    for (std::uint32_t y = 0; y < rows; ++y) {
        PackSamples(MutableByteSpan(packed).subspan(y * rowBytes, rowBytes),
                    ByteSpan(samples).subspan(y * fields * 2, fields * 2), fields, spec.bits,
                    SampleMode::Unscaled);
    }
    return packed;
}

std::uint32_t BigEndianAt(const Bytes& bytes, std::size_t at)
{
    // The first byte is widened before the shift: as an int, a value of 128 or more would be moved
    // into the sign bit.
    return std::uint32_t(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
           bytes[at + 3];
}

std::size_t FindBox(const Bytes& jp2, std::string_view type)
{
    const auto found = std::ranges::search(jp2, type);
    Require(!found.empty(), E_FAIL, "The encoder wrote no such box.");
    // A box starts with 4 bytes of length followed by its 4-byte type, so its start lies 4 bytes
    // before the match. The first match in the file counts, and a missing one throws.
    return std::size_t(found.begin() - jp2.begin()) - 4;
}

void PutBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    // Shifts by 24, 16, 8 and 0, which puts the highest byte first. It overwrites four bytes that
    // have to exist already.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = std::uint8_t(value >> (24 - 8 * i));
}

/// The JP2 file of one component with the palette that the pyramid asks for; one of colours makes
/// it an sRGB file, while greys in three columns keep its grey, as some writers do.
Bytes WithPalette(const PyramidSpec& spec, Bytes jp2)
{
    constexpr std::uint32_t kSrgb = 16;
    // The colour space number follows 8 bytes of box header and 3 one-byte fields, hence the
    // offset of 11.
    if (spec.colourPalette)
        PutBigEndian(jp2, FindBox(jp2, "colr") + 11, kSrgb);
    const std::size_t header = FindBox(jp2, "jp2h");
    const std::uint32_t headerLength = BigEndianAt(jp2, header);
    const auto columns = std::uint8_t(spec.paletteColumns);
    // The length stays 0 until the box is complete. The bytes 1 and 0 are the entry count of 256
    // in big-endian order, followed by the number of columns.
    Bytes palette = {0, 0, 0, 0, 'p', 'c', 'l', 'r', 1, 0, columns};
    // Bit depths are stored less one, so 7 declares 8 unsigned bits for each column.
    palette.insert(palette.end(), columns, 7);
    for (std::uint32_t v = 0; v < 256; ++v) {
        const auto colour = PaletteColour(spec, v);
        // A colour has three parts, of which the first `columns` are taken, so there can be at
        // most three columns.
        palette.insert(palette.end(), colour.begin(), colour.begin() + columns);
    }
    // With three columns the box has 11 + 3 + 256 * 3 = 782 bytes.
    PutBigEndian(palette, 0, std::uint32_t(palette.size()));
    // The palette goes in as the last box within the header box. That box starts before the
    // insertion, so its offset still holds afterwards.
    jp2.insert(jp2.begin() + std::ptrdiff_t(header + headerLength), palette.begin(), palette.end());
    // The enclosing box has to grow by the same amount, or a reader would end it before the
    // palette.
    PutBigEndian(jp2, header, headerLength + std::uint32_t(palette.size()));
    return jp2;
}

/// A lossless code stream of 8-bit components with no component transform, by OpenJPEG itself.
Bytes UntransformedCodeStream(const PyramidSpec& spec, const Bytes& samples, std::uint32_t width,
                              std::uint32_t rows)
{
    std::vector<opj_image_cmptparm_t> parameters(spec.samples);
    for (opj_image_cmptparm_t& component : parameters)
        component = {.dx = 1, .dy = 1, .w = width, .h = rows, .prec = 8, .sgnd = 0};
    opj_image_t* image = opj_image_create(spec.samples, parameters.data(), OPJ_CLRSPC_UNSPECIFIED);
    // Creating the image allocates the components but does not set the extent of the reference
    // grid, which the encoder needs.
    image->x1 = width;
    image->y1 = rows;
    // Takes the interleaved samples apart: with 3 components, sample 7 goes to component 1 of
    // pixel 2.
    for (std::size_t i = 0; i < samples.size(); ++i)
        image->comps[i % spec.samples].data[i / spec.samples] = samples[i];

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    // Turns the component transform off, which is the purpose of this path; the encoder would
    // otherwise choose for itself.
    settings.tcp_mct = 0;
    settings.tcp_numlayers = 1;
    // A rate of 0 for the single quality layer means no loss, so tests can compare decoded samples
    // exactly.
    settings.tcp_rates[0] = 0;
    settings.cp_disto_alloc = 1;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &settings, image);

    Bytes stream;
    opj_stream_t* output = opj_stream_create(1 << 16, OPJ_FALSE);
    // No function to free the data is given, since the byte vector belongs to this function and
    // outlives the stream.
    opj_stream_set_user_data(output, &stream, nullptr);
    opj_stream_set_write_function(output, [](void* bytes, OPJ_SIZE_T count, void* data) {
        auto& target = *static_cast<Bytes*>(data);
        const auto* from = static_cast<const std::uint8_t*>(bytes);
        target.insert(target.end(), from, from + count);
        // The count tells the library that everything was taken; a smaller number would count as a
        // failed write.
        return count;
    });
    // Stops at the first step that fails, but keeps the result for later, so the stream, the codec
    // and the image are released before an error is thrown.
    const bool written = opj_start_compress(codec, image, output) && opj_encode(codec, output) &&
                         opj_end_compress(codec, output);
    opj_stream_destroy(output);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    Require(written, E_FAIL, "OpenJPEG cannot write the code stream.");
    return stream;
}

/// Of `perPixel` components: all samples of a pixel, or one plane of them.
Bytes CodeStream(const PyramidSpec& spec, const Bytes& samples, std::uint32_t width,
                 std::uint32_t rows, std::uint16_t perPixel)
{
    // This path takes the component count from the specification and not from `perPixel`, so the
    // block has to hold all samples of each pixel.
    if (spec.withoutComponentTransform)
        return UntransformedCodeStream(spec, samples, width, rows);
    // The process id keeps test processes that run at the same time from writing to one file.
    // Within a process the name is used again for each block.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tile-" + std::to_string(getpid()) + ".jp2");
    // A palette's indices are the first sample of each pixel.
    Bytes indices;
    // Without palette columns the condition is false at once and the list stays empty.
    for (std::size_t i = 0; spec.paletteColumns && i < samples.size(); i += spec.samples)
        indices.push_back(samples[i]);
    const std::uint16_t channels = spec.paletteColumns ? 1 : perPixel;
    const Bytes& coded = spec.paletteColumns ? indices : samples;
    jpeg2000::ImageFormat format{std::int32_t(width), std::int32_t(rows), channels, spec.bits};
    {
        // The inner scope closes the file, so that it is complete when it is opened again for
        // reading.
        File file(path, File::Mode::Create);
        jpeg2000::WriteJp2(file, format, {}, [&](std::int32_t row) {
            return ByteSpan(coded).subspan(row * format.RowBytes(), format.RowBytes());
        });
    }
    const File file(path);
    Bytes stream;
    if (spec.paletteColumns) {
        // With a palette the block is the whole JP2 file, since a bare code stream has no boxes to
        // hold one. Otherwise just the code stream is taken out.
        stream = WithPalette(spec, file.ReadAt(0, file.Size()));
    } else {
        const jpeg2000::Jp2Header header = jpeg2000::ReadJp2Header(file);
        stream = file.ReadAt(header.codeStreamOffset, header.codeStreamSize);
    }
    std::filesystem::remove(path);
    return stream;
}

// Writes one directory. The tags come first, because libtiff needs size, layout and compression
// before it can number or encode a block.
void WriteLevel(TIFF* tiff, const PyramidSpec& spec, std::size_t level)
{
    const std::uint32_t width = spec.widths[level], height = spec.heights[level];
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, spec.sampleFormat);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, spec.planar);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 spec.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    // A JPEG 2000 scheme, when given, takes the place of the other compression and also decides
    // below that blocks are written raw.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                 spec.jpeg2000Scheme ? spec.jpeg2000Scheme : spec.compression);
    if (!spec.software.empty())
        TIFFSetField(tiff, TIFFTAG_SOFTWARE, spec.software.c_str());
    if (spec.reducedSubfiles && level > 0)
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    // Description and XMP go to the first directory alone, while the software name is repeated in
    // each level.
    if (level == 0 && !spec.description.empty())
        TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, spec.description.c_str());
    if (level == 0 && !spec.xmp.empty())
        TIFFSetField(tiff, TIFFTAG_XMLPACKET, std::uint32_t(spec.xmp.size()), spec.xmp.data());
    const std::uint32_t blockWidth = spec.tile ? spec.tile : width;
    // A tile size of 0 selects strips, which are blocks as wide as the level. Tiles are square.
    const std::uint32_t blockRows = spec.tile ? spec.tile : spec.rowsPerStrip;
    if (spec.tile) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, spec.tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, spec.tile);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
    }
    const bool separate = spec.planar == PLANARCONFIG_SEPARATE;
    // Interleaved data gives one pass with plane -1; separate planes give a pass for each of 0 to
    // samples - 1.
    for (int plane = separate ? 0 : -1; plane < (separate ? spec.samples : 0); ++plane) {
        for (std::uint32_t top = 0; top < height; top += blockRows) {
            for (std::uint32_t left = 0; left < width; left += blockWidth) {
                // The tile number is computed for the first plane, so with separate planes a
                // listed tile is left out of all of them.
                if (level == 0 && spec.tile &&
                    std::ranges::count(spec.sparseTiles, TIFFComputeTile(tiff, left, top, 0, 0)))
                    continue;
                // Tiles keep their full height at the bottom edge, while the last strip is cut:
                // 100 rows in strips of 32 end with one of 4 rows.
                const std::uint32_t rows =
                    spec.tile ? blockRows : std::min(blockRows, height - top);
                const Bytes samples = BlockSamples(spec, level, left, top, blockWidth, rows, plane);
                const std::uint16_t perPixel = plane < 0 ? spec.samples : 1;
                const std::uint16_t sample = plane < 0 ? 0 : plane;
                if (spec.jpeg2000Scheme) {
                    const Bytes stream = CodeStream(spec, samples, blockWidth, rows, perPixel);
                    const std::uint32_t block = spec.tile
                                                    ? TIFFComputeTile(tiff, left, top, 0, sample)
                                                    : TIFFComputeStrip(tiff, top, sample);
                    // Both functions take the same arguments, so one call serves tiles and strips.
                    const auto write = spec.tile ? TIFFWriteRawTile : TIFFWriteRawStrip;
                    Require(write(tiff, block, const_cast<std::uint8_t*>(stream.data()),
                                  tmsize_t(stream.size())) >= 0,
                            E_FAIL);
                    // The stream is already compressed and must not go through libtiff's encoder
                    // as well.
                    continue;
                }
                // Not const, since libtiff takes a pointer to data that it may change.
                Bytes stored = Stored(spec, samples, blockWidth, rows, perPixel);
                const tmsize_t written =
                    spec.tile ? TIFFWriteTile(tiff, stored.data(), left, top, 0, sample)
                              : TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, top, sample),
                                                      stored.data(), tmsize_t(stored.size()));
                Require(written >= 0, E_FAIL, "A block cannot be written.");
            }
        }
    }
    // Ends the level and makes room for the next one, so the order of the calls is the order of
    // the directories.
    Require(TIFFWriteDirectory(tiff), E_FAIL);
}

} // namespace

std::uint32_t SampleAt(const PyramidSpec& spec, std::size_t level, std::uint32_t x, std::uint32_t y,
                       std::uint16_t sample)
{
    // In level 1, the red sample at (50, 20) is 150 + 140 + 11 = 301, and 301 % 256 = 45 with 8
    // bits. Above 8 bits the extra term brings the upper byte into play early: at x = 1 the sum is
    // already 260.
    const std::uint64_t value =
        3ull * x + 7ull * y + 50ull * sample + 11ull * level + (spec.bits > 8 ? 257ull * x : 0);
    // Multiplying by 65537 repeats a small value in the upper half of the 32 bits, and the
    // conversion drops what goes beyond them.
    return spec.bits >= 32 ? std::uint32_t(value * 65537)
                           : std::uint32_t(value % (1ull << spec.bits));
}

// The colour is never equal to the index in all parts, so a reader that skips the palette is
// noticed. Index 200 gives 55, 200, 100 in colour and 55, 55, 55 in grey.
std::array<std::uint8_t, 3> PaletteColour(const PyramidSpec& spec, std::uint32_t index)
{
    const auto inverted = std::uint8_t(255 - index);
    if (!spec.colourPalette)
        return {inverted, inverted, inverted};
    return {inverted, std::uint8_t(index), std::uint8_t(index / 2)};
}

// Sets just what the RGB tests share. Tile size, compression and subfile type are left to the
// caller, which has to write the directory too.
void DescribeRgb8(TIFF* tiff, std::uint32_t width, std::uint32_t height)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

void WritePyramid(const std::filesystem::path& path, const PyramidSpec& spec)
{
    // The mode decides between BigTIFF with its 64-bit offsets and the classic layout, which the
    // patching functions below depend on.
    std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(
        TIFFOpen(path.c_str(), spec.bigTiff ? "w8" : "w"), TIFFClose);
    Require(tiff, E_FAIL, "The pyramid cannot be written.");
    // Level 0 is written first. The heights are read by the same index, so there must be at least
    // as many of them as widths.
    for (std::size_t level = 0; level < spec.widths.size(); ++level)
        WriteLevel(tiff.get(), spec, level);
}

// Ends a JPEG tile or strip early while its byte count stays as it was: a block of 1000 bytes gets
// the end marker at byte 500.
void CutJpegScanShort(const std::filesystem::path& path, std::uint32_t strile)
{
    std::uint64_t offset = 0, size = 0;
    {
        const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "r"),
                                                               TIFFClose);
        Require(tiff != nullptr, E_FAIL);
        // Place and size are read in a scope of their own, so libtiff has closed the file before
        // its bytes are changed.
        offset = TIFFGetStrileOffset(tiff.get(), strile);
        size = TIFFGetStrileByteCount(tiff.get(), strile);
    }
    constexpr std::uint8_t kEndOfImage[] = {0xFF, 0xD9};
    File(path, File::Mode::Update).WriteAt(offset + size / 2, kEndOfImage);
}

namespace {

/// The place of a tag's entry in a directory of a classic little-endian file.
std::size_t EntryOf(ByteSpan file, std::size_t directory, std::uint16_t tag)
{
    const auto u16 = [&](std::size_t at) { return std::uint16_t(file[at] | file[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | u16(at + 2) << 16); };
    // The file header keeps the offset of the first directory at byte 4.
    std::size_t at = u32(4);
    // A directory is a 2-byte count, 12 bytes for each entry and a 4-byte link to the next. With
    // 12 entries the link is at 2 + 144 = 146 bytes from its start.
    for (std::size_t skipped = 0; skipped < directory; ++skipped)
        at = u32(at + 2 + 12 * u16(at));
    // Within an entry the tag is at 0, the type at 2, the count at 4 and the value or its offset
    // at 8. The first entry with the tag wins.
    for (std::size_t entry = at + 2; entry < at + 2 + 12 * u16(at); entry += 12) {
        if (u16(entry) == tag)
            return entry;
    }
    Throw(E_INVALIDARG, "The directory has no such tag.");
}

} // namespace

void SetTagValue(const std::filesystem::path& path, std::size_t directory, std::uint16_t tag,
                 std::uint32_t value)
{
    Bytes file = ReadWholeFile(path);
    const std::size_t entry = EntryOf(file, directory, tag);
    // A SHORT fills just the first two bytes of the value field, so a larger number is cut to 16
    // bits. The value must be one that the entry holds itself.
    if (Load<std::uint16_t>(&file[entry + 2], ByteOrder::Little) == TIFF_SHORT)
        Store(&file[entry + 8], std::uint16_t(value), ByteOrder::Little);
    else
        Store(&file[entry + 8], value, ByteOrder::Little);
    File(path, File::Mode::Create).WriteAt(0, file);
}

void ClaimTileBytes(const std::filesystem::path& path, std::size_t directory, std::size_t tile,
                    std::uint32_t bytes)
{
    Bytes file = ReadWholeFile(path);
    const auto u16 = [&](std::size_t at) { return std::uint16_t(file[at] | file[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | u16(at + 2) << 16); };
    const std::size_t entry = EntryOf(file, directory, TIFFTAG_TILEBYTECOUNTS);
    const bool shorts = u16(entry + 2) == TIFF_SHORT;
    const std::uint32_t count = u32(entry + 4);
    // Refuses a tile that the directory does not have, which would otherwise leave the file
    // unchanged unnoticed.
    Require(count > tile, E_INVALIDARG);
    // Values that fit in 4 bytes, such as two SHORTs, lie in the entry itself; more of them lie
    // where the entry points.
    const std::size_t values = count * (shorts ? 2 : 4) <= 4 ? entry + 8 : u32(entry + 8);
    // The list is rebuilt as LONGs, so a claim above 65535 fits even where the file had SHORTs.
    // The other tiles keep their counts.
    Bytes claims(4 * std::size_t{count});
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t claim = shorts ? u16(values + 2 * i) : u32(values + 4 * i);
        Store(&claims[4 * i], i == tile ? bytes : claim, ByteOrder::Little);
    }
    // The type changes only after the old values have been read by their old type.
    Store(&file[entry + 2], std::uint16_t{TIFF_LONG}, ByteOrder::Little);
    // Two or more LONGs do not fit in the entry, so it gets an offset: the present end of the
    // file, taken before the list is appended there.
    Store(&file[entry + 8], std::uint32_t(file.size()), ByteOrder::Little);
    file.insert(file.end(), claims.begin(), claims.end());
    File(path, File::Mode::Create).WriteAt(0, file);
}

void RepeatTag(const std::filesystem::path& path, std::size_t directory, std::uint16_t tag,
               std::uint32_t value)
{
    Bytes file = ReadWholeFile(path);
    const auto u16 = [&](std::size_t at) { return std::uint16_t(file[at] | file[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | u16(at + 2) << 16); };
    // The link to the directory, and the directory itself.
    std::size_t link = 4;
    // Moves from one link to the next, so that `link` ends as the place that points to the wanted
    // directory and can be redirected.
    for (std::size_t skipped = 0; skipped < directory; ++skipped)
        link = u32(link) + 2 + 12 * u16(u32(link));
    const std::size_t at = u32(link);
    const std::size_t entry = EntryOf(file, directory, tag);
    const std::uint16_t count = u16(at);

    // A copy at the end, with the second entry right after the first, takes its place.
    Bytes copy(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(entry + 12));
    // Starts from the existing entry to keep its tag, then becomes a single LONG that holds its
    // value itself.
    Bytes repeated(file.begin() + std::ptrdiff_t(entry), file.begin() + std::ptrdiff_t(entry + 12));
    Store(&repeated[2], std::uint16_t{TIFF_LONG}, ByteOrder::Little);
    Store(&repeated[4], std::uint32_t{1}, ByteOrder::Little);
    Store(&repeated[8], value, ByteOrder::Little);
    copy.insert(copy.end(), repeated.begin(), repeated.end());
    // The 4 extra bytes are the link to the next directory, which goes along in the copy so that
    // the later levels stay reachable.
    const std::size_t end = at + 2 + 12 * std::size_t{count} + 4;
    copy.insert(copy.end(), file.begin() + std::ptrdiff_t(entry + 12),
                file.begin() + std::ptrdiff_t(end));
    // The count has to include the new entry, or a reader would take the last entry for the link.
    // A directory of 12 entries grows from 150 bytes to 162.
    Store(&copy[0], std::uint16_t(count + 1), ByteOrder::Little);
    // The size is taken before the copy is appended, so it is the offset where the copy will
    // start. The old directory stays in the file with nothing pointing to it, and a later call
    // follows the new link.
    Store(&file[link], std::uint32_t(file.size()), ByteOrder::Little);
    file.insert(file.end(), copy.begin(), copy.end());
    File(path, File::Mode::Create).WriteAt(0, file);
}

} // namespace hx::vli::test
