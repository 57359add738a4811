/*
 * Turns one image record of an open DM file into host images, one for each channel, and adds them
 * to a set when one is given. CreateDmChannelImages drives the rest: it settles the pixel type,
 * the calibration and one frame reader for all channels, then creates, titles and calibrates each
 * image. Pixels are read at once, or, with hxicfFramesOnDemand, left to a storage that is given
 * the reader. Images enter the set only after all of them are made, so a failure while making them
 * leaves none of them in the set.
 */
#include "common/module/string_format.h"
#include "common/units/length_units.h"
#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_set.h"
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_texts.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/unit_names.h"
#include "interfaces/HxImageSetFileDm3Lib/dm3.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_classes.types.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_positions.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <optional>

namespace hx::dm3 {
namespace {

using HXU::HxFormatStringResource;

/// The host's type of a DM data type, and how the stored values become its samples.
struct HostType {
    hxSampleClass sampleClass;
    hxColorClass colorClass;
    // Bits of one channel, not of the pixel: a complex value of two 32-bit floats has 32 here and
    // 2 channels.
    LONG bitsPerChannel;
    LONG channels;
    PixelConversion conversion = PixelConversion::None;
    /// What the conversion adds to each value, as the file counts it.
    double intensityOffset = 0;
};

/// Complex values are two floats a pixel, real and imaginary, as the host counts them.
std::optional<HostType> HostTypeOf(std::uint32_t dataType)
{
    switch (dataType) {
    case 1:
        // The host type is unsigned, so signed values are raised to start at 0: -32768 becomes 0
        // and 0 becomes 32768. The offset leads back, file value = sample + offset, which is why
        // SetDisplayRange subtracts it.
        return HostType{hxpsUnsigned, hxpcGray, 16, 1, PixelConversion::Signed16, -32768.0};
    case 2:
        return HostType{hxpsFloat, hxpcGray, 32, 1};
    case 3:
        return HostType{hxpsFloat, hxpcComplex, 32, 2};
    case 6:
    case 14:
        return HostType{hxpsUnsigned, hxpcGray, 8, 1};
    case 7:
        return HostType{hxpsUnsigned, hxpcGray, 32, 1, PixelConversion::Signed32, -2147483648.0};
    case 9:
        return HostType{hxpsUnsigned, hxpcGray, 8, 1, PixelConversion::Signed8, -128.0};
    case 10:
        return HostType{hxpsUnsigned, hxpcGray, 16, 1};
    case 11:
        return HostType{hxpsUnsigned, hxpcGray, 32, 1};
    case 12:
        return HostType{hxpsFloat, hxpcGray, 64, 1};
    case 13:
        return HostType{hxpsFloat, hxpcComplex, 64, 2};
    case 23:
        // Four stored components become three channels, so the alpha is not kept.
        return HostType{hxpsUnsigned, hxpcBGR, 8, 3, PixelConversion::RgbaToBgr};
    default:
        // CreateDmChannelImages turns this into a "format not supported" failure before it makes
        // an image.
        return std::nullopt;
    }
}

api::PixelType PixelTypeOf(const HostType& host)
{
    const auto type = api::PixelType::Create(CLSID_HxImageType);
    type.Define(host.sampleClass, host.colorClass, host.bitsPerChannel, host.channels);
    return type;
}

/// The type of the file's images of a data type, made at its first image.
api::PixelType SharedPixelTypeOf(std::uint32_t dataType, const HostType& host, DmPixelTypes* types)
{
    // Without a cache each call makes a type of its own.
    if (types == nullptr)
        return PixelTypeOf(host);
    if (const api::PixelType* made = types->Find(dataType))
        return *made;
    return types->Add(dataType, PixelTypeOf(host));
}

/// The height's scale in the width's units, the one unit of a calibration: converted between two
/// lengths, and nothing where only one of them is a length, as a position along one side and an
/// energy along the other. Units that are no length keep the scale as the file has it, in the
/// width's, as they do where the height names none.
std::optional<double> HeightScaleIn(std::u16string_view widthUnits, std::u16string_view heightUnits,
                                    double scale)
{
    // Equal or absent height units need no conversion, whether or not they are lengths.
    if (heightUnits.empty() || heightUnits == widthUnits)
        return scale;
    const bool widthIsLength = HXU::FindLengthUnit(Trim(widthUnits)).has_value();
    const bool heightIsLength = HXU::FindLengthUnit(Trim(heightUnits)).has_value();
    // With a width in micrometres and a height in nanometres, a height scale of 5 becomes 0.005.
    if (widthIsLength && heightIsLength)
        return scale * imagesets::LengthUnitRatio(heightUnits, widthUnits);
    // An empty result makes CalibrationOf give up the whole calibration, not just the height.
    if (widthIsLength || heightIsLength)
        return std::nullopt;
    return scale;
}

/// The set's own calibration, or one of the file's scales and unit, shared with the host's
/// list; none for an image without units, or of a length along only one side. Origins are not
/// passed on.
api::SpatialCalib CalibrationOf(const api::ImageSet& set, const DmImageRecord& record,
                                DmSourceFile& file, const DmImageMaking& making)
{
    // A calibration the set already has wins, and the file's scales are then not looked at.
    if (set)
        if (const api::SpatialCalib own = set.SpatialCalibration())
            return own;
    const DmImageFacts& description = file.Description(record.imageIndex);
    if (!description.hasCalibration)
        return nullptr;
    const std::u16string& units = file.SideUnits(record.imageIndex, 0);
    if (units.empty())
        return nullptr;
    const api::SpatialCalib calibration =
        imagesets::CreateSpatialCalibration(making.engine, making.parent);
    if (!calibration)
        return nullptr;
    // A side the image does not have gets scale 1, which keeps the calibration usable for images
    // of fewer than two dimensions.
    const double scaleX = description.numDimensions > 0 ? description.scaleX : 1;
    const std::optional<double> scaleY =
        description.numDimensions > 1
            ? HeightScaleIn(units, file.SideUnits(record.imageIndex, 1), description.scaleY)
            : 1.0;
    // One unusable scale drops the calibration for both sides, since it has a single unit and no
    // way to mark one side as uncalibrated.
    if (!scaleY || !IsStep(scaleX) || !IsStep(*scaleY))
        return nullptr;
    calibration.SetName(making.setNames ? making.setNames->Of(record.imageIndex)
                                        : std::u16string(making.baseName));
    calibration.SetScaleX(scaleX);
    calibration.SetScaleY(*scaleY);
    // A unit the host knows as a length is set by its enumerator; any other, such as one of
    // energy, goes in by name.
    if (const std::optional<hxLengthUnit> unit = file.SideLengthUnit(record.imageIndex, 0))
        calibration.SetUnit(*unit);
    else
        calibration.SetUnitName(units);
    // The new calibration serves when the host cannot share an equal one.
    api::SpatialCalib shared;
    // Name, scales and unit must all be set by now, because sharing depends on finding an equal
    // calibration.
    ToHResult([&] { shared = imagesets::RegisterCalibration(making.engine, calibration); });
    return shared ? shared : calibration;
}

std::u16string ChannelName(LONG channel)
{
    // Channels count from 0 in the code and from 1 in the text: channel 0 is shown as 1.
    return HxFormatStringResource(kChannelNumberText, {FormatInteger(channel + 1)});
}

/// Integer limits follow the raised values and must leave a step within the type; float
/// limits become the image's value range.
void SetDisplayRange(const api::Image& image, const DmImageFacts& description, const HostType& host)
{
    if (!description.hasDisplayRange)
        return;
    const api::DisplayRange display = image.DisplayRange();
    if (host.sampleClass == hxpsUnsigned) {
        // For signed 16-bit data, limits of -100 and 500 become 32668 and 33268, which fit below
        // 65535. Limits of 3 and 3.5 are less than one step apart and are skipped, leaving the
        // image's display range as it was. NaN limits fail the comparisons and are skipped too.
        const double low = description.displayLow - host.intensityOffset;
        const double high = description.displayHigh - host.intensityOffset;
        if (low >= 0 && high <= image.PixelType().Maximum() && high >= low + 1) {
            display.SetBlack(low);
            display.SetWhite(high);
        }
    } else if (description.displayHigh > description.displayLow) {
        // The value range is set first and then read back, so black and white match what the image
        // holds as its range. Complex images take this branch as well, their samples being floats.
        image.SetRangeMinimum(description.displayLow);
        image.SetRangeMaximum(description.displayHigh);
        display.SetBlack(image.RangeMinimum());
        display.SetWhite(image.RangeMaximum());
    }
}

/// Frames run through the Z planes first, then the time points. A set of several files has its
/// Z positions evenly over its range.
void PlaceFrames(const api::Image& image, const api::ImageSet& set, const DmImageRecord& record,
                 LONG frames)
{
    // Must be at least 1, as the frame number is taken modulo this count below.
    const auto planes = std::size_t(record.zPlanes);
    std::vector<double> positions = record.zPositions;
    // Positions of the record come first; the set's range is used only when they do not cover
    // every plane and the record spans the set's frames.
    if (positions.size() < planes && set && record.setFrames) {
        const api::ZPositions z = set.ZPositions();
        const std::vector<double> range = HXU::ToVector<double>(z.Range());
        const LONG count = z.PlaneCount();
        if (range.size() == 2) {
            // The step comes from the set's plane count: a range of 0 to 10 over 5 planes gives
            // 2.5, so the planes lie at 0, 2.5, 5, 7.5 and 10. A single plane takes step 0, which
            // avoids dividing by zero.
            const double step = count > 1 ? (range[1] - range[0]) / (count - 1) : 0;
            positions.clear();
            for (std::size_t k = 0; k < planes; ++k)
                positions.push_back(range[0] + double(k) * step);
        }
    }
    // With too few positions no frame gets one, rather than only some of them.
    if (positions.size() < planes)
        return;
    // Planes repeat for each time point: with 3 planes and 2 time points, frames 0 to 5 take
    // positions 0, 1, 2, 0, 1, 2.
    for (LONG f = 0; f < frames; ++f)
        image.Frame(f).SetZ(positions[std::size_t(f) % planes]);
}

api::Image CreateImage(const DmImageRecord& record, const DmImageMaking& making,
                       const std::shared_ptr<DmFrameReader>& reader, LONG channel,
                       const std::u16string& name, const api::PixelType& type)
{
    const LONG frames = record.FramesPerChannel();
    const api::Images images = making.engine.Images();
    // Without the on-demand flag the image gets ordinary storage, which CreateDmChannelImages
    // fills through ReadAllFrames.
    if (!(making.flags & hxicfFramesOnDemand))
        return images.Add(name, record.width, record.height, frames, Variant(type), making.flags);
    const auto storage = Make<imagesets::CHxImageSetStorage>(CLSID_HxImageSetFileDm3);
    // The storage gets its geometry and its source before the image is created over it, so it is
    // complete when the host first sees it. The channel is fixed here because all channels share
    // one reader.
    storage->SetFrameGeometry(record.width, record.height, frames, type);
    storage->SetSourceObject(ComPtr<IUnknown>(making.plugin), reader, channel);
    return images.As<api::ImagesEx>().AddOverStorage(name, record.width, record.height, frames,
                                                     Variant(type), making.flags,
                                                     static_cast<IHxImageStorage*>(storage.Get()));
}

/// Every frame of the image, each with one read straight into it.
void ReadAllFrames(const api::Image& image, DmFrameReader& reader, LONG channel, LONG frames)
{
    // A frame of 100 by 50 pixels at 24 bits takes 3 * 100 * 50 = 15000 bytes. Each factor is
    // widened first, so that large frames do not overflow a LONG. The read starts at row 0 and
    // runs over the whole frame, so it relies on rows that follow each other without padding.
    const std::size_t frameBytes = std::size_t(image.PixelType().BitsPerPixel() / 8) *
                                   std::size_t(image.Width()) * std::size_t(image.Height());
    for (LONG f = 0; f < frames; ++f) {
        const api::ImageData data = image.CreateDataAccess(Variant(), hxiiAllChannels, f);
        auto* pixels = static_cast<std::uint8_t*>(data.RowPointer(0, hxdaWrite));
        reader.ReadFrames(channel, f, 1, {pixels, frameBytes});
        // Reached only when the read succeeded; an exception from the reader leaves the frame
        // uncommitted.
        data.Commit();
    }
}

void PlaceInSet(const api::ImageSet& set, const api::Image& image, const DmImageRecord& record,
                LONG channel, DmPlacement& placement)
{
    // The placement is reused from image to image, so it is cleared first; lengths of an earlier
    // image would otherwise carry over.
    const auto [extents, locations] = placement.Cleared();
    if (!record.setFrames) {
        if (record.zPlanes > 1)
            extents.SetLength(hxsdZ, record.zPlanes);
        if (record.timePoints > 1)
            extents.SetLength(hxsdTime, record.timePoints);
    } else {
        const std::array<LONG, 7>& lengths = record.setFrames->lengths;
        // Index 0 of the lengths is passed over, and dimensions of length 1 are left unset, as in
        // the branch above.
        for (std::size_t d = 1; d < lengths.size(); ++d)
            if (lengths[d] > 1)
                extents.SetLength(hxSetDimension(d), lengths[d]);
    }
    // Each image covers a single channel: a record of three channels gives three images, at
    // channel indices 0, 1 and 2. This comes after the loop, so a channel length set there would
    // be replaced.
    extents.SetLength(hxsdChannel, 1);
    locations.SetIndex(hxsdChannel, channel);
    set.AddImage(image, extents, locations);
}

} // namespace

DmImageTexts ImageTextsOf(std::u16string_view baseName)
{
    // A name that starts with a digit gets an underscore in front, "7cells" becoming "_7cells".
    // Only the name changes; the title set later keeps the text as given.
    const bool digit = !baseName.empty() && IsDigit(baseName.front());
    return {.name = (digit ? u"_" : u"") + std::u16string(baseName),
            .description = HxFormatStringResource(kSetImageText, {baseName})};
}

std::vector<api::Image> CreateDmChannelImages(const api::ImageSet& set, const DmImageRecord& record,
                                              const std::shared_ptr<DmSourceFile>& file,
                                              const DmImageMaking& making)
{
    Require(file, imagesets::kSetReadFailed, "The file of the set is no longer open.");
    const DmImageFacts& description = file->Description(record.imageIndex);
    // The checks on file and type come before any image is made, so these failures leave nothing
    // behind.
    const std::optional<HostType> host = HostTypeOf(description.dataTypeCode);
    Require(host, imagesets::kSetFormatNotSupported, "The host has no type for the image's data.");
    const api::PixelType type =
        SharedPixelTypeOf(description.dataTypeCode, *host, making.pixelTypes);
    const api::SpatialCalib calibration = CalibrationOf(set, record, *file, making);
    const auto reader = std::make_shared<DmFrameReader>(file, record, host->conversion);
    const LONG frames = record.FramesPerChannel();
    // `texts` may refer to this local, so it must live as long as the loop; it stays empty when
    // the caller supplies the texts.
    const DmImageTexts ownTexts = making.texts ? DmImageTexts() : ImageTextsOf(making.baseName);
    const DmImageTexts& texts = making.texts ? *making.texts : ownTexts;
    std::vector<api::Image> images;
    images.reserve(std::size_t(record.channels));
    for (LONG c = 0; c < record.channels; ++c) {
        // A lone channel carries the base name as its title. With several, the title is the
        // channel's number, and the base name moves to the image name and description.
        if (record.channels == 1) {
            images.push_back(CreateImage(record, making, reader, c, texts.name, type));
            Require(images.back(), imagesets::kSetOutOfMemory);
            images.back().SetTitle(making.baseName);
            images.back().SetDescription(texts.description);
        } else {
            const std::u16string title = ChannelName(c);
            images.push_back(
                CreateImage(record, making, reader, c, texts.name + u" - " + title, type));
            Require(images.back(), imagesets::kSetOutOfMemory);
            images.back().SetTitle(title);
            images.back().SetDescription(
                HxFormatStringResource(kChannelImageText, {title, making.baseName}));
        }
        const api::Image& image = images.back();
        if (calibration)
            image.SetSpatialCalibration(calibration);
        // Raised samples no longer equal the file's values, so these images get an intensity
        // calibration that accounts for the shift. The caller's `signedCalibrations`, when there
        // is one, takes this over for images of the same depth.
        if (host->conversion != PixelConversion::None && host->intensityOffset != 0) {
            if (making.signedCalibrations)
                making.signedCalibrations->Calibrate(making.engine, making.parent, image,
                                                     host->bitsPerChannel);
            else
                imagesets::CalibrateRaisedSigned(making.engine, making.parent, image,
                                                 host->bitsPerChannel);
        }
        SetDisplayRange(image, description, *host);
        PlaceFrames(image, set, record, frames);
        // Reading comes last, once the image has its type, calibration and positions; images on
        // demand skip it and read later through their storage.
        if (!(making.flags & hxicfFramesOnDemand))
            ReadAllFrames(image, *reader, c, frames);
    }
    // Only a load that made its storages lets the plug-in give the file up.
    if (making.flags & hxicfFramesOnDemand)
        reader->ReleaseWith(making.hold);
    // Without a set the images are returned unplaced, and placing them is left to the caller.
    if (!set)
        return images;
    DmPlacement own;
    // A caller that makes many images can pass one placement to be reused; otherwise a local one
    // serves all channels of this record.
    DmPlacement& placement = making.placement ? *making.placement : own;
    for (LONG c = 0; c < record.channels; ++c)
        PlaceInSet(set, images[std::size_t(c)], record, c, placement);
    return images;
}

} // namespace hx::dm3
