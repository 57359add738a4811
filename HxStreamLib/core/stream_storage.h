#pragma once

#include "HxStreamLib/core/frame_plan.h"
#include "HxStreamLib/core/stream_facet.h"
#include "HxStreamLib/core/stream_session.h"
#include "common/image_storage/image_storage.h"

namespace hx::stream {

/// A stream's IHxImageStorage: whole frames, with the pixels that Read would give. The size and the
/// frames are those that the stream had when the storage was opened.
class StreamStorage final : public StreamFacet<HXU::CHxImageStorageForFilesImpl> {
public:
    StreamStorage(StreamSession& session, IUnknown& stream);

private:
    bool OpenStorage() override;
    void CloseStorage() override;
    LONG GetStorageCapabilities() override;
    ComPtr<IUnknown> GetStorageSource() override;
    HXU::StorageDimensions GetStorageDimensions() override;
    LONG ReadRegionData(void* data, const HXU::StorageRegion& region) override;

    StreamSession& session_;
    StreamFormat& format_;
    OutputGeometry output_;
    FramePlan frames_{0, 0};
    std::size_t frameBytes_ = 0;
};

} // namespace hx::stream
