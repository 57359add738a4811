#pragma once

#include "common/objects/operator.h"
#include "host/images/image_model.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_storage.h"

#include <atomic>

namespace hx::host {

/// An image as the host's other objects see it.
class HostImage
    : public Implements<HXU::CHxOperator<IHxImage>, ImplementedThrough<HostImage, IHxImage>> {
public:
    static constexpr IID kImplementationIid = Guid("71B61E20-E881-11D2-A9A1-0050040ABF1C");

    /// Throws unless the object is one of the host's images.
    static ComPtr<HostImage> Of(IUnknown* object);

    /// The image of the item or of its nearest ancestor that has one; otherwise null.
    static ComPtr<HostImage> Nearest(api::ObjMgrItem item);

    ImageModel& Model() { return model_; }

    /// IHxImage::put_Name.
    virtual void SetName(std::u16string_view name) = 0;
    /// Takes the name, and leaves the item to be given it: for a new image, whose item is given
    /// it as it is made.
    virtual const CompactText& KeepName(std::u16string_view name) = 0;
    /// IHxImageEx's, for the list that makes an image over a storage.
    virtual HRESULT AttachStorage(IHxImageStorage* storage) = 0;

    /// Tells whoever follows the image that pixels of a frame were written.
    void AnnouncePixels(int frame) { AnnouncePixels(std::span(&frame, 1)); }
    void AnnouncePixels(std::span<const int> frames);
    /// Tells whoever follows the image that it has more or fewer frames.
    void AnnounceFrameCount() { FireObjectNotify(kIdFrameCount); }

    /// Notes that a set that keeps an index of its many images places this one, and tells whether
    /// such a set had placed it before. One that none had is in none of them, and need not be
    /// looked for.
    bool NotePlacedAmongMany() { return std::exchange(placedAmongMany_, true); }

    /// Objects of the image's frames that no caller holds, each kept with the one reference that
    /// it owns to serve the next of its kind that is asked for: libraries label millions of frames
    /// one after the other, and let go of each object at once.
    struct SpareFrameObjects {
        SpareFrameObjects() = default;
        SpareFrameObjects(const SpareFrameObjects&) = delete;
        SpareFrameObjects& operator=(const SpareFrameObjects&) = delete;
        ~SpareFrameObjects();

        std::atomic<IHxFrame*> frame = nullptr;
        std::atomic<IHxAttributes*> attributes = nullptr;
    };
    SpareFrameObjects& Spares() { return spares_; }

protected:
    explicit HostImage(FrameStore frames);

    bool modified_ = false;
    /// Beside the other flags, where the layout leaves room: a file may make a great many images.
    bool visible_ = true;

private:
    bool placedAmongMany_ = false;
    friend class ImageList;
    static constexpr std::uint32_t kUnlisted = std::uint32_t(-1);

    /// Where the image stands in the order of its list, if it is listed.
    std::uint32_t listedAt_ = kUnlisted;
    ImageModel model_;
    SpareFrameObjects spares_;
};

} // namespace hx::host
