// The images of the sample DM files, as the reader describes them, with hyperspy's values.

#include "imagesets/HxImageSetFileDm3Lib/reader/dm_reader.h"
#include "platform/files/paths.h"
#include "tests/support/folders.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace hx::dm {
namespace {

using ::hx::test::Sample;

// What is expected of one file. The counts are for the whole file, while type, dimensions, scale
// and units are those of the image at position 0.
struct SampleImage {
    const char* name;
    std::uint32_t images;
    std::uint32_t thumbnails;
    std::uint32_t dataType;
    std::vector<std::uint32_t> dimensions;
    // Scale and units of the first axis only, compared when the image reports a calibration.
    double scale0;
    const char16_t* units0;
};

// Thumbnails are counted apart from the images: multi-signal.dm3 has two images and one thumbnail,
// three entries in all.
const SampleImage kSamples[] = {
    {"image.dm3", 1, 0, 2, {2, 3}, 2.2, u"\u00B5n"},
    {"sequence.dm4", 1, 0, 2, {5, 4, 3}, 2.4, u"\u00B5nn"},
    {"diffraction.dm3", 1, 1, 7, {87, 87}, 0.17443285882472992, u"1/nm"},
    {"eels-si.dm4", 1, 1, 2, {2, 2, 2048}, 0.0019920736085623503, u"\u00B5m"},
    {"multi-signal.dm3", 2, 1, 10, {512, 512}, 0.017751578241586685, u"nm"},
    {"stack.dm3", 1, 1, 11, {16, 2, 3}, 0.05998290330171585, u"\u00B5m"},
    {"rgb.dm3", 1, 1, 23, {2, 2}, 1.0, u""},
};

// A failed open is recorded and the handle returned anyway; the callers' own ASSERT on opening the
// image then ends the test.
std::uint32_t OpenFile(std::string_view name)
{
    std::uint32_t file = 0;
    EXPECT_EQ(DmOpenFile(PathText(Sample("dm") / name), file), kDmOk);
    return file;
}

// The buffer holds 256 characters, enough for the short names asked for here; a text that does not
// fit fails the check. Only the part that was written is returned.
std::u16string Text(std::uint32_t image, std::uint32_t kind, std::uint32_t index = 0)
{
    std::u16string buffer(256, u'\0');
    std::uint32_t length = 0;
    EXPECT_EQ(DmGetImageText(image, kind, buffer.data(), 256, length, index), kDmOk);
    return buffer.substr(0, length);
}

// Each sample is also closed at the end of its turn, to show what closing does to the handles.
TEST(SampleImages, AreDescribedAsHyperspyReadsThem)
{
    SKIP_WITHOUT_SAMPLES();
    for (const SampleImage& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        const std::uint32_t file = OpenFile(sample.name);
        DmImageCounts counts;
        ASSERT_EQ(DmGetImageCounts(file, counts), kDmOk);
        EXPECT_EQ(counts.imageCount, sample.images);
        EXPECT_EQ(counts.thumbnailCount, sample.thumbnails);
        std::uint32_t image = 0;
        ASSERT_EQ(DmOpenImage(file, 0, image), kDmOk);
        DmImageDescription description;
        ASSERT_EQ(DmGetImageDescription(image, description), kDmOk);
        EXPECT_EQ(description.dataTypeCode, sample.dataType);
        // The description has a fixed number of places, of which only the first numDimensions mean
        // anything, so just those are compared.
        EXPECT_EQ(
            std::vector<std::uint32_t>(description.dimensions.begin(),
                                       description.dimensions.begin() + description.numDimensions),
            sample.dimensions);
        if (description.hasCalibration) {
            EXPECT_DOUBLE_EQ(description.axisCalibration[0].scale, sample.scale0);
            EXPECT_EQ(Text(image, kTextDimensionUnits, 0), sample.units0);
        }
        EXPECT_EQ(DmCloseFile(file), kDmOk);
        // The image was not closed by itself; its handle ended with the file's.
        EXPECT_EQ(DmGetImageDescription(image, description), kDmBadHandle);
        EXPECT_EQ(DmCloseFile(file), kDmBadHandle);
    }
}

// The pixels are compared through a hash with the one recorded for the sample, so a wrong byte
// order or a wrong offset shows as a difference.
TEST(SampleImages, DeliverTheirPixelsAsStored)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char* name : {"image.dm3", "sequence.dm4", "diffraction.dm3", "eels-si.dm4",
                             "multi-signal.dm3", "stack.dm3", "rgb.dm3"}) {
        SCOPED_TRACE(name);
        const std::uint32_t file = OpenFile(name);
        std::uint32_t image = 0;
        ASSERT_EQ(DmOpenImage(file, 0, image), kDmOk);
        DmImageDescription description;
        DmGetImageDescription(image, description);
        // The element size times each dimension is the full length: 87 by 87 elements of 4 bytes
        // make 30276. Reading from offset 1 with this same length runs one byte past the end.
        std::uint64_t bytes = description.bytesPerElement;
        for (std::uint32_t i = 0; i < description.numDimensions; ++i)
            bytes *= description.dimensions[i];
        Bytes pixels(bytes);
        ASSERT_EQ(DmReadImageData(image, pixels.data(), 0, bytes), kDmOk);
        EXPECT_EQ(::hx::test::Sha256(pixels),
                  ::hx::test::FactsOf(std::string("dm/") + name).pixelSha256);
        // A range outside the stored data reads nothing.
        EXPECT_EQ(DmReadImageData(image, pixels.data(), 1, bytes), kDmNoData);
        DmCloseFile(file);
    }
}

// The one sample looked at for its display limits, voltage and texts, and for opening a thumbnail
// by position.
TEST(SampleImages, HaveTheirDisplayAndMicroscope)
{
    SKIP_WITHOUT_SAMPLES();
    const std::uint32_t file = OpenFile("diffraction.dm3");
    std::uint32_t image = 0;
    ASSERT_EQ(DmOpenImage(file, 0, image), kDmOk);
    DmImageDescription description;
    DmGetImageDescription(image, description);
    EXPECT_TRUE(description.hasDisplayRange);
    EXPECT_EQ(description.displayHigh, 4760.0);
    EXPECT_EQ(description.displayLow, -5.0);
    EXPECT_TRUE(description.microscope.hasVoltage);
    EXPECT_EQ(description.microscope.voltage, 200000.0);
    EXPECT_TRUE(description.isSignedInteger);
    EXPECT_EQ(Text(image, kTextDataTypeName), u"Integer 4 Signed");
    EXPECT_EQ(Text(image, kTextFormat), u"Image");
    std::uint32_t thumbnail = 0;
    ASSERT_EQ(DmOpenThumbnail(file, 0, thumbnail), kDmOk);
    DmGetImageDescription(thumbnail, description);
    // The thumbnail has the type code of rgb.dm3, unlike the image it belongs to, which has 7.
    EXPECT_EQ(description.dataTypeCode, 23u);
    // The file has one thumbnail, so position 1 is the first out of range.
    EXPECT_EQ(DmOpenThumbnail(file, 1, thumbnail), kDmBadPosition);
    DmCloseFile(file);
}

} // namespace
} // namespace hx::dm
