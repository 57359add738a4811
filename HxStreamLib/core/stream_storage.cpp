/*
 * Serves whole frames of the stream's open file as an image storage. OpenStorage fixes the size,
 * the frame plan and the bytes per frame, and later calls answer from these, so it must succeed
 * first.
 */
#include "HxStreamLib/core/stream_storage.h"

#include "HxStreamLib/core/host_services.h"
#include "platform/base/numeric.h"

namespace hx::stream {

StreamStorage::StreamStorage(StreamSession& session, IUnknown& stream)
    : StreamFacet(stream), session_(session), format_(session.Format())
{
}

bool StreamStorage::OpenStorage()
{
    if (format_.Traits().storage == StorageSupport::None || !session_.IsReadable())
        return false;
    const StreamState& stream = format_.State();
    output_ = ComputeOutputSize(stream.layout, stream.extent.output, stream.settings.previewMode);
    frames_ = session_.PlanFrames();
    frameBytes_ = CheckedProduct<std::size_t>(output_.width, output_.height, output_.channels,
                                              stream.layout.SampleBytes());
    // Comes after the steps that can throw, so a failed open leaves no hold behind; CloseStorage
    // lets go, and does nothing where no hold was taken.
    if (format_.Traits().storage == StorageSupport::FramesOnDemand)
        session_.HoldFileOpen();
    return true;
}

void StreamStorage::CloseStorage()
{
    session_.ReleaseFile();
}

LONG StreamStorage::GetStorageCapabilities()
{
    return format_.Traits().storage == StorageSupport::FramesOnDemand ? hxiscReadRegions
                                                                      : hxiscNone;
}

ComPtr<IUnknown> StreamStorage::GetStorageSource()
{
    return PixelTypeOf(format_.State().layout, output_.channels).Raw();
}

HXU::StorageDimensions StreamStorage::GetStorageDimensions()
{
    return {output_.width, output_.height, frames_.Count()};
}

LONG StreamStorage::ReadRegionData(void* data, const HXU::StorageRegion& region)
{
    // The stream itself may be closed by now: the hold keeps the file readable.
    Require(session_.IsReadable(), kNotOpen);
    Require(region.area.Width() == output_.width && region.area.Height() == output_.height,
            E_INVALIDARG);
    StreamState& stream = format_.State();
    auto* pixels = static_cast<std::uint8_t*>(data);
    // Frames lie one after another without gaps: at 512 by 512, 3 channels and 2 bytes a sample,
    // pixels moves on by 1572864 bytes each time.
    for (LONG i = 0; i < region.frameCount; ++i, pixels += frameBytes_) {
        stream.currentFrame = frames_.At(region.frame + i).streamFrame;
        RunHook(kReadFailed, [&] {
            format_.SeekFrame(stream.currentFrame);
            FrameTarget target(stream.layout, output_, {pixels, frameBytes_});
            format_.ReadFrameData(target);
        });
    }
    return 0;
}

} // namespace hx::stream
