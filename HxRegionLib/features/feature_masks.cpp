/*
 * Turns features into masks and opens image data that is limited to them. MakeFeatureMask resolves
 * the selector to a scan list, settles the target rectangle and returns an image or a bit mask.
 * OpenMaskedImageData crops the view to the features and attaches the collection as a mask where
 * cropping alone is not enough.
 */
#include "HxRegionLib/features/feature_masks.h"

#include "HxRegionLib/features/feature_editing.h"
#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/features/model/scan_list_views.h"
#include "HxRegionLib/geometry/set_operations.h"
#include "HxRegionLib/segmentation/bit_mask.h"
#include "HxRegionLib/segmentation/mask_image.h"
#include "common/host_access/aoi.h"
#include "common/values/arrays.h"

namespace hx::region {
namespace {

// The first source that applies wins: explicit bounds, then those of the features, then the area
// of interest, then the whole image.
CHxRect TargetRect(const CHxFeaturesImpl& core, const CHxScanList& pixels, hxFeatureMaskFlags flags,
                   const VARIANT& bounds, const VARIANT& image)
{
    if (!IsMissing(bounds))
        return HXU::ToRecord<CHxRect>(bounds);
    // An empty scan list gives an empty rectangle, which the caller rejects with kEmptyTargetRect.
    if (HasAny(flags, hxfmfUseFeatureBoundsAsDefault))
        return pixels.IsEmpty() ? CHxRect{} : pixels.Bounds();
    // Called before the flag is tested, so a missing image throws kNoParentImage for the area of
    // interest as well.
    const CHxRect whole = RequireImageBounds(core, image);
    if (HasAny(flags, hxfmfUseAoiBoundsAsDefault))
        return HXU::GetAoiBounds(core.ResolveImage(image).Get());
    return whole;
}

// A plain box, square or not, fills its bounds, so the cropped view already holds exactly its
// pixels. Inverting the mask breaks that even for a box.
bool NeedsMask(const CHxFeaturesData& data)
{
    return data.IsRegions() && (data.HasOption(hxofInvertFeatureMask) ||
                                (CollectionType(data) & ~hxftSquareAny) != hxftBox);
}

} // namespace

Variant MakeFeatureMask(const CHxFeaturesImpl& core, hxFeatureMaskFlags flags,
                        const VARIANT& selector, const VARIANT& bounds, const VARIANT& image)
{
    const HXU::CHxSelector selection = core.Select(selector, hxfsAll);
    CHxScanList pixels = FeatureMaskScanList(
        core.Data(), selection.IsWhole() ? std::nullopt : std::optional(selection.ValidList()),
        flags);
    const CHxRect target = TargetRect(core, pixels, flags, bounds, image);
    Require(!target.IsEmpty(), kEmptyTargetRect);
    if (!HasAny(flags, hxfmfReturnHxBitMask))
        return CreateMaskImageFromScanList(pixels, target, flags, core.ControllingUnknown());

    ClipAndSetBounds(pixels, target);
    return CreateBitMask(core.ControllingUnknown(), std::move(pixels));
}

api::ImageData OpenMaskedImageData(const CHxFeaturesImpl& core, const VARIANT& type, LONG channel,
                                   LONG frame, const VARIANT& image)
{
    const auto source = core.ResolveImage(image).TryAs<api::Image>();
    Require(source, kNoParentImage);
    const CHxFeaturesData& data = core.Data();
    // A reset collection restricts nothing, so the view is opened without bounds or mask.
    if (data.IsReset())
        return source.CreateDataAccess(type, channel, frame);

    // Features that lie wholly outside the image leave nothing after clipping and fail the next
    // check.
    const CHxRect area = MaskBounds(data).ClippedTo(HXU::GetImageBounds(source.Get()));
    Require(!data.IsEmpty() && !area.IsEmpty(), kEmptyBounds);
    const api::ImageData view =
        source.CreateDataAccess(type, channel, frame, area.left, area.top, area.right, area.bottom);
    if (NeedsMask(data))
        view.SetMask(core.AsFeatures());
    return view;
}

} // namespace hx::region
