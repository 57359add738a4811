#include "imagesets/HxImageSetFileHxsLib/storage/level_storage.h"

#include "imagesets/HxImageSetFileHxsLib/reader/added_frames.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/set_positions.h"
#include "platform/base/numeric.h"

#include <cmath>
#include <limits>

namespace hx::imagesets {
namespace {

/// Capabilities of a storage of levels: rectangles of any rows and columns of fixed levels, and
/// the host's bit 0x40.
constexpr LONG kLevelCapabilities =
    hxiscReadRegions | hxiscPartialRows | hxiscPartialColumns | hxiscFixedLevels | 0x40;

/// A resolution asked for passes a level of equal resolution, whatever the rounding of the scale
/// that it came as.
constexpr double kResolutionTolerance = 1e-9;

/// The native side at a resolution; 0 for one longer than a side can be.
std::int32_t SideAt(LONG native, double resolution)
{
    const double side = std::ceil(native * resolution - kResolutionTolerance);
    return side <= std::numeric_limits<std::int32_t>::max() ? std::int32_t(side) : 0;
}

/// Each level as large as the native size at its resolution; where the set gives no native size,
/// or one that the level cannot have, as its grid of tiles, or for a level of one frame, as that
/// frame.
void SizeLevels(std::vector<ResolutionLevelEntry>& levels, const OpenedSet& opened)
{
    const LONG nativeWidth = opened.resolutions ? opened.resolutions.NativeWidth() : 0;
    const LONG nativeHeight = opened.resolutions ? opened.resolutions.NativeHeight() : 0;
    for (ResolutionLevelEntry& level : levels) {
        if (nativeWidth > 0 && nativeHeight > 0) {
            level.width = SideAt(nativeWidth, level.xResolution);
            level.height = SideAt(nativeHeight, level.yResolution);
        }
        if (level.width > 0 && level.height > 0)
            continue;
        SetIndices location{};
        location[kUser1Kind] = level.index;
        if (const FrameSourceEntry* source = opened.record.FindFrameAt(location)) {
            level.width = source->xSize;
            level.height = source->ySize;
        }
    }
}

} // namespace

CHxSetLevelStorage::CHxSetLevelStorage(REFCLSID clsid) : Implements(IHxImageStorage::kIid, clsid) {}

CHxSetLevelStorage::~CHxSetLevelStorage()
{
    if (IsOpen())
        Close();
}

void CHxSetLevelStorage::SetFrameGeometry(LONG width, LONG height, const api::PixelType& type)
{
    Require(type, E_POINTER);
    pixelBytes_ = type.BitsPerPixel() / 8;
    lineBytes_ = Narrow<LONG>(CheckedProduct(pixelBytes_, width));
    width_ = width;
    height_ = height;
    type_ = type;
}

void CHxSetLevelStorage::SetSourceObject(ComPtr<IUnknown> owner, std::shared_ptr<OpenedSet> set)
{
    owner_ = std::move(owner);
    set_ = std::move(set);
    regions_ = std::make_unique<LevelRegions>(set_);
    levels_ = set_->record.Levels();
    SizeLevels(levels_, *set_);
    Require(!levels_.empty(), kCorruptSetHeader, "the set has no resolution levels");
    current_ = levels_.back();
}

bool CHxSetLevelStorage::OpenStorage()
{
    return width_ > 0 && height_ > 0 && regions_;
}

void CHxSetLevelStorage::CloseStorage()
{
    if (regions_)
        regions_->Close();
    regions_.reset();
    owner_ = nullptr;
}

LONG CHxSetLevelStorage::GetStorageCapabilities()
{
    return kLevelCapabilities;
}

ComPtr<IUnknown> CHxSetLevelStorage::GetStorageSource()
{
    return type_.Raw();
}

ComPtr<IUnknown> CHxSetLevelStorage::GetStorageOwner()
{
    return set_ && set_->set ? ComPtr<IUnknown>(set_->set.Raw()) : nullptr;
}

HXU::StorageDimensions CHxSetLevelStorage::GetStorageDimensions()
{
    return {width_, height_, 1};
}

void CHxSetLevelStorage::RefreshLevels()
{
    Require(set_ && set_->resolutions, E_POINTER, "the set has no resolution levels");
    if (std::size_t(set_->resolutions.Count()) == levels_.size())
        return;
    FrameFileReader frames;
    RefreshFrameIndex(*set_, frames);
    std::vector<ResolutionLevelEntry> levels = set_->record.Levels();
    SizeLevels(levels, *set_);
    Require(!levels.empty(), kCorruptSetHeader, "the set has no resolution levels");
    levels_ = std::move(levels);
    // The tiles that scan positions placed are found again.
    if (regions_)
        regions_ = std::make_unique<LevelRegions>(set_);
}

HXU::ResolutionLevel CHxSetLevelStorage::Describe(const ResolutionLevelEntry& level) const
{
    return {.scale = {1 / level.xResolution, 1 / level.yResolution},
            .width = level.width,
            .height = level.height,
            .tileWidth = level.tileWidth,
            .tileHeight = level.tileHeight};
}

void CHxSetLevelStorage::GetResolutionLevels(HXU::ResolutionLevels& levels)
{
    RefreshLevels();
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level)
        levels.push_back(Describe(*level));
}

HXU::ResolutionLevel CHxSetLevelStorage::GetLevelScale(HXU::LevelScale wanted, bool)
{
    // The resolutions ascend: the finest level that is no finer than asked for, else the
    // coarsest.
    const double x = 1 / wanted.x;
    const double y = 1 / wanted.y;
    auto chosen = levels_.begin();
    for (auto level = levels_.begin(); level != levels_.end(); ++level) {
        if (x < level->xResolution * (1 - kResolutionTolerance) ||
            y < level->yResolution * (1 - kResolutionTolerance))
            break;
        chosen = level;
    }
    current_ = *chosen;
    return Describe(current_);
}

bool CHxSetLevelStorage::AlignRegion(HXU::StorageRegion& region, LONG,
                                     const HXU::tCHxRect<LONG>& limit)
{
    // Tiles may be as wide as a level can be, so their edges are found in 64 bits.
    const std::int64_t tw = current_.tileWidth;
    const std::int64_t th = current_.tileHeight;
    if (current_.tileCount < 2 || tw <= 0 || th <= 0)
        return true;
    HXU::tCHxRect<LONG>& area = region.area;
    area = {LONG(std::max<std::int64_t>(tw * (area.left / tw), limit.left)),
            LONG(std::max<std::int64_t>(th * (area.top / th), limit.top)),
            LONG(std::min<std::int64_t>(tw * ((tw + area.right) / tw) - 1, limit.right)),
            LONG(std::min<std::int64_t>(th * ((th + area.bottom) / th) - 1, limit.bottom))};
    return true;
}

LONG CHxSetLevelStorage::ReadRegionData(void* data, const HXU::StorageRegion& region)
{
    Require(regions_, hxheWrongState);
    Require(region.frame == 0 && region.frameCount <= 1, E_INVALIDARG,
            "a set of levels has one frame");
    const PixelArea area{region.area.left, region.area.top, region.area.right, region.area.bottom};
    const std::size_t bytes = CheckedProduct<std::size_t>(area.Width(), area.Height(), pixelBytes_);
    regions_->Read(current_, area, std::size_t(pixelBytes_),
                   {static_cast<std::uint8_t*>(data), bytes});
    return 0;
}

} // namespace hx::imagesets
