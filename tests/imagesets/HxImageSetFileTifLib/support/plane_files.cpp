/*
 * Writes TIFF files whose samples can be computed again, so that a test knows what a reader should
 * return. For each page the fields are set first, then the strips or tiles are written, then the
 * directory is closed. The samples come from a fixed formula over position, sample and directory,
 * and are packed into blocks as the page's layout asks. StoredSamples uses the same packing with
 * the whole page as one block, so expected and written data can't drift apart.
 */
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

namespace hx::test {
namespace {

// TIFF wants tile sides in multiples of 16, so this is the smallest. The default page of 37 x 29
// takes 3 x 2 tiles, with padding at the right and bottom.
constexpr int kTileSide = 16;

std::uint64_t Pattern(const PlaneFile& page, int x, int y, int sample, int directory)
{
    // Directory and offset are added, so directory 1 with offset 0 has the same samples as
    // directory 0 with offset 1.
    const std::uint32_t pattern = directory + page.patternOffset;
    // The unsigned product wraps at 32 bits by design, and the top bits are kept: 8-bit samples
    // shift by 24 and lie in 0 to 255. The cap of 32 keeps the shift from going negative for
    // 64-bit samples.
    const std::uint32_t mixed = (x + 41u * y + 1709u * sample + 7919u * pattern) * 2654435761u;
    return mixed >> (32 - std::min(page.bits, 32));
}

std::uint64_t Stored(const PlaneFile& page, int x, int y, int sample, int directory)
{
    const std::uint64_t value = Pattern(page, x, y, sample, directory);
    if (page.format != SAMPLEFORMAT_IEEEFP)
        return value;
    // Dividing by 7 gives most values a fraction, so a reader that rounds to integers is noticed.
    // The bits of the number are returned, not its value.
    return page.bits == 64 ? std::bit_cast<std::uint64_t>(double(value) / 7)
                           : std::bit_cast<std::uint32_t>(float(value) / 7);
}

/// A strip or a tile of one plane, or of all samples. Fields below a byte are packed high bit
/// first, and each row starts on a byte.
std::vector<std::uint8_t> Block(const PlaneFile& page, int plane, int left, int top, int width,
                                int height, int directory)
{
    const int samples = page.planar ? 1 : page.samples;
    // Rounds each row up to whole bytes: 37 samples of 4 bits are 148 bits, hence 19 bytes.
    const std::size_t rowBytes = (std::size_t(width) * samples * page.bits + 7) / 8;
    // Starts at zero, which the OR below relies on and which also fills the padding.
    std::vector<std::uint8_t> block(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < width * samples; ++i) {
            const int x = left + i / samples;
            // Tiles may reach past the page: at width 37 the third tile starts at 32, and its
            // columns from 37 on stay zero.
            if (x >= page.width || top + y >= page.height)
                continue;
            const std::uint64_t value =
                Stored(page, x, top + y, page.planar ? plane : i % samples, directory);
            const std::size_t first = y * rowBytes * 8 + std::size_t(i) * page.bits;
            if (page.bits % 8 == 0) {
                std::memcpy(&block[first / 8], &value, page.bits / 8);
                continue;
            }
            // For the second 4-bit sample `first` is 4, so its bits go to shifts 3 down to 0, the
            // low half of byte 0.
            for (int bit = 0; bit < page.bits; ++bit)
                block[(first + bit) / 8] |= (value >> (page.bits - 1 - bit) & 1)
                                            << (7 - (first + bit) % 8);
        }
    }
    return block;
}

void SetColourMap(TIFF* tiff, const PlaneFile& page)
{
    // libtiff holds no map of more entries.
    if (page.bits > 16)
        return;
    const std::size_t entries = std::size_t{1} << page.bits;
    std::vector<std::uint16_t> red(entries), green(entries), blue(entries);
    // Stretches the ramp to the full 16 bits: 4-bit maps step by 65535 / 15 = 4369, 8-bit maps by
    // 257. Above 8 bits the index itself is the value.
    const std::uint16_t scale = page.bits <= 8 ? std::uint16_t(65535 / (entries - 1)) : 1;
    for (std::size_t i = 0; i < entries; ++i) {
        const auto ramp = std::uint16_t(i * scale);
        switch (page.map) {
        case ColourMap::Colours:
            red[i] = ramp;
            green[i] = std::uint16_t(65535 - ramp);
            // 7 shares no factor with a power of two, so blue takes each level once, but in
            // another order than red.
            blue[i] = std::uint16_t((i * 7 % entries) * scale);
            break;
        case ColourMap::Grey:
            red[i] = green[i] = blue[i] = ramp;
            break;
        case ColourMap::OneHue:
            green[i] = ramp;
            break;
        case ColourMap::None:
            break;
        }
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

// The order matters: libtiff sizes the colour map by the bits per sample and checks extra samples
// against the samples per pixel, so both must be set before.
void SetFields(TIFF* tiff, const PlaneFile& page)
{
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, page.subfileType);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, page.format);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 page.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, page.compression);
    // Samples beyond the colours are declared as extras: RGB with 4 samples has one, grey with 3
    // has two.
    const int colours = page.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (page.samples > colours) {
        const std::vector<std::uint16_t> extras(page.samples - colours, EXTRASAMPLE_UNASSALPHA);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, std::uint16_t(extras.size()), extras.data());
    }
    if (page.map != ColourMap::None)
        SetColourMap(tiff, page);
    if (page.xResolution > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, page.xResolution);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, page.resolutionUnit);
    }
    if (page.yResolution > 0)
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, page.yResolution);
    if (!page.dateTime.empty())
        TIFFSetField(tiff, TIFFTAG_DATETIME, page.dateTime.c_str());
    if (!page.description.empty())
        TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, page.description.c_str());
    // Static because libtiff keeps the pointer to a merged field's name.
    static char name[] = "Private";
    for (const auto& [number, type, data] : page.tags) {
        // Registers the tag first, since libtiff refuses a number it doesn't know. TIFF_VARIABLE2
        // makes it expect a 32-bit count before the data, as passed below.
        const TIFFFieldInfo field{number, TIFF_VARIABLE2, TIFF_VARIABLE2, type, FIELD_CUSTOM, 1, 1,
                                  name};
        TIFFMergeFieldInfo(tiff, &field, 1);
        // libtiff takes rationals as floats.
        const bool rational = type == TIFF_RATIONAL || type == TIFF_SRATIONAL;
        // Eight bytes of a rational tag are two floats and so two values; the stored width of 8
        // would count one.
        const std::size_t width = rational ? sizeof(float) : TIFFDataWidth(type);
        TIFFSetField(tiff, number, std::uint32_t(data.size() / width), data.data());
    }
    if (page.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTileSide);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTileSide);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip);
    }
}

void WritePixels(TIFF* tiff, const PlaneFile& page, int directory)
{
    const int width = page.tiled ? kTileSide : page.width;
    const int height = page.tiled ? kTileSide : page.rowsPerStrip;
    // Runs on across planes, as libtiff numbers separate planes one after the other: with 8 strips
    // each, plane 1 starts at strip 8.
    std::uint32_t number = 0;
    for (int plane = 0; plane < (page.planar ? page.samples : 1); ++plane) {
        for (int y = 0; y < page.height; y += height) {
            for (int x = 0; x < page.width; x += width) {
                // The last strip holds only the rows left, 1 of 4 for a height of 29, while a tile
                // is written at full size.
                const int rows = page.tiled ? height : std::min(height, page.height - y);
                std::vector<std::uint8_t> block = Block(page, plane, x, y, width, rows, directory);
                const auto size = tmsize_t(block.size());
                // libtiff has no JPEG 2000 codec, so such strips hold whatever they are given.
                const bool raw = page.compression == COMPRESSION_JP2000;
                const tmsize_t written =
                    page.tiled ? TIFFWriteEncodedTile(tiff, number++, block.data(), size)
                    : raw      ? TIFFWriteRawStrip(tiff, number++, block.data(), size)
                               : TIFFWriteEncodedStrip(tiff, number++, block.data(), size);
                ASSERT_GT(written, 0);
            }
        }
    }
}

} // namespace

std::vector<std::uint8_t> StoredSamples(const PlaneFile& page, int directory)
{
    // As one block from the corner, this has no tile padding; a planar page gives its plane 0.
    return Block(page, 0, 0, 0, page.width, page.height, directory);
}

PrivateTag TextTag(std::uint32_t number, std::string_view text)
{
    PrivateTag tag{number, TIFF_ASCII, {text.begin(), text.end()}};
    // The view carries no terminator, so "abc" becomes 4 bytes and the tag's count includes the
    // NUL.
    tag.data.push_back(0);
    return tag;
}

void WritePlaneFile(const std::filesystem::path& path, const std::vector<PlaneFile>& pages,
                    const char* mode)
{
    // The owner closes the file on an early return from an ASSERT as well.
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), mode), TIFFClose);
    ASSERT_TRUE(tiff);
    // The counter feeds the pattern, so equal pages in one file still differ. Writing a directory
    // starts an empty one, which is why each page sets all its fields.
    for (int directory = 0; const PlaneFile& page : pages) {
        SetFields(tiff.get(), page);
        WritePixels(tiff.get(), page, directory++);
        ASSERT_TRUE(TIFFWriteDirectory(tiff.get()));
    }
}

void WriteSubsampledJpegFile(const std::filesystem::path& path)
{
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, 40);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, 24);
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff.get(), TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff.get(), TIFFTAG_TILELENGTH, 16);
    TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tiff.get(), TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    // Must follow the compression, as the JPEG codec brings this tag. It lets the tiles be handed
    // over as RGB, while libtiff converts and subsamples them.
    TIFFSetField(tiff.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    std::vector<std::uint8_t> tile(16 * 16 * 3);
    for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tiff.get()); ++t) {
        // The tile number changes the slope and each channel is raised by 60 over the last,
        // wrapping at 256: in tile 0, byte 100 is 300 / 7 + 60 = 102.
        for (std::size_t i = 0; i < tile.size(); ++i)
            tile[i] = std::uint8_t(i * (t + 3) / 7 + (i % 3) * 60);
        TIFFWriteEncodedTile(tiff.get(), t, tile.data(), tmsize_t(tile.size()));
    }
    TIFFWriteDirectory(tiff.get());
}

} // namespace hx::test
