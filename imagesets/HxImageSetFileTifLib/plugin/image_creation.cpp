/*
 * Makes the host images of a TIFF set, one for each channel, over storages that fetch frames
 * through a shared reader. CreateTiffImages prepares what the channels have in common, then
 * ForEachChannel runs its steps: MakeChannelImage creates the image, calibration and display
 * settings or tag metadata follow, and AddToSet places it. The byte total grows from channel to
 * channel and reaches the set only after the last one. The source's reader has one selected
 * directory at a time, so code that reads tags selects its directory first.
 */
#include "imagesets/HxImageSetFileTifLib/plugin/image_creation.h"

#include "imagesets/HxImageSetFileTifLib/plugin/texts.h"
#include "imagesets/HxImageSetFileTifLib/tiff/directory_images.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/HxImageSetFileTifLib/image_set_file_tif.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <cmath>

namespace hx::tifset {
namespace {

/// The flags under which the host makes an image from a file, hidden until it is whole.
constexpr LONG kCreationFlags = hxicfFromFile | hxicfHidden;

/// A host name may not start with a digit.
std::u16string CreationName(std::u16string_view setName)
{
    // A set named "3cells" is created as "_3cells". An empty name passes unchanged, since front()
    // may not be called on it. MakeChannelImage later gives the image its shown name without the
    // prefix.
    const bool leadingDigit = !setName.empty() && IsDigit(setName.front());
    std::u16string name(leadingDigit ? u"_" : u"");
    name.append(setName);
    return name;
}

std::u16string ChannelName(const TiffSetLayout& layout, std::int32_t c)
{
    const auto& names = layout.description.names;
    // The list of names may be shorter than the channel count or hold blanks. Both cases fall back
    // on a number counted from 1, so channel 0 is shown as 1.
    if (std::size_t(c) < names.size() && !names[c].empty())
        return FromWindows1252(names[c]);
    return HxFormatStringResource(kChannelNumberText, {FormatInteger(c + 1)});
}

/// The tint and the intensity range that the acquisition description gives the channel.
void ApplyChannelDisplaySettings(const api::Image& image, const TiffSetLayout& layout,
                                 std::int32_t c)
{
    const AcquisitionDescription& description = layout.description;
    // A tint of 0 counts as not given and leaves the image's tint alone.
    if (std::size_t(c) < description.tints.size() && description.tints[c] != 0)
        image.DisplayChannels().As<api::DisplayTint>().SetTint(LONG(description.tints[c]));
    // The two range lists are parallel: the length of rangeMin decides for both, and a channel
    // beyond it keeps the range that the image already has.
    if (std::size_t(c) < description.rangeMin.size()) {
        image.SetRangeMinimum(description.rangeMin[c]);
        image.SetRangeMaximum(description.rangeMax[c]);
    }
}

/// A pixel size of 0, or one that is no number, calibrates nothing.
bool IsPixelSize(double size)
{
    // The finite test is needed because NaN compares unequal to 0 and would pass the second test
    // alone. A negative size passes.
    return std::isfinite(size) && size != 0;
}

/// The calibration that the dimension header gives, or else the first directory's own.
api::SpatialCalib SetCalibration(const ImageMaking& making, TiffSetSource& source)
{
    const TiffSetLayout& layout = source.Layout();
    const CalibrationHost host{making.engine, making.parent};
    // Without a dimension header the tags of channel 0, frame 0 supply the calibration. The
    // directory must be selected before Tags() is asked, as the reader may stand on another one.
    // The stage offsets are an output that this caller does not use.
    if (!layout.dimensions) {
        CHxBigTiffReader& reader = source.Reader();
        reader.SelectDirectory(layout.DirectoryOf(0, 0));
        StageOffsets offsets;
        return ReadSpatialCalibration(host, reader.File().Tags(), source.Path(),
                                      reader.File().Tags().Text(TIFFTAG_IMAGEDESCRIPTION), offsets);
    }
    // One unusable axis is enough to drop the calibration. The null result makes CreateTiffImages
    // leave the images' own calibration in place.
    if (!IsPixelSize(layout.dimensions->xPixelSize) || !IsPixelSize(layout.dimensions->yPixelSize))
        return nullptr;
    const api::SpatialCalib calibration =
        imagesets::CreateSpatialCalibration(making.engine, making.parent, source.Path());
    if (calibration) {
        calibration.SetScaleX(layout.dimensions->xPixelSize);
        calibration.SetScaleY(layout.dimensions->yPixelSize);
        calibration.SetUnitName(FromWindows1252(layout.dimensions->unit));
    }
    return calibration;
}

/// The metadata of the channel's own directories: of the image from its first, and of each frame
/// from its own. A cancel does not stop it.
void ReadTiffImageMetadata(const ImageMaking& making, TiffSetSource& source,
                           const api::Image& image, std::int32_t c)
{
    const TiffSetLayout& layout = source.Layout();
    CHxBigTiffReader& reader = source.Reader();
    const CalibrationHost host{making.engine, making.parent};
    HXU::CHxProgressMeter& progress = making.progress;
    // This level lies inside the one that ForEachChannel opened. If a read throws, EndProgress is
    // skipped, and the Unwind in ForEachChannel closes this level along with its own.
    progress.BeginProgress();
    progress.SetRange(0, layout.framesPerChannel);
    reader.SelectDirectory(layout.DirectoryOf(c, 0));
    const PlaneLayout scanned = reader.ScanTiffDirectory();
    ReadImageMetadata({reader.File().Tags(), scanned, source.Path(), host}, source.metadata, image);
    // Starts at 1 because ReadImageMetadata has already been given the tags of frame 0. With 4
    // frames, directories 1, 2 and 3 of the channel are visited; with one frame, none.
    for (std::int32_t i = 1; i < layout.framesPerChannel; ++i) {
        reader.SelectDirectory(layout.DirectoryOf(c, i));
        ReadFrameMetadata(reader.File().Tags(), source.metadata, image, i);
        (void)progress.StepProgress(i + 1);
    }
    progress.EndProgress();
}

/// Where the image lies in the set: the set's other dimensions at their start, and channel c.
void AddToSet(const api::ImageSet& set, const api::Image& image, const std::array<LONG, 4>& lengths,
              std::int32_t c)
{
    // The order must match otherLengths, which CreateTiffImages fills as Z, scan position, site,
    // time. Lengths of {5, 1, 1, 3} set an extent of 5 in Z and 3 in time; the lengths of 1 are
    // left unset, while the location gets index 0 in all four dimensions.
    constexpr hxSetDimension kOthers[] = {hxsdZ, hxsdScanPosition, hxsdSite, hxsdTime};
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    for (std::size_t i = 0; i < std::size(kOthers); ++i) {
        if (lengths[i] > 1)
            extents.SetLength(kOthers[i], lengths[i]);
        location.SetIndex(kOthers[i], 0);
    }
    // The image spans a single channel, so channels are told apart by their location index and not
    // by their extent.
    extents.SetLength(hxsdChannel, 1);
    location.SetIndex(hxsdChannel, c);
    set.AddImage(image, extents, location);
}

} // namespace

api::Image MakeChannelImage(const ImageMaking& making, const ChannelImages& images,
                            const std::shared_ptr<imagesets::SetFrameReader>& reader,
                            const api::ImageSet& set, std::int32_t c,
                            std::u16string_view channelName, LONG flags, std::int64_t& bytes)
{
    // The name for creation joins set and channel: set "7a" with channel "Red" gives "_7a_Red".
    // Only the host's creation call sees it; SetName below replaces it with "Red", or with the
    // set's name when there is no channel name.
    std::u16string name = CreationName(images.setName);
    if (!channelName.empty())
        name += u"_" + std::u16string(channelName);
    const auto storage = Make<imagesets::CHxImageSetStorage>(CLSID_HxImageSetFileTif);
    storage->SetFrameGeometry(images.width, images.height, images.frames, images.type);
    // The host opens a storage as it attaches it, so its reader comes first.
    storage->SetSourceObject(ComPtr<IUnknown>(making.plugin), reader, c);
    const api::Image image = making.engine.Images().As<api::ImagesEx>().AddOverStorage(
        name, images.width, images.height, images.frames,
        Variant(ComPtr<IUnknown>(images.type.Raw())), flags | kCreationFlags,
        static_cast<IHxImageStorage*>(storage.Get()));
    // Added to, not assigned, so that a caller passing the same variable for each channel ends
    // with the size of them all.
    bytes += storage->ByteSize();

    const bool named = !channelName.empty();
    image.SetName(named ? channelName : std::u16string_view(images.setName));
    image.SetDescription(
        named ? HxFormatStringResource(kChannelImageText, {channelName, images.setName})
              : HxFormatStringResource(kSetImageText, {images.setName}));
    // With lent calibrations the images of one file go through the same object; without them each
    // image is calibrated by itself. Zero bits means that the samples were not signed and need
    // neither.
    if (images.signedBits > 0) {
        if (making.signedCalibrations)
            making.signedCalibrations->Calibrate(making.engine, making.parent, image,
                                                 images.signedBits);
        else
            imagesets::CalibrateRaisedSigned(making.engine, making.parent, image,
                                             images.signedBits);
    }
    if (set)
        AddToSet(set, image, images.otherLengths, c);
    return image;
}

void ForEachChannel(HXU::CHxProgressMeter& progress, std::int32_t channels,
                    const std::function<bool(std::int32_t)>& make)
{
    // Taken before BeginProgress, so that Unwind returns to the caller's level and closes this one
    // and whatever levels `make` left open when it threw.
    const int nesting = progress.Nesting();
    progress.BeginProgress();
    try {
        progress.SetRange(0, channels);
        // The step comes after the channel is made, so a cancel surfaces between channels. If
        // `make` answers false for channel 1 of 3, only step 1 is reported and the level ends
        // normally, without an exception.
        for (std::int32_t c = 0; c < channels && make(c); ++c)
            progress.StepOrAbort(c + 1);
    } catch (...) {
        progress.Unwind(nesting);
        throw;
    }
    progress.EndProgress();
}

std::vector<api::Image> CreateTiffImages(const ImageMaking& making,
                                         const std::shared_ptr<TiffSetSource>& source,
                                         const api::ImageSet& set, LONG flags)
{
    const TiffSetLayout& layout = source->Layout();
    // Checked before any image exists, so a layout refused here leaves nothing to close.
    RequireColoursOfHost(source->FrameLayout());
    const api::PixelType type = PixelTypeOf(source->FrameLayout());
    // Worked out once, since every channel's image is given the same calibration. It may be null,
    // which the loop tests.
    const api::SpatialCalib calibration = SetCalibration(making, *source);

    const ChannelImages images{layout.setName,
                               layout.imageWidth,
                               layout.imageHeight,
                               layout.framesPerChannel,
                               type,
                               source->FrameLayout().SignedBits(),
                               {layout.zPositionCount, layout.dimension2Count,
                                layout.dimension3Count, layout.timePointCount}};
    std::vector<api::Image> made;
    std::int64_t bytes = 0;
    ForEachChannel(making.progress, layout.channelCount, [&](std::int32_t c) {
        // Only images that go into a set are named for their channel. Without a set the empty name
        // makes MakeChannelImage use the set's name for each of them.
        const std::u16string channel = set ? ChannelName(layout, c) : u"";
        // The image joins the set once it is whole; one that fails on the way is closed again.
        const api::Image image =
            MakeChannelImage(making, images, source, nullptr, c, channel, flags, bytes);
        try {
            if (calibration)
                image.SetSpatialCalibration(calibration);
            if (layout.hasAcquisitionDescription)
                ApplyChannelDisplaySettings(image, layout, c);
            else
                ReadTiffImageMetadata(making, *source, image, c);
        } catch (...) {
            // ToHResult keeps a failing Close from replacing the exception in flight, so the
            // caller sees the error that stopped the image.
            ToHResult([&] { image.Close(); });
            throw;
        }
        if (set)
            AddToSet(set, image, images.otherLengths, c);
        made.push_back(image);
        return true;
    });
    // Reached only when every channel was made: a cancel or a failure leaves through
    // ForEachChannel, and the set's loaded size stays untouched.
    if (set) {
        source->loadedFrameCount = layout.setFrameCount;
        set.SetLoadedSize(layout.setFrameCount, bytes);
    }
    return made;
}

} // namespace hx::tifset
