#pragma once

#include "common/errors/support_error_info.h"
#include "common/image_storage/image_storage.h"
#include "imagesets/HxImageSetFileHxsLib/plugin/level_regions.h"
#include "interfaces/host/pixel_type.h"
#include "platform/com/object.h"

namespace hx::imagesets {

/// The storage behind the one image of a set whose frames are the fields of resolution levels.
/// The host asks it for rectangles of the level that suits the scale it wants, aligned to whole
/// tiles; each read touches only the tiles that meet its rectangle.
class CHxSetLevelStorage final
    : public Implements<HXU::CHxImageStorageForFilesImpl, HXU::CHxSupportErrorInfoImpl> {
public:
    explicit CHxSetLevelStorage(REFCLSID clsid);
    ~CHxSetLevelStorage() override;

    /// The size of the full-resolution level; the line bytes follow from the type's bits per
    /// pixel.
    void SetFrameGeometry(LONG width, LONG height, const api::PixelType& type);
    /// `owner` is the plug-in object, held so that it outlives the image.
    void SetSourceObject(ComPtr<IUnknown> owner, std::shared_ptr<OpenedSet> set);

    LONG LineBytes() const { return lineBytes_; }

private:
    bool OpenStorage() override;
    void CloseStorage() override;
    LONG GetStorageCapabilities() override;
    ComPtr<IUnknown> GetStorageSource() override;
    ComPtr<IUnknown> GetStorageOwner() override;
    HXU::StorageDimensions GetStorageDimensions() override;
    void GetResolutionLevels(HXU::ResolutionLevels& levels) override;
    HXU::ResolutionLevel GetLevelScale(HXU::LevelScale wanted, bool forRead) override;
    bool AlignRegion(HXU::StorageRegion& region, LONG maxFrames,
                     const HXU::tCHxRect<LONG>& limit) override;
    LONG ReadRegionData(void* data, const HXU::StorageRegion& region) override;

    /// The levels and the frames of the set again, when the host's resolutions have as many levels
    /// no longer.
    void RefreshLevels();
    HXU::ResolutionLevel Describe(const ResolutionLevelEntry& level) const;

    ComPtr<IUnknown> owner_;
    std::shared_ptr<OpenedSet> set_;
    std::unique_ptr<LevelRegions> regions_;
    api::PixelType type_;
    LONG width_ = 0;
    LONG height_ = 0;
    LONG lineBytes_ = 0;
    LONG pixelBytes_ = 0;
    /// From the coarsest to the finest.
    std::vector<ResolutionLevelEntry> levels_;
    ResolutionLevelEntry current_;
};

} // namespace hx::imagesets
