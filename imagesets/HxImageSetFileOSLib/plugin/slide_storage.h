#pragma once

#include "common/errors/support_error_info.h"
#include "common/image_storage/image_storage.h"
#include "imagesets/HxImageSetFileOSLib/slide/opened_slide.h"
#include "interfaces/host/pixel_type.h"
#include "platform/com/object.h"

namespace hx::slides {

/// The source of a slide's image: regions of the level that fits the scale asked for, read
/// through the slide that the image was made of, whatever the plug-in has opened since.
class CHxImageSetFileOSStorage final
    : public Implements<HXU::CHxImageStorageForFilesImpl, HXU::CHxSupportErrorInfoImpl> {
public:
    /// `owner` is kept alive as long as the storage.
    CHxImageSetFileOSStorage(ComPtr<IUnknown> owner, std::shared_ptr<OpenedSlide> slide,
                             api::PixelType imageType);
    ~CHxImageSetFileOSStorage() override;

private:
    bool OpenStorage() override { return true; }
    LONG GetStorageCapabilities() override;
    ComPtr<IUnknown> GetStorageSource() override;
    HXU::StorageDimensions GetStorageDimensions() override;
    void GetResolutionLevels(HXU::ResolutionLevels& levels) override;
    HXU::ResolutionLevel GetLevelScale(HXU::LevelScale wanted, bool forRead) override;
    LONG ReadRegionData(void* data, const HXU::StorageRegion& region) override;

    HXU::ResolutionLevel LevelOf(std::size_t index) const;

    const ComPtr<IUnknown> owner_;
    const std::shared_ptr<OpenedSlide> slide_;
    const api::PixelType imageType_;
    /// A copy of the set's, which the image keeps as it was.
    const std::vector<SlideLevelRecord> levels_;
    std::size_t currentLevel_ = 0;
};

} // namespace hx::slides
