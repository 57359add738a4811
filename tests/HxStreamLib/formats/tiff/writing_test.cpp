/*
 * Writes images through the stream and checks the files with libtiff, by reading them back, or
 * both. The tests cover the round trip of pixel types and compressions, the layout of samples and
 * directories, palettes and JPEG, and what remains on disk after a refused or cancelled write. Two
 * helpers gather the samples of a stack in different ways, once through the directories and once
 * as a single run of bytes, so that comparing them proves the layout. The compression carries over
 * from one write to later streams, which is why tests that need a certain one pass `With`.
 */
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/HxStreamLib/formats/tiff/tiff_fixture.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

// Makes the step that prepares a stream for `Write`. It captures the code by value, so it can
// outlive this call.
auto With(LONG compression)
{
    return [=](const api::Stream& stream) { stream.SetCompression(compression); };
}

/// The stored samples of every directory, one directory after the other, as libtiff reads them.
Bytes SamplesOfEachDirectory(const std::filesystem::path& file)
{
    const TiffHandle tiff = OpenDirectory(file);
    Bytes samples;
    do {
        for (std::uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff.get()); ++strip) {
            // The raw bytes of a strip are its samples only in an uncompressed file; otherwise
            // this gathers compressed data.
            Bytes stored(TIFFGetStrileByteCount(tiff.get(), strip));
            EXPECT_EQ(TIFFReadRawStrip(tiff.get(), strip, stored.data(), tmsize_t(stored.size())),
                      tmsize_t(stored.size()));
            samples.insert(samples.end(), stored.begin(), stored.end());
        }
    } while (TIFFReadDirectory(tiff.get()));
    return samples;
}

/// What a reader takes for the samples of a stack when it takes them as one run from those of
/// the first frame: as many bytes as the first frame's for each directory. Empty if a directory
/// lies within them.
Bytes SamplesAsOneRun(const std::filesystem::path& file)
{
    const TiffHandle tiff = OpenDirectory(file);
    const std::uint64_t start = TIFFGetStrileOffset(tiff.get(), 0);
    std::uint64_t frameBytes = 0;
    for (std::uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff.get()); ++strip)
        frameBytes += TIFFGetStrileByteCount(tiff.get(), strip);
    std::uint64_t end = start;
    do {
        end += frameBytes;
        // `end` grows by one frame per directory: five frames of 24 bytes end at `start` + 120. A
        // directory ahead of the samples also lies below `end`, so the samples have to come first
        // in the file.
        if (TIFFCurrentDirOffset(tiff.get()) < end)
            return {};
    } while (TIFFReadDirectory(tiff.get()));
    const Bytes whole = ReadWholeFile(file);
    return {whole.begin() + std::ptrdiff_t(start), whole.begin() + std::ptrdiff_t(end)};
}

TEST_F(TiffTest, EveryTypeSurvivesEveryLosslessCompression)
{
    // Both LZW codes write scheme 5, so the scheme alone does not tell them apart; the predictor
    // does.
    const std::pair<LONG, int> schemes[] = {{hxscNone, 1},    {hxscZIP, 32946}, {hxscLZW, 5},
                                            {hxscLZWDiff, 5}, {hxscZIP, 32946}, {hxscRLE, 32773}};
    for (const auto& [code, scheme] : schemes) {
        for (const hxPixelTypeCode type :
             {hxptGray8, hxptRGB8, hxptGray12, hxptRGB12, hxptGray16, hxptRGB16, hxptGray32,
              hxptRGB32, hxptGrayFloat, hxptRGBFloat}) {
            SCOPED_TRACE(fmt::format("type {}, compression {}", int{type}, code));
            // The odd width leaves half a byte over at 12 bits: 151 grey samples take 1812 bits,
            // or 226.5 bytes, so the padding of rows is tested too.
            const api::Image image = NoiseImage(type, 151, 60, 2);
            const auto file = Write("out.tif", image, With(code));
            // Looks at the second directory, since a setting could reach the first frame alone.
            EXPECT_EQ(FieldOf<std::uint16_t>(file, TIFFTAG_COMPRESSION, 1), scheme);
            EXPECT_TRUE(SameImage(Read(file), image));
        }
    }
}

TEST_F(TiffTest, TheUncompressedFramesOfAStackLieInOneRunAheadOfEveryDirectory)
{
    // The first directory of signed samples carries their calibration, and that of a small stack
    // holds more bytes than all of its frames.
    const Page signedPage{.width = 16, .height = 16, .bits = 16, .format = SAMPLEFORMAT_INT};
    const api::Image stacks[] = {
        NoiseImage(hxptGray8, 6, 4, 5),
        NoiseImage(hxptGray16, 2, 3, 2),
        Read(Build({signedPage, signedPage, signedPage})),
        NoiseImage(hxptRGB8, 5, 4, 3),
        NoiseImage(hxptGray12, 7, 3, 3),
        NoiseImage(hxptGrayFloat, 4, 4, 2),
        // Of several strips each.
        NoiseImage(hxptGray16, 120, 100, 3),
    };
    for (const api::Image& stack : stacks) {
        SCOPED_TRACE(fmt::format("{} x {} x {} of {} bits", stack.Width(), stack.Height(),
                                 stack.FrameCount(), stack.BitsPerChannel()));
        const auto file = Write("stack.tif", stack);
        // If a directory lies within the run, the left side is empty and cannot equal the samples
        // on the right.
        EXPECT_EQ(SamplesAsOneRun(file), SamplesOfEachDirectory(file));
        EXPECT_TRUE(SameImage(Read(file), stack));
    }
}

TEST_F(TiffTest, WritesBaselineTagsAndPackedSamples)
{
    const api::Image image = MakeImage(hxptGray12, 3, 1, {0xABC, 0xDEF, 0x123});
    image.SetDotsPerInchX(300);
    const auto file = Write("out.tif", image);

    const TiffHandle tiff = OpenDirectory(file);
    // Three samples of 12 bits are 36 bits, so the row takes five bytes, and the last four bits
    // are zero padding.
    Bytes row(5);
    EXPECT_EQ(TIFFReadScanline(tiff.get(), row.data(), 0), 1);
    EXPECT_EQ(row, (Bytes{0xAB, 0xCD, 0xEF, 0x12, 0x30}));
    EXPECT_FALSE(TIFFIsBigEndian(tiff.get()));
    EXPECT_EQ(TIFFNumberOfDirectories(tiff.get()), 1u);
    EXPECT_EQ(FieldOf<float>(file, TIFFTAG_XRESOLUTION), 300);
    // `FieldOf` returns its initial null if the field is missing. Only compare such a pointer with
    // null: a real one would belong to a handle that is already closed.
    EXPECT_EQ(FieldOf<const char*>(file, TIFFTAG_IMAGEDESCRIPTION), nullptr);
    EXPECT_EQ(Open(file).Software(), u"Halcyra Imaging Lumetra Vantage Ed.");
}

TEST_F(TiffTest, WritesPalettesAndJpeg)
{
    const api::PixelType type = MakePixelType(hxpsUnsigned, hxpcPalette, 8, 1);
    // Red is in the low byte of a palette entry: 0x804020 has red 0x20, green 0x40 and blue 0x80.
    // The file holds 16 bits per colour, with the byte repeated, so 0x20 becomes 0x2020.
    type.SetPalette(SafeArray::From(std::vector<LONG>{0x0000FF, 0x804020}));
    const api::Image indexed = MakeImage(type, 2, 1, {1, 0});
    const auto file = Write("palette.tif", indexed);
    const std::uint16_t *red, *green, *blue;
    // The three colour pointers lead into memory of this handle, which must stay open while they
    // are used.
    const TiffHandle tiff = OpenDirectory(file);
    ASSERT_TRUE(TIFFGetField(tiff.get(), TIFFTAG_COLORMAP, &red, &green, &blue));
    EXPECT_THAT((std::array{red[0], red[1], green[1], blue[1]}),
                testing::ElementsAre(0xFFFF, 0x2020, 0x4040, 0x8080));
    EXPECT_TRUE(SameImage(Read(file), indexed));

    for (const hxPixelTypeCode code : {hxptGray8, hxptRGB8}) {
        const api::Image smooth =
            PaintImage(code, 150, 90, 1, [](auto& at) { return at.x + at.y + 5 * at.channel; });
        const auto lossy = Write("lossy.tif", smooth, With(hxscJPEG));
        const api::Stream stream = Open(lossy);
        EXPECT_TRUE(stream.IsLossy());
        EXPECT_TRUE(SameImage(stream.Read(), smooth, 3));
        ExpectPartialReadsAgree(lossy);
    }
}

TEST_F(TiffTest, ARefusedImageLeavesNoFile)
{
    const std::pair<Variant, LONG> refused[] = {
        {MakePixelType(hxpsUnsigned, hxpcGray, 10, 1), hxscNone},
        {MakePixelType(hxpsUnsigned, hxpcGray, 1, 1), hxscNone},
        {MakePixelType(hxpsUnsigned, hxpcGray, 4, 1), hxscNone},
        {MakePixelType(hxpsUnsigned, hxpcGray, 6, 1), hxscNone},
        {MakePixelType(hxpsFloat, hxpcGray, 64, 1), hxscNone},
        {hxptGray16, hxscJPEG},
        {hxptPalette, hxscJPEG},
    };
    for (const auto& [type, compression] : refused) {
        EXPECT_REPORTED(kWriteRefused, Write("out.tif", NewImage(type, 8, 8), With(compression)));
        // Checked after each refusal, as the next one uses the same name and could hide a
        // leftover.
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
    // A missing folder is already reported when the stream is opened, before there is an image to
    // write.
    EXPECT_REPORTED(stream::kInvalidDestination, Open(folder / "no/folder.tif", hxSTREAM_WRITE));

    // Over 4 GiB of frames that are read only when they are written.
    const Page stack{.width = 1024,
                     .height = 1024,
                     .rowsPerStrip = 1024,
                     .tags = {NumberTag(33629, TIFF_LONG, std::vector<LONG>(4097))}};
    const auto source = Build({stack}, "wl", "stack.stk");
    const api::Image planes = Open(source).Read(hxicfFramesOnDemand);
    EXPECT_EQ(planes.FrameCount(), 4097);
    const std::filesystem::path written = folder / "large.tif";
    EXPECT_REPORTED(kWriteRefused, Write(written.filename(), planes));
    // The folder still holds the source, so the test looks for this one file instead of an empty
    // folder.
    EXPECT_FALSE(std::filesystem::exists(written));
}

TEST_F(TiffTest, WhatACancelledWriteLeftIsNeverPassedOffAsAFile)
{
    const api::Image image = NoiseImage(hxptGray8, 5, 5, 2);
    const api::Stream stream = Open(folder / "out.tif", hxSTREAM_WRITE);
    {
        // Returning true cancels. The listener waits for more than half of the progress so that
        // the write is already under way, and the inner block ends its life before the second
        // attempt.
        const ProgressRecorder cancel([](auto report) { return report.fraction > 0.5; });
        EXPECT_ERROR(E_ABORT, stream.Write(image));
    }
    // Nothing cancels this write; the stream itself must refuse to go on after the broken one.
    EXPECT_REPORTED(kWriteRefused, stream.Write(image));
    stream.Close();
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(TiffTest, AnImageCanBeSavedOverTheFileThatItsFramesAreStillIn)
{
    const auto file = Build({{}, {}, {}});
    // The frames are fetched only when needed, so the write below has to read from the very file
    // it replaces. Damage to the source before the last frame is read would show in the
    // comparison.
    const api::Image image = Open(file).Read(hxicfFramesOnDemand);
    Write(file.filename(), image, With(hxscLZW));
    EXPECT_TRUE(SameImage(Read(file), ExpectedImage({}, 3)));
}

TEST_F(TiffTest, CompressionFollowsTheFileAndIsRememberedOnlyAfterAWrite)
{
    // libtiff accepts the predictor only once the compression is set, which holds because `more`
    // runs after the other fields.
    const auto differenced = [](TIFF* t) { TIFFSetField(t, TIFFTAG_PREDICTOR, 2); };
    const std::pair<Page, LONG> cases[] = {
        {{.compression = COMPRESSION_LZW}, hxscLZW},
        {{.compression = COMPRESSION_LZW, .more = differenced}, hxscLZWDiff},
        {{.bits = 1, .compression = COMPRESSION_CCITTRLE}, hxscRLE},
        {{.compression = COMPRESSION_DEFLATE}, hxscZIP},
        {{.compression = COMPRESSION_ADOBE_DEFLATE}, hxscOTHER},
    };
    for (const auto& [page, code] : cases) {
        EXPECT_EQ(Open(Build({page})).Compression(), code);
        // Reading a file must not change what new streams start with.
        EXPECT_EQ(NewStream().Compression(), hxscNone);
    }

    // Has to follow the loop, which expects new streams to start at `hxscNone`. The second write
    // sets no compression and must still come out as LZW with the horizontal predictor.
    Write("first.tif", NewImage(hxptGray8, 4, 4), With(hxscLZWDiff));
    const auto file = Write("second.tif", NewImage(hxptGray8, 4, 4));
    EXPECT_EQ(FieldOf<std::uint16_t>(file, TIFFTAG_COMPRESSION), COMPRESSION_LZW);
    EXPECT_EQ(FieldOf<std::uint16_t>(file, TIFFTAG_PREDICTOR), PREDICTOR_HORIZONTAL);
}

} // namespace
} // namespace hx::test
