// The host images of a slide: one RGB image per channel of its set, each over a storage that
// reads regions of the slide, named after the slide and calibrated in micrometres.

#include "imagesets/HxImageSetFileOSLib/plugin/os_set_file.h"
#include "imagesets/HxImageSetFileOSLib/plugin/slide_storage.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/images.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

namespace hx::slides {
namespace {

constexpr LONG kWholeImage = -3;
constexpr LONG kHasLevels = 0x8000000;

// The guard on an empty title comes first because front() needs a character. A title "12_a"
// becomes "_12_a", while "a12" and an empty title pass unchanged.
std::u16string ImageName(const SlideSetRecord& set)
{
    const std::u16string title = FromUtf8(set.title);
    // A name that starts with a digit cannot be a script's name.
    const bool digitFirst = !title.empty() && IsDigit(title.front());
    return digitFirst ? std::u16string(u"_").append(title) : title;
}

// Describes 8-bit unsigned RGB with three components, the packed layout that the storage's reads
// write. An Error from creating or defining the type reaches the caller as kSetOutOfMemory,
// whatever its own code was.
api::PixelType SlideImageType()
{
    try {
        const auto type = api::PixelType::Create(CLSID_HxImageType);
        type.Define(hxpsUnsigned, hxpcRGB, 8, 3);
        return type;
    } catch (const Error&) {
        Throw(imagesets::kSetOutOfMemory, "There is no imaging object.");
    }
}

} // namespace

// An Error while the calibration is created gives null, and BuildSetImages then leaves its images
// uncalibrated instead of failing the load. Errors from the setters or from registration lie
// outside the try and do propagate.
api::SpatialCalib CHxImageSetFileOS::Calibration(const SlideSetRecord& record) const
{
    api::SpatialCalib calibration;
    try {
        calibration = imagesets::CreateSpatialCalibration(Engine(), ParentObject());
    } catch (const Error&) {
        return nullptr;
    }
    calibration.SetName(FromUtf8(record.title));
    calibration.SetScaleX(record.pixelSizeX);
    calibration.SetScaleY(record.pixelSizeY);
    calibration.SetUnit(hxluMicrometer);
    return imagesets::RegisterCalibration(Engine(), calibration);
}

// `set` may be null: the images are then built and returned without being added to a set or having
// a loaded size reported.
std::vector<api::Image> CHxImageSetFileOS::BuildSetImages(const std::shared_ptr<OpenedSlide>& slide,
                                                          const api::ImageSet& set, LONG flags)
{
    SlideSetRecord& record = slide->Set();
    // Frames are shared out over the channels, so 6 frames in 2 channels give 3 per image. The max
    // keeps a channel count of 0 from dividing by zero; the loop below then builds nothing.
    const LONG frames = record.frameCount / std::max(record.channelCount, 1);
    const api::PixelType type = SlideImageType();
    if (record.levelCount > 1)
        flags |= hxicfNeverLoadWhole;
    const api::SpatialCalib calibration = Calibration(record);
    flags |= hxicfFromFile | hxicfHidden | hxicfFramesOnDemand;
    const auto images = Engine().Images().As<api::ImagesEx>();

    std::vector<api::Image> built;
    for (LONG channel = 0; channel < record.channelCount; ++channel) {
        const std::u16string name = ImageName(record);
        // The storage shares ownership of the slide and holds a reference to the plug-in, so an
        // image stays readable after the plug-in has opened another slide.
        const auto storage = Make<CHxImageSetFileOSStorage>(
            ComPtr<IUnknown>(static_cast<IHxImageSetFileOS*>(this)), slide, type);
        // The right and bottom bounds are inclusive, hence the + 1: a left of 100 and a right of
        // 1099 make 1000 columns. The storage's GetStorageDimensions computes the same sizes and
        // has to stay in step.
        api::Image image = images.AddOverStorage(name, record.boundsRight - record.boundsLeft + 1,
                                                 record.boundsBottom - record.boundsTop + 1, frames,
                                                 Variant(type.Raw()), flags,
                                                 static_cast<IHxImageStorage*>(storage.Get()));
        Require(image, imagesets::kSetOutOfMemory, "The host made no image.");
        // Tests the flag and not the level count, so an image whose caller passed
        // hxicfNeverLoadWhole is marked as well.
        if (flags & hxicfNeverLoadWhole)
            image.As<api::ImageEx>().SetFlags(Variant(kWholeImage), kHasLevels, kHasLevels);
        image.SetName(name);
        if (calibration)
            image.SetSpatialCalibration(calibration);
        if (set)
            AddToSet(set, record, image, channel);
        built.push_back(std::move(image));
    }
    // All frames of all channels count as loaded here, although their pixels are read later on
    // demand. An exception in the loop leaves the former count in place.
    record.loadedFrames = record.frameCount;
    if (set)
        set.SetLoadedSize(record.frameCount, 0);
    return built;
}

void CHxImageSetFileOS::AddToSet(const api::ImageSet& set, const SlideSetRecord& record,
                                 const api::Image& image, LONG channel) const
{
    // Z gets an extent only when the set has more than one plane, while the location below names Z
    // 0 in both cases. Each image covers one channel and is placed at its own channel index.
    const api::ImageSetExtents extents =
        record.dimension1Count > 1
            ? imagesets::MakeExtents({{hxsdZ, record.dimension1Count}, {hxsdChannel, 1}})
            : imagesets::MakeExtents({{hxsdChannel, 1}});
    const api::ImageSetLocations locations =
        imagesets::MakeLocations({{hxsdZ, 0}, {hxsdChannel, channel}});
    set.AddImage(image, extents, locations);
    locations.Clear();
}

} // namespace hx::slides
