/*
 * Holds the core behind a feature collection: it owns the data, the display, the measuring points
 * and an optional calibration, and tells listeners about changes. Selectors, images and source
 * collections arrive as VARIANTs and are resolved here into indices, host objects or other cores.
 * Copies all pass through TakeFeaturesOf, whether a new object is made, a source assigned or an
 * undo state taken. Changes are made first and announced afterwards, so listeners find the new
 * state.
 */
#include "HxRegionLib/features/features_impl.h"

#include "HxRegionLib/features/bit_mask_access.h"
#include "HxRegionLib/features/display/feature_display.h"
#include "HxRegionLib/features/host_objects.h"
#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/feature_edits.h"
#include "HxRegionLib/features/model/feature_layout.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/features/model/mask_features.h"
#include "common/host_access/aoi.h"
#include "common/host_access/application.h"
#include "common/values/arrays.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/images.h"

namespace hx::region {
namespace {

// Handed to the host's settings as the fallback; it matters only while the collection has no limit
// of its own.
constexpr LONG kDefaultDisplayLimit = 10000;

/// The host's item of a copy is marked with this, less the DISPID of the member that made it.
constexpr LONG kCopyMark = -65536;

/// The features that an object covers; none if it is neither a collection nor a bit mask.
std::optional<std::vector<int32_t>> ResolveSelectorObject(const CHxFeaturesData& data,
                                                          IUnknown* object)
{
    // An object that offers the interface but comes from another implementation does not fall
    // through to the mask test: FromFeaturesObject fails for it.
    if (api::Features::TryQuery(object)) {
        const auto other = CHxFeaturesImpl::FromFeaturesObject(object);
        return FeaturesHitBy(data, other->Data().GetScanList());
    }
    if (const auto mask = api::BitMask::TryQuery(object))
        return FeaturesHitBy(data, ScanListOfMask(mask));
    // Not the same as an empty list. An object that covers no feature selects nothing, whereas
    // this lets Select treat the VARIANT as an ordinary selector.
    return std::nullopt;
}

/// Calls `use` with the image or the image set, if the object is either.
template <class Use>
void WithImageOrSet(const api::Dispatch& source, Use use)
{
    // Images and image sets are unrelated types, so `use` has to be a generic callable. It is not
    // called at all for a null source.
    if (const auto image = source.TryAs<api::Image>())
        use(image);
    else if (const auto set = source.TryAs<api::ImageSet>())
        use(set);
}

} // namespace

// The data and the display receive a reference to an object that is still under construction. They
// are connected in the body, once both exist.
CHxFeaturesImpl::CHxFeaturesImpl(const HXU::DispatchIdentity& identity, hxFeaturesType family)
    : Implements(identity), data_(family, *this), display_(std::make_unique<FeatureDisplay>(*this))
{
    data_.SetDisplay(*display_);
}

// Defined here because deleting through the unique_ptr needs the complete type FeatureDisplay.
CHxFeaturesImpl::~CHxFeaturesImpl() = default;

void CHxFeaturesImpl::FinalRelease() noexcept
{
    // The display refers back to this object, so it is closed while the object is still whole,
    // before the base class releases it.
    display_->Close();
    Implements::FinalRelease();
}

ComPtr<CHxFeaturesImpl> CHxFeaturesImpl::FromFeaturesObject(IUnknown* object)
{
    Require(object, E_POINTER);
    ComPtr<CHxFeaturesImpl> core = ImplementationOf<CHxFeaturesImpl>(object);
    Require(core, E_FAIL, "The object is not one of this library's feature collections.");
    return core;
}

// For an object the features it covers become the selection, and defaultSelect plays no part: a
// mask that hits features 1 and 3 of 5 gives the array {1, 3}. Everything else is interpreted by
// CHxSelector against the present count.
HXU::CHxSelector CHxFeaturesImpl::Select(const VARIANT& selector, LONG defaultSelect) const
{
    if (const auto hit = ResolveSelectorObject(data_, ObjectOf(selector)))
        return {HXU::MakeArray(*hit), data_.Count()};
    return {selector, data_.Count(), defaultSelect};
}

// A missing argument means the collection's own source, a plain value is a key into the host's
// images, and an object is accepted only as an image or image set. Any other object gives null,
// which callers must be ready for.
api::Dispatch CHxFeaturesImpl::ResolveImage(const VARIANT& image) const
{
    if (IsMissing(image))
        return SourceDispatch();
    if (!HXU::IsObjectVariant(image))
        return RequireHostEngine(ControllingUnknown()).Images().Item(image);
    const bool suits = api::Image::TryQuery(image) || api::ImageSet::TryQuery(image);
    return suits ? api::Dispatch::Query(image) : nullptr;
}

CHxRect CHxFeaturesImpl::ParentImageBounds() const
{
    return HXU::GetImageBounds(SourceDispatch().Get());
}

api::SpatialCalib CHxFeaturesImpl::GetSpatialCalibration() const
{
    // A calibration set on the collection takes precedence over that of its image.
    if (calibration_)
        return calibration_;
    const api::Image image = CachedImage();
    return image ? image.SpatialCalibration() : nullptr;
}

void CHxFeaturesImpl::SetSpatialCalibration(const api::SpatialCalib& calibration)
{
    // Setting the same calibration again must neither touch the data nor raise an event.
    if (calibration == calibration_)
        return;
    // Measurements follow a calibration through its item, so it needs one.
    if (calibration)
        RequireHostEngine(ControllingUnknown()).ItemOf(calibration);

    // Those that follow the old calibration may need it until they have heard of the new one.
    const api::SpatialCalib previous = std::exchange(calibration_, calibration);
    data_.Touch();
    events_.NotifyPropertyChanged(ID_IHxFeatures_IHxSpatialCalib);
}

Scale CHxFeaturesImpl::PixelScale(Units units) const
{
    const api::SpatialCalib calibration =
        units == Units::Calibrated ? GetSpatialCalibration() : nullptr;
    return calibration ? Scale{calibration.ScaleX(), calibration.ScaleY()} : Scale{};
}

const PointStore& CHxFeaturesImpl::Points(Units units) const
{
    const bool calibrated = units == Units::Calibrated;
    // Each unit has its own store, so alternating between pixels and calibrated units does not
    // overwrite the other's points. The reference returned is to a member, and a later call with
    // the same units refreshes what it shows.
    PointStore& store = calibrated ? calibratedPoints_ : pixelPoints_;
    store.Refresh(calibrated ? GetSpatialCalibration() : nullptr);
    return store;
}

void CHxFeaturesImpl::ResetMeasureData()
{
    pixelPoints_.Clear();
    calibratedPoints_.Clear();
}

void CHxFeaturesImpl::SetOptionFlags(hxOptionFlags mask, hxOptionFlags value)
{
    // No event is raised if hxofCopyDisplayedObjects is the only flag that SetOptions returns.
    if (HasAny(data_.SetOptions(mask, value), ~hxofCopyDisplayedObjects))
        events_.NotifyPropertyChanged(ID_IHxFeatures_OptionFlags);
}

// Picks the event from the counts before and after: 3 to 2 features is a restructuring, 0 to 2 an
// addition from index 0, 3 to 0 a removal of all, and 0 to 0 raises nothing.
void CHxFeaturesImpl::SetFromScanList(CHxScanList list, hxSetFromMaskMethod method,
                                      hxRegionLibPropertyIDs id)
{
    const int32_t before = data_.Count();
    region::SetFromScanList(data_, std::move(list), method == hxsfmmDefault ? maskMethod_ : method);
    const int32_t after = data_.Count();
    if (before > 0 && after > 0)
        events_.NotifyRestructured(id, after);
    else if (after > 0)
        events_.NotifyFeatureAdded(id, 0, after);
    else if (before > 0)
        events_.NotifyFeatureRemoved(id, kAllFeatures);
}

void CHxFeaturesImpl::SetDefaultMaskMethod(hxSetFromMaskMethod method)
{
    // Checked before the exchange, so a rejected method leaves the former default in place.
    CheckSetFromMaskMethod(data_.FamilyType(), method);
    if (std::exchange(maskMethod_, method) != method)
        events_.NotifyPropertyChanged(ID_IHxFeatures_SetFromMaskMethod);
}

Appearance CHxFeaturesImpl::AppearanceOfCopies() const
{
    return data_.HasOption(hxofCopyDisplayedObjects) ? Appearance::Copied : Appearance::Default;
}

ComPtr<CHxFeaturesImpl> CHxFeaturesImpl::CreateCopy(hxRegionLibPropertyIDs id,
                                                    const FeatureFlags* selection,
                                                    Appearance appearance) const
{
    const api::Unknown object =
        CreateObjectUnder(ControllingUnknown(), ProgIdOf(data_.FamilyType()));
    ComPtr<CHxFeaturesImpl> copy = FromFeaturesObject(object.Get());
    // Makes the mark depend on the member that made the copy: for a DISPID of 10 the item's ID
    // becomes -65546.
    copy->HostItem().SetId(kCopyMark - id);
    copy->TakeFeaturesOf(*this, selection, hxofCopyDisplayedObjects, appearance);
    return copy;
}

// May return the source itself, so callers must treat the result as read-only. Clipping is done on
// a copy for that reason. It depends on the option of this collection, not on that of the source,
// and is skipped if the source already lies within the image.
ComPtr<CHxFeaturesImpl> CHxFeaturesImpl::ResolveSourceFeatures(const VARIANT& source) const
{
    Require(!IsMissing(source), kNoSourceFeatures);
    auto core = FromFeaturesObject(HXU::VariantRequireObject<IHxFeatures>(source).Get());
    if (!data_.HasOption(hxofClipToParentImage) || core->data_.Count() == 0)
        return core;

    const CHxRect image = ParentImageBounds();
    const CHxRect reach = MaskBounds(core->data_);
    if (image.IsEmpty() || reach.IsEmpty() || image.Contains(reach))
        return core;
    auto clipped = core->CreateCopy(ID_IHxFeatures_Duplicate, nullptr, AppearanceOfCopies());
    ClipFeatures(clipped->data_, image);
    return clipped;
}

void CHxFeaturesImpl::AssignFrom(const VARIANT& source, Appearance appearance)
{
    const ComPtr<CHxFeaturesImpl> original = ResolveSourceFeatures(source);
    // Read before the copying, because the source may be this very collection and its state would
    // then be overwritten.
    const bool isReset = original->data_.IsReset();
    TakeFeaturesOf(*original, nullptr, hxofCopyDisplayedObjects | hxofAoiOptions, appearance);
    if (isReset)
        data_.ResetFeatures();
    events_.NotifyRestructured(ID_IHxFeatures_CopyFrom, data_.Count());
}

void CHxFeaturesImpl::TakeFeaturesOf(const CHxFeaturesImpl& source, const FeatureFlags* selection,
                                     hxOptionFlags keptOptions, Appearance appearance)
{
    CopyFeatures(data_, source.data_, selection, keptOptions, appearance);
    // A collection with a source takes its calibration from there through GetSpatialCalibration;
    // one of its own would override that.
    calibration_ = SourceDispatch() ? nullptr : source.calibration_;
    isHoles_ = source.isHoles_;
}

LONG CHxFeaturesImpl::DisplayFeaturesLimit() const
{
    // Zero is a limit like any other; only a negative value means that none was set.
    if (displayLimit_ >= 0)
        return displayLimit_;
    return HXU::GetHostSetting(u"Features", u"Limits", u"NoDisplayFeaturesCount",
                               kDefaultDisplayLimit)
        .As<LONG>();
}

HRESULT CHxFeaturesImpl::UndoSnapshot(hxUndoFlags* flags, VARIANT* state)
{
    return Guarded(ID_IHxFeatures_Duplicate, [&] {
        const auto copy = CreateCopy(ID_IHxFeatures_Duplicate, nullptr, Appearance::Copied);
        // Changes the copy alone; this collection keeps its clipping option.
        copy->data_.SetOptions(hxofClipToParentImage, hxofNoFlags);
        if (data_.IsReset())
            copy->data_.ResetFeatures();
        WithImageOrSet(SourceDispatch(), [&](const auto& image) {
            // Runs only if the source is an image or image set; otherwise `flags` is not written.
            SetFlags(Out(flags), hxufWasModified, image.Modified());
        });
        Out(state) = Variant(copy->AsFeatures());
    });
}

HRESULT CHxFeaturesImpl::UndoRestore(VARIANT state, hxUndoFlags flags)
{
    return Guarded(ID_IHxFeatures_CopyFrom, [&] {
        AssignFrom(state, Appearance::Copied);
        if (HasAny(flags, hxufKeepModified))
            return;
        // Comes last, so that it overrides whatever AssignFrom or its listeners did to the
        // modified state. With hxufKeepModified this step is left out.
        WithImageOrSet(SourceDispatch(), [&](const auto& image) {
            image.SetModified(HasAny(flags, hxufWasModified));
        });
    });
}

} // namespace hx::region
