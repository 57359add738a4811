/*
 * Answers a host image's requests for pixels from a shared OpenedSlide. GetLevelScale picks a
 * level for the wanted scale and leaves it in currentLevel_, and ReadRegionData then reads at that
 * level, so the order of these calls decides the resolution. Sizes and scales come from a copy of
 * the levels made at construction, while the pixels come through the slide itself.
 */
#include "imagesets/HxImageSetFileOSLib/plugin/slide_storage.h"

#include "interfaces/HxImageSetFileOSLib/os_set_file.types.h"

namespace hx::slides {
namespace {

// Regions of any rows and columns at fixed levels, and a bit that means nothing to a host.
constexpr LONG kCapabilities =
    hxiscReadRegions | hxiscPartialRows | hxiscPartialColumns | hxiscFixedLevels | 0x40;

} // namespace

// The level copy reads the member slide_, because the parameter has been moved from by then. This
// relies on slide_ being declared before levels_ in the class.
CHxImageSetFileOSStorage::CHxImageSetFileOSStorage(ComPtr<IUnknown> owner,
                                                   std::shared_ptr<OpenedSlide> slide,
                                                   api::PixelType imageType)
    : Implements(IID_IHxImageStorage, CLSID_HxImageSetFileOS),
      owner_(std::move(owner)),
      slide_(std::move(slide)),
      imageType_(std::move(imageType)),
      levels_(slide_->Set().levels)
{
    Require(imageType_, E_POINTER);
}

CHxImageSetFileOSStorage::~CHxImageSetFileOSStorage()
{
    Close();
}

// Without levels there is no scale to choose, so only plain region reads are offered;
// GetLevelScale would throw E_POINTER.
LONG CHxImageSetFileOSStorage::GetStorageCapabilities()
{
    return levels_.empty() ? hxiscReadRegions : kCapabilities;
}

ComPtr<IUnknown> CHxImageSetFileOSStorage::GetStorageSource()
{
    return ComPtr<IUnknown>(imageType_.Raw());
}

HXU::StorageDimensions CHxImageSetFileOSStorage::GetStorageDimensions()
{
    const SlideSetRecord& set = slide_->Set();
    return {set.boundsRight - set.boundsLeft + 1, set.boundsBottom - set.boundsTop + 1,
            set.frameCount / std::max(set.channelCount, 1)};
}

HXU::ResolutionLevel CHxImageSetFileOSStorage::LevelOf(std::size_t index) const
{
    const SlideLevelRecord& level = levels_[index];
    return {{level.scaleX, level.scaleY},
            level.width,
            level.height,
            level.blockWidth,
            level.blockHeight};
}

void CHxImageSetFileOSStorage::GetResolutionLevels(HXU::ResolutionLevels& levels)
{
    for (std::size_t i = 0; i < levels_.size(); ++i)
        levels.push_back(LevelOf(i));
}

// With level scales 1, 4 and 16, a request of 5 by 5 gets the level of scale 4, and 20 by 5 gets
// it too, since both directions must fit. A request below 1 gets the finest level.
HXU::ResolutionLevel CHxImageSetFileOSStorage::GetLevelScale(HXU::LevelScale wanted, bool)
{
    Require(!levels_.empty(), E_POINTER);
    // Levels come finest first: the coarsest that is as fine as the request both ways.
    std::size_t chosen = 0;
    while (chosen + 1 < levels_.size() && wanted.x >= levels_[chosen + 1].scaleX &&
           wanted.y >= levels_[chosen + 1].scaleY)
        ++chosen;
    currentLevel_ = chosen;
    return LevelOf(chosen);
}

LONG CHxImageSetFileOSStorage::ReadRegionData(void* data, const HXU::StorageRegion& region)
{
    // A slide of one level is read by region too, never as a whole level.
    const HXU::tCHxRect<LONG>& area = region.area;
    auto* target = static_cast<std::uint8_t*>(data);
    // Frames lie one after another at 3 bytes a pixel, so 256 by 256 pixels advance the target by
    // 196608 bytes. Starting from a size_t keeps the product out of LONG arithmetic. Each frame is
    // filled from the same area, as the slide's read takes no frame.
    const std::size_t frameBytes = std::size_t(3) * area.Width() * area.Height();
    for (LONG frame = 0; frame < region.frameCount; ++frame, target += frameBytes)
        slide_->ReadRegion(currentLevel_, area.left, area.top, area.right, area.bottom, target);
    return 0;
}

} // namespace hx::slides
