/*
 * Builds a collection of graphic objects, either those linked to selected features or the
 * templates of overlays, and applies one change to all of them at a time. MakeDisplayedObjects
 * turns its arguments into a filter and fills the collection once; later changes to the display do
 * not refill it. Most setters run through Set or ChangeEach, which change the objects in turn and
 * then announce a single appearance change through the events of the features.
 */
#include "HxRegionLib/features/display/displayed_objects.h"

#include "HxRegionLib/features/display/display_overlays.h"
#include "HxRegionLib/features/display/feature_display.h"
#include "HxRegionLib/features/display/item_argument.h"
#include "HxRegionLib/features/display/labels.h"
#include "HxRegionLib/features/features_impl.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/graph_shapes.h"

namespace hx::region {
namespace {

constexpr LONG kAnyTemplate = -1;
constexpr LONG kColorBits = 0xFFFFFF;

/// Nothing when the arguments leave no object to be found.
std::optional<GraphObjFilter> FilterFrom(const FeatureDisplay& display, const VARIANT& overlay,
                                         const VARIANT& templateIds, hxDisplayedObjectsFlags flags)
{
    // Without an overlay argument the master is taken, unless hxdoAllOverlays is set. If there is
    // no master the overlay stays null, which PopulateWithTemplates reads as all overlays.
    // ExistingMaster, unlike Master, never creates the default overlay, so a query adds nothing to
    // the display.
    GraphObjFilter filter;
    if (!IsMissing(overlay))
        filter.overlay = HXU::VariantRequireObject<IHxGraphOverlay>(overlay);
    else if (!display.ExistingOverlays())
        return std::nullopt;
    else if (!HasAny(flags, hxdoAllOverlays))
        filter.overlay = display.ExistingOverlays()->ExistingMaster();

    if (IsMissing(templateIds))
        return filter;
    // An explicitly empty array asks for no templates and ends in an empty collection. A lone -1
    // means the same as no argument, so {-1} becomes an empty list, while {3, 4} is kept as it is,
    // and so is {-1, 3}, since only the exact one-element list matches.
    filter.templateIds = HXU::ToVector<LONG>(templateIds);
    if (filter.templateIds.empty())
        return std::nullopt;
    if (filter.templateIds == std::vector{kAnyTemplate})
        filter.templateIds.clear();
    return filter;
}

// The objects are held in the order in which they were found, and index access follows that order.
// Entries can be null, so code that walks objects_ has to test each one before using it.
class CDisplayedObjects final
    : public Implements<DispatchImpl<IDisplayedObjects>, HXU::CHxSupportErrorInfoImpl> {
public:
    explicit CDisplayedObjects(FeatureDisplay& display)
        : Implements(IID_IDisplayedObjects, CLSID_HxRegions),
          display_(display),
          features_(display.Features().AsFeatures())
    {
    }

    void PopulateWithFeatures(const VARIANT& selector, const GraphObjFilter& filter,
                              bool everyObject)
    {
        const HXU::CHxSelector selection = display_.Features().Select(selector);
        for (const LONG index : selection) {
            std::vector<api::GraphObj> linked = display_.LinkedGraphObjects(index, filter);
            if (!everyObject)
                linked.resize(1);
            objects_.insert(objects_.end(), linked.begin(), linked.end());
        }
        // Lets Announce name the feature: a selection of feature 7 alone reports 7, while an empty
        // or larger selection leaves kAllFeatures.
        if (selection.ValidCount() == 1)
            onlyFeature_ = selection.ItemIndex(0);
    }

    // Gathers templates, which belong to overlays and not to features, so no selector is involved
    // and onlyFeature_ stays at kAllFeatures. The two flags narrow the kinds independently and may
    // be set together; the filter then picks by template ID.
    void PopulateWithTemplates(const GraphObjFilter& filter, hxDisplayedObjectsFlags flags)
    {
        hxTemplateFilter kinds = hxtfAllTemplates;
        SetFlags(kinds, hxtfMasterOnly, HasAny(flags, hxdoMasterTemplatesOnly));
        SetFlags(kinds, hxtfLabelsOnly, HasAny(flags, hxdoLabelTemplatesOnly));
        for (const api::GraphOverlay& overlay :
             filter.overlay ? std::vector{filter.overlay} : display_.Overlays().All()) {
            for (const Variant& element : Enumerate(overlay.Templates(kinds).Raw())) {
                if (const auto object = api::GraphObj::Query(element); filter.HasTemplate(object))
                    objects_.push_back(object);
            }
        }
    }

    HRESULT get_Item(VARIANT item, IHxGraphObj** object) override
    {
        return Guarded(ID_IDisplayedObjects_Item, [&] {
            Out(object) = nullptr;
            if (const auto found = Find(item); found != objects_.end())
                found->CopyTo(object);
        });
    }

    HRESULT get__NewEnum(IUnknown** enumerator) override
    {
        return Guarded(ID_IDisplayedObjects_NewEnum,
                       [&] { EnumeratorOf(objects_).CopyTo(enumerator); });
    }

    HRESULT get_Count(LONG* count) override
    {
        return Guarded(kIdCount, [&] { Out(count) = static_cast<LONG>(objects_.size()); });
    }

    HRESULT Add(IHxGraphObj* object) override
    {
        return Guarded(kIdAdd, [&] {
            Require(object, E_POINTER);
            // An object that is already present is not added twice; presence is judged by the
            // interface pointer.
            if (Find(object) == objects_.end())
                objects_.emplace_back(object);
        });
    }

    HRESULT Remove(VARIANT item) override
    {
        return Guarded(kIdRemove, [&] {
            // An index that leads to a null entry removes nothing, so the entry keeps its place
            // and the positions after it do not shift.
            if (const auto found = Find(item); found != objects_.end() && *found)
                objects_.erase(found);
        });
    }

    HRESULT RemoveAll() override
    {
        objects_.clear();
        return S_OK;
    }

    HRESULT get_Parent(IHxFeatures** features) override
    {
        return Guarded(kIdParent, [&] { features_.CopyTo(features); });
    }

    HRESULT RemoveGraphObj() override
    {
        return Guarded(kIdRemoveGraphObj, [&] {
            // Runs over a copy, since removing an object from its overlay may call back into code
            // that changes objects_. Unlike the setters, this one does not skip a null entry but
            // fails on it.
            for (const api::GraphObj& object : std::vector(objects_)) {
                Require(object, E_POINTER, "One of the features has no graphic object.");
                object.Remove();
            }
            // Has to come before the clear, because Announce says nothing for an empty collection.
            Announce(kIdRemoveGraphObj);
            objects_.clear();
        });
    }

    HRESULT UnlinkGraphObj() override
    {
        return Guarded(kIdUnlinkGraphObj, [&] {
            for (const api::GraphObj& object : objects_) {
                // The owner is asked of each object, as an object passed to Add may be linked to
                // other features than those of this collection.
                if (FeatureDisplay* owner = object ? FeatureDisplay::Of(object) : nullptr)
                    owner->UnlinkGraphObjFromFeature(object);
            }
        });
    }

    HRESULT SetPointShape(hxGraphPointShape shape) override
    {
        // TryAs gives null for an object that is not a point, so in a mixed collection the other
        // shapes are passed over without an error.
        return Set(kIdSetPointShape, [&](const api::GraphObj& object) {
            if (const auto point = object.TryAs<api::GraphObjPoint>())
                point.SetShape(shape);
        });
    }

    HRESULT SetPointScalePercent(LONG percent) override
    {
        return Set(kIdSetPointScalePercent, [&](const api::GraphObj& object) {
            if (const auto point = object.TryAs<api::GraphObjPoint>())
                point.SetScalePercent(percent);
        });
    }

    HRESULT SetLabelText(BSTR text, hxSetLabelTextFlags flags, LONG color, VARIANT font) override
    {
        return Guarded(kIdSetLabelText, [&] {
            // Made once, ahead of the loop, so an argument it rejects fails before any object has
            // been changed.
            const Labeller labeller(View(text), flags, color, font);
            ChangeEach(kIdSetLabelText,
                       [&](const api::GraphObj& object) { labeller.Label(object); });
        });
    }

    HRESULT SetColors(LONG color, hxDisplayedObjectsSetColorsFlags flags) override
    {
        return Guarded(kIdSetColors, [&] {
            // Refuses any bit above the low 24 before the first object is touched: 0x000000FF is
            // pure red and passes, 0x01000000 and negative values do not.
            Require(!HasAny(color, ~kColorBits), E_INVALIDARG, "A colour is given as 0x00BBGGRR.");
            ChangeEach(kIdSetColors, [&](const api::GraphObj& object) {
                if (HasAny(flags, hxdoscSetBorderColor))
                    object.SetBorderColor(color);
                if (HasAny(flags, hxdoscSetFillColor))
                    object.SetFillColor(color);
                if (HasAny(flags, hxdoscSetLabelColor))
                    SetLabelColor(object, color);
            });
        });
    }

    HRESULT SetLabelOffset(LONG x, LONG y) override
    {
        return Set(kIdSetLabelOffset, &api::GraphObj::SetLabelOffset, x, y);
    }

    HRESULT ImportProperties(IHxGraphObj* source) override
    {
        return Set(kIdImportProperties, &api::GraphObj::ImportProperties, source);
    }

    HRESULT SetStyle(hxGraphStyle mask, hxGraphStyle style) override
    {
        return Set(kIdSetStyle, &api::GraphObj::SetStyle, mask, style);
    }

    HRESULT SetBorderWidth(LONG width) override
    {
        return Set(kIdSetBorderWidth, &api::GraphObj::SetBorderWidth, width);
    }

    HRESULT SetFillStyle(hxGraphFillStyle style) override
    {
        return Set(kIdSetFillStyle, &api::GraphObj::SetFillStyle, style);
    }

    HRESULT SetBorderStyle(hxGraphBorderStyle style) override
    {
        return Set(kIdSetBorderStyle, &api::GraphObj::SetBorderStyle, style);
    }

    HRESULT SetSelected(VARIANT_BOOL selected) override
    {
        return Set(kIdSetSelected, &api::GraphObj::SetSelected, selected != VARIANT_FALSE);
    }

    HRESULT SetLineEnding(hxGraphLineEnd which, hxGraphLineEnding ending) override
    {
        return Set(kIdSetLineEnding, &api::GraphObj::SetLineEnding, which, ending);
    }

private:
    using Position = std::vector<api::GraphObj>::iterator;

    Position Find(IHxGraphObj* object)
    {
        return std::ranges::find(objects_, object, &api::GraphObj::Raw);
    }

    Position Find(const VARIANT& argument)
    {
        // An object is looked up by its pointer; anything else is taken as an index, and a result
        // equal to the size gives end(), which the callers test for.
        const Variant item = ResolveItemArgument(argument);
        if (item.IsObject())
            return Find(HXU::VariantRequireObject<IHxGraphObj>(item).Get());
        return objects_.begin() + ItemIndexFrom(item, objects_.size());
    }

    /// The whole of a setter that calls `change(object, arguments...)` for each object.
    template <class Change, class... Arguments>
    HRESULT Set(DISPID id, Change change, Arguments... arguments)
    {
        return Guarded(id, [&] {
            // std::invoke lets the same code take a lambda or a pointer to a member of
            // api::GraphObj. The arguments are passed again for each object, so they are not moved
            // from.
            ChangeEach(id, [&](const api::GraphObj& object) {
                std::invoke(change, object, arguments...);
            });
        });
    }

    void ChangeEach(DISPID id, const std::function<void(const api::GraphObj&)>& change)
    {
        // A sink of the overlay may change this collection meanwhile.
        for (const api::GraphObj& object : std::vector(objects_)) {
            if (object)
                change(object);
        }
        // Sent once after the last object, not once per object. If a change throws, the loop ends
        // and no announcement is made.
        Announce(id);
    }

    void Announce(DISPID id)
    {
        if (objects_.empty())
            return;
        display_.Features().Events().NotifyAppearanceChanged(
            static_cast<hxRegionLibPropertyIDs>(id), onlyFeature_);
    }

    // A plain reference that keeps nothing alive by itself; features_ below is what holds on to
    // the features object.
    FeatureDisplay& display_;
    const api::Features features_;
    /// An entry is null where a feature has no object.
    std::vector<api::GraphObj> objects_;
    // Set only when the collection was filled from exactly one valid feature.
    int32_t onlyFeature_ = kAllFeatures;
};

} // namespace

api::DisplayedObjects MakeDisplayedObjects(FeatureDisplay& display, const VARIANT& selector,
                                           const VARIANT& overlay, const VARIANT& templateIds,
                                           hxDisplayedObjectsFlags flags)
{
    // The collection is returned even if it stays empty, so callers can rely on an object and fill
    // it through Add.
    const auto collection = Make<CDisplayedObjects>(display);
    if (HasAny(flags, hxdoDoNotPopulate))
        return collection;

    const std::optional<GraphObjFilter> filter = FilterFrom(display, overlay, templateIds, flags);
    // When templates are asked for the selector is ignored. Without a filter neither branch runs,
    // and the collection stays empty.
    if (filter && HasAny(flags, hxdoGetTemplates))
        collection->PopulateWithTemplates(*filter, flags);
    else if (filter)
        collection->PopulateWithFeatures(selector, *filter,
                                         HasAny(flags, hxdoOneGraphObjPerFeature));
    return collection;
}

} // namespace hx::region
