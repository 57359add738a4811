// The frame files of folder and tiled sets, written here with the codecs of the streams or with
// libtiff, and decoded into frames of the set's layout.

#include "HxStreamLib/formats/bmp/bmp_codec.h"
#include "HxStreamLib/formats/jpeg/jpeg_codec.h"
#include "HxStreamLib/formats/png/png_codec.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tile_decoding.h"
#include "imagesets/common/messages.h"
#include "platform/files/file.h"
#include "platform/text/encoding.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

namespace hx::test {
namespace {

using namespace tifset;
using imagesets::kCorruptSetData;
using imagesets::kSetReadFailed;

// The temporary File is closed on return, so the file can be opened again at once.
void WriteWholeFile(const std::filesystem::path& path, ByteSpan bytes)
{
    File(path, File::Mode::Create).Write(bytes);
}

/// Pixels that differ from each other, `channels` samples of 8 bits each.
Bytes Pattern(int width, int height, int channels)
{
    // The cast comes first so that the whole product is computed as size_t and not as int.
    Bytes pixels(std::size_t(width) * height * channels);
    // Values wrap at 256: sample 1 is 37, and sample 7 is 259 + 1 = 260, stored as 4. The i / 7
    // shifts the sequence, so a misplaced row or column shows.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t(i * 37 + i / 7);
    return pixels;
}

/// The largest of red, green and blue of each pixel.
Bytes Largest(const Bytes& rgb)
{
    // Three bytes become one, so `rgb` must hold whole pixels of three samples without padding.
    Bytes grey(rgb.size() / 3);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = std::max({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    return grey;
}

/// `rows` holds its samples in bytes, one a sample, as PngEncoder takes them.
void WritePng(const std::filesystem::path& path, const stream::PngHeader& header, ByteSpan rows)
{
    stream::PngEncoder png(path);
    png.Begin(header, 6);
    // The row length comes from the data and not from the header, so it suits any depth: 16 bytes
    // in 2 rows are 8 a row, or four samples of 16 bits. The height must not be 0 and has to
    // divide the size.
    const std::size_t rowBytes = rows.size() / header.height;
    for (int y = 0; y < header.height; ++y)
        png.WriteRow(rows.subspan(y * rowBytes, rowBytes));
    // The calls must come in this order: Begin, one WriteRow for each row of the header, then
    // Finish.
    png.Finish();
}

/// Bottom-up, as bitmaps are usually stored.
void WriteBitmap(const std::filesystem::path& path, int width, int height, int channels,
                 const Bytes& pixels)
{
    const stream::FileLayout layout{.width = width,
                                    .height = height,
                                    .channels = channels,
                                    .bitDepth = 8,
                                    .colorModel = channels == 3 ? hxcmRGB : hxcmMinIsBlack};
    const std::size_t rowBytes = std::size_t(width) * channels;
    // WriteBmp asks for rows by number, counted from the top, so `pixels` is kept top row first
    // although the file is stored the other way up.
    stream::WriteBmp(path, stream::BmpHeaderFor(layout, false), {}, [&](std::int32_t row) {
        return ByteSpan(pixels).subspan(row * rowBytes, rowBytes);
    });
}

/// The same bitmap stored top row first.
void WriteTopDownCopy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    Bytes bytes = ReadWholeFile(from);
    std::uint32_t offset;
    std::int32_t width, height;
    std::uint16_t bits;
    // In a bitmap's headers the start of the pixels is at byte 10, the width at 18, the height at
    // 22 and the bits a pixel at 28. The values are copied out because not all of them are aligned
    // for direct access.
    std::memcpy(&offset, &bytes[10], 4);
    std::memcpy(&width, &bytes[18], 4);
    std::memcpy(&height, &bytes[22], 4);
    std::memcpy(&bits, &bytes[28], 2);
    // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are
    // stored in 16.
    const std::size_t stride = (std::size_t(width) * bits / 8 + 3) / 4 * 4;
    // Swaps rows from both ends towards the middle. With an odd height the middle row stays: 3
    // rows need one swap.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(bytes.begin() + offset + y * stride,
                         bytes.begin() + offset + (y + 1) * stride,
                         bytes.begin() + offset + (height - 1 - y) * stride);
    }
    // A negative height is how the format marks rows stored from the top.
    const std::int32_t topDown = -height;
    std::memcpy(&bytes[22], &topDown, 4);
    WriteWholeFile(to, bytes);
}

// JPEG loses detail, so what is read back is not exactly Pattern. Tests compare one decoding with
// another instead.
void WriteJpeg(const std::filesystem::path& path, int width, int height, int channels)
{
    const Bytes pixels = Pattern(width, height, channels);
    stream::JpegEncoder jpeg(path);
    jpeg.Begin({width, height, channels}, 90, 0);
    const std::size_t rowBytes = std::size_t(width) * channels;
    for (int y = 0; y < height; ++y)
        jpeg.WriteRow(ByteSpan(pixels).subspan(y * rowBytes, rowBytes));
    jpeg.Finish();
}

// Errors of DecodeTileFile pass through, which lets EXPECT_ERROR wrap this call.
Bytes Decoded(const std::filesystem::path& path, int kind, const TileFrame& frame)
{
    // Filled, so that what is not written shows.
    Bytes pixels(frame.Bytes(), 0xEE);
    DecodeTileFile(path, kind, frame, pixels);
    return pixels;
}

class TileDecodingTest : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(TileDecodingTest, TellsTheKindOfAFileFromItsExtension)
{
    // Case does not matter, but the spelling does: .tiff and .jpeg have no kind, nor has a bare
    // "tif" without its dot.
    const std::pair<std::u16string_view, TileImageKind> cases[] = {
        {u"f01.tif", kTileTiff}, {u"F01.TIF", kTileTiff}, {u"a.bmp", kTileBitmap},
        {u"a.Jpg", kTileJpeg},   {u"a.png", kTilePng},    {u"a.tiff", kTileNone},
        {u"a.jpeg", kTileNone},  {u"tif", kTileNone},     {u"a.txt", kTileNone},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(GetTileImageKind(name), kind) << ToUtf8(name);
}

TEST_F(TileDecodingTest, ReadsTheHeaderOfEachKind)
{
    // Width and height differ in every file here, so that a reader which swapped them would fail.
    WriteBitmap(folder / "rgb.bmp", 5, 3, 3, Pattern(5, 3, 3));
    WriteBitmap(folder / "grey.bmp", 5, 3, 1, Pattern(5, 3, 1));
    WriteJpeg(folder / "rgb.jpg", 16, 8, 3);
    WriteJpeg(folder / "grey.jpg", 16, 8, 1);
    // Four by two samples of two bytes each make 16 bytes; the four channels of 8 bits below make
    // 32.
    WritePng(folder / "deep.png", {4, 2, 1, 16}, Bytes(16));
    WritePng(folder / "rgba.png", {4, 2, 4, 8}, Bytes(32));
    WritePlaneFile(folder / "rgb.tif",
                   {{.width = 7, .height = 2, .samples = 3, .photometric = PHOTOMETRIC_RGB}});
    // Two directories in one file, which must not pass for a tile.
    WritePlaneFile(folder / "two.tif", {{}, {}});

    struct Case {
        const char* name;
        int kind;
        TileHeader header;
    };
    // The numbers are width, height, samples a pixel, colour channels, bits a sample and pixel
    // kind. The kind is 4 for colour and 1 for grey, at 16 bits as well as at 8.
    const Case cases[] = {
        {"rgb.bmp", kTileBitmap, {5, 3, 3, 3, 8, 4}},
        {"grey.bmp", kTileBitmap, {5, 3, 1, 1, 8, 1}},
        {"rgb.jpg", kTileJpeg, {16, 8, 3, 3, 8, 4}},
        {"grey.jpg", kTileJpeg, {16, 8, 1, 1, 8, 1}},
        {"deep.png", kTilePng, {4, 2, 1, 1, 16, 1}},
        // Alpha is dropped.
        {"rgba.png", kTilePng, {4, 2, 3, 3, 8, 4}},
        {"rgb.tif", kTileTiff, {7, 2, 3, 3, 8, 4}},
    };
    for (const Case& c : cases) {
        const std::optional<TileHeader> header = ReadTileHeader(folder / c.name, c.kind);
        ASSERT_TRUE(header) << c.name;
        // The fields are tied together so that a mismatch in one of them fails the case under its
        // name.
        EXPECT_EQ(std::tie(header->width, header->height, header->samplesPerPixel,
                           header->colourChannels, header->bitsPerSample, header->pixelKind),
                  std::tie(c.header.width, c.header.height, c.header.samplesPerPixel,
                           c.header.colourChannels, c.header.bitsPerSample, c.header.pixelKind))
            << c.name;
    }
    // A header that cannot be had gives an empty result and no error. The reader goes by the kind
    // it is told, so a bitmap read as PNG fails too.
    EXPECT_FALSE(ReadTileHeader(folder / "two.tif", kTileTiff));
    EXPECT_FALSE(ReadTileHeader(folder / "rgb.bmp", kTilePng));
    EXPECT_FALSE(ReadTileHeader(folder / "absent.png", kTilePng));
    EXPECT_FALSE(ReadTileHeader(folder / "rgb.bmp", 4));
}

TEST_F(TileDecodingTest, GivesBitmapsTopRowFirstWhicheverWayTheyAreStored)
{
    // A row of 15 bytes is padded to 16 in the file, so a reader that forgot the padding would
    // shift the second row. The odd height covers a middle row as well.
    const Bytes rgb = Pattern(5, 3, 3);
    WriteBitmap(folder / "up.bmp", 5, 3, 3, rgb);
    WriteTopDownCopy(folder / "up.bmp", folder / "down.bmp");
    for (const char* name : {"up.bmp", "down.bmp"}) {
        // The frame is given as width, height, channels and bytes a sample.
        EXPECT_EQ(Decoded(folder / name, kTileBitmap, {5, 3, 3, 1}), rgb) << name;
        // A frame with one channel takes the largest of the three colours, not an average.
        EXPECT_EQ(Decoded(folder / name, kTileBitmap, {5, 3, 1, 1}), Largest(rgb)) << name;
    }
}

TEST_F(TileDecodingTest, GivesPngSamplesOfEightOrSixteenBitsInNativeOrder)
{
    // Two bits a sample, scaled to 8.
    WritePng(folder / "two.png", {4, 1, 1, 2}, Bytes{0, 1, 2, 3});
    // The highest value of any depth becomes 255: with two bits a step is 255 / 3 = 85, and with
    // one bit a set sample is 255.
    EXPECT_EQ(Decoded(folder / "two.png", kTilePng, {4, 1, 1, 1}), (Bytes{0, 85, 170, 255}));
    WritePng(folder / "one.png", {3, 1, 1, 1}, Bytes{1, 0, 1});
    EXPECT_EQ(Decoded(folder / "one.png", kTilePng, {3, 1, 1, 1}), (Bytes{255, 0, 255}));

    // PNG stores the high byte first. 0x0102 would turn into 0x0201 if the bytes were left in that
    // order, while a value with two equal bytes would hide it.
    const std::vector<std::uint16_t> deep = {1, 0x0102, 0xFFFE};
    WritePng(folder / "deep.png", {3, 1, 1, 16}, AsBytes(std::span(deep)));
    const Bytes native = Decoded(folder / "deep.png", kTilePng, {3, 1, 1, 2});
    EXPECT_EQ(native, Bytes(AsBytes(std::span(deep)).begin(), AsBytes(std::span(deep)).end()));

    // Alpha is dropped, and a grey frame takes the largest colour.
    const Bytes rgba = Pattern(3, 2, 4);
    WritePng(folder / "rgba.png", {3, 2, 4, 8}, rgba);
    Bytes rgb;
    // Takes three of every four bytes, leaving out alpha. Largest then works on colours only, so
    // an alpha above them must not reach the grey frame.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    EXPECT_EQ(Decoded(folder / "rgba.png", kTilePng, {3, 2, 3, 1}), rgb);
    EXPECT_EQ(Decoded(folder / "rgba.png", kTilePng, {3, 2, 1, 1}), Largest(rgb));
}

TEST_F(TileDecodingTest, ReducesColourOfJpegAndTiffFilesInGreyFrames)
{
    WriteJpeg(folder / "rgb.jpg", 16, 8, 3);
    // The expected grey comes from a colour decoding of the same file, as the samples given to the
    // encoder are not kept exactly.
    EXPECT_EQ(Decoded(folder / "rgb.jpg", kTileJpeg, {16, 8, 1, 1}),
              Largest(Decoded(folder / "rgb.jpg", kTileJpeg, {16, 8, 3, 1})));

    const PlaneFile page{.width = 7, .height = 2, .samples = 3, .photometric = PHOTOMETRIC_RGB};
    WritePlaneFile(folder / "rgb.tif", {page});
    // Gives the samples that WritePlaneFile stored for directory 0, to compare with what is
    // decoded.
    const Bytes rgb = StoredSamples(page, 0);
    EXPECT_EQ(Decoded(folder / "rgb.tif", kTileTiff, {7, 2, 3, 1}), rgb);
    EXPECT_EQ(Decoded(folder / "rgb.tif", kTileTiff, {7, 2, 1, 1}), Largest(rgb));
}

TEST_F(TileDecodingTest, RefusesFilesThatTheFrameCannotHoldAndLeavesTheRestOfASmallerOneBlack)
{
    WritePng(folder / "grey.png", {3, 2, 1, 8}, Bytes{1, 2, 3, 4, 5, 6});
    WritePng(folder / "deep.png", {3, 2, 1, 16}, Bytes(12));
    WriteBitmap(folder / "wide.bmp", 6, 2, 1, Pattern(6, 2, 1));
    WriteJpeg(folder / "tall.jpg", 8, 16, 1);
    WritePlaneFile(folder / "grey.tif", {{.width = 3, .height = 2}});
    // The bitmap is too wide, the JPEG too wide and too tall, and the PNG has the right size but
    // two bytes a sample where the frame has one.
    const std::pair<const char*, int> tooLarge[] = {
        {"wide.bmp", kTileBitmap}, {"tall.jpg", kTileJpeg}, {"deep.png", kTilePng}};
    for (const auto& [name, kind] : tooLarge)
        EXPECT_ERROR(kCorruptSetData, Decoded(folder / name, kind, {3, 2, 1, 1})) << name;
    // Grey does not become colour.
    EXPECT_ERROR(kCorruptSetData, Decoded(folder / "grey.png", kTilePng, {3, 2, 3, 1}));
    EXPECT_ERROR(kCorruptSetData, Decoded(folder / "grey.tif", kTileTiff, {2, 2, 1, 1}));

    // The file is 3 by 2 in a frame of 4 by 3, so the last column and the last row become 0. The
    // buffer began as 0xEE, which shows that the decoder itself writes the black.
    EXPECT_EQ(Decoded(folder / "grey.png", kTilePng, {4, 3, 1, 1}),
              (Bytes{1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0}));
    const Bytes tiff = StoredSamples({.width = 3, .height = 2}, 0);
    EXPECT_EQ(Decoded(folder / "grey.tif", kTileTiff, {4, 2, 1, 1}),
              (Bytes{tiff[0], tiff[1], tiff[2], 0, tiff[3], tiff[4], tiff[5], 0}));
}

TEST_F(TileDecodingTest, FailsOnAFileThatDoesNotDecode)
{
    WritePng(folder / "grey.png", {64, 64, 1, 8}, Pattern(64, 64, 1));
    Bytes bytes = ReadWholeFile(folder / "grey.png");
    // The frame fits this file, so the error is kSetReadFailed. kCorruptSetData is for a file that
    // decodes but does not suit the frame.
    bytes.resize(bytes.size() / 2);
    WriteWholeFile(folder / "short.png", bytes);
    EXPECT_ERROR(kSetReadFailed, Decoded(folder / "short.png", kTilePng, {64, 64, 1, 1}));
    // Compressed pixels are checked by their chunk's CRC alone.
    bytes = ReadWholeFile(folder / "grey.png");
    // Skips the four letters of the chunk's type and eight bytes of its data, then flips one bit.
    // The stored CRC is left as it was and no longer matches.
    bytes[AsText(bytes).find("IDAT") + 12] ^= 0x10;
    WriteWholeFile(folder / "flipped.png", bytes);
    EXPECT_ERROR(kSetReadFailed, Decoded(folder / "flipped.png", kTilePng, {64, 64, 1, 1}));
    // The decoder is chosen by the kind alone and not by the contents, so a sound PNG fails under
    // another kind.
    EXPECT_ERROR(kSetReadFailed, Decoded(folder / "grey.png", kTileJpeg, {64, 64, 1, 1}));
    EXPECT_ERROR(kSetReadFailed, Decoded(folder / "grey.png", kTileTiff, {64, 64, 1, 1}));
    // A missing file is an error here, whereas ReadTileHeader gives an empty result for one.
    EXPECT_ERROR(kSetReadFailed, Decoded(folder / "absent.bmp", kTileBitmap, {64, 64, 1, 1}));
}

TEST_F(TileDecodingTest, DecodesRealFilesAsIndependentReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    for (const auto& [name, kind] : {std::pair{"micrographs/yeast-colonies.jpg", kTileJpeg},
                                     std::pair{"micrographs/stained-tissue.png", kTilePng},
                                     std::pair{"stitching/row-of-10/3.tif", kTileTiff}}) {
        const SampleFacts facts = FactsOf(name);
        // The frame has exactly the size and channels of the file, so no black border enters the
        // hash.
        const TileFrame frame{facts.width, facts.height, facts.channels, 1};
        EXPECT_EQ(Sha256(Decoded(Sample(name), kind, frame)), facts.pixelSha256) << name;
    }
}

TEST_F(TileDecodingTest, SurvivesDamagedFilesOfEachKind)
{
    // Nine colour pixels make 27 bytes, so the bitmap has padding that damage can hit as well.
    WritePng(folder / "a.png", {9, 7, 3, 8}, Pattern(9, 7, 3));
    WriteBitmap(folder / "a.bmp", 9, 7, 3, Pattern(9, 7, 3));
    WriteJpeg(folder / "a.jpg", 9, 7, 3);
    WritePlaneFile(folder / "a.tif",
                   {{.width = 9, .height = 7, .samples = 3, .photometric = PHOTOMETRIC_RGB}});
    for (const auto& [name, kind] :
         {std::pair{"a.png", kTilePng}, std::pair{"a.bmp", kTileBitmap},
          std::pair{"a.jpg", kTileJpeg}, std::pair{"a.tif", kTileTiff}}) {
        // Damaged bytes go into a copy, and the file they were made from stays as it was.
        const std::filesystem::path copy = folder / (std::string("damaged-") + name);
        ExpectSurvivesDamage({ReadWholeFile(folder / name)}, [&](const Bytes& bytes) {
            WriteWholeFile(copy, bytes);
            ReadTileHeader(copy, kind);
            // Decoding is tried even when no header was read, so the decoders meet such files too.
            // The frame has one channel, which takes the damaged colour through the reduction to
            // grey.
            Decoded(copy, kind, {9, 7, 1, 1});
        });
    }
}

} // namespace
} // namespace hx::test
