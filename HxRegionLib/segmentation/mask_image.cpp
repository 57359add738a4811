/*
 * Creates grey images in the host and writes scan lists into them. CreateMaskImageFromScanList
 * turns its flags into a pixel kind and creation flags, then uses NewMaskImage and FillMaskImage
 * in turn; code that draws several frames into one image can call those two itself.
 */
#include "HxRegionLib/segmentation/mask_image.h"

#include "common/host_access/application.h"
#include "interfaces/host/image_data.h"
#include "platform/base/flags.h"

namespace hx::region {
namespace {

MaskKind KindOf(hxFeatureMaskFlags flags)
{
    // The deepest type asked for wins, and without any the mask is binary.
    if (HasAny(flags, hxfmfReturn16BitLabeledImage))
        return MaskKind::Labels16Bit;
    if (HasAny(flags, hxfmfReturn12BitLabeledImage))
        return MaskKind::Labels12Bit;
    return HasAny(flags, hxfmfReturn8BitLabeledImage) ? MaskKind::Labels8Bit : MaskKind::Binary;
}

LONG CreationFlagsOf(hxFeatureMaskFlags flags)
{
    // Showing the image outranks listing it; with neither flag it is temporary.
    if (HasAny(flags, hxfmfDisplayMaskImage))
        return hxicfNone;
    return HasAny(flags, hxfmfAddMaskImageToCollection) ? hxicfHidden : hxicfTemporary;
}

} // namespace

hxPixelTypeCode PixelTypeOf(MaskKind kind)
{
    if (kind == MaskKind::Labels16Bit)
        return hxptGray16;
    // Binary masks share the 8-bit type, so the kind cannot be told from the type alone.
    return kind == MaskKind::Labels12Bit ? hxptGray12 : hxptGray8;
}

api::Image NewMaskImage(IUnknown* owner, std::u16string_view name, const CHxRect& rect, LONG frames,
                        MaskKind kind, LONG creationFlags)
{
    const api::Engine engine = HXU::GetHostEngine(owner);
    Require(engine, E_POINTER);
    Require(!rect.IsEmpty(), kEmptyTargetRect);
    return engine.Images().Add(name, Narrow<LONG>(rect.Width(), E_OUTOFMEMORY),
                               Narrow<LONG>(rect.Height(), E_OUTOFMEMORY), frames,
                               PixelTypeOf(kind), creationFlags);
}

void FillMaskImage(const CHxScanList& list, const api::ImageData& view, const CHxRect& rect,
                   MaskKind kind, std::span<const uint16_t> values)
{
    // Rows outside the list are not written and keep what the view held. Row 12 of the list goes
    // to row 2 of a rectangle that starts at 10.
    const CHxRect rows = rect.ClippedTo(list.Bounds());
    for (int32_t y = rows.top; y <= rows.bottom; ++y) {
        FillMaskRow(list, y, {rect.left, rect.right}, kind, values,
                    view.RowPointer(y - rect.top, hxdaWrite));
    }
    view.Commit();
}

api::Image CreateMaskImageFromScanList(const CHxScanList& list, const CHxRect& rect,
                                       hxFeatureMaskFlags flags, IUnknown* owner)
{
    const MaskKind kind = KindOf(flags);
    const api::Image image = NewMaskImage(owner, u"", rect, 1, kind, CreationFlagsOf(flags));
    FillMaskImage(list, image.CreateDataAccess(), rect, kind, MaskValues(list, kind));
    return image;
}

} // namespace hx::region
