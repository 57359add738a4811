/*
 * Makes one host image for a set with resolution levels and gives the host a storage to fetch its
 * pixels from. OpenLargeImage takes the size from the set's resolutions and the pixel type from
 * one frame source, then weighs the size in bytes against a share of physical memory to pick the
 * flags. The storage gets its geometry and source before the image is made over it. Missing
 * resolutions or an empty list of frame sources fail the call, while a calibration that fails only
 * leaves the image uncalibrated.
 */
#include "imagesets/HxImageSetFileHxsLib/plugin/large_image.h"

#include "common/host_access/application.h"
#include "imagesets/HxImageSetFileHxsLib/plugin/level_regions.h"
#include "imagesets/HxImageSetFileHxsLib/plugin/set_frames.h"
#include "imagesets/HxImageSetFileHxsLib/storage/level_storage.h"
#include "imagesets/common/messages.h"
#include "interfaces/HxImageSetFileHxsLib/hxs.h"
#include "interfaces/host/images.h"
#include "interfaces/host/system_info.h"
#include "platform/automation/variant.h"

#include <cmath>

namespace hx::imagesets {
namespace {

/// Large images are shown from their files, never loaded whole, and made as other images of a
/// set are.
constexpr LONG kLargeImageFlags = hxicfFromFile | hxicfHidden | hxicfFramesOnDemand | 0x400;
constexpr double kDefaultThresholdPercent = 35;

/// The level of scale 1, else the position past the last level, which names no level.
LONG FullResolutionLevel(const api::SetResolutions& resolutions)
{
    const LONG count = resolutions.Count();
    for (LONG k = 0; k < count; ++k)
        if (resolutions.Item(k).Scale() == 1.0)
            return k;
    return count;
}

// Only the pixel type is taken from this entry, so when no level has scale 1, or that level lists
// no frame at index 0 of the other dimensions, the first source of the set serves instead.
const FrameSourceEntry& FullResolutionSource(const OpenedSet& opened)
{
    SetIndices location{};
    location[kUser1Kind] = FullResolutionLevel(opened.resolutions);
    if (const FrameSourceEntry* source = opened.record.FindFrameAt(location))
        return *source;
    Require(!opened.record.frameSources.empty(), kCorruptSetData, "the set file names no frame");
    return opened.record.frameSources.front();
}

bool ExceedsMemoryShare(std::int64_t bytes)
{
    Variant threshold = HXU::GetHostSetting(u"", u"Images", u"LargeImageViewerMemoryThreshold",
                                            Variant(kDefaultThresholdPercent));
    // The setting may come as another type, such as text, so it is converted first: `dblVal` holds
    // a number only in a VT_R8 variant.
    Check(VariantChangeType(&threshold, &threshold, 0, VT_R8));
    const double memory = api::SystemInfo::Create(CLSID_HxSystemInfo).Quantity(hxsqPhysicalMemory);
    return bytes > LargeImageLimit(memory, threshold.dblVal);
}

/// The set's own pixel size; nothing where it cannot be made.
api::SpatialCalib LevelCalibration(const OpenedSet& opened, const SetImageMaking& making)
{
    api::SpatialCalib shared;
    // A throw in here ends as a dropped result code. `shared` is assigned last, so the caller sees
    // a finished calibration or null, not one half filled.
    ToHResult([&] {
        const api::SetResolutions& resolutions = opened.resolutions;
        const api::SpatialCalib calibration =
            CreateSpatialCalibration(making.engine, making.parent);
        if (!calibration)
            return;
        calibration.SetName(opened.set.Name());
        calibration.SetScaleX(resolutions.XUnitsPerPixel());
        calibration.SetScaleY(resolutions.YUnitsPerPixel());
        calibration.SetUnit(resolutions.Unit());
        shared = RegisterCalibration(making.engine, calibration);
    });
    return shared;
}

} // namespace

std::int64_t LargeImageLimit(double memoryMiB, double percent)
{
    // For 16384 MiB and 35 percent this is 17179869184 * 0.35, cut down to 6012954214 bytes.
    return std::int64_t(memoryMiB * 1048576 * (percent / 100));
}

api::Image OpenLargeImage(const std::shared_ptr<OpenedSet>& opened, const SetImageMaking& making)
{
    const api::SetResolutions& resolutions = opened->resolutions;
    Require(resolutions, E_POINTER, "the set has no resolution levels");
    const LONG width = resolutions.NativeWidth();
    const LONG height = resolutions.NativeHeight();
    const api::PixelType type = PixelTypeOf(FullResolutionSource(*opened));
    LONG flags = making.flags | kLargeImageFlags;
    // The first factor is widened so that the product is 64-bit: 100000 by 80000 pixels of 24 bits
    // take 3 * 100000 * 80000 = 24000000000 bytes, too many for 32 bits.
    const std::int64_t bytes = std::int64_t(type.BitsPerPixel() / 8) * width * height;
    if (ExceedsMemoryShare(bytes))
        flags |= hxicfNeverLoadWhole;
    const std::u16string name = opened->set.Name();
    const api::SpatialCalib calibration = LevelCalibration(*opened, making);
    const auto storage = Make<CHxSetLevelStorage>(CLSID_HxImageSetFileHxs);
    storage->SetFrameGeometry(width, height, type);
    storage->SetSourceObject(ComPtr<IUnknown>(making.plugin), opened);
    const api::Image image = making.engine.Images().As<api::ImagesEx>().AddOverStorage(
        name, width, height, 1, Variant(type), flags, static_cast<IHxImageStorage*>(storage.Get()));
    Require(image, E_OUTOFMEMORY);
    image.SetName(u"");
    if (calibration)
        image.SetSpatialCalibration(calibration);
    return image;
}

} // namespace hx::imagesets
