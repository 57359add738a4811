/*
 * Keeps the items of a list in step with the host's tree, where each item is a copy of its own.
 * Add creates the copy under a free host name, fills it from the wanted part of the source, and
 * then either appends it or swaps it with the item of the same name. Lookups by name go through an
 * ItemNames index that Names builds afresh, while Add works on the one its caller passes in. Items
 * are dropped from the vector first and from the host after that.
 */
#include "HxRegionLib/features/list/list_items.h"

#include "HxRegionLib/features/basic_features.h"
#include "HxRegionLib/features/display/display_overlays.h"
#include "HxRegionLib/features/display/feature_display.h"
#include "HxRegionLib/features/feature_editing.h"
#include "HxRegionLib/features/host_objects.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/regions.h"
#include "platform/automation/enum_variant.h"

#include <unordered_set>

namespace hx::region {
namespace {

constexpr std::u16string_view kDefaultName = u"HxFLItem";
constexpr std::u16string_view kFallbackName = u"1_HxFLitem";

// Calls the raw interface and ignores its result, so that it can run in a destructor and while an
// exception is under way.
void RemoveFromHost(const ListItem& item) noexcept
{
    item.hostItem.Raw()->Remove();
}

// Copies the whole overlay and then takes out what is not wanted. Identifiers in the selector take
// precedence over hxhtaflAddOnlySelected, and with neither of them the copy stays complete.
void CopyOverlay(const api::GraphOverlay& copy, const ItemSource& source)
{
    copy.CopyFrom(source.object.As<api::GraphOverlay>());
    const bool byIdentifier = !source.selector.IsMissing();
    if (!byIdentifier && !HasAny(source.how, hxhtaflAddOnlySelected))
        return;

    const HXU::ArrayArgument<LONG> listed(source.selector);
    const std::unordered_set<LONG> wanted(listed.begin(), listed.end());
    for (const Variant& element : Enumerate(copy.Raw())) {
        const auto object = api::GraphObj::Query(element);
        // The selection is read from the copied objects, not from those of the source.
        if (!(byIdentifier ? wanted.contains(object.ID()) : object.Selected()))
            object.Remove();
    }
}

/// The features that are selected in the master overlay; no answer when there is no such overlay.
std::optional<FeatureFlags> SelectedOnDisplay(FeatureDisplay& display)
{
    const api::GraphOverlay master = display.HasOverlays() ? display.Overlays().Master() : nullptr;
    // No answer makes the caller take all features, whereas flags that are all false ask for none
    // of them.
    if (!master)
        return std::nullopt;
    FeatureFlags flags(display.Data().Count());
    for (int32_t index = 0; index < std::ssize(flags); ++index) {
        flags[index] = std::ranges::any_of(display.LinkedGraphObjects(index, {master}),
                                           [](const auto& object) { return object.Selected(); });
    }
    return flags;
}

/// The source's features, or a copy of those of them that are wanted.
ComPtr<CHxFeaturesImpl> WantedFeatures(const ItemSource& source, Appearance appearance)
{
    // Without a selector or a usable selection this is the source itself and not a copy, so
    // callers must not change the result.
    ComPtr<CHxFeaturesImpl> all = CHxFeaturesImpl::FromFeaturesObject(source.object.Raw());
    if (!source.selector.IsMissing())
        return CHxFeaturesImpl::FromFeaturesObject(
            CopyBySelector(*all, source.selector, appearance).Raw());
    if (HasAny(source.how, hxhtaflAddOnlySelected)) {
        if (const std::optional<FeatureFlags> selected = SelectedOnDisplay(all->Display()))
            return all->CreateCopy(ID_IHxFeatures_GetFeatures, &*selected, appearance);
    }
    return all;
}

void CopyCollection(CHxFeaturesImpl& copy, const ItemSource& source)
{
    const Appearance appearance =
        HasAny(source.how, hxhtaflDoNotKeepAppearance) ? Appearance::Default : Appearance::Copied;
    const ComPtr<CHxFeaturesImpl> original = WantedFeatures(source, appearance);
    copy.AssignFrom(Variant(original->AsFeatures()), appearance);
    // The options and the basic properties are carried over separately, after the features are
    // assigned. The casts to references throw if either side is no CHxBasicFeaturesImpl.
    copy.SetOptionFlags(hxofAllFlags, original->Data().Options());
    dynamic_cast<CHxBasicFeaturesImpl&>(copy).CopyBasicsFrom(
        dynamic_cast<CHxBasicFeaturesImpl&>(*original));
}

} // namespace

hxFeaturesType FamilyOf(IUnknown* object)
{
    if (TryQuery<IHxRegions>(object))
        return hxftEmptyRegions;
    if (TryQuery<IHxLines>(object))
        return hxftEmptyLines;
    if (TryQuery<IHxPoints>(object))
        return hxftEmptyPoints;
    return TryQuery<IHxGraphOverlay>(object) ? hxftGraphOverlay : hxftEmptyAny;
}

ItemNames ListItems::Names() const
{
    ItemNames names;
    // Runs upwards because Insert keeps the first index of a name that occurs twice.
    for (LONG index = 0; index < Count(); ++index)
        names.Insert(items_[index].Name(), index);
    return names;
}

std::optional<LONG> ListItems::Find(const VARIANT& key) const
{
    // A string is taken as a name even if it consists of digits: "3" looks for an item called 3,
    // not for the index 3. An unknown name or object gives no answer, but an index out of range
    // throws.
    if (const VARIANT value = Dereferenced(key); value.vt == VT_BSTR)
        return Names().Find(View(value.bstrVal));
    if (HXU::IsObjectVariant(key))
        return FindObject(ObjectOf(key));
    const LONG index = As<LONG>(key);
    CheckIndex(index);
    return index;
}

LONG ListItems::Add(const ItemSource& source, const api::ObjMgrItem& parent, ItemNames& names)
{
    const api::Engine engine = RequireHostEngine(parent.Raw());
    const std::u16string_view wanted = source.name.empty() ? kDefaultName : source.name;
    const auto hostName = FreeHostName(engine, {wanted, kFallbackName}, parent, namePrefix_);
    Require(hostName, E_FAIL, "The host accepts no name for the item.");
    // A given name is kept even if it is taken, which makes the new item replace the old one. A
    // source without a name must not replace anything, so its name is counted up until it is free.
    const std::u16string name = source.name.empty() ? names.Unused(*hostName) : source.name;

    const hxFeaturesType family = FamilyOf(source.object.Raw());
    const api::Unknown copy =
        engine.CreateObject(ProgIdOf(family), parent, namePrefix_ + *hostName);
    ListItem item{engine.ItemOf(copy), {}};
    // From here on, leaving the function removes from the host whatever `item` refers to at that
    // moment. If filling the copy fails, that is the unfinished new item.
    ScopeExit discard([&] { RemoveFromHost(item); });
    item.hostItem.SetDisplayName(name);
    item.extraInfo = Variant::ValueOf(source.extraInfo);
    if (family == hxftGraphOverlay)
        CopyOverlay(copy.As<api::GraphOverlay>(), source);
    else
        CopyCollection(*CHxFeaturesImpl::FromFeaturesObject(copy.Raw()), source);

    // The item that is replaced goes in place of the new one.
    if (const std::optional<LONG> index = names.Find(name); index && *index < Count()) {
        // After the swap `item` is the old entry, and `discard`, which holds a reference to it,
        // takes that one out of the host. The name keeps its index, so `names` needs no change.
        std::swap(items_[*index], item);
        return *index;
    }
    items_.push_back(item);
    // Dismissed only when the list has its entry, so that a failing push_back still removes the
    // copy from the host.
    discard.Dismiss();
    names.Insert(name, Count() - 1);
    return Count() - 1;
}

bool ListItems::Move(LONG from, LONG to)
{
    CheckIndex(from);
    CheckIndex(to);
    const auto first = items_.begin();
    // The items between the two places shift by one. With A, B, C, D, moving 0 to 2 gives B, C, A,
    // D, and moving 3 to 1 gives A, D, B, C.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    return from != to;
}

// The index is not checked here and must be that of an item. The entry leaves the vector before
// the host is called, so the list no longer counts it by then.
void ListItems::Remove(LONG index)
{
    const ListItem item = std::move(items_[index]);
    items_.erase(items_.begin() + index);
    RemoveFromHost(item);
}

void ListItems::Clear() noexcept
{
    for (const ListItem& item : std::exchange(items_, {}))
        RemoveFromHost(item);
}

void ListItems::CheckIndex(LONG index) const
{
    Require(index >= 0 && index < Count(), E_INVALIDARG, "The list has no item with this index.");
}

std::optional<LONG> ListItems::FindObject(IUnknown* object) const
{
    const bool isHostItem = bool(TryQuery<IHxObjMgrItem>(object));
    Require(isHostItem || TryQuery<IHxFeatures>(object) || TryQuery<IHxGraphOverlay>(object),
            E_NOINTERFACE);
    for (LONG index = 0; index < Count(); ++index) {
        const ListItem& item = items_[index];
        // A host item is compared with the items in the tree, anything else with the object that
        // an item holds.
        if (IsSameObject(isHostItem ? item.hostItem.Raw() : item.Object().Raw(), object))
            return index;
    }
    return std::nullopt;
}

} // namespace hx::region
