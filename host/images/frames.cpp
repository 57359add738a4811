/*
 * Serves single frames and lists of frames to callers as thin objects that hold a counted image
 * and frame numbers, and read or write the image's model on each call. Reads go through Known,
 * which falls back on a default without keeping anything, and writes go through Info, which
 * reaches the columns to be changed. A Frame that is let go of may be parked in the image's spare
 * slot by KeepForReuse, and MakeFrame takes it from there and aims it anew before it makes
 * another.
 */
#include "host/images/frames.h"

#include "common/values/arrays.h"
#include "host/images/attributes.h"
#include "host/objects/service.h"
#include "interfaces/host/errors.h"

namespace hx::host {
namespace {

class Frame final : public Service<IHxFrame> {
public:
    Frame(HostImage& image, int index) : image_(&image), index_(index) {}

    /// Makes a kept object a frame of `image`.
    void Aim(HostImage& image, int index)
    {
        image_ = &image;
        index_ = index;
    }

    HRESULT get_Image(IHxImage** value) override
    {
        return Guarded(kIdImage, [&] { image_.CopyTo(value); });
    }

    HRESULT get_Index(LONG* value) override
    {
        return Guarded(kIdIndex, [&] { Out(value) = index_; });
    }

    HRESULT get_Attributes(IHxAttributes** value) override
    {
        return Guarded(kIdAttributes, [&] { MakeFrameAttributes(*image_, index_).CopyTo(value); });
    }

    HRESULT get_Time(DATE* value) override
    {
        return Guarded(kIdTime, [&] { Out(value) = Known(&FrameInfos::times); });
    }

    HRESULT put_Time(DATE value) override
    {
        return Guarded(kIdTime, [&] { Info().times.At(index_) = value; });
    }

    HRESULT get_X(double* value) override
    {
        // A coordinate that was not given reads as 0, the same as one that was given as 0;
        // get_HasXY tells the two apart.
        return Guarded(kIdX, [&] { Out(value) = Known(&FrameInfos::xs).value_or(0); });
    }

    HRESULT put_X(double value) override
    {
        return Guarded(kIdX, [&] { Info().xs.At(index_) = value; });
    }

    HRESULT get_Y(double* value) override
    {
        return Guarded(kIdY, [&] { Out(value) = Known(&FrameInfos::ys).value_or(0); });
    }

    HRESULT put_Y(double value) override
    {
        return Guarded(kIdY, [&] { Info().ys.At(index_) = value; });
    }

    HRESULT get_Z(double* value) override
    {
        return Guarded(kIdZ, [&] { Out(value) = Known(&FrameInfos::zs).value_or(0); });
    }

    HRESULT put_Z(double value) override
    {
        return Guarded(kIdZ, [&] { Info().zs.At(index_) = value; });
    }

    HRESULT get_HasXY(VARIANT_BOOL* value) override
    {
        return Guarded(kIdHasXY, [&] {
            // One coordinate of the two is enough, so a frame given X alone has XY and reads 0 for
            // its Y.
            Out(value) = ToVariantBool(Known(&FrameInfos::xs) || Known(&FrameInfos::ys));
        });
    }

    HRESULT get_HasZ(VARIANT_BOOL* value) override
    {
        return Guarded(kIdHasZ,
                       [&] { Out(value) = ToVariantBool(Known(&FrameInfos::zs).has_value()); });
    }

    HRESULT get_PseudoColor(IHxPseudoColor** value) override
    {
        return Guarded(kIdPseudoColor, [&] { Known(&FrameInfos::pseudoColors).CopyTo(value); });
    }

    HRESULT put_PseudoColor(IHxPseudoColor* value) override
    {
        return Guarded(kIdPseudoColor, [&] { Info().pseudoColors.At(index_) = value; });
    }

    // A hold is not needed, since a view holds its frame and the frames read last are cached; a
    // withdrawn one lets the frame leave the cache.
    HRESULT Hold(double priority) override
    {
        return Guarded(kIdHold, [&] {
            if (priority < 0)
                image_->Model().Frames().Release(index_);
        });
    }

private:
    /// The image keeps one object for the next frame; it lets go of the image meanwhile, so as not
    /// to keep it, and is destroyed with it.
    bool KeepForReuse() noexcept override
    {
        // A parked object has no image. When the image releases its spare at its own end, the
        // object finds none here and is not parked a second time.
        if (!image_)
            return false;
        // The member is emptied before the object is offered, as another thread may take it and
        // aim it the moment it is in the slot. The local reference keeps the image, and so the
        // slot, in being until the exchange is done.
        const ComPtr<HostImage> image = std::move(image_);
        IHxFrame* none = nullptr;
        // Succeeds only when the slot is empty; with one spare there already, this object is not
        // kept.
        return image->Spares().frame.compare_exchange_strong(none, this);
    }

    FrameInfos& Info() { return image_->Model().FrameDetails(); }

    /// What is known of the frame, without keeping anything for one that nothing is known about.
    template <class Value>
    const Value& Known(FrameColumn<Value> FrameInfos::*kind) const
    {
        return KnownOr(image_->Model().KnownFrameDetails(), kind, index_);
    }

    ComPtr<HostImage> image_;
    int index_;
};

class FrameList final : public Service<IHxFrames> {
public:
    FrameList(HostImage& image, std::vector<int> indices)
        : image_(&image), indices_(std::move(indices))
    {
    }

    HRESULT get_Item(LONG position, IHxFrame** frame) override
    {
        return Guarded(kIdItem, [&] {
            // Positions count from 0 within the list and are not frame numbers: in a list of
            // frames 4 and 7, position 1 is frame 7 and position 2 is refused.
            Require(position >= 0 && position < std::ssize(indices_), hxheIndexOutOfRange);
            MakeFrame(*image_, indices_[position]).CopyTo(frame);
        });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = LONG(indices_.size()); });
    }

    HRESULT get_Image(IHxImage** value) override
    {
        return Guarded(kIdImage, [&] { image_.CopyTo(value); });
    }

    HRESULT get_Selection(VARIANT* value) override
    {
        return Guarded(kIdSelection, [&] { Out(value) = HXU::MakeArray(indices_); });
    }

private:
    ComPtr<HostImage> image_;
    std::vector<int> indices_;
};

} // namespace

ComPtr<IHxFrame> MakeFrame(HostImage& image, int index)
{
    // The exchange empties the slot in one step, so two callers cannot get the same spare.
    // KeepForReuse puts a Frame there, which makes the cast right, and Attach takes over the one
    // reference that came with it.
    if (IHxFrame* const spare = image.Spares().frame.exchange(nullptr)) {
        static_cast<Frame*>(spare)->Aim(image, index);
        return ComPtr<IHxFrame>::Attach(spare);
    }
    return Make<Frame>(image, index);
}

ComPtr<IHxFrames> MakeFrameList(HostImage& image, std::vector<int> indices)
{
    return Make<FrameList>(image, std::move(indices));
}

} // namespace hx::host
