/*
 * Fills host images from TIFF directories, either as a new one-frame image or as one frame of an
 * existing image. The functions that take a directory number select it in the shared reader first,
 * because the layout scan, the tags and ReadScanlinesIntoImage all work on the current selection.
 * Pixels are decoded into a plane buffer in memory and then copied row by row into the host's
 * frame. The metadata calls share one state, which carries what one directory leaves for the next.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/directory_images.h"

#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/numeric.h"

#include <cstring>

namespace hx::tifset {
namespace {

using namespace imagesets;

constexpr std::u16string_view kUntitled = u"__untitled";
/// From a file, hidden and kept out of the host's list.
constexpr LONG kTemporaryImage = hxicfFromFile | hxicfTemporary;

/// Copies whole rows of a plane into a host frame.
void WriteRows(const api::Image& image, LONG frame, ByteSpan plane, std::size_t rowBytes,
               std::uint32_t rows)
{
    const api::ImageData view = image.CreateDataAccess(Variant::Missing(), -1, frame);
    // Whole bytes per pixel, so a view 640 wide at 24 bits has rows of 640 * 3 = 1920 bytes.
    const std::size_t viewRowBytes =
        std::size_t(view.Width()) * std::size_t(view.PixelType().BitsPerPixel() / 8);
    // The copy below takes its length from the plane, not from the view, so a mismatch has to stop
    // here or memcpy would run past the host's row.
    Require(std::uint32_t(view.Height()) == rows && viewRowBytes == rowBytes, E_INVALIDARG,
            "The image is not of the directory's size and type.");
    // The host is asked for each row's address, so nothing here relies on its rows lying next to
    // each other in memory.
    for (std::uint32_t y = 0; y < rows; ++y) {
        void* row = view.RowPointer(LONG(y), hxdaWrite);
        Require(row, E_FAIL, "The host gives no row.");
        std::memcpy(row, &plane[y * rowBytes], rowBytes);
    }
}

// Copies pixels only, from frame 0 of the source. Row length and height come from the source, so
// the target must have the same size and pixel type; ReadDirectoryIntoFrame ensures that by making
// the source from the target's own properties.
void CopyFrame(const api::Image& from, const api::Image& to, LONG frame)
{
    const api::ImageData source = from.CreateDataAccess(Variant::Missing(), -1, 0);
    const api::ImageData target = to.CreateDataAccess(Variant::Missing(), -1, frame);
    const std::size_t rowBytes =
        std::size_t(source.Width()) * std::size_t(source.PixelType().BitsPerPixel() / 8);
    for (LONG y = 0; y < source.Height(); ++y)
        std::memcpy(target.RowPointer(y, hxdaWrite), source.RowPointer(y, hxdaRead), rowBytes);
}

} // namespace

api::PixelType PixelTypeOf(const PlaneLayout& layout, bool oneSample)
{
    const auto type = api::PixelType::Create(CLSID_HxImageType);
    // Colour model 4 gives RGB with three channels, anything else grey with one. A single sample
    // of an RGB directory is therefore grey, and it keeps the file's bit depth instead of the
    // output depth of a whole plane.
    const bool rgb = layout.colourModel == 4 && !oneSample;
    type.Define(layout.numberKind == 2 ? hxpsFloat : hxpsUnsigned, rgb ? hxpcRGB : hxpcGray,
                oneSample ? layout.fileBitsPerSample : layout.outputBitsPerSample, rgb ? 3 : 1);
    return type;
}

void ReadScanlinesIntoImage(const DirectoryImaging& imaging, const api::Image& image, LONG frame,
                            std::optional<std::uint16_t> sample)
{
    CHxBigTiffReader& reader = imaging.reader;
    // The caller must have selected the directory; it is not passed in, and the layout is scanned
    // again from the selection.
    const std::size_t directory = reader.Selected();
    const PlaneLayout layout = reader.ScanTiffDirectory();
    if (sample) {
        // One sample has its own row size: 1000 pixels at 16 bits in the file make 2000 bytes,
        // however many samples a pixel has. This matches the type that PixelTypeOf gives with
        // oneSample set, so an image made for whole RGB planes fails the check in WriteRows.
        const std::size_t rowBytes = layout.width * std::size_t(layout.fileBitsPerSample / 8);
        Bytes plane(rowBytes * layout.height);
        reader.ReadSamplePlane(plane, directory, *sample);
        return WriteRows(image, frame, plane, rowBytes, layout.height);
    }
    Bytes plane(layout.BytesPerPlane());
    reader.ReadPlane(plane, directory, layout);
    WriteRows(image, frame, plane, layout.BytesPerRow(), layout.height);
}

api::Image CreateImageFromDirectory(const DirectoryImaging& imaging, LONG flags,
                                    std::size_t directory, std::optional<std::uint16_t> sample)
{
    imaging.reader.SelectDirectory(directory);
    const PlaneLayout layout = imaging.reader.ScanTiffDirectory();
    RequireColoursOfHost(layout);
    // JPEG's YCbCr is decoded as RGB, so it has three colours as RGB has.
    const int colours = layout.colourModel == 4 ? 3 : 1;
    // An RGB directory with a fourth sample fails here unless the caller names one, since 4 is
    // more than 3; so does a grey one with two. Palette directories are exempt from the count.
    Require(sample || layout.isPalette || layout.samplesPerPixel <= colours, E_INVALIDARG,
            "The directory has more samples than colours; choose one.");
    const api::Image image = imaging.host.engine.Images().Add(
        kUntitled, LONG(layout.width), LONG(layout.height), 1,
        Variant(ComPtr<IUnknown>(PixelTypeOf(layout, sample.has_value()).Raw())), kTemporaryImage);
    if (const int bits = layout.SignedBits(); bits > 0)
        CalibrateRaisedSigned(imaging.host.engine, imaging.host.parent, image, bits);
    ReadImageMetadata({imaging.reader.File().Tags(), layout, imaging.reader.Path(), imaging.host},
                      imaging.state, image);
    // With frames on demand the image is returned with its metadata but its frame unfilled. The
    // flags decide nothing else here; the image is always added as a temporary one.
    if (!(flags & hxicfFramesOnDemand))
        ReadScanlinesIntoImage(imaging, image, 0, sample);
    return image;
}

void ReadDirectoryIntoImage(const DirectoryImaging& imaging, const api::Image& image, LONG frame,
                            std::size_t directory)
{
    imaging.reader.SelectDirectory(directory);
    const PlaneLayout layout = imaging.reader.ScanTiffDirectory();
    RequireColoursOfHost(layout);
    const api::PixelType type = image.PixelType();
    // Row size alone can't tell a 32-bit float image from 32-bit integer planes, as both take four
    // bytes a pixel, so number kind and colour model are compared as well.
    const bool sameKind = (type.SampleClass() == hxpsFloat) == (layout.numberKind == 2);
    const bool sameModel = (type.ColorClass() == hxpcRGB) == (layout.colourModel == 4);
    Require(layout.isPalette ||
                (type.BitsPerChannel() == layout.outputBitsPerSample && sameKind && sameModel),
            E_INVALIDARG, "The image is not of the directory's type.");
    const tiff::DirectoryTags& tags = imaging.reader.File().Tags();
    // Both must be zero for the image's metadata to be read: directory 0 into frame 3, or
    // directory 5 into frame 0, gets frame metadata only.
    if (frame == 0 && directory == 0)
        ReadImageMetadata({tags, layout, imaging.reader.Path(), imaging.host}, imaging.state,
                          image);
    else
        ReadFrameMetadata(tags, imaging.state, image, frame);
    ReadScanlinesIntoImage(imaging, image, frame);
}

void LoadDirectoryIntoImage(const DirectoryImaging& imaging, const api::Image& image,
                            std::size_t directory)
{
    imaging.reader.SelectDirectory(directory);
    const PlaneLayout layout = imaging.reader.ScanTiffDirectory();
    const tiff::DirectoryTags& tags = imaging.reader.File().Tags();
    ReadImageMetadata({tags, layout, imaging.reader.Path(), imaging.host}, imaging.state, image);
    // The directory number doubles as the frame number, so directory 3 fills frame 3 and the image
    // needs at least four frames.
    const LONG frame = Narrow<LONG>(directory, E_INVALIDARG);
    ReadScanlinesIntoImage(imaging, image, frame);
    ReadFrameMetadata(tags, imaging.state, image, frame);
}

void ReadDirectoryIntoFrame(const DirectoryImaging& imaging, const api::Image& image, LONG frame,
                            std::size_t directory)
{
    imaging.reader.SelectDirectory(directory);
    // Taking size and type from the target makes a directory of another size fail while the
    // temporary image is being filled, before the target frame is touched.
    const api::Image single = imaging.host.engine.Images().Add(
        kUntitled, image.Width(), image.Height(), 1,
        Variant(ComPtr<IUnknown>(image.PixelType().Raw())), kTemporaryImage);
    ReadScanlinesIntoImage(imaging, single, 0);
    ReadFrameMetadata(imaging.reader.File().Tags(), imaging.state, single, 0);
    CopyFrame(single, image, frame);
}

} // namespace hx::tifset
