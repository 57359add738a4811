/*
 * Holds the pixels of a planar bit mask behind a shared pointer and gives them the two COM
 * interfaces for reading, editing and hit testing. The pixels live in a SharedMask, which raises
 * its revision with each Edit, so whatever is derived from them can be checked for age. The hole
 * mask is such a derived value, kept with the revision that it belongs to. Replacing the pixels
 * and announcing the change are separate steps, and a caller of SetScanList has to do the second
 * itself.
 */
#pragma once

#include "HxRegionLib/segmentation/shared_mask.h"
#include "common/objects/operator.h"
#include "interfaces/HxRegionLib/bit_mask.h"
#include "interfaces/HxRegionLib/bit_mask_ops.h"

namespace hx::region {

/// All of a bit mask but its labelling of stacks.
class PlanarBitMask : public Implements<HXU::CHxOperator<IHxBitMask>, IHxBitMaskOps,
                                        Implementation<PlanarBitMask>> {
public:
    static constexpr IID kImplementationIid = Guid("4442E3D3-4C2B-493A-8F0C-D56BDD2977F3");

    /// Throws E_INVALIDARG unless the object is a bit mask of this library.
    static ComPtr<PlanarBitMask> Of(IUnknown* object);

    // The reference leads into the shared pixels, so it shows the new list after SetScanList, and
    // runs taken from the old list must not be kept across that call.
    const CHxScanList& List() const { return mask_->List(); }
    // Whoever keeps a copy of this pointer keeps the pixels alive after the bit mask is gone, and
    // sees later edits.
    const std::shared_ptr<SharedMask>& Shared() const { return mask_; }
    /// Announces nothing.
    void SetScanList(CHxScanList list) { mask_->Edit() = std::move(list); }

    // IHxBitMask
    HRESULT get_Type(hxFeaturesType* type) final;
    HRESULT get_Connect8(VARIANT_BOOL* connect8) final;
    HRESULT put_Connect8(VARIANT_BOOL connect8) final;
    HRESULT get_BoundsRect(VARIANT* bounds) final;
    HRESULT put_BoundsRect(VARIANT bounds) final;
    HRESULT get_Width(LONG* width) final;
    HRESULT get_Height(LONG* height) final;
    HRESULT get_BlobCount(LONG* count) final;
    HRESULT get_AllSegments(VARIANT* segments) final;
    HRESULT get_AllBlobTags(VARIANT* tags) final;
    HRESULT get_MaxSegmentsOnAnyLine(LONG* count) final;
    HRESULT get_SegmentCountsByLine(VARIANT* counts) final;
    HRESULT GetLineIndexAndCount(LONG y, LONG* index, LONG* count) final;
    HRESULT get_BitmapBits(VARIANT* bits) final;
    HRESULT CreateMaskImage(hxMaskImageType type, VARIANT bounds, IHxImage** image) final;
    HRESULT CopyFrom(IHxBitMask* source) final;
    HRESULT Duplicate(IHxBitMask** copy) final;
    HRESULT SetFromSegments(VARIANT counts, VARIANT segments, LONG top,
                            VARIANT_BOOL connect8) final;
    HRESULT SetFromBitmapBits(VARIANT bits, VARIANT origin, VARIANT_BOOL connect8) final;
    HRESULT get_HolesBitMask(IHxBitMask** holes) final;
    HRESULT get_HolesBelongTo(VARIANT* owners) final;

    // IHxBitMaskOps
    HRESULT SetToRect(LONG left, LONG top, LONG right, LONG bottom) final;
    HRESULT MergeBitMask(IHxBitMask* source) final;
    HRESULT HitTestPoint(LONG x, LONG y, LONG* tag) final;
    HRESULT HitTestRect(LONG left, LONG top, LONG right, LONG bottom, double percent,
                        VARIANT_BOOL* hit) final;
    HRESULT GetDecimatedBitmapBits(LONG stepX, LONG stepY, LONG* width, LONG* height, VARIANT rect,
                                   VARIANT* bits) final;

protected:
    PlanarBitMask() : Implements(CLSID_HxBitMask) {}

private:
    // Gives back a new list and leaves the shared pixels as they are.
    CHxScanList WithBounds(const VARIANT& bounds) const;

    // The pointer is const, so those who share the mask are never left with an abandoned one: new
    // pixels go into the same object through Edit().
    const std::shared_ptr<SharedMask> mask_ = std::make_shared<SharedMask>();
    // Fits the pixels while holesRevision_ equals the revision of mask_. Both numbers start at 0,
    // so equality alone does not tell that holes were ever made.
    api::BitMask holes_;
    /// The revision of the mask that holes_ was made from.
    uint64_t holesRevision_ = 0;
};

} // namespace hx::region
