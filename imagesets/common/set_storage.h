#pragma once

#include "common/errors/support_error_info.h"
#include "common/image_storage/image_storage.h"
#include "interfaces/host/pixel_type.h"
#include "platform/com/object.h"

#include <memory>

namespace hx::imagesets {

/// The frames of one opened source of a plug-in: a file, a folder or a set of tiles. Its storages
/// share it, so it lives as long as any image that reads from it.
class SetFrameReader {
public:
    /// Fills `frames` with `count` whole frames of a channel's image from `first` on, each right
    /// after the one before.
    virtual void ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames) = 0;

    /// Whether ReadFrames writes every byte of `frames` when it succeeds, black where it has no
    /// pixels, so that the host need not clear them first.
    virtual bool WritesWholeFrames() const { return false; }

protected:
    ~SetFrameReader() = default;
};

/// The storage behind each image that a plug-in makes: whole frames of one channel, one at a time,
/// read when the host asks for them. It serves whole frames only: it claims no region capability,
/// so the host asks for no smaller area. It opens while it has frames and a reader, and closing
/// gives the reader back, so a closed storage never reads again.
class CHxImageSetStorage final
    : public Implements<HXU::CHxImageStorageForFilesImpl, HXU::CHxSupportErrorInfoImpl> {
public:
    /// Failures are reported for the plug-in class `clsid`.
    explicit CHxImageSetStorage(REFCLSID clsid);
    ~CHxImageSetStorage() override;

    /// The line bytes follow from the type's bits per pixel.
    void SetFrameGeometry(LONG width, LONG height, LONG frames, const api::PixelType& type);

    /// `owner` is the plug-in object, held so that it outlives its images.
    void SetSourceObject(ComPtr<IUnknown> owner, std::shared_ptr<SetFrameReader> reader,
                         LONG channel);

    /// Makes a failed read answer the host as a storage failure, 0x80030000 with the identifier of
    /// the message raised, rather than as the message's own code.
    void AnswerFailedReadsAsStorageCodes() { storageCodes_ = true; }

    LONG Channel() const { return channel_; }
    LONG LineBytes() const { return lineBytes_; }
    /// The bytes of all frames.
    std::int64_t ByteSize() const;

private:
    bool OpenStorage() override;
    void CloseStorage() override;
    LONG GetStorageCapabilities() override;
    ComPtr<IUnknown> GetStorageSource() override;
    HXU::StorageDimensions GetStorageDimensions() override;
    LONG ReadRegionData(void* data, const HXU::StorageRegion& region) override;

    ComPtr<IUnknown> owner_;
    std::shared_ptr<SetFrameReader> reader_;
    api::PixelType type_;
    LONG width_ = 0;
    LONG height_ = 0;
    LONG frames_ = 0;
    LONG lineBytes_ = 0;
    LONG channel_ = 0;
    bool storageCodes_ = false;
};

} // namespace hx::imagesets
