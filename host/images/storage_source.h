#pragma once

#include "host/images/pixels/frame_store.h"
#include "interfaces/host/image_storage.h"

namespace hx::host {

/// An image's use of a storage, which stays open for as long as this lives.
class StorageSource {
public:
    /// Throws unless the storage opens and can deliver frames of the store's size.
    StorageSource(api::ImageStorage storage, const FrameStore& frames);
    StorageSource(const StorageSource&) = delete;
    StorageSource& operator=(const StorageSource&) = delete;
    ~StorageSource();

    const api::ImageStorage& Storage() const { return storage_; }

    /// Leaves a frame that the storage does not have as it is.
    void ReadFrame(int frame, const Plane& target) const;

private:
    api::ImageStorage storage_;
    LONG frameCount_ = 0;
};

} // namespace hx::host
