#pragma once

#include "host/images/pixels/frame_store.h"
#include "interfaces/host/image_storage.h"

#include <optional>

namespace hx::host {

/// An image's use of a storage, which stays open for as long as this lives.
class StorageSource {
public:
    /// Of no storage.
    StorageSource() = default;
    /// Throws unless the storage opens and can deliver frames of the store's size.
    StorageSource(api::ImageStorage storage, const FrameStore& frames);
    /// The storage's use passes to the new source; the old one then holds none.
    StorageSource(StorageSource&& other) noexcept;
    /// Ends the use of this source's storage first.
    StorageSource& operator=(StorageSource&& other) noexcept;
    StorageSource(const StorageSource&) = delete;
    StorageSource& operator=(const StorageSource&) = delete;
    ~StorageSource();

    /// Whether it uses a storage.
    explicit operator bool() const { return bool(storage_); }

    const api::ImageStorage& Storage() const { return storage_; }

    /// Whether the storage reads parts of frames, or reduced levels of them.
    bool ReadsAreas() const;
    bool HasLevels() const;

    /// The scales of the level that the storage's level search `command` (hxiscfLevelForScale,
    /// hxiscfFirstLevelAtLeast) answers for `ratio`; nothing when it answers none.
    std::optional<HXU::tCHxPoint<double>> LevelScale(ULONG command,
                                                     HXU::tCHxPoint<double> ratio) const;

    /// Whether ReadFrame writes every pixel of its target, so that the target need not be cleared.
    bool WritesWholeFrames() const;

    /// Leaves a frame that the storage does not have black.
    void ReadFrame(int frame, const Plane& target) const;

    /// The pixels of an area of a frame, one from the middle of each cell of the ratio. Only the
    /// area is read, at the level that the storage picks for the ratio; a frame that the storage
    /// does not have is black.
    Plane ReadArea(int frame, const PixelRect& area, HXU::tCHxPoint<double> ratio,
                   const PixelFormat& format) const;

private:
    api::ImageStorage storage_;
    LONG capabilities_ = 0;
    PixelRect bounds_;
    LONG frameCount_ = 0;
};

} // namespace hx::host
