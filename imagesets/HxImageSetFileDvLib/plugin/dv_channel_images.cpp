/*
 * Turns each wavelength of an opened file into one host image and places it in the set.
 * CreateDvChannelImages works out the pixel type and the spatial calibration once, then for each
 * wave creates the image, calibrates it, sets its display range and labels its channel and frames.
 * No pixels are read here: with hxicfFramesOnDemand an image gets a storage that draws on the
 * shared reader, and otherwise the caller fills the frames afterwards.
 */
#include "common/host_access/object_properties.h"
#include "imagesets/HxImageSetFileDvLib/plugin/dv_set.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/wavelength_colour.h"
#include "interfaces/HxImageSetFileDvLib/dv.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_classes.types.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "platform/text/strings.h"

#include <cmath>

namespace hx::imagesets {
namespace {

using HXU::DvPixelMode;

constexpr double kLargest12BitValue = 4095;
constexpr double kLargest16BitValue = 65535;
/// What 16-bit signed samples are raised by.
constexpr double kSignedOffset = 32768;
constexpr double kSecondsPerDay = 86400;
/// The frame selector of a whole image.
constexpr LONG kWholeImage = hxiiWholeImage;

// Signed samples are declared unsigned too, because ReadPlane raises them before they reach a
// frame. Only Float keeps a type of its own.
api::PixelType PixelTypeOf(const HXU::DvHeader& header)
{
    const auto type = api::PixelType::Create(CLSID_HxImageType);
    const bool real = header.mode == DvPixelMode::Float;
    type.Define(real ? hxpsFloat : hxpsUnsigned, hxpcGray, header.BitDepth(), 1);
    return type;
}

/// A pixel size of 0, or one that is not a number, calibrates nothing.
bool IsPixelSize(float size)
{
    return std::isfinite(size) && size != 0;
}

// Returns null unless both pixel sizes are usable, and the images then go without a spatial
// calibration. One good axis is not enough.
api::SpatialCalib CalibrationOf(const DvSetFile& file, const SetImageMaking& making)
{
    if (!IsPixelSize(file.Header().pixelWidth) || !IsPixelSize(file.Header().pixelHeight))
        return nullptr;
    const api::SpatialCalib calibration = CreateSpatialCalibration(making.engine, making.parent);
    if (!calibration)
        return nullptr;
    calibration.SetName(file.SetName());
    calibration.SetUnit(hxluMicrometer);
    calibration.SetScaleX(file.Header().pixelWidth);
    calibration.SetScaleY(file.Header().pixelHeight);
    // The new calibration serves when the host cannot share an equal one.
    api::SpatialCalib shared;
    // A failure to register is swallowed here, so it leaves `shared` null and does not stop the
    // load.
    ToHResult([&] { shared = RegisterCalibration(making.engine, calibration); });
    return shared ? shared : calibration;
}

/// The ranges of signed samples are raised as the samples are. Other integer ranges are moved up
/// by a negative minimum, while the pixels are not. A wavelength whose header gives no range keeps
/// the whole range of its samples.
void SetRange(const api::Image& image, const HXU::DvHeader& header, std::int32_t wave)
{
    if (std::size_t(wave) >= header.waves.size() || !header.waves[std::size_t(wave)].HasRange())
        return;
    const HXU::DvWave& range = header.waves[std::size_t(wave)];
    const api::DisplayRange display = image.DisplayRange();
    if (header.mode == DvPixelMode::Float) {
        image.SetRangeMinimum(range.minimum);
        image.SetRangeMaximum(range.maximum);
        // Black and white are read back from the image after its range is set, so the display
        // follows the range that the image holds.
        display.SetBlack(image.RangeMinimum());
        display.SetWhite(image.RangeMaximum());
        return;
    }
    // Signed comes first, so a negative minimum of signed samples is not moved twice: -200 to 1000
    // is shown as 32568 to 33768. An unsigned range of -50 to 4000 moves up by 50, to 0 to 4050.
    const double offset = header.IsSigned()   ? kSignedOffset
                          : range.minimum < 0 ? -double(range.minimum)
                                              : 0;
    // The cap matters once a range has been moved: with 12-bit samples, -50 to 4080 would end at
    // 4130 and is held at 4095.
    const double cap = header.BitDepth() == 12 ? kLargest12BitValue : kLargest16BitValue;
    display.SetBlack(range.minimum + offset);
    display.SetWhite(std::min(range.maximum + offset, cap));
}

// Z and time are given only where they are longer than one, but the channel always is, with length
// 1, since an image covers a single wave. With 2 waves, 10 Z positions and one time, both images
// span Z 10 and channel 1, and they differ only in their channel location, 0 or 1.
void PlaceInSet(const api::ImageSet& set, const api::Image& image, const DvSetFile& file,
                std::int32_t wave)
{
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    if (file.Order().Zs() > 1)
        extents.SetLength(hxsdZ, file.Order().Zs());
    if (file.Order().Times() > 1)
        extents.SetLength(hxsdTime, file.Order().Times());
    extents.SetLength(hxsdChannel, 1);
    set.AddImage(image, extents, MakeLocations({{hxsdChannel, wave}}));
}

void DescribeChannel(const api::Image& image, const DvSetFile& file, std::int32_t wave,
                     const std::u16string& label)
{
    HXU::SetObjectProperty(image.Raw(), u"ChannelName", Variant(label));
    // Without a wavelength of light neither the property nor a tint is set, and the image keeps
    // the display colour it was made with.
    if (const std::optional<double> wavelength = file.Wavelength(wave)) {
        const LONG tint = LONG(WavelengthToRgb(*wavelength));
        HXU::SetObjectProperty(image.Raw(), u"EmissionWavelength", Variant(*wavelength));
        HXU::SetObjectProperty(image.Raw(), u"Tint", Variant(tint));
        image.DisplayChannels().As<api::DisplayTint>().SetTint(tint);
    }
    if (const std::optional<double> excitation = file.ExcitationWavelength(wave))
        HXU::SetObjectProperty(image.Raw(), u"ExcitationWavelength", Variant(*excitation));
}

/// Stage X and Y stay unset where both are 0, which is where writers leave them unknown.
void LabelFrames(const api::Image& image, const DvSetFile& file, std::int32_t wave)
{
    const HXU::DvPlaneOrder& order = file.Order();
    const DATE start = file.Date().value_or(0);
    // Kept outside the loop so that a frame without a record repeats the time of the frame before
    // it, or the start if no record has come yet.
    DATE time = start;
    for (std::int32_t f = 0; f < order.FramesPerWave(); ++f) {
        const api::Frame frame = image.Frame(f);
        const HXU::DvSectionRecord* record = file.RecordOf(order.SectionOf(wave, f));
        if (record) {
            // Seconds become a fraction of a day, the unit of DATE: 43200 seconds add 0.5. Without
            // a file date the start is 0, and the frame's time is the elapsed time alone.
            time = start + record->elapsedSeconds / kSecondsPerDay;
            if (record->stageX != 0 || record->stageY != 0) {
                frame.SetX(record->stageX);
                frame.SetY(record->stageY);
            }
            frame.SetZ(record->stageZ);
        }
        frame.SetTime(time);
        // Within a wave Z runs fastest, so whole division by the Z count gives the time: with 10 Z
        // positions, frame 23 belongs to time 2.
        frame.Attributes().SetValue(u"TimePoint", {}, Variant(file.TimePointDays(f / order.Zs())));
    }
}

// Without hxicfFramesOnDemand the host makes plain frames, which the caller must fill. With it,
// the image lies over a storage that is given the reader and this wave, the wave being the channel
// that ReadFrames later receives.
api::Image CreateImage(const DvSetFile& file, const SetImageMaking& making,
                       const std::shared_ptr<DvFrameReader>& reader, std::int32_t wave,
                       const std::u16string& name, const api::PixelType& type)
{
    const HXU::DvHeader& header = file.Header();
    const LONG frames = file.Order().FramesPerWave();
    const api::Images images = making.engine.Images();
    if (!(making.flags & hxicfFramesOnDemand))
        return images.Add(name, header.width, header.height, frames, Variant(type), making.flags);
    const auto storage = Make<CHxImageSetStorage>(CLSID_HxImageSetFileDv);
    storage->SetFrameGeometry(header.width, header.height, frames, type);
    storage->SetSourceObject(ComPtr<IUnknown>(making.plugin), reader, wave);
    storage->AnswerFailedReadsAsStorageCodes();
    return images.As<api::ImagesEx>().AddOverStorage(name, header.width, header.height, frames,
                                                     Variant(type), making.flags,
                                                     static_cast<IHxImageStorage*>(storage.Get()));
}

} // namespace

std::vector<api::Image> CreateDvChannelImages(const api::ImageSet& set, const DvSetFile& file,
                                              const SetImageMaking& making,
                                              const std::shared_ptr<DvFrameReader>& reader)
{
    const api::PixelType type = PixelTypeOf(file.Header());
    const api::SpatialCalib calibration = CalibrationOf(file, making);
    std::vector<api::Image> images;
    for (std::int32_t wave = 0; wave < file.Order().Waves(); ++wave) {
        const std::u16string label = DvChannelLabel(file, wave);
        const api::Image image =
            CreateImage(file, making, reader, wave, ChannelImageName(file.SetName(), label), type);
        // A null image is reported as a lack of memory, before anything is set on it.
        Require(image, kSetOutOfMemory);
        // Images are added in wave order, without gaps, because ReadAllPlanes uses the wave as the
        // index into this vector.
        images.push_back(image);
        image.SetTitle(label);
        image.SetDescription(label.empty() ? u"Image for set '" + file.SetName() + u"'"
                                           : u"Image for channel '" + label + u"' for set '" +
                                                 file.SetName() + u"'");
        if (calibration)
            image.SetSpatialCalibration(calibration);
        // ReadPlane raises samples under this same condition, so the two must agree: an image is
        // calibrated for raised samples exactly when its samples are raised.
        if (file.Header().IsSigned())
            CalibrateRaisedSigned(making, image, file.Header().BitDepth(), file.Path());
        SetRange(image, file.Header(), wave);
        if (file.Date())
            image.SetDate(kWholeImage, *file.Date());
        PlaceInSet(set, image, file, wave);
        DescribeChannel(image, file, wave, label);
        LabelFrames(image, file, wave);
    }
    return images;
}

} // namespace hx::imagesets
