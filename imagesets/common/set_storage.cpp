#include "imagesets/common/set_storage.h"

#include "imagesets/common/messages.h"

#include "platform/base/numeric.h"

namespace hx::imagesets {

CHxImageSetStorage::CHxImageSetStorage(REFCLSID clsid) : Implements(IHxImageStorage::kIid, clsid) {}

CHxImageSetStorage::~CHxImageSetStorage()
{
    if (IsOpen())
        Close();
}

void CHxImageSetStorage::SetFrameGeometry(LONG width, LONG height, LONG frames,
                                          const api::PixelType& type)
{
    Require(type, E_POINTER);
    lineBytes_ = Narrow<LONG>(CheckedProduct(type.BitsPerPixel() / 8, width));
    width_ = width;
    height_ = height;
    frames_ = frames;
    type_ = type;
}

void CHxImageSetStorage::SetSourceObject(ComPtr<IUnknown> owner,
                                         std::shared_ptr<SetFrameReader> reader, LONG channel)
{
    owner_ = std::move(owner);
    reader_ = std::move(reader);
    channel_ = channel;
}

std::int64_t CHxImageSetStorage::ByteSize() const
{
    return CheckedProduct(lineBytes_, height_, frames_);
}

bool CHxImageSetStorage::OpenStorage()
{
    return frames_ > 0 && reader_;
}

void CHxImageSetStorage::CloseStorage()
{
    reader_.reset();
    owner_ = nullptr;
}

LONG CHxImageSetStorage::GetStorageCapabilities()
{
    const bool whole = reader_ && reader_->WritesWholeFrames();
    return whole ? hxiscReadRegions | hxiscWritesWholeRegions : hxiscReadRegions;
}

ComPtr<IUnknown> CHxImageSetStorage::GetStorageSource()
{
    return type_.Raw();
}

HXU::StorageDimensions CHxImageSetStorage::GetStorageDimensions()
{
    return {width_, height_, frames_};
}

LONG CHxImageSetStorage::ReadRegionData(void* data, const HXU::StorageRegion& region)
{
    Require(reader_, E_UNEXPECTED);
    // Frames are read whole: a caller that asks for less has room for less than is written.
    Require(region.area == HXU::tCHxRect<LONG>{0, 0, width_ - 1, height_ - 1}, E_INVALIDARG,
            "Only whole frames can be read.");
    const auto bytes = CheckedProduct<std::size_t>(lineBytes_, height_, region.frameCount);
    try {
        reader_->ReadFrames(channel_, region.frame, region.frameCount,
                            {static_cast<std::uint8_t*>(data), bytes});
    } catch (const Error& error) {
        // The host passes the code on to the user, and only the plug-in knows its message and
        // what the reader added to it, such as the file that did not open: the text goes with
        // the storage's code too.
        ReportError(error, 0);
        const auto id = WORD(error.Code() & 0xFFFF);
        if (storageCodes_ && error.Code() == SetMessageCode(id))
            return id;
        throw;
    }
    return 0;
}

} // namespace hx::imagesets
