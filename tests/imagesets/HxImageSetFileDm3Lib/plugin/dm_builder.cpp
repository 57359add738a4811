/*
 * Builds DM files in memory for the plug-in's tests, either as a tag tree or as a run of DM2.5
 * records. For a tag file, DmFileBytes grows one root group: the image list, then thumbnails, then
 * display objects. It writes the tree through the library's own WriteTagFile to a scratch file and
 * reads the bytes back. Dm25FileBytes makes no tree and appends big-endian records directly to a
 * ByteWriter. Pixel data is handed over little-endian, and the tag writer is told the byte order
 * wanted.
 */
#include "tests/imagesets/HxImageSetFileDm3Lib/plugin/dm_builder.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_conversion.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/tags/tag_building.h"
#include "tests/support/folders.h"

#include <algorithm>
#include <cstring>

namespace hx::test {
namespace {

using dm::Predefined;
using dm::TagEntry;
using dm::TagGroup;
using dm::TagGroupRef;
using dm::test::AddGroup;
using dm::test::AddNumber;

/// The stored element of a data type, and how many make one pixel.
std::pair<Predefined, std::size_t> ElementOf(std::int32_t dataType)
{
    // The second value is the size of the element in bytes, by which AddImage divides the data.
    // Complex pixels are stored as their parts: 96 bytes of type 3 become 24 floats, two for each
    // of 12 pixels. A type without a case of its own is stored as plain octets.
    switch (dataType) {
    case 1:
        return {Predefined::Short, 2};
    case 2:
        return {Predefined::Float, 4};
    case 3:
        return {Predefined::Float, 4};
    case 7:
        return {Predefined::Long, 4};
    case 10:
        return {Predefined::UShort, 2};
    case 11:
    case 23:
        return {Predefined::ULong, 4};
    case 12:
    case 13:
        return {Predefined::Double, 8};
    default:
        return {Predefined::Octet, 1};
    }
}

void AddCalibrations(TagGroup& imageData, const DmTestImage& image)
{
    // Without axes the image gets no Calibrations group at all, which differs from a group with
    // neutral values.
    if (image.axes.empty())
        return;
    TagGroupRef calibrations = AddGroup(imageData, "Calibrations");
    // Without the units of its intensity, an image counts as uncalibrated.
    TagGroupRef brightness = AddGroup(*calibrations, "Brightness");
    AddNumber(*brightness, "Origin", Predefined::Float, 0.0F);
    AddNumber(*brightness, "Scale", Predefined::Float, 1.0F);
    dm::SetTagAsText(*brightness, brightness->AddLabelledEntry("Units"), u"counts");
    TagGroupRef axes = AddGroup(*calibrations, "Dimension", true);
    for (const DmTestAxis& axis : image.axes) {
        TagGroupRef entry = AddGroup(*axes, "");
        AddNumber(*entry, "Origin", Predefined::Float, float(axis.origin));
        AddNumber(*entry, "Scale", Predefined::Float, float(axis.scale));
        // The units are text, so their entry is made first and then filled by the index that
        // AddLabelledEntry returns.
        const std::uint64_t units = entry->AddLabelledEntry("Units");
        dm::SetTagAsText(*entry, units, axis.units);
    }
}

void AddImage(TagGroup& list, const DmTestImage& image)
{
    TagGroupRef entry = AddGroup(list, "");
    TagGroupRef data = AddGroup(*entry, "ImageData");
    AddNumber(*data, "DataType", Predefined::Long, image.dataType);
    TagGroupRef dimensions = AddGroup(*data, "Dimensions", true);
    for (const std::uint32_t size : image.dimensions)
        AddNumber(*dimensions, "", Predefined::ULong, size);
    AddCalibrations(*data, image);
    // An image that is not stored still has its type, dimensions and calibrations, so a reader
    // meets a claim of pixels with no Data entry behind it.
    if (!image.stored)
        return;
    const auto [element, size] = ElementOf(image.dataType);
    auto pixels = std::make_unique<TagEntry>("Data");
    // The array counts elements, not pixels or bytes: the 16 bytes of a 2 x 2 thumbnail of type 23
    // give 4 ULong elements.
    pixels->type =
        dm::TagDataType::MakeArray(dm::PredefinedType(element), image.data.size() / size);
    pixels->SetDataLength(image.data.size());
    // An empty vector may hand out a null pointer, which memcpy must not be given even for a
    // length of 0.
    if (!image.data.empty())
        std::memcpy(dm::EntryData(*pixels).Data(), image.data.data(), image.data.size());
    data->AddEntry(std::move(pixels));
}

void AddDisplays(TagGroup& root, const DmTestFile& file)
{
    TagGroupRef objects = AddGroup(root, "DocumentObjectList", true);
    for (const DmTestImage& image : file.images) {
        TagGroupRef object = AddGroup(*objects, "");
        AddGroup(*object, "ImageData");
        TagGroupRef display = AddGroup(*object, "ImageDisplayInfo");
        // Each limit is written on its own, so an image can carry one, both or neither.
        if (image.displayHigh)
            AddNumber(*display, "HighLimit", Predefined::Double, *image.displayHigh);
        if (image.displayLow)
            AddNumber(*display, "LowLimit", Predefined::Double, *image.displayLow);
    }
}

void Dm25Record(ByteWriter& out, std::int16_t code, const Bytes& content)
{
    // The length counts the content alone, without the 6 bytes of code and length before it.
    out.I16(code).I32(std::int32_t(content.size()));
    out.Append(content);
}

Bytes Dm25Floats(std::initializer_list<float> values)
{
    ByteWriter content(ByteOrder::Big);
    for (const float value : values)
        content.U32(std::bit_cast<std::uint32_t>(value));
    return content.Release();
}

} // namespace

Bytes Dm25FileBytes(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& sizes)
{
    constexpr std::int16_t kImageRecord = -1;
    constexpr std::int16_t kUnsigned16 = 10;
    ByteWriter out(ByteOrder::Big);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto [width, height] = sizes[i];
        ByteWriter image(ByteOrder::Big);
        image.U16(width).U16(height).U16(0).U16(kUnsigned16);
        // Values count on from 1000 in row order and start again at 1000 for the next image; a 4 x
        // 3 image holds 1000 to 1011.
        for (int p = 0; p < width * height; ++p)
            image.U16(std::uint16_t(1000 + p));
        Dm25Record(out, kImageRecord, image.Release());
        // The records that follow an image's own are written for the first image alone, so later
        // images have neither calibration nor display limits.
        if (i > 0)
            continue;
        ByteWriter units(ByteOrder::Big);
        units.I16(2);
        units.Append(Dm25Floats({0.5F, 0.25F, 1, 2}));
        Dm25Record(out, 8, units.Release());
        Dm25Record(out, 31, Dm25Floats({0.75F}));
        Dm25Record(out, 45, {});
        Dm25Record(out, 18, Dm25Floats({900}));
        Dm25Record(out, 17, Dm25Floats({100}));
    }
    // A record of code 0 and length 0 closes the file.
    out.I16(0).I32(0);
    return out.Release();
}

Bytes CountingBytes(std::size_t samples, std::size_t bytesPerSample)
{
    Bytes bytes(samples * bytesPerSample);
    for (std::size_t i = 0; i < samples; ++i) {
        const std::uint64_t value = i;
        // Copies the low bytes of the counter, which come first on a little-endian machine. With
        // one byte a sample, sample 256 is 0 again; beyond 8 bytes the rest of the sample stays 0.
        std::memcpy(bytes.data() + i * bytesPerSample, &value,
                    std::min(sizeof value, bytesPerSample));
    }
    return bytes;
}

Bytes DmFileBytes(const DmTestFile& file)
{
    const TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef list = AddGroup(*root, "ImageList", true);
    for (const DmTestImage& image : file.images)
        AddImage(*list, image);
    // Thumbnails join the list after the images, since their indices below are counted from the
    // number of images.
    for (std::uint32_t t = 0; t < file.thumbnails; ++t)
        AddImage(*list, {.dimensions = {2, 2}, .dataType = 23, .data = Bytes(16)});
    if (file.thumbnails > 0) {
        TagGroupRef thumbnails = AddGroup(*root, "Thumbnails", true);
        // With two images and one thumbnail, the thumbnail's ImageIndex is 2.
        for (std::uint32_t t = 0; t < file.thumbnails; ++t)
            AddNumber(*AddGroup(*thumbnails, ""), "ImageIndex", Predefined::ULong,
                      std::uint32_t(file.images.size() + t));
    }
    // Display objects are made from the file's images, so thumbnails have none.
    AddDisplays(*root, file);
    const ScratchFolder folder;
    const std::filesystem::path path = folder / "made.dm4";
    {
        // The inner block ends the stream's life before the file is read back, so that nothing
        // written is still waiting in it.
        dm::RawStream stream(std::make_shared<dm::FileSinkObj>(File(path, File::Mode::Create)));
        dm::WriteTagFile(*root, {file.version, file.byteOrder}, stream);
    }
    return ReadWholeFile(path);
}

} // namespace hx::test
