/*
 * Keeps the graphic objects in the overlays in step with the features of one collection. Show and
 * ShowIn create objects, LinkGraphObj ties each to its feature, and TransferToGraphObj and Write
 * carry later changes into them. A link has two halves, the list in the feature's record and the
 * owner and identifier at the object, and both must change together, because IndexOf trusts an
 * object only when the two agree. While handled_ names an overlay, Show creates nothing and the
 * objects there are not rewritten. The noexcept entry points swallow failures, so an edit of the
 * data stands even if its display fails.
 */
#include "HxRegionLib/features/display/feature_display.h"

#include "HxRegionLib/features/display/display_overlays.h"
#include "HxRegionLib/features/display/graph_geometry.h"
#include "HxRegionLib/features/display/overlay_setup.h"
#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/feature_queries.h"

namespace hx::region {
namespace {

/// How the view in which the user creates features is asked to treat their objects.
constexpr LONG kUserCreateViewFlags = 0x4000015;

bool HasGeometry(const CHxFeaturesData& data, int32_t index)
{
    return HasAny(FeatureType(data, index), hxftMaskTypeDetail);
}

// A null owner is what marks an object as unlinked, since Of reads nothing else.
void ClearLink(HxGraphLink& link)
{
    link.owner = nullptr;
    link.featureId = -1;
}

/// Deletes the record's objects whose overlay passes the test. All are unlinked before any is
/// deleted, so that a failure leaves no link to a record that is about to go.
template <class Test>
void DeleteGraphObjs(FeatureRecord& record, Test inOverlay)
{
    // Holds the objects after the record's list has dropped them, so that they can still be
    // removed below.
    std::vector<api::GraphObj> unlinked;
    std::erase_if(record.graphObjects, [&](const api::GraphObj& object) {
        if (!inOverlay(object.Link()->overlay))
            return false;
        ClearLink(*object.Link());
        unlinked.push_back(object);
        return true;
    });

    const DisplayUpdateGuard guard;
    for (const api::GraphObj& object : unlinked)
        object.Remove();
}

} // namespace

bool GraphObjFilter::HasTemplate(const api::GraphObj& object) const
{
    return templateIds.empty() ||
           std::ranges::find(templateIds, object.TemplateID()) != templateIds.end();
}

FeatureDisplay::FeatureDisplay(CHxFeaturesImpl& features) : features_(features) {}

FeatureDisplay::~FeatureDisplay() = default;

// The cast relies on LinkGraphObj, which stores a FeatureDisplay in the owner field.
FeatureDisplay* FeatureDisplay::Of(const api::GraphObj& object)
{
    return static_cast<FeatureDisplay*>(object.Link()->owner);
}

CHxFeaturesData& FeatureDisplay::Data() const
{
    return features_.Data();
}

CDisplayOverlays& FeatureDisplay::Overlays()
{
    if (!overlays_)
        overlays_ = Make<CDisplayOverlays>(*this);
    return *overlays_;
}

// The overlays are moved out first, so HasOverlays is already false while the objects go and a
// Show in that time does nothing. Detach follows even when the removal fails. A second call finds
// no overlays and has no effect.
void FeatureDisplay::Close() noexcept
{
    if (const ComPtr<CDisplayOverlays> overlays = std::move(overlays_)) {
        ToHResult([&] { RemoveAllDisplayedObjects(nullptr); });
        overlays->Detach();
    }
}

bool FeatureDisplay::HasOverlays() const
{
    return overlays_ && !overlays_->IsEmpty();
}

// A range over the limit is refused as a whole, not cut short. Features without geometry are
// passed over.
void FeatureDisplay::Show(int32_t first, int32_t count, Existing existing,
                          const api::GraphObj& appearance)
{
    if (!HasOverlays() || handled_ || !IsWithinLimit(count))
        return;

    const DisplayUpdateGuard guard;
    // A local list, so the loop does not depend on the collection of overlays staying the same
    // while objects are created.
    const std::vector<api::GraphOverlay> overlays = overlays_->All();
    for (int32_t index = first; index < first + count; ++index) {
        if (!HasGeometry(Data(), index))
            continue;
        for (const api::GraphOverlay& overlay : overlays)
            ShowIn(overlay, index, existing, appearance);
    }
}

// With a limit of 500, a range of 500 is shown, while one of 501 is reported to the client and not
// shown at all.
bool FeatureDisplay::IsWithinLimit(int32_t count)
{
    // A limit of 0 or 1 is none, so a single feature need not wait for the host's settings.
    const LONG limit = count > 1 ? features_.DisplayFeaturesLimit() : 0;
    if (limit <= 1 || count <= limit)
        return true;
    features_.Events().NotifyDisplayLimit(limit, count);
    return false;
}

// Replace deletes the old objects before automatic display is checked, so with that switched off
// they disappear and nothing takes their place.
void FeatureDisplay::ShowIn(const api::GraphOverlay& overlay, int32_t index, Existing existing,
                            const api::GraphObj& appearance)
{
    bool selected = false;
    if (existing == Existing::Replace && !Data().Record(index).graphObjects.empty()) {
        // Read before the deletion, from the feature's first object in whatever overlay that is,
        // so that the new object can take over the selection.
        selected = Data().Record(index).graphObjects.front().Selected();
        RemoveDisplayedObjects(index, overlay.Raw());
    }
    if (!overlays_->IsAutoDisplay())
        return;

    const api::GraphObj object =
        overlay.CreateObject(GraphObjClassFor(Data(), index), overlays_->AutoDisplayTemplate());
    if (Data().IsUnion())
        object.SetStyle(hxgsEditMask, hxgsNone);
    // Linked before anything is written, so an object whose writing fails is still in the record
    // and can be removed through it.
    LinkGraphObj(index, object);
    if (appearance)
        object.ImportProperties(appearance);
    // Comes after the import of properties, so that the geometry and visibility set here are the
    // ones that last.
    Write(index, object, hxgsVisible);
    if (!appearance)
        Mark(object);

    // Write has switched automatic redraw on again. It is off here until creation and selection
    // are both done.
    object.SetStyle(hxgsAutoRedraw, hxgsNone);
    object.FinishCreation();
    if (selected)
        object.SetSelected(true);
    object.SetStyle(hxgsAutoRedraw, hxgsAutoRedraw);
}

// The identifier is kept as a signed LONG and IndexOf turns it back: 0x80000001 is stored as
// -2147483647 and compares equal again after the cast.
void FeatureDisplay::LinkGraphObj(int32_t index, const api::GraphObj& object)
{
    HxGraphLink& link = *object.Link();
    FeatureRecord& record = Data().Record(index);
    record.graphObjects.push_back(object);
    link.owner = this;
    link.featureId = static_cast<LONG>(record.id);
    link.featureType = FeatureType(Data(), index);
}

// Makes the link only; the geometry is not written. An object that is linked to another feature,
// here or in another display, is refused rather than moved.
void FeatureDisplay::ApplyToGraphObj(int32_t index, const api::GraphObj& object)
{
    const std::vector<api::GraphObj>& linked = Data().Record(index).graphObjects;
    if (std::ranges::find(linked, object) != linked.end())
        return;
    Require(!Of(object), kGraphObjAlreadyLinked);
    Require(HasGeometry(Data(), index), kEmptyFeature);
    LinkGraphObj(index, object);
}

// An object in the handled overlay is skipped, because the feature is following that object and
// not the reverse. Elsewhere the object keeps its present visibility.
void FeatureDisplay::TransferToGraphObj(int32_t index, const api::GraphObj& object)
{
    if (handled_ && IsSameObject(object.Link()->overlay, handled_))
        return;
    const DisplayUpdateGuard guard;
    Write(index, object, object.Style(hxgsVisible));
    Mark(object);
}

// The object is hidden, with redraw off, while its geometry changes, so no half-written shape is
// drawn. The type in the link is refreshed too, as an edit may have changed it since linking.
void FeatureDisplay::Write(int32_t index, const api::GraphObj& object, hxGraphStyle visibility)
{
    Require(HasGeometry(Data(), index), kEmptyFeature);
    object.Link()->featureType = FeatureType(Data(), index);
    object.SetStyle(hxgsVisible | hxgsAutoRedraw, hxgsNone);
    WriteGeometry(Data(), index, object);
    object.SetStyle(hxgsVisible | hxgsAutoRedraw, visibility | hxgsAutoRedraw);
}

// A view for user creation takes precedence and clears the marks. Otherwise the linked mark is set
// only if no mark under hxgmReserved is present.
void FeatureDisplay::Mark(const api::GraphObj& object) const
{
    if (IUnknown* view = features_.UserCreateView()) {
        const auto marking = object.As<api::GraphMarking>();
        marking.SetMarks(hxgmMask, hxgmNone);
        marking.SetView(view);
        marking.SetViewFlags(kUserCreateViewFlags);
    } else if (Data().HasOption(hxofMarkLinkedHxGraphObj)) {
        const auto marking = object.As<api::GraphMarking>();
        if (marking.Marks(hxgmReserved) == hxgmNone)
            marking.SetMarks(hxgmMask, hxgmLinked);
    }
}

void FeatureDisplay::UnlinkGraphObjFromFeature(const api::GraphObj& object)
{
    if (!Of(object))
        return;
    Require(Of(object) == this, kGraphObjNotLinked);
    // Must come before ClearLink, since IndexOf needs the owner and identifier that it wipes.
    const int32_t index = IndexOf(object);
    Require(index != kNoFeature, E_UNEXPECTED);
    ClearLink(*object.Link());
    std::erase(Data().Record(index).graphObjects, object);
}

void FeatureDisplay::RemoveDisplayedObjects(int32_t index, IHxGraphOverlay* overlay)
{
    DeleteGraphObjs(Data().Record(index), [&](IHxGraphOverlay* holder) {
        return !overlay || IsSameObject(holder, overlay);
    });
}

void FeatureDisplay::RemoveAllDisplayedObjects(IHxGraphOverlay* overlay)
{
    for (int32_t index = 0; index < Data().Count(); ++index)
        RemoveDisplayedObjects(index, overlay);
}

// Searches outwards from the last hit. With 10 features and a last hit at 7 it tries 7, 8, 6, 9, 5
// and so on; IsIndex drops positions beyond either end.
int32_t FeatureDisplay::IndexOf(const api::GraphObj& object) const
{
    if (Of(object) != this)
        return kNoFeature;
    const auto id = static_cast<uint32_t>(object.Link()->featureId);
    const auto lists = [&](int32_t index) {
        // Merging can give several features one identifier.
        const FeatureRecord& record = Data().Record(index);
        return record.id == id && std::ranges::count(record.graphObjects, object) > 0;
    };

    // A table would have to be rebuilt after every edit, and edits tend to go along the features.
    const int32_t count = Data().Count();
    // The last hit may lie past the end after deletions: 9 with 4 features left starts at 4, and
    // the next step down reaches 3.
    const int32_t start = std::min(lastFound_, count);
    for (int32_t distance = 0; distance <= count; ++distance) {
        for (const int32_t index : {start + distance, start - distance}) {
            if (Data().IsIndex(index) && lists(index))
                return lastFound_ = index;
        }
    }
    return kNoFeature;
}

// Returns a copy, so callers may change the record's list while they go through the result.
std::vector<api::GraphObj> FeatureDisplay::LinkedGraphObjects(int32_t index,
                                                              const GraphObjFilter& filter) const
{
    std::vector<api::GraphObj> objects = Data().Record(index).graphObjects;
    std::erase_if(objects, [&](const api::GraphObj& object) {
        return (filter.overlay && object.Overlay() != filter.overlay) ||
               !filter.HasTemplate(object);
    });
    return objects;
}

void FeatureDisplay::AfterChange(int32_t first, int32_t count, Existing existing) noexcept
{
    ToHResult([&] { Show(first, count, existing); });
}

void FeatureDisplay::UpdateDisplayedInPlace(int32_t index) noexcept
{
    ToHResult([&] {
        for (const api::GraphObj& object : LinkedGraphObjects(index, {}))
            TransferToGraphObj(index, object);
    });
}

// Objects of the right class are rewritten in place, which keeps them and their look. If the class
// has changed they must be replaced. During a handled edit Show returns at once, so only the
// object in the handled overlay remains.
void FeatureDisplay::ShowReshaped(int32_t index) noexcept
{
    ToHResult([&] {
        FeatureRecord& record = Data().Record(index);
        if (!record.graphObjects.empty() &&
            record.graphObjects.front().ClassName() == GraphObjClassFor(Data(), index))
            return UpdateDisplayedInPlace(index);

        // The object in the user's hands stays, whatever type the edit has given the feature.
        DeleteGraphObjs(record, [&](IHxGraphOverlay* holder) {
            return !handled_ || !IsSameObject(holder, handled_);
        });
        Show(index, 1, Existing::Keep);
    });
}

void FeatureDisplay::RemoveDisplayedObjects(FeatureRecord& record) noexcept
{
    ToHResult([&] { DeleteGraphObjs(record, [](IHxGraphOverlay*) { return true; }); });
}

// Needs an object of this feature in the master overlay, of the class that the target feature
// calls for. True means that such an object was found and passed to Show as the model.
bool FeatureDisplay::CopyFeatureAppearance(int32_t index, CHxFeaturesData& target,
                                           int32_t targetIndex)
{
    auto* targetDisplay = dynamic_cast<FeatureDisplay*>(&target.Display());
    if (!targetDisplay || !overlays_ || !overlays_->ExistingMaster())
        return false;
    const std::vector<api::GraphObj> originals =
        LinkedGraphObjects(index, {overlays_->ExistingMaster()});
    if (originals.empty() || originals[0].ClassName() != GraphObjClassFor(target, targetIndex))
        return false;

    // Only a target without overlays takes over the setup; one that has its own keeps it.
    if (!targetDisplay->overlays_)
        targetDisplay->AdoptSetupOf(*overlays_);
    targetDisplay->Show(targetIndex, 1, Existing::Keep, originals[0]);
    return true;
}

void FeatureDisplay::AdoptSetupOf(CDisplayOverlays& source)
{
    const api::GraphOverlay master = Overlays().Master();
    master.SetIsMaster(false);
    CopyTemplates(source.ExistingMaster(), master);
    Overlays().SetAutoDisplayTemplate(source.AutoDisplayTemplate(), false);
}

// Updates the overlays' defaults only. Objects already on display are not rewritten here.
void FeatureDisplay::OnOptionsChanged(hxOptionFlags changed)
{
    if (!overlays_)
        return;
    if (HasAny(changed, hxofSnapToPixelCenters))
        overlays_->PassSnapOption();
    for (const api::GraphOverlay& overlay : overlays_->All())
        ApplyDefaultShapes(overlay, kAutoDisplayTemplates, Data(), changed);
}

} // namespace hx::region
