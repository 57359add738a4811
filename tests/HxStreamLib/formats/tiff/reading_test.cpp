/*
 * Builds TIFF files page by page, in many combinations of depth, layout, byte order and
 * compression, and compares what the stream reads with the image expected from the same page
 * description. Pixels are read whole, in parts and on demand, and must agree. Further cases alter
 * bytes of finished files to show that damage ends in a reported failure instead of invented
 * pixels. The last ones fix how several directories are understood: as frames, as resolutions of
 * one frame or as thumbnails. Bytes may be altered only after the TIFF handle that wrote them is
 * closed.
 */
#include "interfaces/HxStreamLib/stream_info.h"
#include "interfaces/host/frame.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/HxStreamLib/formats/tiff/tiff_fixture.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>
#include <zlib.h>

namespace hx::test {
namespace {

using stream::kInvalidSource;
using stream::kNotSupported;
using stream::kReadFailed;
using testing::ElementsAre;

// Copies the strings out, so that the result does not depend on how long the array lives.
std::vector<std::u16string> Texts(const Variant& array)
{
    std::vector<std::u16string> texts;
    for (const Bstr& text : array.Elements<Bstr>())
        texts.push_back(text.String());
    return texts;
}

TEST_F(TiffTest, EveryLayoutGivesItsPixelsWholeInPartsAndOnDemand)
{
    // The fields that a row leaves out keep the defaults of Page; other cases here show the size
    // to be 37 x 29. As 37 is not a multiple of 8, rows of 1, 4, 10 or 12 bits do not all end on a
    // byte.
    const Page kinds[] = {
        {.bits = 1},
        {.bits = 4},
        {.bits = 6},
        {.bits = 8},
        {.bits = 10},
        {.bits = 12},
        {.bits = 16},
        {.bits = 32},
        {.bits = 32, .format = SAMPLEFORMAT_IEEEFP},
        {.bits = 8, .format = SAMPLEFORMAT_INT},
        {.bits = 16, .format = SAMPLEFORMAT_INT},
        {.bits = 32, .samples = 3, .format = SAMPLEFORMAT_INT},
        {.bits = 8, .photometric = PHOTOMETRIC_MINISWHITE},
        {.bits = 8, .samples = 3, .photometric = PHOTOMETRIC_MINISBLACK},
        {.bits = 12, .samples = 3},
        {.bits = 16, .samples = 4},
        {.bits = 8, .samples = 4, .planar = true},
        {.bits = 12, .samples = 3, .planar = true},
        {.bits = 32, .samples = 3, .format = SAMPLEFORMAT_IEEEFP, .planar = true},
    };
    // libtiff predicts whole bytes only, and in big-endian files swaps floats before predicting
    // them, which its own reader does not undo.
    const std::tuple<const char*, bool, int, bool> storages[] = {
        {"wl", false, COMPRESSION_NONE, false},    {"wb", false, COMPRESSION_NONE, false},
        {"wb", false, COMPRESSION_LZW, false},     {"wb", true, COMPRESSION_NONE, false},
        {"w8b", true, COMPRESSION_DEFLATE, false}, {"w8l", false, COMPRESSION_PACKBITS, false},
        {"wb", false, COMPRESSION_LZW, true},      {"wl", true, COMPRESSION_ADOBE_DEFLATE, true},
    };
    // A copy, because the inner loop sets the tiling, compression and predictor anew for every
    // storage.
    for (Page page : kinds) {
        for (const auto& [mode, tiled, compression, predicted] : storages) {
            const bool isFloat = page.format == SAMPLEFORMAT_IEEEFP;
            // libtiff's open mode ends in b for big-endian and l for little-endian; an 8 before it
            // asks for BigTIFF.
            const bool bigEndian = std::string_view(mode).ends_with('b');
            // The value -1 marks combinations to skip. With prediction on, floats use their own
            // predictor in little-endian files and are skipped in big-endian ones; 16-bit integers
            // use the horizontal one, and 12-bit ones are skipped, as 12 % 8 is not 0.
            const int predictor = !predicted                      ? PREDICTOR_NONE
                                  : isFloat && !bigEndian         ? PREDICTOR_FLOATINGPOINT
                                  : isFloat || page.bits % 8 != 0 ? -1
                                                                  : PREDICTOR_HORIZONTAL;
            if (predictor < 0)
                continue;
            SCOPED_TRACE(fmt::format(
                "{} x {} bits, planar {}, {}, tiled {}, compression {}, predictor {}", page.samples,
                page.bits, page.planar, mode, tiled, compression, predictor));
            page.tiled = tiled;
            page.compression = compression;
            // The predictor is captured by value, since the function is kept in the page and
            // called later by Build.
            page.more = [predictor](TIFF* t) { TIFFSetField(t, TIFFTAG_PREDICTOR, predictor); };
            const auto file = Build({page, page}, mode);
            const api::Image expected = ExpectedImage(page, 2);
            EXPECT_TRUE(SameImage(Read(file), expected));
            ExpectPartialReadsAgree(file);

            const api::Stream stream = Open(file);
            // The stream is closed before the pixels are compared, so the deferred image has to be
            // able to fetch them without it.
            const api::Image deferred = stream.Read(hxicfFramesOnDemand);
            stream.Close();
            EXPECT_TRUE(SameImage(deferred, expected));
        }
    }
}

// Both kinds have many short strips, 100 to a page in the first and 100 to each colour plane in
// the second, so that reads which join neighbouring strips are put to work.
TEST_F(TiffTest, StripsAreReadWhereverTheFileStoresThem)
{
    // Noise, so that the strips that are decoded together store far more than is read at once.
    const Page kinds[] = {
        {.width = 700, .height = 300, .bits = 16, .rowsPerStrip = 3},
        {.width = 300, .height = 200, .samples = 3, .planar = true, .rowsPerStrip = 2},
    };
    for (Page page : kinds) {
        // The same strips are laid out in both orders; a reader that assumes that their offsets
        // rise with their rows would fail on one of them.
        for (const bool backwards : {false, true}) {
            SCOPED_TRACE(fmt::format("{} samples, backwards {}", page.samples, backwards));
            page.compression = COMPRESSION_DEFLATE;
            page.backwards = backwards;
            const auto file = Build({page, page});
            EXPECT_TRUE(SameImage(Read(file), ExpectedImage(page, 2)));
            ExpectPartialReadsAgree(file);
        }
    }
}

TEST_F(TiffTest, FramesOfOneSequenceMayBeStoredInDifferentWays)
{
    // The three pages agree in size and samples, and only planes, tiles and compression differ.
    // The expected image can therefore be made from the first page alone.
    const Page first{.samples = 4};
    const auto file = Build({first,
                             {.samples = 4, .planar = true, .compression = COMPRESSION_LZW},
                             {.samples = 4, .tiled = true}});
    EXPECT_TRUE(SameImage(Read(file), ExpectedImage(first, 3)));
}

TEST_F(TiffTest, ReadsRunLengthFaxAndReversedBits)
{
    const Page fax{.bits = 1, .compression = COMPRESSION_CCITTRLE};
    EXPECT_TRUE(SameImage(Read(Build({fax})), ExpectedImage(fax)));
    // The bits of each byte are stored lowest first, but the picture is the same; without the
    // reversal, each group of eight pixels would come out mirrored.
    const Page reversed{
        .bits = 1, .more = [](TIFF* t) { TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB); }};
    EXPECT_TRUE(SameImage(Read(Build({reversed})), ExpectedImage(reversed)));
}

TEST_F(TiffTest, ReadsSamples)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char* name : {"micrographs/nuclei-dna.tif",
                             "micrographs/nuclei-mitosis.tif",
                             "ome-tiff/channels.ome.tif",
                             "ome-tiff/minimal.ome.tif",
                             "ome-tiff/z-series.ome.tif",
                             "slide/pyramid.tif",
                             "slide/small-region.svs",
                             "stk/stack.stk",
                             "tiff/float32.tif",
                             "tiff/grey16-big-endian-deflate.tif",
                             "tiff/grey16.tif",
                             "tiff/grey32.tif",
                             "tiff/grey8.tif",
                             "tiff/jpeg-tiled.tif",
                             "tiff/multipage-grey.tif",
                             "tiff/palette8.tif",
                             "tiff/rgb-float32.tif",
                             "tiff/rgb16-planar.tif",
                             "tiff/rgb16.tif",
                             "tiff/rgb8-bigtiff.tif",
                             "tiff/rgb8-lzw.tif",
                             "tiff/rgb8-packbits.tif",
                             "tiff/rgb8-planar-tiled.tif",
                             "tiff/rgb8.tif",
                             "tiff/signed16.tif",
                             "tiff/multipage-grey16.tif"})
        EXPECT_TRUE(MatchesSample(Read(Sample(name)), name));

    // From tifffile and Pillow, with small samples stretched to 255 and a fourth sample dropped.
    const std::pair<const char*, const char*> converted[] = {
        {"tiff/bilevel-miniswhite.tif",
         "4b1f3656b4f4c590710672c48f383c20326ac9e2219bce92c017222c3ad050b0"},
        {"tiff/bilevel-packbits.tif",
         "47ef9c8e6772ba891679926f857c139c2b987c1c88271d230fa2393accbcc76b"},
        {"tiff/ccitt-g3.tif", "47ef9c8e6772ba891679926f857c139c2b987c1c88271d230fa2393accbcc76b"},
        {"tiff/ccitt-g4.tif", "07a9af07b3416844782885e5c190e3943ed428a1402d607cdd3ac1946d042e5a"},
        {"tiff/grey4.tif", "4fdb830b69b2a9042973a50999627f4d09195cb09c5141ca90da5a1bc8d5426f"},
        {"tiff/palette4.tif", "88382312179e5db59d1e133481cbf1d34f123ab00007b3d99ae43b6c2e59c175"},
        {"tiff/cmyk8.tif", "99349d294f59c43455bc7a58e2185fd574226a4e2bf3829c782a6cf71e2c9ef6"},
        {"lsm/head.lsm", "36a81fef70fc778d2c03d5df97ff5ae7152feec54ffd5466cabd909c6bbfd463"},
    };
    // These take their checksum from the table because the image differs from the samples as the
    // file stores them. The bilevel PackBits file and the Group 3 fax share one, so both must
    // decode to the same pixels.
    for (const auto& [name, sha256] : converted)
        EXPECT_TRUE(MatchesSample(Read(Sample(name)), name, sha256));

    const Variant palette = Read(Sample("tiff/palette8.tif")).PixelType().Palette();
    EXPECT_THAT(palette.Elements<LONG>().first(3), ElementsAre(28, 20, 13));
    // The colours of 4-bit indices, which are stretched to 255, at the levels that they reach
    // (tifffile's colour map of the file).
    const Variant spread = Read(Sample("tiff/palette4.tif")).PixelType().Palette();
    // The span points into the variant, which is therefore held in a variable of its own. A 4-bit
    // index n lands on level 17 * n, as 255 / 15 = 17, so indices 1, 2 and 15 are found at 17, 34
    // and 255.
    const std::span<const LONG> colours = spread.Elements<LONG>();
    // Asserted, because the next check reads element 255.
    ASSERT_EQ(colours.size(), 256U);
    EXPECT_EQ(std::tuple(colours[0], colours[17], colours[34], colours[255]),
              std::tuple(66093, 1054302, 3236462, 9483899));
    ExpectPartialReadsAgree(Sample("stk/stack.stk"));
    ExpectPartialReadsAgree(Sample("tiff/jpeg-tiled.tif"));
    ExpectPartialReadsAgree(Sample("tiff/palette8.tif"));

    EXPECT_REPORTED(kNotSupported, Open(Sample("tiff/grey-alpha8.tif")));
}

TEST_F(TiffTest, RefusesSamplesThatNoImageCanTake)
{
    // Each row is refused for one property: an unusual depth, a count of samples with no pixel
    // type, floats that are not 32 bits, or YCbCr.
    const Page refused[] = {
        {.bits = 2},
        {.bits = 24},
        {.bits = 64},
        {.samples = 2},
        {.samples = 5},
        {.bits = 16, .format = SAMPLEFORMAT_IEEEFP},
        {.bits = 64, .format = SAMPLEFORMAT_IEEEFP},
        {.samples = 3,
         .photometric = PHOTOMETRIC_YCBCR,
         .more = [](TIFF* t) { TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1); }},
    };
    // The refusal must come from opening the file, before pixels are asked for.
    for (const Page& page : refused)
        EXPECT_REPORTED(kNotSupported, Open(Build({page})));
    // Signed samples of depths that unsigned ones come in open, and only their pixels fail.
    for (const int bits : {4, 12}) {
        const auto file = Build({{.bits = bits, .format = SAMPLEFORMAT_INT}});
        EXPECT_EQ(Open(file).Width(), 37);
        EXPECT_REPORTED(kReadFailed, Read(file)) << bits;
        // Reading on demand must not hide the failure: it is reported at the latest when the image
        // is asked for its width.
        EXPECT_REPORTED(kReadFailed, Open(file).Read(hxicfFramesOnDemand).Width()) << bits;
    }
    EXPECT_REPORTED(kInvalidSource, Open(folder / "missing.tif"));
    // The text begins with II, the mark of a little-endian TIFF file, but no valid header follows
    // it.
    EXPECT_REPORTED(kInvalidSource,
                    Open(MakeFile("text.tif", AsBytes(std::string("II is all it has")))));
}

// The stream reports the type that the file stores, while the image that it yields has an unsigned
// type, so the two answers differ on purpose.
TEST_F(TiffTest, SignedSamplesAreOfASignedTypeInTheFileAndOfAnUnsignedOneInTheImage)
{
    const auto file = Build({{.bits = 16, .format = SAMPLEFORMAT_INT}});
    EXPECT_EQ(Open(file).DataTypeString(), u"Signed Short");
    EXPECT_EQ(Read(file).PixelType().SampleClass(), hxpsUnsigned);
}

TEST_F(TiffTest, DamagedPixelsFailTheRead)
{
    // libtiff puts the directory last, so the strips are sent beyond the end instead of cut off;
    // or into the header, where libtiff also puts the strips that a short list of offsets leaves
    // out.
    for (const int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_DEFLATE}) {
        // 29 rows are the whole page, so there is one strip, and its offset stands in the
        // directory entry itself instead of in a list elsewhere.
        const auto file = Build({{.rowsPerStrip = 29, .compression = compression}});
        const Bytes stored = ReadWholeFile(file);
        // From the first offset only 20 bytes remain in the file, far fewer than the strip needs.
        // The offsets 0 and 4 point into the header.
        for (const std::uint32_t offset : {std::uint32_t(stored.size() - 20), 0u, 4u}) {
            File bytes(file, File::Mode::Update);
            // The first half of the entry for StripOffsets in little-endian order: tag 0x0111,
            // type 4 (LONG) and count 1. The offset is the four bytes that follow it.
            const std::string_view stripOffsetEntry("\x11\x01\x04\0\x01\0\0\0", 8);
            // The search runs from the end because the directory lies behind the pixels, where the
            // same bytes might occur by chance.
            const std::size_t place =
                AsText(stored).rfind(stripOffsetEntry) + stripOffsetEntry.size();
            bytes.WriteAt(place, AsBytes(std::array{offset}));
            EXPECT_REPORTED(kReadFailed, Read(file)) << compression << " at " << offset;
        }
    }
}

TEST_F(TiffTest, AJpegTileThatItsDecoderFoundDamagedFailsTheRead)
{
    const auto file = Build({{.width = 32,
                              .height = 16,
                              .samples = 3,
                              .tiled = true,
                              .compression = COMPRESSION_JPEG}});
    {
        // The scan data of the second tile ends halfway: the decoder warns and fills it with grey.
        const TiffHandle tiff = OpenDirectory(file);
        // The handle must be closed before the read below, hence the block. Tile 1 is the second
        // one.
        const std::uint64_t offset = TIFFGetStrileOffset(tiff.get(), 1);
        const std::uint64_t size = TIFFGetStrileByteCount(tiff.get(), 1);
        // FF D9 is the JPEG marker for the end of the image. Placed halfway through the data, it
        // stops the decoder there, while the tile's stored size stays unchanged.
        File(file, File::Mode::Update).WriteAt(offset + size / 2, AsBytes(std::string("\xFF\xD9")));
    }
    // Caught by hand because the detail is checked as well as the code: the decoder's own warning
    // must reach the caller.
    try {
        Read(file);
        // Records a failure without throwing, so the handler below cannot mistake it for the
        // expected error.
        ADD_FAILURE() << "The damaged tile was read.";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.Code(), ::HXU::ReportedCode(kReadFailed));
        EXPECT_THAT(failure.Detail(), testing::HasSubstr("Corrupt JPEG data"));
    }
}

TEST_F(TiffTest, AFaxStripThatItsDecoderFoundDamagedFailsTheRead)
{
    const Page fax{.width = 64,
                   .height = 40,
                   .bits = 1,
                   .rowsPerStrip = 40,
                   .compression = COMPRESSION_CCITTFAX4};
    const auto file = Build({fax});
    // The intact file is read first, so that the failure below can only come from the damage.
    EXPECT_TRUE(SameImage(Read(file), ExpectedImage(fax)));
    {
        // The codes of the strip's second half are lost: the decoder makes up the rows that they
        // held, or leaves them as they were.
        const TiffHandle tiff = OpenDirectory(file);
        const std::uint64_t offset = TIFFGetStrileOffset(tiff.get(), 0);
        const std::uint64_t size = TIFFGetStrileByteCount(tiff.get(), 0);
        // Zeros replace the second half. Subtracting the rounded half covers odd sizes: of 101
        // bytes, 51 are overwritten from byte 50 on, and the file does not grow.
        File(file, File::Mode::Update).WriteAt(offset + size / 2, Bytes(size - size / 2));
    }
    EXPECT_REPORTED(kReadFailed, Read(file));
}

TEST_F(TiffTest, ADeflateStripWhoseCodesGoOnBeyondItGivesItsPixels)
{
    // Some writers code more rows than a strip holds; the rows that it holds come first. Bytes
    // that do not compress are stored as they are, in a block longer than the strip.
    constexpr std::uint32_t kWidth = 16, kRows = 4, kStrips = 2;
    // A fixed seed makes the noise the same in every run. The top byte is taken since the low bits
    // of such a generator repeat after short periods.
    std::uint32_t state = 12345;
    const auto next = [&] { return std::uint8_t((state = state * 1103515245 + 12345) >> 24); };
    Bytes pixels(kWidth * kRows * kStrips);
    std::ranges::generate(pixels, next);
    // Both predictors are tried, because undoing the prediction must also stop at the strip's end
    // and not run into the surplus.
    for (const std::uint16_t predictor : {PREDICTOR_NONE, PREDICTOR_HORIZONTAL}) {
        const auto path = folder / "longer.tif";
        {
            // The block closes the file, which writes its directory, before the file is read.
            const TiffHandle tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
            TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, kWidth);
            TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, kRows * kStrips);
            TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, kRows);
            TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
            TIFFSetField(tiff.get(), TIFFTAG_PREDICTOR, predictor);
            for (std::uint32_t strip = 0; strip < kStrips; ++strip) {
                Bytes rows(pixels.begin() + strip * kWidth * kRows,
                           pixels.begin() + (strip + 1) * kWidth * kRows);
                // Each sample but a row's first as its difference from the one before it.
                for (std::size_t i = rows.size() - 1; predictor != PREDICTOR_NONE && i > 0; --i) {
                    // The loop runs backwards so that rows[i - 1] still holds its original value
                    // when it is subtracted. Every 16th sample begins a row and is kept as it is.
                    if (i % kWidth != 0)
                        rows[i] = std::uint8_t(rows[i] - rows[i - 1]);
                }
                // Added after the differences are taken, these are plain surplus: the coded block
                // holds 64 + 300 = 364 bytes for a strip of 64.
                for (int extra = 0; extra < 300; ++extra)
                    rows.push_back(next());
                // On input this is the room in the buffer, and compress changes it to the length
                // used. Only that many bytes are written to the file.
                uLongf size = compressBound(uLong(rows.size()));
                Bytes coded(size);
                ASSERT_EQ(compress(coded.data(), &size, rows.data(), uLong(rows.size())), Z_OK);
                // A raw strip bypasses libtiff's encoder. That allows a block longer than the
                // strip, and it is why the prediction had to be applied by hand.
                TIFFWriteRawStrip(tiff.get(), strip, coded.data(), tmsize_t(size));
            }
        }
        // The expected values are the pixels without the 300 surplus bytes of each strip.
        EXPECT_EQ(Samples(Read(path)), std::vector<double>(pixels.begin(), pixels.end()))
            << predictor;
    }
}

/// A JPEG stream of `size` pixels square, its colour subsampled 2 x 2 and its tables within it, as
/// libtiff codes a tile.
Bytes SubsampledJpegStream(const std::filesystem::path& scratch, std::uint32_t size)
{
    {
        // The compression is set before the two JPEG settings, since libtiff knows those tags only
        // once the JPEG codec is chosen.
        const TiffHandle tiff(TIFFOpen(scratch.c_str(), "w"), TIFFClose);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, size);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, size);
        TIFFSetField(tiff.get(), TIFFTAG_TILEWIDTH, size);
        TIFFSetField(tiff.get(), TIFFTAG_TILELENGTH, size);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tiff.get(), TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
        // Lets the pixels be handed over as RGB; the library converts them to YCbCr and subsamples
        // them.
        TIFFSetField(tiff.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        // Keeps the tables inside the stream instead of in a tag of the file, so that the stream
        // can be decoded after it is moved to another file.
        TIFFSetField(tiff.get(), TIFFTAG_JPEGTABLESMODE, 0);
        Bytes pixels(3 * std::size_t{size} * size, 90);
        TIFFWriteEncodedTile(tiff.get(), 0, pixels.data(), tmsize_t(pixels.size()));
    }
    // The file is opened again because the tile's final size and bytes are there only after it was
    // closed. They are read raw, still coded.
    const TiffHandle tiff = OpenDirectory(scratch);
    Bytes stream(TIFFGetStrileByteCount(tiff.get(), 0));
    TIFFReadRawTile(tiff.get(), 0, stream.data(), tmsize_t(stream.size()));
    return stream;
}

/// A tile of 16 x 16 pixels that holds `stream` as it is, under Photometric RGB, as scanners of
/// whole slides store YCbCr.
std::filesystem::path TileOfStream(const std::filesystem::path& path, ByteSpan stream)
{
    {
        // The tile is always 16 x 16, whatever size the stream's own header states. A stream of
        // another size gives a file whose directory and JPEG frame contradict each other.
        const TiffHandle tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, 16);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, 16);
        TIFFSetField(tiff.get(), TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff.get(), TIFFTAG_TILELENGTH, 16);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        // The cast is needed because libtiff takes the buffer through a pointer to non-const data.
        TIFFWriteRawTile(tiff.get(), 0, const_cast<std::uint8_t*>(stream.data()),
                         tmsize_t(stream.size()));
    }
    return path;
}

TEST_F(TiffTest, ASubsampledJpegFrameLargerThanItsTileFailsTheRead)
{
    // The control case: a frame as large as its tile is read.
    const api::Image image =
        Read(TileOfStream(folder / "16.tif", SubsampledJpegStream(folder / "scratch.tif", 16)));
    EXPECT_EQ(image.Width(), 16);
    // The tile was a uniform grey of 90. YCbCr samples taken for RGB would give about 128 in the
    // second and third channels, far outside the tolerance of 2, so this also shows that the
    // colours were converted.
    EXPECT_THAT(PixelAt(image, 5, 9), testing::Each(testing::DoubleNear(90, 2)));
    // Only the decoder hears of the frame's size, and its time and memory go with it.
    const auto larger =
        TileOfStream(folder / "64.tif", SubsampledJpegStream(folder / "scratch.tif", 64));
    try {
        Read(larger);
        ADD_FAILURE() << "The tile was read from a larger frame.";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.Code(), ::HXU::ReportedCode(kReadFailed));
        // The text tells this refusal apart from other read failures, which share the code.
        EXPECT_THAT(failure.Detail(), testing::HasSubstr("larger than its strip or tile"));
    }
}

TEST_F(TiffTest, SurvivesDamagedFiles)
{
    // Shrinks a page to 9 x 7, which keeps the files small and thus leaves a larger share of them
    // to tags and structure.
    const auto small = [](Page page) {
        page.width = 9;
        page.height = 7;
        return page;
    };
    const auto colorMap = [](TIFF* tiff) {
        // A colour map has 2 to the power of the depth entries, 16 for 4 bits. The levels that are
        // not listed are zero, and one array serves all three channels.
        std::array<std::uint16_t, 16> levels{0, 0x8000, 0xFFFF};
        TIFFSetField(tiff, TIFFTAG_COLORMAP, levels.data(), levels.data(), levels.data());
    };
    const Page floats =
        small({.bits = 32, .format = SAMPLEFORMAT_IEEEFP, .compression = COMPRESSION_DEFLATE});
    const Page runs = small({.bits = 16, .compression = COMPRESSION_PACKBITS});
    // Each file leads to a different path of the reader: planes, tiles, BigTIFF, a palette, fax,
    // the tag of plane stacks, floats, several pages and JPEG.
    ReadDamagedCopies({
        Build({small({.bits = 12, .samples = 3, .planar = true}), {.width = 4, .height = 3}}),
        Build({small({.bits = 1, .tiled = true, .compression = COMPRESSION_LZW})}, "w8b"),
        Build({small({.samples = 4, .tiled = true, .compression = COMPRESSION_LZW})}),
        Build({small({.bits = 4, .photometric = PHOTOMETRIC_PALETTE, .more = colorMap})}),
        Build({small({.bits = 1, .compression = COMPRESSION_CCITTFAX4})}),
        Build({small({.tags = {NumberTag(33629, TIFF_LONG, std::vector<LONG>(2))}})}),
        Build({floats}, "wb"),
        Build({runs, runs}),
        Write("a.tif", NoiseImage(hxptRGB8, 9, 7), [](auto& s) { s.SetCompression(hxscJPEG); }),
    });
}

/// Where each directory of a little-endian file lies, where its link to the next one lies, and
/// where its first strip lies.
struct ChainPlaces {
    // The three lists run in step, element i of each belonging to directory i. All hold byte
    // positions from the start of the file.
    std::vector<std::uint64_t> directories;
    std::vector<std::uint64_t> links;
    std::vector<std::uint64_t> strips;
};

// The link is computed for the classic format: a 2-byte count, 12 bytes for each entry, then the
// link. A directory at 1000 with 10 entries has its link at 1000 + 2 + 120 = 1122. BigTIFF uses
// other sizes, so its files do not fit here.
ChainPlaces PlacesOf(const std::filesystem::path& file)
{
    const Bytes bytes = ReadWholeFile(file);
    const TiffHandle tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
    ChainPlaces places;
    do {
        const std::uint64_t directory = TIFFCurrentDirOffset(tiff.get());
        places.directories.push_back(directory);
        places.links.push_back(directory + 2 + 12 * Load<std::uint16_t>(&bytes.at(directory)));
        places.strips.push_back(TIFFGetStrileOffset(tiff.get(), 0));
    } while (TIFFReadDirectory(tiff.get()));
    return places;
}

TEST_F(TiffTest, PagesBeforeABrokenLinkOfTheChainAreKept)
{
    // One strip holds all six rows, 7 * 6 * 2 = 84 bytes, which leaves room for the 30 bytes of
    // the imitated directory even when it is written one byte further on.
    const Page page{.width = 7, .height = 6, .bits = 16, .rowsPerStrip = 6};
    const auto sound = Build(std::vector<Page>(6, page));
    // The places are measured in an intact file and used for the broken ones, which are built from
    // the same pages and so have the same layout.
    const ChainPlaces places = PlacesOf(sound);
    const std::uint64_t size = ReadWholeFile(sound).size();
    // Samples of the last page that read as a directory of two entries without an image, and as
    // one of none.
    const std::array<std::uint16_t, 15> lookAlike{2,          7, TIFF_SHORT, 1, 0, 0, 0, 9,
                                                  TIFF_SHORT, 1, 0,          0, 0, 0, 0};
    const Bytes lookingAlike(AsBytes(lookAlike).begin(), AsBytes(lookAlike).end());
    // Two bytes for a count of zero entries and four for a link to nothing.
    const Bytes empty(6, 0);
    const struct {
        const char* name;
        std::uint64_t link;
        /// Written where the link leads, into the samples of the last page.
        Bytes samples;
    } cases[] = {
        {"odd, onto a directory of none", places.strips[5] + 1, empty},
        {"odd, onto samples that read as a directory", places.strips[5] + 1, lookingAlike},
        {"odd, onto a count of more entries than the file holds", places.directories[3] + 1, {}},
        {"into the samples", places.strips[0], {}},
        {"into samples that read as a directory", places.strips[5], lookingAlike},
        {"past the end", size + 100, {}},
        {"back to the first", places.directories[0], {}},
        {"back to itself", places.directories[2], {}},
    };
    // The third directory's link is the one overwritten in each case, so pages 0 to 2 are reached
    // before the damage. The read must give those three and neither fail nor add a frame.
    for (const auto& [name, link, samples] : cases) {
        SCOPED_TRACE(name);
        const auto broken = Build(std::vector<Page>(6, page), "wl", "broken.tif");
        File out(broken, File::Mode::Update);
        // Links of the classic format have 32 bits, so the position is narrowed before it is
        // written.
        out.WriteAt(places.links[2], AsBytes(std::array{std::uint32_t(link)}));
        // Where the samples are empty, nothing is written, and the link meets what already lies
        // there.
        out.WriteAt(link, samples);
        out.Close();
        EXPECT_TRUE(SameImage(Read(broken), ExpectedImage(page, 3)));
    }
}

TEST_F(TiffTest, BrokenSamplesOpenAndThenFailTheRead)
{
    SKIP_WITHOUT_SAMPLES();
    // The loop in the chain must end the search for pages after the one frame, not repeat it.
    EXPECT_EQ(Read(Sample("broken/tiff-directory-loop.tif")).FrameCount(), 1);
    // Their strips run beyond the end of the file.
    for (const char* name : {"tiff-fuzzed-1.tif", "tiff-fuzzed-2.tif", "tiff-fuzzed-3.tif"}) {
        const auto file = Sample(std::string("broken/") + name);
        EXPECT_EQ(Open(file).Channels(), 3) << name;
        EXPECT_REPORTED(kReadFailed, Read(file)) << name;
        // Here a refusal is accepted as well as a result; the point is that no way of reading does
        // worse than refuse.
        AllowRefusal([&] { ReadInEveryWay(file); });
    }
}

TEST_F(TiffTest, PlanesOfAStackLieBehindItsOneDirectory)
{
    // Three planes of 37 x 10: one strip of 30 rows, in a directory that then claims 10.
    const Page all{.height = 30, .bits = 16, .rowsPerStrip = 30};
    const auto file = Build({all}, "wb", "stack.stk");
    // This directory describes a single plane of 10 rows, and the tag with three values is what
    // says that there are three planes.
    Page stack{.height = 10,
               .bits = 16,
               .rowsPerStrip = 10,
               .tags = {NumberTag(33629, TIFF_LONG, std::vector<LONG>(3))}};
    // The strip directly follows the 8-byte header, so its 37 * 30 * 2 = 2,220 bytes can be taken
    // from there. The file was written big-endian, and so will be the one that they go into.
    const Bytes pixels = File(file).ReadAt(8, 37 * 30 * 2);
    const auto stacked = Build({stack}, "wb", "planes.stk");

    File out(stacked, File::Mode::Update);
    const Bytes stored = ReadWholeFile(stacked);
    // The same half entry for StripOffsets as in the test of damaged pixels, now in big-endian
    // order.
    const std::string_view stripOffsetEntry("\x01\x11\0\x04\0\0\0\x01", 8);
    // The strip is redirected to the present end of the file, where the three planes are appended
    // next. The offset is swapped to match the file's byte order.
    out.WriteAt(AsText(stored).rfind(stripOffsetEntry) + 8,
                AsBytes(std::array{ByteSwapped(std::uint32_t(stored.size()))}));
    out.WriteAt(stored.size(), pixels);

    const api::Image image = Read(stacked);
    EXPECT_EQ(image.FrameCount(), 3);
    // Only the samples are compared, because the expected image is a single frame of 30 rows and
    // the stack is three frames of 10.
    EXPECT_EQ(Samples(image), Samples(ExpectedImage(all)));
    ExpectPartialReadsAgree(stacked);

    // With one plane in each directory, the tag hides none of them.
    stack.tags = {NumberTag(33629, TIFF_LONG, std::vector<LONG>(1))};
    // With a count of one plane, the chain of directories is followed as usual and gives two
    // frames.
    EXPECT_TRUE(SameImage(Read(Build({stack, stack})), ExpectedImage(stack, 2)));

    // A tag that claims planes of 740 bytes that no file of this size could hold is damage.
    stack.tags = {NumberTag(33629, TIFF_LONG, std::vector<LONG>(3000))};
    const auto claiming = Build({stack}, "wb", "claiming.stk");
    // 3,000 planes of 740 bytes make the 2,220,000 in the message. Reading the properties needs no
    // pixels and still reports the claimed count; a full read must be refused because the file is
    // too short.
    EXPECT_EQ(Open(claiming, hxSTREAM_READ_PROPERTIES).Read().FrameCount(), 3000);
    EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(kInvalidSource), [&] { Read(claiming); }),
                testing::HasSubstr("The header claims 2,220,000 bytes of pixels; the file holds"));
}

TEST_F(TiffTest, DirectoriesThatDifferAreResolutionsOfOneFrame)
{
    const Page half{.width = 32, .height = 24, .bits = 16};
    const api::Stream stream =
        Open(Build({{.width = 64, .height = 48}, half, {.width = 16, .height = 12}}));
    EXPECT_TRUE(stream.MultipleResolution());
    EXPECT_EQ(stream.TotalFrames(), 1);
    EXPECT_THAT(Texts(stream.ResolutionSizes()), ElementsAre(u"64 x 48", u"32 x 24", u"16 x 12"));
    EXPECT_EQ(stream.Read().Width(), 64);
    stream.SetResolution(1);
    // The last argument names the page whose pixels are expected, here the second directory, index
    // 1.
    EXPECT_TRUE(SameImage(stream.Read(), ExpectedImage(half, 1, 1)));
    // Three directories allow the resolutions 0 to 2. A refused choice must leave the earlier one
    // in force, as the next check shows.
    EXPECT_ERROR(E_INVALIDARG, stream.SetResolution(3));
    EXPECT_EQ(stream.Resolution(), 1);

    Variant list;
    // Listing the frames leaves the stream closed, which is why it is opened afresh below.
    EXPECT_EQ(stream.GetListOfFrames(list), 3);
    EXPECT_THAT(Texts(list), ElementsAre(u"64 x 48", u"32 x 24", u"16 x 12"));
    EXPECT_FALSE(stream.IsOpen());

    // Three directories alike in size and type are frames of a movie, not resolutions. One size is
    // then listed, and even choosing resolution 0 is an error.
    stream.Open(PathText(Build({{}, {}, {}})), hxSTREAM_READ);
    EXPECT_FALSE(stream.MultipleResolution());
    EXPECT_TRUE(stream.IsMovie());
    EXPECT_EQ(stream.Resolution(), 0);
    EXPECT_THAT(Texts(stream.ResolutionSizes()), ElementsAre(u"37 x 29"));
    EXPECT_ERROR(E_INVALIDARG, stream.SetResolution(0));
    // Equal sizes are not enough to make frames: a different depth also turns the directories into
    // resolutions.
    EXPECT_TRUE(Open(Build({{.bits = 8}, {.bits = 16}})).MultipleResolution());
}

TEST_F(TiffTest, ThumbnailsAreMarkedOrMuchSmallerThanTheDirectoryBefore)
{
    // The first directory has 8,000 pixels. 399 x 3 is 1,197 and counts as a thumbnail; 400 x 3
    // and 300 x 4 are both 1,200, or 15 percent, and do not. Width alone does not decide, as 300
    // is less than 399. The last row is full size but marked as reduced.
    const std::pair<Page, int> cases[] = {
        {{.width = 399, .height = 3}, 1},
        {{.width = 400, .height = 3}, 0},
        {{.width = 300, .height = 4}, 0},
        {{.width = 1000, .height = 8, .subfileType = 1}, 1},
    };
    for (const auto& [second, count] : cases) {
        const api::Stream stream = Open(Build({{.width = 1000, .height = 8}, second}));
        EXPECT_EQ(stream.As<api::StreamInfo>().GetThumbnailCount(0), count) << second.width;
        EXPECT_EQ(stream.TotalFrames(), 1);
    }
    const Page reduced{.subfileType = 1};
    // A marked directory is passed over even when it comes first, so the image comes from page 1.
    // Where it is the only one, as in the check that follows, it is read after all.
    EXPECT_TRUE(
        SameImage(Read(Build({reduced, {.width = 50}})), ExpectedImage({.width = 50}, 1, 1)));
    EXPECT_TRUE(SameImage(Read(Build({reduced})), ExpectedImage(reduced)));
}

TEST_F(TiffTest, GivesStoredThumbnailsAndGoesOnReadingFrames)
{
    const Page frame{.bits = 16};
    const Page first{.width = 12, .height = 9, .samples = 3, .planar = true};
    const Page second{.width = 10, .height = 8, .compression = COMPRESSION_LZW};
    // The two frames alternate with their thumbnails, so frames and directories are numbered
    // differently: the frames are directories 0 and 2.
    const api::Stream stream = Open(Build({frame, first, frame, second}, "wl", "scan.lsm"));
    const auto info = stream.As<api::StreamInfo>();
    LONG width = 64, height = 64;
    // The thumbnails are smaller than the 64 x 64 asked for and are expected at their stored size,
    // not enlarged.
    EXPECT_TRUE(SameImage(info.GetThumbnail(-1, width, height), ExpectedImage(first, 1, 1)));
    EXPECT_TRUE(SameImage(info.GetThumbnail(1, width, height), ExpectedImage(second, 1, 3)));

    // Fetching thumbnails visits other directories, and the reads that follow must still find
    // their own: first directory 0, then directory 2 as resolution 1.
    EXPECT_TRUE(SameImage(stream.Read(), ExpectedImage(frame)));
    stream.SetResolution(1);
    EXPECT_TRUE(SameImage(stream.Read(), ExpectedImage(frame, 1, 2)));
}

} // namespace
} // namespace hx::test
