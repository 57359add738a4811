/*
 * Builds TIFF files from `Page` descriptions with libtiff and computes the images that a reader
 * should make of them. `Build` writes one directory per page, first its fields and then its strips
 * or tiles. The samples come from `Pattern`, a pure function of position, channel and directory,
 * and `ExpectedImage` calls the same function, so no pixel data is passed from one side to the
 * other. The remaining helpers open a finished file and fetch raw tag values from it.
 */
#include "tests/HxStreamLib/formats/tiff/tiff_fixture.h"

#include "platform/text/encoding.h"

namespace hx::test {
namespace {

// TIFF demands that tile sides be multiples of 16.
constexpr int kTileSide = 16;

// Multiplies modulo 2^32 and keeps the top bits, which vary most between neighbours. At x = 1 with
// the rest 0, the product is 0x9E3779B1, and 8 bits give 0x9E. `bits` must be 1 to 32, or the
// shift is undefined.
std::uint32_t Pattern(const Page& page, const SamplePlace& at)
{
    const std::uint32_t mixed =
        (at.x + 41u * at.y + 1709u * at.channel + 7919u * at.frame) * 2654435761u;
    return mixed >> (32 - page.bits);
}

// A float page stores the pattern's number converted to float, here as its bit image, so such
// pages need 32 bits.
std::uint32_t StoredSample(const Page& page, const SamplePlace& at)
{
    const std::uint32_t value = Pattern(page, at);
    return page.format == SAMPLEFORMAT_IEEEFP ? std::bit_cast<std::uint32_t>(float(value)) : value;
}

/// A strip or a tile. Whole bytes are in the machine's order, and other fields high bit first.
Bytes Block(const Page& page, const SamplePlace& corner, int width, int height)
{
    const int samples = page.planar ? 1 : page.samples;
    // Rows are padded to whole bytes: 37 samples of 10 bits are 370 bits and take 47 bytes.
    const std::size_t rowBytes = (width * samples * page.bits + 7) / 8;
    Bytes block(rowBytes * height);
    // Samples wider than 32 bits stay zero, since `Pattern` cannot make them.
    for (int y = 0; y < height && page.bits <= 32; ++y) {
        for (int i = 0; i < width * samples; ++i) {
            const std::uint32_t value =
                StoredSample(page, {corner.x + i / samples, corner.y + y,
                                    corner.channel + i % samples, corner.frame});
            const std::size_t first = y * rowBytes * 8 + i * page.bits;
            // Copies the first bytes of the number, which are its low ones on a little-endian
            // machine. libtiff swaps them itself if the file has the other order.
            if (page.bits % 8 == 0)
                std::memcpy(&block[first / 8], &value, page.bits / 8);
            // The second 10-bit sample of the first row starts at bit 10, so its high bit lands in
            // byte 1 under the mask 0x20. The OR relies on the block starting as zeros.
            for (int bit = 0; page.bits % 8 != 0 && bit < page.bits; ++bit)
                block[(first + bit) / 8] |= (value >> (page.bits - 1 - bit) & 1)
                                            << (7 - (first + bit) % 8);
        }
    }
    return block;
}

void SetFields(TIFF* tiff, const Page& page)
{
    const int usual = page.samples < 3 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, page.subfileType);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, page.format);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric < 0 ? usual : page.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 page.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, page.compression);
    if (page.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTileSide);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTileSide);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip);
    }

    // libtiff keeps the pointer to the name, so the array must outlive the handle.
    static char name[] = "Raw";
    for (const auto& [number, type, data] : page.tags) {
        // Registering the number first tells libtiff to expect a 32-bit count and a pointer. The
        // count is in values, not bytes: 24 bytes of TIFF_DOUBLE make 3.
        const TIFFFieldInfo field{number, TIFF_VARIABLE2, TIFF_VARIABLE2, type, FIELD_CUSTOM, 1, 1,
                                  name};
        TIFFMergeFieldInfo(tiff, &field, 1);
        TIFFSetField(tiff, number, std::uint32_t(data.size() / TIFFDataWidth(type)), data.data());
    }
    // Comes last so that it can override the fields above, and because libtiff knows fields such
    // as the predictor only after the compression is set.
    if (page.more)
        page.more(tiff);
}

void WritePixels(TIFF* tiff, const Page& page, int directory)
{
    const int width = page.tiled ? kTileSide : page.width;
    const int height = page.tiled ? kTileSide : page.rowsPerStrip;
    const auto write = page.tiled ? TIFFWriteEncodedTile : TIFFWriteEncodedStrip;
    std::vector<Bytes> blocks;
    for (int plane = 0; plane < (page.planar ? page.samples : 1); ++plane) {
        for (int y = 0; y < page.height; y += height) {
            for (int x = 0; x < page.width; x += width) {
                // Edge tiles are written whole, but the last strip is cut: 29 rows by 5 leave it
                // 4. The loops over plane, y and x follow libtiff's numbering, so the index in
                // `blocks` is the strip or tile number.
                const int rows = page.tiled ? height : std::min(height, page.height - y);
                blocks.push_back(Block(page, {x, y, plane, directory}, width, rows));
            }
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto number = std::uint32_t(page.backwards ? blocks.size() - 1 - i : i);
        Bytes& block = blocks[number];
        ASSERT_GT(write(tiff, number, block.data(), block.size()), 0);
    }
}

} // namespace

RawTag TextTag(std::uint32_t number, std::string_view text)
{
    RawTag tag{number, TIFF_ASCII, {text.begin(), text.end()}};
    // The terminating zero is part of the data and counts towards the length of a TIFF_ASCII
    // field.
    tag.data.push_back(0);
    return tag;
}

const RawTag kMarker = TextTag(hxttHXID, "HX TIFF 4.0");
const RawTag kOlderMarker = TextTag(hxttHXIDOld, "HX TIFF 4.0");

void SetAll(const api::Attributes& attributes, const Values& values)
{
    for (const auto& [name, value] : values)
        attributes.SetValue(name, u"", value);
}

// The equal count is what rules out further attributes, provided that the names in `values` are
// distinct.
void ExpectExactly(const api::Attributes& attributes, const Values& values)
{
    EXPECT_EQ(attributes.Count(), std::ssize(values));
    for (const auto& [name, value] : values)
        EXPECT_TRUE(SameValue(attributes.Value(name), value)) << ToUtf8(name);
}

api::Image ExpectedImage(const Page& page, int frames, int firstDirectory)
{
    const bool isFloat = page.format == SAMPLEFORMAT_IEEEFP;
    // Widths below 8 bits grow to 8 and 10 grows to 16. Up to 4 bits the values are also stretched
    // to the full range: at 4 bits the factor is 255 / 15 = 17, so 9 becomes 153.
    const int bits = page.bits < 8 ? 8 : page.bits == 10 ? 16 : page.bits;
    const int stretch = page.bits <= 4 ? 255 / ((1 << page.bits) - 1) : 1;
    const api::PixelType type =
        MakePixelType(isFloat ? hxpsFloat : hxpsUnsigned, page.samples == 1 ? hxpcGray : hxpcRGB,
                      bits, std::min(page.samples, 3));
    // Signed samples are raised by half their range, which flips the top bit of those stored.
    const std::uint32_t raise = page.format == SAMPLEFORMAT_INT ? 1u << (page.bits - 1) : 0;
    return PaintImage(type, page.width, page.height, frames, [&](SamplePlace at) {
        at.frame += firstDirectory;
        return double(Pattern(page, at) ^ raise) * stretch;
    });
}

TiffHandle OpenDirectory(const std::filesystem::path& file, int directory)
{
    TiffHandle tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
    Require(tiff && TIFFSetDirectory(tiff.get(), directory), E_FAIL, "libtiff refuses the file.");
    return tiff;
}

Bytes TagBytes(const std::filesystem::path& file, std::uint32_t tag, int directory)
{
    const TiffHandle tiff = OpenDirectory(file, directory);
    std::uint32_t count = 0;
    const std::uint8_t* values = nullptr;
    if (!TIFFGetField(tiff.get(), tag, &count, &values))
        return {};
    // Copies the values while the handle is open, as libtiff owns the memory.
    return {values, values + count * TIFFFieldSetGetSize(TIFFFieldWithTag(tiff.get(), tag))};
}

TiffTest::TiffTest() : StreamTest(u"HxStreamLib.HxStreamtif")
{
    // For the handles of the tests, which meet the private tags unprepared.
    TIFFSetWarningHandler(nullptr);
}

std::filesystem::path TiffTest::Build(const std::vector<Page>& pages, const char* mode,
                                      const char* name) const
{
    const TiffHandle tiff(TIFFOpen((folder / name).c_str(), mode), TIFFClose);
    // The running number enters the pattern as the frame, so equal pages still differ in their
    // pixels. The handle closes on return, which leaves the file complete for the caller.
    for (int directory = 0; const Page& page : pages) {
        SetFields(tiff.get(), page);
        WritePixels(tiff.get(), page, directory++);
        EXPECT_TRUE(TIFFWriteDirectory(tiff.get()));
    }
    return folder / name;
}

} // namespace hx::test
