/*
 * Keeps the list of overlays in which one features object is drawn, each with its event
 * connection, and marks one of them as master. The COM methods resolve their argument and then go
 * through Find, FindOrAdd or Drop, which keep entries_ and master_ in step. The default overlay is
 * made late, by a call to Master while no overlay has been asked for. Drawing is left to the
 * FeatureDisplay reached through Display(), which fails once Detach has run.
 */
#include "HxRegionLib/features/display/display_overlays.h"

#include "HxRegionLib/features/display/graph_geometry.h"
#include "HxRegionLib/features/display/item_argument.h"
#include "HxRegionLib/features/display/overlay_setup.h"
#include "HxRegionLib/features/display/user_edits.h"
#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/frame/messages.h"
#include "interfaces/HxRegionLib/regions.h"
#include "platform/text/strings.h"

namespace hx::region {
namespace {

constexpr std::u16string_view kDefaultOverlayName = u"DefaultOverlay";

// What LinkFeatureToGraphObj takes in place of an index.
constexpr LONG kLinkAsNewFeature = -1;
constexpr LONG kUnlink = -2;

} // namespace

CDisplayOverlays::CDisplayOverlays(FeatureDisplay& display)
    : Implements(IID_IDisplayOverlays, CLSID_HxRegions)
{
    // A plain pointer that keeps nothing alive, so the owner has to call Detach before the display
    // goes away.
    display_ = &display;
}

FeatureDisplay& CDisplayOverlays::Display() const
{
    Require(display_, E_POINTER, "The features of these overlays no longer exist.");
    return *display_;
}

std::vector<api::GraphOverlay> CDisplayOverlays::All() const
{
    std::vector<api::GraphOverlay> overlays;
    for (const COneOverlay& entry : entries_)
        overlays.push_back(entry.overlay);
    return overlays;
}

// Looks an overlay up by name without regard to case, by object identity, or by index, and gives
// null if there is none. The index branch relies on ItemIndexFrom returning at most the size,
// which then lands on end().
api::GraphOverlay CDisplayOverlays::Find(const Variant& item) const
{
    auto found = entries_.end();
    if (item.Type() == VT_BSTR) {
        found = std::ranges::find_if(entries_, [&](const COneOverlay& entry) {
            return EqualsNoCase(entry.overlay.Name(), View(item.bstrVal));
        });
    } else if (item.IsObject()) {
        const api::GraphOverlay wanted = HXU::VariantRequireObject<IHxGraphOverlay>(item);
        found = std::ranges::find(entries_, wanted, &COneOverlay::overlay);
    } else {
        found = entries_.begin() + ItemIndexFrom(item, entries_.size());
    }
    return found != entries_.end() ? found->overlay : nullptr;
}

api::GraphOverlay CDisplayOverlays::FindOrAdd(const Variant& item)
{
    // Cleared before the lookup, so any request for an overlay, even one already present, ends the
    // wait for the default one. Master's own call passes here too, and so makes the default only
    // once.
    defaultOverlayPending_ = false;
    if (const api::GraphOverlay existing = Find(item))
        return existing;

    const api::Features features = Display().Features().AsFeatures();
    const api::GraphOverlay overlay =
        item.IsObject()
            ? api::GraphOverlay::Query(item)
            : CreateOverlayByName(*features.Raw(), Display().Data(), View(item.bstrVal));
    // The entry has to be in the list before PassSnapOption, which walks entries_. If that call
    // throws, the guard takes the entry out again and the collection is as it was.
    entries_.push_back({overlay, EventConnection(overlay.Raw(), _IHxGraphOverlayEvents::kIid,
                                                 ControllingUnknown())});
    ScopeExit undo([&] { entries_.pop_back(); });
    PassSnapOption();
    undo.Dismiss();
    return overlay;
}

// The argument must not refer into entries_, since the erase would destroy it before its later
// uses; the callers pass copies. Dropping the master leaves the collection without one, as no
// other overlay takes its place.
void CDisplayOverlays::Drop(const api::GraphOverlay& overlay)
{
    std::erase_if(entries_, [&](const COneOverlay& entry) { return entry.overlay == overlay; });
    if (master_ == overlay)
        master_ = nullptr;
    Display().RemoveAllDisplayedObjects(overlay.Raw());
}

void CDisplayOverlays::Detach() noexcept
{
    // The pointer goes first, so that anything called back while the entries are released meets
    // the E_POINTER of Display() and not features that are ending.
    display_ = nullptr;
    master_ = nullptr;
    entries_.clear();
}

api::GraphOverlay CDisplayOverlays::Master()
{
    // Once the flag is off this only reads master_. A client that adds its own overlay first
    // therefore gets null here until it names a master.
    if (defaultOverlayPending_)
        SetMaster(FindOrAdd(kDefaultOverlayName));
    return master_;
}

// Tells every overlay whether it is the master, so at most one overlay in the list is marked. A
// null argument clears the master without error. An overlay that is not in the list also leaves
// all of them unmarked, and only then fails with kNotInCollection.
void CDisplayOverlays::SetMaster(const api::GraphOverlay& overlay)
{
    master_ = nullptr;
    for (const api::GraphOverlay& candidate : All()) {
        if (candidate == overlay)
            master_ = candidate;
        candidate.SetIsMaster(candidate == overlay);
    }
    Require(master_ || !overlay, kNotInCollection);
}

void CDisplayOverlays::SetAutoDisplay(bool on)
{
    // Any template ID from 1 up counts as on. With template 5 in use, switching on changes nothing
    // and keeps 5, while switching off stores -1.
    if (on != IsAutoDisplay())
        SetAutoDisplayTemplate(on ? kAutoDisplayTemplates : kNoAutoDisplay, true);
}

void CDisplayOverlays::SetAutoDisplayTemplate(LONG templateId, bool updateDisplay)
{
    // The new ID is stored in the same step as the comparison, so setting the current value again
    // redraws nothing.
    if (std::exchange(autoDisplayTemplate_, templateId) == templateId)
        return;
    // Called for its side effect: it makes the default overlay if that is still pending, so there
    // is somewhere to draw.
    Master();
    if (updateDisplay)
        Display().Show(0, Display().Data().Count(), FeaturesDisplay::Existing::Replace);
}

void CDisplayOverlays::PassSnapOption() const
{
    for (const api::GraphOverlay& overlay : All())
        overlay.SetSnapToPixelCenters(Display().Data().HasOption(hxofSnapToPixelCenters));
}

std::u16string_view CDisplayOverlays::ClassOfFeature(LONG index) const
{
    Require(Display().Data().IsIndex(index), hxheIndexOutOfRange);
    return GraphObjClassFor(Display().Data(), index);
}

// Index and candidate together choose the action. Index 5 with null removes what is displayed for
// feature 5; -2 with an object unlinks that object; -1 with an object goes to OnGraphObjCreated; 5
// with an object ties it to feature 5. The result is true only where a link was made, and null
// with -1 or -2 is refused.
bool CDisplayOverlays::Link(LONG index, IUnknown* candidate)
{
    FeatureDisplay& display = Display();
    const api::Features features = display.Features().AsFeatures();
    const bool namesFeature = index != kLinkAsNewFeature && index != kUnlink;
    Require(candidate || namesFeature, kBothArgumentsUnlink);
    // Worked out before anything is changed, so a bad index fails even when the call would only
    // remove objects.
    const std::u16string_view className = namesFeature ? ClassOfFeature(index) : u"";
    if (!candidate) {
        display.RemoveDisplayedObjects(index, nullptr);
        return false;
    }

    const auto object = api::GraphObj::TryQuery(candidate);
    Require(object, hxheWrongInterface);
    if (index == kUnlink) {
        display.UnlinkGraphObjFromFeature(object);
        return false;
    }

    const api::GraphOverlay overlay = object.Overlay();
    Require(overlay, E_POINTER, "The graphic object has been removed from its overlay.");
    // The object may sit in an overlay that is new to this collection; adding it here connects its
    // events before the link is made.
    FindOrAdd(overlay);
    if (index == kLinkAsNewFeature)
        return OnGraphObjCreated(display, overlay, object, false);

    // Checked before either call below touches the object, so a mismatch leaves it unaltered.
    Require(object.ClassName() == className, kGraphObjClassMismatch);
    display.ApplyToGraphObj(index, object);
    display.TransferToGraphObj(index, object);
    return true;
}

HRESULT CDisplayOverlays::get_Item(VARIANT item, IHxGraphOverlay** overlay)
{
    return Guarded(ID_IDisplayOverlays_Item, [&] {
        Out(overlay) = nullptr;
        // An overlay that is not found comes back as null and raises no error, unlike in Remove.
        Find(ResolveItemArgument(item)).CopyTo(overlay);
    });
}

HRESULT CDisplayOverlays::get__NewEnum(IUnknown** enumerator)
{
    // The enumerator is built from a copy of the list, so overlays added or removed later do not
    // show in it.
    return Guarded(ID_IDisplayOverlays_NewEnum, [&] { EnumeratorOf(All()).CopyTo(enumerator); });
}

HRESULT CDisplayOverlays::get_Count(LONG* count)
{
    return Guarded(kIdCount, [&] { Out(count) = static_cast<LONG>(entries_.size()); });
}

HRESULT CDisplayOverlays::Add(VARIANT overlayOrName, IHxGraphOverlay** overlay)
{
    return Guarded(kIdAdd, [&] {
        Out(overlay) = nullptr;
        FindOrAdd(ResolveItemArgument(overlayOrName)).CopyTo(overlay);
    });
}

HRESULT CDisplayOverlays::Remove(VARIANT item)
{
    return Guarded(kIdRemove, [&] {
        const api::GraphOverlay overlay = Find(ResolveItemArgument(item));
        Require(overlay, kNotInCollection);
        Drop(overlay);
    });
}

HRESULT CDisplayOverlays::RemoveAll()
{
    return Guarded(kIdRemoveAll, [&] {
        // Runs over a copy, because Drop erases from entries_ and would invalidate iterators into
        // it.
        for (const api::GraphOverlay& overlay : All())
            Drop(overlay);
    });
}

HRESULT CDisplayOverlays::get_Parent(IHxFeatures** features)
{
    return Guarded(kIdParent, [&] {
        Out(features) = nullptr;
        Display().Features().AsFeatures().CopyTo(features);
    });
}

HRESULT CDisplayOverlays::get_AutoDisplayTemplateID(VARIANT_BOOL, LONG* templateId)
{
    return Guarded(kIdAutoDisplayTemplateID, [&] { Out(templateId) = autoDisplayTemplate_; });
}

HRESULT CDisplayOverlays::put_AutoDisplayTemplateID(VARIANT_BOOL updateDisplay, LONG templateId)
{
    return Guarded(kIdAutoDisplayTemplateID,
                   [&] { SetAutoDisplayTemplate(templateId, updateDisplay != VARIANT_FALSE); });
}

HRESULT CDisplayOverlays::ClassNameForFeature(LONG index, BSTR* name)
{
    return Guarded(kIdClassNameForFeature, [&] { Out(name) = AllocBstr(ClassOfFeature(index)); });
}

HRESULT CDisplayOverlays::LinkFeatureToGraphObj(LONG index, IUnknown* object, VARIANT_BOOL* linked)
{
    return Guarded(kIdLinkFeatureToGraphObj, [&] {
        Out(linked) = VARIANT_FALSE;
        *linked = ToVariantBool(Link(index, object));
    });
}

HRESULT CDisplayOverlays::IdentifyLinkedFeature(IHxGraphObj* object, IUnknown** features,
                                                LONG* featureId)
{
    return Guarded(kIdIdentifyLinkedFeature, [&] {
        Require(object && features && featureId, E_POINTER);
        // An object that belongs to no features gives the ID -1 and null features. Whatever
        // pointer *features held on entry is taken over and released at the end of the scope,
        // after the new one is stored, so the caller must pass null or a valid reference.
        const FeatureDisplay* owner = FeatureDisplay::Of(object);
        *featureId = owner ? api::GraphObj(object).Link()->featureId : -1;
        const auto replaced = ComPtr<IUnknown>::Attach(*features);
        *features = owner ? owner->Features().AsFeatures().Detach() : nullptr;
    });
}

HRESULT CDisplayOverlays::get_MasterGraphOverlay(IHxGraphOverlay** overlay)
{
    return Guarded(kIdMasterGraphOverlay, [&] {
        Out(overlay) = nullptr;
        Master().CopyTo(overlay);
    });
}

HRESULT CDisplayOverlays::putref_MasterGraphOverlay(IHxGraphOverlay* overlay)
{
    return Guarded(kIdMasterGraphOverlay, [&] { SetMaster(overlay); });
}

} // namespace hx::region
