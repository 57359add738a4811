/*
 * Adapts the COM members that regions, lines and points share to the C++ functions that do the
 * work. A member hands its DISPID and a lambda to Guarded and returns the HRESULT; the lambda
 * reads through Data() or passes the object on as a CHxFeaturesImpl, then stores its result
 * through Out. Selectors are resolved in the called function, or here through Select and IndicesOf
 * where that function takes plain indices. Two calls depend on their order: put_SetFromMaskMethod
 * can raise a flag that the next SourceFlags call consumes.
 */
#include "HxRegionLib/features/features_face.h"

#include "HxRegionLib/features/bit_mask_access.h"
#include "HxRegionLib/features/display/display_overlays.h"
#include "HxRegionLib/features/display/displayed_objects.h"
#include "HxRegionLib/features/display/feature_display.h"
#include "HxRegionLib/features/feature_coordinates.h"
#include "HxRegionLib/features/feature_editing.h"
#include "HxRegionLib/features/feature_masks.h"
#include "HxRegionLib/features/feature_values.h"
#include "HxRegionLib/features/model/feature_layout.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/features/model/mask_features.h"
#include "HxRegionLib/features/model/scan_list_views.h"

namespace hx::region {
namespace {

// Any nonzero value counts as true, so a caller that passes 1 instead of VARIANT_TRUE (-1) gets
// calibrated units too. Asking for them without a calibration is no error: PixelScale then gives
// the same scale as for pixels.
Units UnitsFor(VARIANT_BOOL calibrated)
{
    return calibrated ? Units::Calibrated : Units::Pixels;
}

void StorePoint(CHxPointF point, float* x, float* y)
{
    Out(x) = point.x;
    Out(y) = point.y;
}

// T is deduced from the rectangle and from all four pointers, so these must agree: GetBounds
// passes LONG edges and GetFeatureBoundingBox float ones. A mismatch fails to compile instead of
// rounding silently.
template <class T>
void StoreEdges(const HXU::tCHxRect<T>& rect, T* left, T* top, T* right, T* bottom)
{
    Out(left) = rect.left;
    Out(top) = rect.top;
    Out(right) = rect.right;
    Out(bottom) = rect.bottom;
}

} // namespace

template <class I>
HRESULT tCHxFeatures<I>::get_Selected(VARIANT selector, VARIANT* values)
{
    return Guarded(ID_IHxFeatures_Selected, [&] { Out(values) = GetSelected(*this, selector); });
}

template <class I>
HRESULT tCHxFeatures<I>::put_Selected(VARIANT selector, VARIANT values)
{
    return Guarded(ID_IHxFeatures_Selected, [&] { PutSelected(*this, selector, values); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_OptionFlags(hxOptionFlags mask, hxOptionFlags* flags)
{
    // Limits the answer to the flags asked for: with the mask hxofClipToParentImage the result is
    // that flag or nothing, whatever other options are set.
    return Guarded(ID_IHxFeatures_OptionFlags, [&] { Out(flags) = Data().Options() & mask; });
}

template <class I>
HRESULT tCHxFeatures<I>::put_OptionFlags(hxOptionFlags mask, hxOptionFlags flags)
{
    // Goes through the core and not straight to Data(), because the core also raises the property
    // event. The `this->` is required: the base class depends on I, so only names brought in by a
    // using-declaration, such as Data and Guarded, are found without it.
    return Guarded(ID_IHxFeatures_OptionFlags, [&] { this->SetOptionFlags(mask, flags); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_FeatureStatusFlags(VARIANT selector, hxFeatureStatusFlags mask,
                                                VARIANT* values)
{
    return Guarded(ID_IHxFeatures_FeatureStatusFlags,
                   [&] { Out(values) = GetStatusFlags(*this, selector, mask); });
}

template <class I>
HRESULT tCHxFeatures<I>::put_FeatureStatusFlags(VARIANT selector, hxFeatureStatusFlags mask,
                                                VARIANT values)
{
    return Guarded(ID_IHxFeatures_FeatureStatusFlags,
                   [&] { PutStatusFlags(*this, selector, mask, values); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_Identifier(VARIANT selector, VARIANT* ids)
{
    return Guarded(ID_IHxFeatures_Identifier, [&] { Out(ids) = GetIdentifiers(*this, selector); });
}

template <class I>
HRESULT tCHxFeatures<I>::SelectorFromID(VARIANT ids, VARIANT* indices)
{
    // Identifiers are not a Selector, so this needs only the data and never passes through Select.
    // The indices it yields can be used as a Selector in later calls, as long as no edit has
    // renumbered the features.
    return Guarded(ID_IHxFeatures_SelectorFromID,
                   [&] { Out(indices) = IndicesOfIdentifiers(Data(), ids); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_Type(VARIANT selector, VARIANT* types)
{
    return Guarded(ID_IHxFeatures_Type, [&] { Out(types) = GetTypes(*this, selector); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_ChangeCounter(LONG* stamp)
{
    return Guarded(ID_IHxFeatures_ChangeCounter,
                   [&] { Out(stamp) = static_cast<LONG>(Data().ChangeStamp()); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_Count(LONG* count)
{
    return Guarded(ID_IHxFeatures_Count, [&] { Out(count) = Data().Count(); });
}

template <class I>
HRESULT tCHxFeatures<I>::RemoveFeature(VARIANT selector)
{
    return Guarded(ID_IHxFeatures_RemoveFeature, [&] { RemoveBySelector(*this, selector); });
}

template <class I>
HRESULT tCHxFeatures<I>::GetFeatures(VARIANT selector, VARIANT* copy)
{
    return Guarded(ID_IHxFeatures_GetFeatures, [&] {
        // AppearanceOfCopies reads hxofCopyDisplayedObjects from this collection, so the option
        // set here decides how the copies look, not any option of the new collection.
        Out(copy) = Variant(CopyBySelector(*this, selector, this->AppearanceOfCopies()));
    });
}

template <class I>
HRESULT tCHxFeatures<I>::AccessMaskedImageData(VARIANT type, LONG channel, LONG frame,
                                               VARIANT image, IHxImageData** view)
{
    return Guarded(ID_IHxFeatures_AccessMaskedImageData,
                   [&] { OpenMaskedImageData(*this, type, channel, frame, image).CopyTo(view); });
}

template <class I>
HRESULT tCHxFeatures<I>::GetBounds(LONG* left, LONG* top, LONG* right, LONG* bottom)
{
    // These are whole-pixel bounds of the mask of the entire collection. GetFeatureBoundingBox
    // differs in two ways: it takes a Selector and it gives float edges.
    return Guarded(ID_IHxFeatures_GetBounds,
                   [&] { StoreEdges(MaskBounds(Data()), left, top, right, bottom); });
}

template <class I>
HRESULT tCHxFeatures<I>::GetFeatureBoundingBox(VARIANT selector, float* left, float* top,
                                               float* right, float* bottom)
{
    return Guarded(ID_IHxFeatures_GetFeatureBoundingBox,
                   [&] { StoreEdges(BoundingBoxOf(*this, selector), left, top, right, bottom); });
}

template <class I>
HRESULT tCHxFeatures<I>::GetFeaturePoints(LONG index, VARIANT* points, LONG* count)
{
    return Guarded(ID_IHxFeatures_GetFeaturePoints,
                   [&] { Out(count) = ReadFeaturePoints(Data(), index, points); });
}

template <class I>
HRESULT tCHxFeatures<I>::GetFeaturePointsEx(LONG index, VARIANT* points, hxOutlineType type,
                                            VARIANT value, hxGetFeaturePointsExFlags flags,
                                            LONG* count)
{
    return Guarded(ID_IHxFeatures_GetFeaturePointsEx, [&] {
        // A missing value becomes 0.0, so the request is complete before ReadOutline sees it. The
        // cache passed along is a member and outlives this call; successive calls on the same
        // object therefore work with the same cache.
        const OutlineRequest request{index, type, ValueOr(value, 0.0), flags};
        Out(count) = ReadOutline(*this, lastOutline_, request, points);
    });
}

template <class I>
HRESULT tCHxFeatures<I>::SetFeaturePoints(LONG index, VARIANT points)
{
    return Guarded(ID_IHxFeatures_SetFeaturePoints,
                   [&] { WriteFeaturePoints(*this, index, points); });
}

template <class I>
HRESULT tCHxFeatures<I>::GetLineSegments(VARIANT* segments, LONG y, LONG xMin, LONG xMax,
                                         LONG* count)
{
    // Has to come before the lambda, which dereferences `segments` to pass it by reference; with a
    // null pointer that would be undefined behaviour.
    if (!segments)
        return E_INVALIDARG;
    return Guarded(ID_IHxFeatures_GetLineSegments, [&] {
        Out(count) = ReadLineSegments(Data(), *segments, y, {xMin, xMax});
    });
}

template <class I>
HRESULT tCHxFeatures<I>::Duplicate(VARIANT* copy)
{
    return Guarded(ID_IHxFeatures_Duplicate,
                   [&] { Out(copy) = Variant(DuplicateCollection(*this)); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_IsEmpty(VARIANT_BOOL* empty)
{
    return Guarded(ID_IHxFeatures_IsEmpty, [&] { Out(empty) = ToVariantBool(Data().IsEmpty()); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_IsReset(VARIANT_BOOL* reset)
{
    // Reset is a state apart from the features themselves: AssignFrom and UndoSnapshot read it
    // from their source and restore it with ResetFeatures once the features are copied.
    return Guarded(ID_IHxFeatures_IsReset, [&] { Out(reset) = ToVariantBool(Data().IsReset()); });
}

template <class I>
HRESULT tCHxFeatures<I>::Reset()
{
    return Guarded(ID_IHxFeatures_Reset, [&] { ResetCollection(*this); });
}

template <class I>
HRESULT tCHxFeatures<I>::Move(float dx, float dy)
{
    return Guarded(ID_IHxFeatures_Move, [&] { MoveCollection(*this, {dx, dy}); });
}

template <class I>
HRESULT tCHxFeatures<I>::Clip(LONG left, LONG top, LONG right, LONG bottom)
{
    // ClipToImage uses the same ClipCollection with the bounds of an image and reports its result;
    // here that result is dropped, as this member has no argument for it.
    return Guarded(ID_IHxFeatures_Clip, [&] { ClipCollection(*this, {left, top, right, bottom}); });
}

template <class I>
HRESULT tCHxFeatures<I>::Merge(VARIANT source)
{
    return Guarded(ID_IHxFeatures_Merge, [&] { MergeCollection(*this, source); });
}

template <class I>
HRESULT tCHxFeatures<I>::MaskOff(VARIANT source)
{
    return Guarded(ID_IHxFeatures_MaskOff, [&] { MaskOffCollection(*this, source); });
}

template <class I>
HRESULT tCHxFeatures<I>::Intersect(VARIANT source)
{
    return Guarded(ID_IHxFeatures_Intersect, [&] { IntersectCollection(*this, source); });
}

template <class I>
HRESULT tCHxFeatures<I>::CleanUpBordersAndNoise(VARIANT border, hxRegionBorders sides,
                                                LONG minimumSize)
{
    return Guarded(ID_IHxFeatures_CleanUpBordersAndNoise,
                   [&] { CleanUpCollection(*this, border, sides, minimumSize); });
}

template <class I>
HRESULT tCHxFeatures<I>::FeatureFromPoint(float x, float y, LONG* index)
{
    return Guarded(ID_IHxFeatures_FeatureFromPoint, [&] {
        // The qualification is needed because the member of the same name hides the free function
        // inside this class.
        Out(index) = region::FeatureFromPoint(Data(), {x, y});
    });
}

template <class I>
HRESULT tCHxFeatures<I>::get_SpatialCalibration(IHxSpatialCalib** calibration)
{
    // The calibration handed out may be that of the image and not one that was set here, and there
    // may be none at all.
    return Guarded(ID_IHxFeatures_IHxSpatialCalib,
                   [&] { this->GetSpatialCalibration().CopyTo(calibration); });
}

template <class I>
HRESULT tCHxFeatures<I>::putref_SpatialCalibration(IHxSpatialCalib* calibration)
{
    // A null pointer takes away the collection's own calibration; from then on
    // GetSpatialCalibration falls back to the one of the image.
    return Guarded(ID_IHxFeatures_IHxSpatialCalib,
                   [&] { this->SetSpatialCalibration(calibration); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_DisplayOverlays(IDisplayOverlays** overlays)
{
    if (!overlays)
        return E_INVALIDARG;
    // The overlays belong to the display, so the pointer is wrapped in a ComPtr first and CopyTo
    // gives the caller a counted reference, which the caller must release.
    return Guarded(ID_IHxFeatures_DisplayOverlays,
                   [&] { ComPtr(&this->Display().Overlays()).CopyTo(overlays); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_DisplayedObjects(VARIANT selector, VARIANT overlay,
                                              VARIANT templateIds, hxDisplayedObjectsFlags flags,
                                              IDisplayedObjects** objects)
{
    if (!objects)
        return E_INVALIDARG;
    *objects = nullptr;
    // The pointer has been cleared by now, so a failure in the lambda leaves the caller with null
    // and not with a leftover value that it might try to release.
    return Guarded(ID_IHxFeatures_DisplayedObjects, [&] {
        MakeDisplayedObjects(this->Display(), selector, overlay, templateIds, flags)
            .CopyTo(objects);
    });
}

template <class I>
HRESULT tCHxFeatures<I>::CopyFrom(VARIANT source)
{
    // AssignFrom resolves the source before it replaces anything, so an unsuitable source leaves
    // the present features as they were.
    return Guarded(ID_IHxFeatures_CopyFrom,
                   [&] { this->AssignFrom(source, this->AppearanceOfCopies()); });
}

template <class I>
HRESULT tCHxFeatures<I>::CreateFeatureMask(hxFeatureMaskFlags flags, VARIANT selector,
                                           VARIANT bounds, VARIANT image, VARIANT* mask)
{
    return Guarded(ID_IHxFeatures_CreateFeatureMask,
                   [&] { Out(mask) = MakeFeatureMask(*this, flags, selector, bounds, image); });
}

template <class I>
HRESULT tCHxFeatures<I>::ClipToImage(VARIANT image, VARIANT_BOOL* changed)
{
    return Guarded(ID_IHxFeatures_ClipToImage, [&] {
        // As an argument, RequireImageBounds finishes before ClipCollection starts; if it fails,
        // no feature has been touched and `changed` has not been written.
        Out(changed) = ToVariantBool(ClipCollection(*this, RequireImageBounds(*this, image)));
    });
}

template <class I>
HRESULT tCHxFeatures<I>::get_Signature(LONG index, LONG* signature)
{
    // A negative index asks for the collection as a whole: -1 gives CollectionSignature, while 0
    // gives the signature of the first feature. The cast to LONG means that a signature may come
    // out negative.
    return Guarded(ID_IHxFeatures_Signature, [&] {
        Out(signature) = static_cast<LONG>(index < 0 ? CollectionSignature(Data())
                                                     : FeatureSignature(Data(), index));
    });
}

template <class I>
HRESULT tCHxFeatures<I>::get_SourceFlags(VARIANT selector, LONG mask, VARIANT* values)
{
    // The exchange reads and clears the flag in one step, so the display limit is returned once
    // and the following call gives source flags again. In that one call selector and mask are
    // ignored.
    return Guarded(ID_IHxFeatures_SourceFlags, [&] {
        Out(values) = std::exchange(displayLimitAccess_, false)
                          ? Variant(this->DisplayFeaturesLimit())
                          : GetSourceFlags(*this, selector, mask);
    });
}

template <class I>
HRESULT tCHxFeatures<I>::put_SourceFlags(VARIANT selector, LONG mask, VARIANT values)
{
    return Guarded(ID_IHxFeatures_SourceFlags, [&] {
        // The flag is cleared before `values` is converted. If the conversion to LONG fails, the
        // access is used up all the same, and the caller must set hxsfmmGetOrSetNoDisplayLimit
        // again before a second try.
        if (std::exchange(displayLimitAccess_, false))
            this->SetDisplayLimit(As<LONG>(values));
        else
            PutSourceFlags(*this, selector, mask, values);
    });
}

template <class I>
HRESULT tCHxFeatures<I>::get_SourceData(LONG index, VARIANT* value)
{
    return Guarded(ID_IHxFeatures_SourceData,
                   [&] { Out(value) = Variant(Data().Record(index).sourceData); });
}

template <class I>
HRESULT tCHxFeatures<I>::put_SourceData(LONG index, VARIANT value)
{
    return Guarded(ID_IHxFeatures_SourceData, [&] { PutSourceData(*this, index, value); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_AutoDisplay(VARIANT_BOOL* on)
{
    return Guarded(ID_IHxFeatures_AutoDisplay,
                   [&] { Out(on) = ToVariantBool(this->Display().Overlays().IsAutoDisplay()); });
}

template <class I>
HRESULT tCHxFeatures<I>::put_AutoDisplay(VARIANT_BOOL on)
{
    // Comparing with VARIANT_FALSE makes 1 as good as VARIANT_TRUE; a comparison with VARIANT_TRUE
    // would take 1 for off.
    return Guarded(ID_IHxFeatures_AutoDisplay,
                   [&] { this->Display().Overlays().SetAutoDisplay(on != VARIANT_FALSE); });
}

template <class I>
HRESULT tCHxFeatures<I>::get_AutoDisplayOverlay(IHxGraphOverlay** overlay)
{
    return Guarded(ID_IHxFeatures_AutoDisplayOverlay,
                   [&] { this->Display().Overlays().Master().CopyTo(overlay); });
}

template <class I>
HRESULT tCHxFeatures<I>::PointClosestToPoint(float x, float y, double* distance, float* closestX,
                                             float* closestY, LONG* vertex, VARIANT_BOOL* direct,
                                             VARIANT selector, VARIANT_BOOL calibrated, LONG* index)
{
    return Guarded(ID_IHxFeatures_PointClosestToPoint, [&] {
        // Since the selection goes through Select, a bit mask or another collection can limit the
        // search as well as indices can. No value comes back if no feature qualifies.
        const std::optional<ClosestFeature> closest =
            ClosestFeaturePoint(Data(), {x, y}, IndicesOf(this->Select(selector)),
                                this->PixelScale(UnitsFor(calibrated)));
        // Without a hit the point is (0, 0), which is also a possible real answer. Callers must
        // therefore test the index for kNoFeature and not look at the coordinates.
        StorePoint(closest ? closest->hit.point : CHxPointF{}, closestX, closestY);
        Out(index) = closest ? closest->index : kNoFeature;
        // These three outputs are written only for a hit; otherwise the caller's variables keep
        // what they held before.
        if (closest) {
            Out(distance) = closest->hit.distance;
            Out(vertex) = closest->hit.index;
            Out(direct) = ToVariantBool(closest->direct);
        }
    });
}

template <class I>
HRESULT tCHxFeatures<I>::DistanceToFeaturePoint(float x, float y, LONG index, LONG vertex,
                                                VARIANT_BOOL calibrated, double* distance)
{
    return Guarded(ID_IHxFeatures_DistanceToFeaturePoint, [&] {
        Out(distance) = DistanceAlongFeature(Data(), index, vertex, {x, y},
                                             this->PixelScale(UnitsFor(calibrated)));
    });
}

template <class I>
HRESULT tCHxFeatures<I>::FeaturePointAtDistanceFromStart(double distance, LONG index, float* x,
                                                         float* y, LONG* vertex,
                                                         VARIANT_BOOL calibrated,
                                                         VARIANT_BOOL* arrived)
{
    return Guarded(ID_IHxFeatures_FeaturePointAtDistanceFromStart, [&] {
        const std::optional<PolylineWalk> walk =
            PointAtDistance(Data(), index, distance, this->PixelScale(UnitsFor(calibrated)));
        // Without a walk the point is stored as (0, 0) and `arrived` as false, so both outputs are
        // defined in either case; `arrived` is what tells a caller whether to use the point.
        StorePoint(walk ? walk->point : CHxPointF{}, x, y);
        Out(arrived) = ToVariantBool(walk && walk->arrived);
        // The vertex has no neutral value to report, so it stays unwritten when there is no walk.
        if (walk)
            Out(vertex) = walk->index;
    });
}

template <class I>
HRESULT tCHxFeatures<I>::SetFromMask(IHxBitMask* mask, hxSetFromMaskMethod method)
{
    return Guarded(ID_IHxFeatures_SetFromMask, [&] {
        // Checked first, so that a method that does not suit this family of features is turned
        // down before the mask is read or a feature replaced.
        CheckSetFromMaskMethod(Data().FamilyType(), method);
        // Connect8 settles whether pixels that touch only at a corner belong together: (0, 0) and
        // (1, 1) make one region with it and two without it.
        CHxScanList pixels = AsRegions(ScanListOfMask(mask), Data().Connect8());
        pixels.Normalize();
        // The list is moved, so `pixels` must not be used after this. The DISPID goes along
        // because the core puts it in the events it raises; hxsfmmDefault is replaced there by the
        // default method.
        this->SetFromScanList(std::move(pixels), method, ID_IHxFeatures_SetFromMask);
    });
}

template <class I>
HRESULT tCHxFeatures<I>::GetOrderedPosition(hxPositionOrdering ordering, VARIANT selector,
                                            VARIANT* positions)
{
    return Guarded(ID_IHxFeatures_GetOrderedPosition, [&] {
        // OrderByPosition sees only the data and cannot resolve a Selector, so the selection is
        // turned into plain indices beforehand.
        Out(positions) =
            HXU::MakeArray(OrderByPosition(Data(), ordering, IndicesOf(this->Select(selector))));
    });
}

template <class I>
HRESULT tCHxFeatures<I>::get_SetFromMaskMethod(hxSetFromMaskMethod* method)
{
    // A pending access to the display limit does not show here: put_SetFromMaskMethod leaves the
    // stored default alone in that case.
    return Guarded(ID_IHxFeatures_SetFromMaskMethod,
                   [&] { Out(method) = this->DefaultMaskMethod(); });
}

template <class I>
HRESULT tCHxFeatures<I>::put_SetFromMaskMethod(hxSetFromMaskMethod method)
{
    return Guarded(ID_IHxFeatures_SetFromMaskMethod, [&] {
        // This value is a switch and not a method. To set the limit to 500, a client puts
        // hxsfmmGetOrSetNoDisplayLimit here and then puts 500 as SourceFlags; the two calls must
        // not be separated by another use of SourceFlags, which would consume the flag.
        if (method == hxsfmmGetOrSetNoDisplayLimit)
            displayLimitAccess_ = true;
        else
            this->SetDefaultMaskMethod(method);
    });
}

template <class I>
HRESULT tCHxFeatures<I>::get_BoundingRect(VARIANT selector, VARIANT* rect)
{
    // Packs the box into a single VARIANT. It comes from BoundingBoxOf, as in
    // GetFeatureBoundingBox, so the two members cannot disagree.
    return Guarded(ID_IHxFeatures_BoundingRect,
                   [&] { Out(rect) = HXU::MakeRecord(BoundingBoxOf(*this, selector)); });
}

// The member bodies are visible only in this source file, so each interface has to be instantiated
// here. One more interface needs a line here and its `extern` counterpart in the header, or the
// linker will not find the members.
template class tCHxFeatures<IHxRegions2>;
template class tCHxFeatures<IHxLines>;
template class tCHxFeatures<IHxPoints>;

} // namespace hx::region
