// DM files made in the test, read through the reader's entry points.

#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"
#include "imagesets/HxImageSetFileDm3Lib/reader/dm_reader.h"
#include "imagesets/HxImageSetFileDm3Lib/reader/file_registry.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_conversion.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"
#include "platform/base/byte_writer.h"
#include "platform/base/error.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/tags/tag_building.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace hx::dm {
namespace {

using test::AddGroup;
using test::AddNumber;

// The entry is made first and filled through the index it was given, so the text goes into that
// entry and no lookup by label is needed.
void PutText(TagGroup& group, std::string_view label, std::u16string_view text)
{
    const std::uint64_t index = group.AddLabelledEntry(label);
    SetTagAsText(group, index, text);
}

/// An ImageList entry of 16-bit signed values 0, 1, 2, ... with the given dimensions.
TagGroupRef AddImage(TagGroup& list, const std::vector<std::uint32_t>& dimensions,
                     std::int32_t dataType = 1, std::uint64_t values = 0)
{
    // The list entry has an empty label. The caller gets this outer group back, so it can add tags
    // beside ImageData, such as a description.
    TagGroupRef image = AddGroup(list, "");
    TagGroupRef data = AddGroup(*image, "ImageData");
    AddNumber(*data, "DataType", Predefined::Long, dataType);
    TagGroupRef dims = AddGroup(*data, "Dimensions", true);
    // The product of the dimensions is the number of values: {3, 2} gives 6.
    std::uint64_t count = 1;
    for (const std::uint32_t dimension : dimensions) {
        AddNumber(*dims, "", Predefined::ULong, dimension);
        count *= dimension;
    }
    // Zero stands for as many values as the dimensions call for. Another number makes data that
    // does not fit its dimensions, as 15 values for {4, 4}, so zero cannot be used to ask for an
    // image with empty data.
    if (values == 0)
        values = count;
    std::vector<std::int16_t> pixels(values);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::int16_t>(i);
    auto entry = std::make_unique<TagEntry>("Data");
    // The stored array is of 16-bit values whatever dataType says. The DataType tag alone decides
    // how the reader is told to see it, so a type 5 image here still has two bytes for each value.
    entry->type = TagDataType::MakeArray(PredefinedType(Predefined::Short), values);
    // The length is set before the copy below, which writes that many bytes into the entry's data:
    // 6 values take 12 bytes.
    entry->SetDataLength(values * 2);
    // An empty vector may give a null pointer, which memcpy must not be handed even for a length
    // of zero.
    if (values > 0)
        std::memcpy(EntryData(*entry).Data(), pixels.data(), values * 2);
    data->AddEntry(std::move(entry));
    return image;
}

// Each test builds a tag tree in memory, writes it to a file of its own with Write and reads it
// back through handles. The fixture closes no handles, so a test closes the files it opens.
class ReaderFiles : public testing::Test {
protected:
    // The stream is a local and is gone before the caller opens the path. A byte order of 0 writes
    // big-endian pixels. The name ends in .dm4 for versions 2 and 3 as well, so those tests do not
    // depend on the extension.
    std::filesystem::path Write(const TagGroup& root, std::uint32_t byteOrder = 1,
                                std::uint32_t version = 4)
    {
        // The counter goes up before it is used, giving file1.dm4, file2.dm4 and so on. A tree
        // that is changed and written again therefore does not overwrite a file that may still be
        // open.
        const auto path = folder_ / ("file" + std::to_string(++files_) + ".dm4");
        RawStream stream(std::make_shared<FileSinkObj>(File(path, File::Mode::Create)));
        // The header takes the version first and the byte order second, the other way round from
        // this method's parameters.
        WriteTagFile(root, {version, byteOrder}, stream);
        return path;
    }

    // A failed open is recorded without ending the test, and the handle is returned all the same,
    // so later checks on it may fail too.
    std::uint32_t Open(const std::filesystem::path& path)
    {
        std::uint32_t file = 0;
        EXPECT_EQ(DmOpenFile(PathText(path), file), kDmOk);
        return file;
    }

    DmImageCounts Counts(std::uint32_t file)
    {
        DmImageCounts counts;
        EXPECT_EQ(DmGetImageCounts(file, counts), kDmOk);
        return counts;
    }

    // The image handle is not handed back or closed here. It goes when the caller closes the file,
    // so a test that needs the handle itself calls DmOpenImage directly.
    DmImageDescription Describe(std::uint32_t file, std::uint32_t position = 0)
    {
        std::uint32_t image = 0;
        EXPECT_EQ(DmOpenImage(file, position, image), kDmOk);
        DmImageDescription description;
        DmGetImageDescription(image, description);
        return description;
    }

    hx::test::ScratchFolder folder_;
    // Counts the files written by one test, and is shared by Write and the test that writes
    // damaged records.
    int files_ = 0;
};

// Handles are compared with one another and not with fixed numbers, because the registry is shared
// by the whole process and other tests may have taken handles before.
TEST_F(ReaderFiles, HandlesCountOnAndAreNeverReused)
{
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    EXPECT_EQ(DmOpenFile(u"", first), kDmFileUnreadable);
    EXPECT_EQ(DmOpenFile(PathText(folder_ / "missing.dm3"), second), kDmFileUnreadable);
    EXPECT_EQ(DmOpenFile(PathText(Write(*TagGroup::NewGroup())), third), kDmOk);
    // An open that fails still uses up a handle: after two failures the first file that opens gets
    // first + 2.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);
    // A file that the caller opened counts on the same handles, and one not open is unreadable.
    std::uint32_t opened = 0;
    std::uint32_t closed = 0;
    EXPECT_EQ(DmOpenFile(File(Write(*TagGroup::NewGroup())), opened), kDmOk);
    EXPECT_EQ(DmOpenFile(File(), closed), kDmFileUnreadable);
    EXPECT_EQ(opened, third + 1);
    EXPECT_EQ(closed, opened + 1);
    EXPECT_EQ(DmCloseFile(opened), kDmOk);
    // The file under third still answers after opened was closed, and a tree without an ImageList
    // counts as no images instead of as an error.
    EXPECT_EQ(Counts(third).imageCount, 0u);
    std::uint32_t image = 0;
    std::uint32_t next = 0;
    // With no images even position 0 is out of range. The failed call still sets image to a fresh
    // handle, which the check on next relies on.
    EXPECT_EQ(DmOpenImage(third, 0, image), kDmBadPosition);
    // 99999 serves as a file handle that was not given out, which holds as long as the process has
    // opened far fewer files.
    EXPECT_EQ(DmOpenImage(99999, 0, next), kDmBadHandle);
    EXPECT_EQ(next, image + 1);
    EXPECT_EQ(DmCloseFile(third), kDmOk);
}

TEST_F(ReaderFiles, ThumbnailsAreTakenOutOfTheImageList)
{
    const TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef list = AddGroup(*root, "ImageList", true);
    // The sides differ so that the dimensions tell which list entry an image came from.
    for (const std::uint32_t side : {2u, 3u, 4u})
        AddImage(*list, {side, side});
    TagGroupRef thumbnails = AddGroup(*root, "Thumbnails", true);
    // The thumbnails name list entries 0 and 1, which leaves only entry 2, the one of 4 by 4.
    for (const std::uint32_t index : {0u, 1u})
        AddNumber(*AddGroup(*thumbnails, ""), "ImageIndex", Predefined::Long, index);
    const std::uint32_t file = Open(Write(*root));
    EXPECT_EQ(Counts(file).imageCount, 1u);
    EXPECT_EQ(Counts(file).thumbnailCount, 2u);
    // Positions count the images that remain, so position 0 is list entry 2 here.
    EXPECT_EQ(Describe(file).dimensions[0], 4u);
    DmCloseFile(file);

    // Two more entries, without an ImageIndex, make four thumbnails for three images. The count
    // must then stop at 0, where an unsigned 3 - 4 would wrap to 4294967295.
    for (int i = 0; i < 2; ++i)
        AddGroup(*thumbnails, "");
    const std::uint32_t many = Open(Write(*root));
    EXPECT_EQ(Counts(many).imageCount, 0u);
    DmCloseFile(many);
}

TEST_F(ReaderFiles, ImagesAreDescribedFromTheirTags)
{
    const TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef list = AddGroup(*root, "ImageList", true);
    // A second dimension of 1 makes this a single row, which the format text below reports as a
    // spectrum.
    TagGroupRef image = AddImage(*list, {1024, 1});
    PutText(*image, "Description", u"a description");
    TagGroupRef tags = AddGroup(*image, "ImageTags");
    // This microscope name is present but empty. It must not hide the name in Microscope Info,
    // which is the one expected below.
    PutText(*AddGroup(*tags, "Session Info"), "Microscope", u"");
    TagGroupRef microscope = AddGroup(*tags, "Microscope Info");
    PutText(*microscope, "Name", u"scope");
    AddNumber(*microscope, "IndicatedMagnification", Predefined::Double, 5000.0);
    // Four dimensions are still accepted; RefusesImagesItCannotRead shows that five are not.
    AddImage(*list, {2, 2, 2, 2});
    AddImage(*list, {4, 4}, 5);
    const std::uint32_t file = Open(Write(*root));
    std::uint32_t handle = 0;
    ASSERT_EQ(DmOpenImage(file, 0, handle), kDmOk);
    DmImageDescription description;
    DmGetImageDescription(handle, description);
    EXPECT_EQ(description.dataTypeCode, 1u);
    EXPECT_EQ(description.bytesPerElement, 2u);
    EXPECT_TRUE(description.isScalar);
    EXPECT_TRUE(description.isSignedInteger);
    EXPECT_FALSE(description.hasCalibration);
    EXPECT_TRUE(description.microscope.hasMicroscopeName);
    EXPECT_EQ(description.microscope.microscopeName, u"scope");
    EXPECT_EQ(description.microscope.indicatedMagnification, 5000.0);
    // No voltage tag was written, and the flag has to say so, since a value alone could not be
    // told from a real one.
    EXPECT_FALSE(description.microscope.hasVoltage);

    // The description has exactly 13 characters, so this buffer has no place for a terminating
    // zero. It fits at 13 and is refused at 12.
    std::u16string text(13, u'\0');
    std::uint32_t length = 0;
    EXPECT_EQ(DmGetImageText(handle, kTextDescription, text.data(), 13, length, 0), kDmOk);
    EXPECT_EQ(text, u"a description");
    EXPECT_EQ(DmGetImageText(handle, kTextDescription, text.data(), 12, length, 0),
              kDmBufferTooSmall);
    EXPECT_EQ(DmGetImageText(handle, kTextFormat, text.data(), 13, length, 0), kDmOk);
    // The buffer is longer than this text and was filled by an earlier call, so only the first
    // length characters count.
    EXPECT_EQ(text.substr(0, length), u"Spectrum");
    EXPECT_EQ(DmGetImageText(handle, 9, text.data(), 13, length, 0), kDmBadTextKind);
    // An image of two dimensions has units at index 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(DmGetImageText(handle, kTextDimensionUnits, text.data(), 13, length, 2),
              kDmBadDimension);

    EXPECT_EQ(Describe(file, 1).numDimensions, 4u);
    // A packed layout can be described although it has no plain element: type code and element
    // size are both 0, so a byte count worked out from them is 0 as well.
    const DmImageDescription packed = Describe(file, 2);
    EXPECT_EQ(packed.layoutKind, kLayoutPacked5);
    EXPECT_EQ(packed.dataTypeCode, 0u);
    EXPECT_EQ(packed.bytesPerElement, 0u);
    DmCloseFile(file);
}

TEST_F(ReaderFiles, CalibrationsNeedTheirUnits)
{
    const TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef list = AddGroup(*root, "ImageList", true);
    TagGroupRef image = AddImage(*list, {3, 2});
    // AddImage has already made the ImageData group, so it is looked up and the calibrations are
    // put inside it.
    TagGroupRef calibrations = AddGroup(*GetTagGroupAtPath(image, "ImageData"), "Calibrations");
    TagGroupRef brightness = AddGroup(*calibrations, "Brightness");
    AddNumber(*brightness, "Origin", Predefined::Float, 1.5f);
    AddNumber(*brightness, "Scale", Predefined::Float, 2.0f);
    // Both axes are complete. What is missing at first is the unit of Brightness alone, and that
    // is enough for the image to report no calibration at all.
    TagGroupRef axes = AddGroup(*calibrations, "Dimension", true);
    for (const double scale : {0.5, 0.25}) {
        TagGroupRef axis = AddGroup(*axes, "");
        AddNumber(*axis, "Origin", Predefined::Double, 0.0);
        AddNumber(*axis, "Scale", Predefined::Double, scale);
        PutText(*axis, "Units", u"nm");
    }
    const std::uint32_t without = Open(Write(*root));
    EXPECT_FALSE(Describe(without).hasCalibration);
    DmCloseFile(without);
    // The same tree is completed and written to a second file, so the unit is the only difference
    // between the two results.
    PutText(*brightness, "Units", u"counts");
    const std::uint32_t with = Open(Write(*root));
    const DmImageDescription description = Describe(with);
    EXPECT_TRUE(description.hasCalibration);
    // 1.5 was stored as a float and has an exact value in both types, so it can be compared with
    // == as a double.
    EXPECT_EQ(description.intensityOrigin, 1.5);
    EXPECT_EQ(description.axisCalibration[1].scale, 0.25);
    DmCloseFile(with);
}

TEST_F(ReaderFiles, DisplaysAreFoundThroughTheDocument)
{
    const TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef list = AddGroup(*root, "ImageList", true);
    AddImage(*list, {2, 2});
    AddImage(*list, {2, 2});
    TagGroupRef objects = AddGroup(*root, "DocumentObjectList", true);
    // Neither object names an image, so they are matched by their order: the second object, with
    // limits 20 and -20, belongs to image 1.
    for (const double high : {10.0, 20.0}) {
        TagGroupRef object = AddGroup(*objects, "");
        AddGroup(*object, "ImageData");
        TagGroupRef display = AddGroup(*object, "ImageDisplayInfo");
        AddNumber(*display, "HighLimit", Predefined::Double, high);
        AddNumber(*display, "LowLimit", Predefined::Double, -high);
        AddNumber(*display, "Gamma", Predefined::Float, 0.5f);
    }
    const std::uint32_t file = Open(Write(*root));
    const DmImageDescription second = Describe(file, 1);
    EXPECT_TRUE(second.hasDisplayRange);
    EXPECT_EQ(second.displayHigh, 20.0);
    EXPECT_EQ(second.displayLow, -20.0);
    EXPECT_TRUE(second.hasGamma);
    // Gamma was written and brightness was not, and each has its own flag.
    EXPECT_FALSE(second.hasBrightness);
    EXPECT_TRUE(second.isViewDisplay);
    DmCloseFile(file);

    // Objects that name their image by a cross-reference or through the list of sources, the
    // first of two for one image being its display, and the view named by its identifier.
    const TagGroupRef named = TagGroup::NewGroup();
    TagGroupRef images = AddGroup(*named, "ImageList", true);
    AddImage(*images, {2, 2});
    AddImage(*images, {2, 2});
    // The identifier 7 is the UniqueID of the first object added below, which makes that object
    // the view's display.
    AddNumber(*AddGroup(*named, "Image Behavior"), "ViewDisplayID", Predefined::Long, 7);
    // The only entry in the source list, at index 0, refers to image 0. An object whose
    // ImageSource is 0 reaches its image through this entry.
    AddNumber(*AddGroup(*AddGroup(*named, "ImageSourceList", true), ""), "ImageRef",
              Predefined::Long, 0);
    TagGroupRef shown = AddGroup(*named, "DocumentObjectList", true);
    // The arguments are the tag that names the image, its value, the object's own identifier and
    // the high limit, which shows afterwards which object was chosen.
    const auto addObject = [&](const char* reference, std::int32_t value, std::int32_t id,
                               double high) {
        TagGroupRef object = AddGroup(*shown, "");
        AddNumber(*object, reference, Predefined::Long, value);
        AddNumber(*object, "UniqueID", Predefined::Long, id);
        AddNumber(*AddGroup(*object, "ImageDisplayInfo"), "HighLimit", Predefined::Double, high);
    };
    // Image 1 gets this object: its limit is 5 and its identifier 7 is that of the view.
    addObject("ImageXRef", 1, 7, 5);
    addObject("ImageSource", 0, 3, 6);
    // A second object for image 1. Its limit of 99 must not replace the 5 found first.
    addObject("ImageXRef", 1, 8, 99);
    const std::uint32_t document = Open(Write(*named));
    const DmImageDescription sourced = Describe(document, 0);
    const DmImageDescription referenced = Describe(document, 1);
    EXPECT_EQ(std::tuple(sourced.displayHigh, sourced.isViewDisplay), std::tuple(6.0, false));
    EXPECT_EQ(std::tuple(referenced.displayHigh, referenced.isViewDisplay), std::tuple(5.0, true));
    DmCloseFile(document);
}

// The file itself opens in both cases. The refusal comes when one image is opened, with a status
// that tells unreadable information from missing data.
TEST_F(ReaderFiles, RefusesImagesItCannotRead)
{
    const TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef list = AddGroup(*root, "ImageList", true);
    AddImage(*list, {2, 2, 2, 2, 2});
    // Sixteen values of two bytes need 32 bytes, and only 15 values, 30 bytes, are stored.
    AddImage(*list, {4, 4}, 1, 15);
    const std::uint32_t file = Open(Write(*root));
    std::uint32_t image = 0;
    EXPECT_EQ(DmOpenImage(file, 0, image), kDmInfoUnreadable);
    EXPECT_EQ(DmOpenImage(file, 1, image), kDmNoData);
    DmCloseFile(file);
}

TEST_F(ReaderFiles, WholeDataReadsNeedRoomAndAPlainLayout)
{
    const TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef list = AddGroup(*root, "ImageList", true);
    AddImage(*list, {3, 2});
    AddImage(*list, {3, 2}, 5);
    const std::uint32_t file = Open(Write(*root, 0, 3));
    std::uint32_t plain = 0;
    std::uint32_t packed = 0;
    ASSERT_EQ(DmOpenImage(file, 0, plain), kDmOk);
    ASSERT_EQ(DmOpenImage(file, 1, packed), kDmOk);
    // The whole-data read is a method of the image object, so it is fetched from the registry by
    // its handle. The reference is used only while the file is open.
    ImageInfo& image = *ImageFileRegistry::Instance().Image(plain);
    std::int16_t pixels[6] = {};
    // Starts at a value other than 0, so the check below shows that a refused read sets it.
    std::uint32_t written = 7;
    // The six values need 12 bytes. With room for 11 nothing is delivered, instead of as many
    // values as would fit.
    EXPECT_EQ(image.ReadData(pixels, sizeof pixels - 1, written), kDmBufferTooSmall);
    EXPECT_EQ(written, 0u);
    ASSERT_EQ(image.ReadData(pixels, sizeof pixels, written), kDmOk);
    EXPECT_EQ(written, sizeof pixels);
    EXPECT_THAT(pixels, testing::ElementsAre(0, 1, 2, 3, 4, 5));
    // The packed image opened without an error; its layout stops it only when the data is asked
    // for.
    EXPECT_EQ(ImageFileRegistry::Instance().Image(packed)->ReadData(pixels, sizeof pixels, written),
              kDmLayoutUnreadable);
    DmCloseFile(file);
}

TEST_F(ReaderFiles, BigEndianPixelsArriveNative)
{
    const TagGroupRef root = TagGroup::NewGroup();
    AddImage(*AddGroup(*root, "ImageList", true), {3, 2});
    // The same tree is written big-endian in three versions, and the caller must see the same
    // values from each.
    for (const std::uint32_t version : {2u, 3u, 4u}) {
        const std::uint32_t file = Open(Write(*root, 0, version));
        std::uint32_t image = 0;
        ASSERT_EQ(DmOpenImage(file, 0, image), kDmOk);
        std::int16_t pixels[6] = {};
        ASSERT_EQ(DmReadImageData(image, pixels, 0, sizeof pixels), kDmOk);
        EXPECT_THAT(pixels, testing::ElementsAre(0, 1, 2, 3, 4, 5));
        std::int16_t last[2] = {};
        // The arguments are an offset and a length in bytes: 4 bytes from byte 8 are the values at
        // index 4 and 5.
        ASSERT_EQ(DmReadImageData(image, last, 8, 4), kDmOk);
        EXPECT_THAT(last, testing::ElementsAre(4, 5));
        // Half a value would arrive unswapped. Version 2 data was made native with the tree.
        const std::int32_t split = version == 2 ? kDmOk : kDmNoData;
        // Bytes 1 and 2 are the second half of value 0 and the first half of value 1. The next
        // range starts on a value but ends in the middle of value 5.
        EXPECT_EQ(DmReadImageData(image, last, 1, 2), split);
        EXPECT_EQ(DmReadImageData(image, last, 8, 3), split);
        DmCloseFile(file);
    }
}

// Closing an image ends its handle but not the file's hold on the data, so the same position can
// be opened again and read in full.
TEST_F(ReaderFiles, AnImageLetGoBeforeItsFileReadsAgainOnlyUnderANewHandle)
{
    const TagGroupRef root = TagGroup::NewGroup();
    AddImage(*AddGroup(*root, "ImageList", true), {3, 2});
    const std::uint32_t file = Open(Write(*root));
    std::uint32_t first = 0;
    ASSERT_EQ(DmOpenImage(file, 0, first), kDmOk);
    EXPECT_EQ(DmCloseImage(first), kDmOk);
    std::int16_t pixels[6] = {};
    EXPECT_EQ(DmReadImageData(first, pixels, 0, sizeof pixels), kDmBadHandle);
    // A handle that was closed is unknown from then on, so a second close is reported and not
    // ignored.
    EXPECT_EQ(DmCloseImage(first), kDmBadHandle);
    std::uint32_t again = 0;
    ASSERT_EQ(DmOpenImage(file, 0, again), kDmOk);
    EXPECT_GT(again, first);
    ASSERT_EQ(DmReadImageData(again, pixels, 0, sizeof pixels), kDmOk);
    EXPECT_THAT(pixels, testing::ElementsAre(0, 1, 2, 3, 4, 5));
    DmCloseFile(file);
    // Closing the file has already ended the handles of its images.
    EXPECT_EQ(DmCloseImage(again), kDmBadHandle);
}

TEST_F(ReaderFiles, AnImageWithoutDataReadsNothingAsRead)
{
    const TagGroupRef root = TagGroup::NewGroup();
    // Built by hand because AddImage puts in a Data entry each time. This image has a type and
    // dimensions but no data, and still opens.
    TagGroupRef data = AddGroup(*AddGroup(*AddGroup(*root, "ImageList", true), ""), "ImageData");
    AddNumber(*data, "DataType", Predefined::Long, std::int32_t{10});
    TagGroupRef dims = AddGroup(*data, "Dimensions", true);
    AddNumber(*dims, "", Predefined::ULong, std::uint32_t{2});
    AddNumber(*dims, "", Predefined::ULong, std::uint32_t{2});
    const std::uint32_t file = Open(Write(*root));
    std::uint32_t image = 0;
    ASSERT_EQ(DmOpenImage(file, 0, image), kDmOk);
    // The sevens show that neither the refused read nor the empty one writes to the caller's
    // buffer.
    std::uint16_t pixels[4] = {7, 7, 7, 7};
    EXPECT_EQ(DmReadImageData(image, pixels, 0, sizeof pixels), kDmNoData);
    // A length of 0 succeeds even without data, as there is nothing to deliver.
    EXPECT_EQ(DmReadImageData(image, pixels, 0, 0), kDmOk);
    EXPECT_THAT(pixels, testing::Each(7));
    DmCloseFile(file);
}

/// A DM2.5 file: big-endian records of a 16-bit code and a 32-bit length.
class Dm25File {
public:
    // A negative length means the size of the content. Any other value is written as given, so
    // that a record can claim more or less than it holds.
    Dm25File& Record(std::int16_t code, const Bytes& content, std::int32_t length = -1)
    {
        out_.I16(code).I32(length < 0 ? static_cast<std::int32_t>(content.size()) : length);
        out_.Append(content);
        return *this;
    }

    // The content is a header of four 16-bit numbers and then the pixels 1000, 1001 and so on, so
    // 4 by 3 takes 8 + 24 bytes. The pixels take two bytes each whatever the type says.
    Dm25File& Image(std::uint16_t width, std::uint16_t height, std::uint16_t type)
    {
        ByteWriter content(ByteOrder::Big);
        content.U16(width).U16(height).U16(0).U16(type);
        for (int i = 0; i < width * height; ++i)
            content.U16(static_cast<std::uint16_t>(1000 + i));
        return Record(-1, content.Release());
    }

    // The closing record has code 0 and length 0, six bytes in all. This releases the collected
    // bytes, so it is the last call on a builder.
    Bytes End()
    {
        out_.I16(0).I32(0);
        return out_.Release();
    }

private:
    ByteWriter out_{ByteOrder::Big};
};

// The unit is written only when withUnit is set, as a 16-bit number in front of the values. Four
// values with a unit take 2 + 16 bytes, and one value alone takes 4.
Bytes Floats(std::initializer_list<float> values, std::int16_t unit = 0, bool withUnit = false)
{
    ByteWriter content(ByteOrder::Big);
    if (withUnit)
        content.I16(unit);
    for (const float value : values)
        content.U32(std::bit_cast<std::uint32_t>(value));
    // Each float went in as its 32-bit pattern, which lets the writer put its bytes in big-endian
    // order.
    return content.Release();
}

// The records between two image records describe the first of them. The second image shows both
// that the reader got past them all and that nothing was carried over.
TEST_F(ReaderFiles, Dm25RecordsGiveTheirImages)
{
    ByteWriter text(ByteOrder::Big);
    // The micro sign is one byte here, so the text is 4 bytes long. The reader has to turn that
    // byte into U+00B5.
    text.U32(4).Text("a \xB5m");
    ByteWriter keywords(ByteOrder::Big);
    keywords.U32(1).I16(1).I32(0).U16(3).Text("key").I16(2).I32(2).U16(7).I16(0).I32(0);
    ByteWriter group(ByteOrder::Big);
    group.U32(8).U32(1).U8(1).U32(2).U32(4).U32(0).U32(3).U32(1).U8(0).U32(0).U32(0);
    // Record 1 states a length of 6 with nothing behind it, and the second image follows at once.
    // A reader that skipped those 6 bytes would swallow the header of the image record and lose
    // its place.
    const Bytes bytes = Dm25File()
                            .Image(4, 3, 10)
                            .Record(8, Floats({0.5f, 0.25f, 1, 2}, 2, true))
                            .Record(31, Floats({0.75f}))
                            .Record(45, {})
                            .Record(18, Floats({900}))
                            .Record(17, Floats({100}))
                            .Record(60, text.Release())
                            .Record(59, keywords.Release())
                            .Record(63, group.Release())
                            .Record(1, {}, 6)
                            .Image(2, 2, 10)
                            .End();
    const auto path = folder_ / "old.dm";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::uint32_t file = Open(path);
    EXPECT_EQ(Counts(file).imageCount, 2u);
    std::uint32_t image = 0;
    ASSERT_EQ(DmOpenImage(file, 0, image), kDmOk);
    DmImageDescription description;
    DmGetImageDescription(image, description);
    EXPECT_EQ(description.numDimensions, 2u);
    EXPECT_EQ(description.dimensions[0], 4u);
    EXPECT_EQ(description.dataTypeCode, 10u);
    EXPECT_TRUE(description.hasCalibration);
    // The 0.75 comes from record 31 and not from record 8, whose last value is the origin of the
    // second axis.
    EXPECT_EQ(description.axisCalibration[0].scale, 0.75);
    EXPECT_EQ(description.axisCalibration[1].origin, 2.0);
    EXPECT_TRUE(description.hasDisplayRange);
    EXPECT_EQ(description.displayHigh, 900.0);
    EXPECT_EQ(description.displayLow, 100.0);
    std::u16string units(16, u'\0');
    std::uint32_t length = 0;
    DmGetImageText(image, kTextDimensionUnits, units.data(), 16, length, 1);
    // The unit 2 at the start of record 8 is delivered as a written name.
    EXPECT_EQ(units.substr(0, length), u"nanometer");
    DmGetImageText(image, kTextDescription, units.data(), 16, length, 0);
    EXPECT_EQ(units.substr(0, length), u"a \u00B5m");
    std::uint16_t pixels[12] = {};
    ASSERT_EQ(DmReadImageData(image, pixels, 0, sizeof pixels), kDmOk);
    EXPECT_EQ(pixels[0], 1000);
    EXPECT_EQ(pixels[11], 1011);
    // A range that starts or ends inside a value would deliver it half swapped.
    std::uint8_t odd[3] = {};
    EXPECT_EQ(DmReadImageData(image, odd, 1, 2), kDmNoData);
    EXPECT_EQ(DmReadImageData(image, odd, 2, 3), kDmNoData);
    // The last of the twelve values starts at byte 22, so this range ends exactly with the data.
    ASSERT_EQ(DmReadImageData(image, odd, 22, 2), kDmOk);
    // The low byte is taken first, so this expects native to be little-endian: 1011 is 0xF3
    // followed by 0x03.
    EXPECT_EQ(odd[0] | odd[1] << 8, 1011);

    std::uint32_t second = 0;
    ASSERT_EQ(DmOpenImage(file, 1, second), kDmOk);
    DmGetImageDescription(second, description);
    EXPECT_EQ(description.dimensions[0], 2u);
    // The description is the one filled for the first image, so this also shows that its display
    // range is overwritten.
    EXPECT_FALSE(description.hasDisplayRange);
    DmCloseFile(file);
}

TEST_F(ReaderFiles, Dm25RecordsThatCannotBeReadAreRefused)
{
    const auto write = [&](const Bytes& bytes) {
        const auto path = folder_ / ("bad" + std::to_string(++files_) + ".dm");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return PathText(path);
    };
    std::uint32_t file = 0;
    // The intact file above gives record 1 a length of 6; with 0 the whole file is refused.
    EXPECT_EQ(DmOpenFile(write(Dm25File().Record(1, {}, 0).End()), file), kDmFileUnreadable);
    EXPECT_EQ(DmOpenFile(write(Dm25File().Record(11, {}, 0x7FFFFFFF).End()), file),
              kDmFileUnreadable);
    // Records that run outside the file, and a file that ends before its end record.
    EXPECT_EQ(DmOpenFile(write(Dm25File().Record(-1, {}, 9).End()), file), kDmFileUnreadable);
    // The record holds 2 bytes but states nearly 2 GB, so the next record would start far outside
    // the file.
    EXPECT_EQ(DmOpenFile(write(Dm25File().Record(700, {1, 2}, 0x7FFFFFF0).End()), file),
              kDmFileUnreadable);
    Bytes cut = Dm25File().Image(2, 2, 10).End();
    // The end record has 6 bytes. Without the last 3, its code and one byte of its length are
    // left.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(DmOpenFile(write(cut), file), kDmFileUnreadable);
    EXPECT_EQ(DmOpenFile(write({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), file),
              kDmFileUnreadable);
    // A folder is a path that exists but cannot be read as a file.
    EXPECT_EQ(DmOpenFile(PathText(folder_.Path()), file), kDmFileUnreadable);
    // The image has record 18 but neither 17 nor 45. The file opens, and only opening the image
    // reports it.
    ASSERT_EQ(DmOpenFile(write(Dm25File().Image(2, 2, 10).Record(18, Floats({1})).End()), file),
              kDmOk);
    std::uint32_t image = 0;
    EXPECT_EQ(DmOpenImage(file, 0, image), kDmInfoUnreadable);
    DmCloseFile(file);
    // An end record alone is a complete file without images.
    ASSERT_EQ(DmOpenFile(write(Dm25File().End()), file), kDmOk);
    EXPECT_EQ(Counts(file).imageCount, 0u);
    DmCloseFile(file);
}

// Goes the way of a caller that wants all the images. A refused file is thrown as an Error, while
// a refused image is passed over so that the others are still read.
void ReadEverything(const Bytes& bytes)
{
    // The process id and this counter keep the names apart between test processes running at once
    // and between calls in one.
    static int count = 0;
    const auto path =
        std::filesystem::temp_directory_path() /
        ("hx-dm-damage-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::uint32_t file = 0;
    const std::int32_t status = DmOpenFile(PathText(path), file);
    // Removed before the status is looked at, so that the throw below leaves no file behind. An
    // open file can still be read on POSIX after its name is gone.
    std::filesystem::remove(path);
    if (status != kDmOk)
        throw Error(E_FAIL, "refused");
    DmImageCounts counts;
    DmGetImageCounts(file, counts);
    for (std::uint32_t i = 0; i < counts.imageCount; ++i) {
        std::uint32_t image = 0;
        if (DmOpenImage(file, i, image) != kDmOk)
            continue;
        DmImageDescription description;
        DmGetImageDescription(image, description);
        std::uint64_t bytesWanted = description.bytesPerElement;
        for (std::uint32_t d = 0; d < description.numDimensions; ++d)
            bytesWanted *= description.dimensions[d];
        // Damaged dimensions can ask for an enormous buffer. No more is allocated than the file
        // has bytes.
        if (bytesWanted <= bytes.size()) {
            Bytes pixels(bytesWanted);
            // The status is not looked at, because damaged data may well be refused; what matters
            // is that the call returns.
            DmReadImageData(image, pixels.data(), 0, bytesWanted);
        }
    }
    DmCloseFile(file);
}

TEST(DmReaderDamage, EveryFileEndsInAStatus)
{
    // One small file made here is always in the set, so the test has something to damage even
    // where the samples are not installed.
    std::vector<Bytes> intact = {
        Dm25File().Image(8, 8, 10).Record(45, {}).Record(18, Floats({3})).End()};
    if (std::filesystem::exists(::hx::test::Sample()))
        for (const char* name : {"image.dm3", "sequence.dm4"})
            intact.push_back(ReadWholeFile(::hx::test::Sample("dm") / name));
    ::hx::test::ExpectSurvivesDamage(intact, ReadEverything);
}

} // namespace
} // namespace hx::dm
