/*
 * Turns a caller's argument into keys and has the host find the measurement items for them.
 * MeasureKeysOf yields names or identifiers, LookupMeasure chooses the route by the type of the
 * key, and LookupAllMeasures gathers the built-in and user names that fit the collection before
 * looking up each one. The route by name swallows errors and returns null, so a single name that
 * fails does not end a full listing.
 */
#include "HxRegionLib/measures/measure_lookup.h"

#include "HxRegionLib/measures/catalog.h"
#include "HxRegionLib/measures/parent_kind.h"
#include "common/host_access/extended_properties.h"
#include "common/objects/ancestors.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/user_measure.h"
#include "interfaces/host/custom_data.h"
#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"

namespace hx::region {
namespace {

constexpr char16_t kMeasurementCategory[] = u"Measurement";

// Both the item and its target must exist, or E_POINTER results; a target that is no measurement
// gives E_NOINTERFACE. A returned item can therefore be used as a measurement without another
// test.
api::ObjMgrItem LookupMeasureById(const api::ObjMgrItem& collection, LONG id)
{
    api::ObjMgrItem item = HXU::GetExtendedProperty(
        collection, {.id = id, .category = kMeasurementCategory}, HXU::Lookup::CreateIfPossible);
    Require(item && item.Target(), E_POINTER, "There is no such measurement for these features.");
    Require(TargetOf<api::Measure>(item), E_NOINTERFACE);
    return item;
}

// ToHResult catches what the host throws and its result is dropped, which leaves item null.
// Something other than a measurement under that name also ends as null.
api::ObjMgrItem LookupMeasureByName(const api::ObjMgrItem& collection, std::u16string name)
{
    api::ObjMgrItem item;
    ToHResult([&] {
        item =
            HXU::GetExtendedProperty(collection, {.name = std::move(name)}, HXU::Lookup::Existing);
    });
    return TargetOf<api::Measure>(item) ? item : nullptr;
}

/// The host would also find one that belongs to features further up the tree.
bool IsOfAnotherFamily(const api::ObjMgrItem& collection, LONG id)
{
    // An identifier that the catalogue does not know counts as not foreign, so BuiltInNames keeps
    // it.
    const CatalogEntry* entry = FindMeasurement(id);
    return entry && !HasAllowedParent(collection, ParentOfFamily(entry->Family()));
}

/// The engine's type information lists them for all kinds of features.
std::vector<std::u16string> BuiltInNames(const api::HostApplication& application,
                                         const api::ObjMgrItem& collection)
{
    ComPtr<ITypeInfo> info;
    const auto engine = TargetOf<api::Dispatch>(application.GetService(hxhsObjectRegistry));
    Check(engine->GetTypeInfo(0, LOCALE_NEUTRAL, info.Put()));
    const typelib::TypeView* type = typelib::ViewOf(info.Get());
    Require(type, E_NOINTERFACE);

    std::vector<std::u16string> names;
    for (const typelib::Member& member : type->Members()) {
        if (member.custom.Text(kCategoryKey) == kMeasurementCategory &&
            !IsOfAnotherFamily(collection, member.id))
            names.push_back(member.name);
    }
    return names;
}

std::vector<std::u16string> UserNames(const api::HostApplication& application,
                                      const api::ObjMgrItem& collection)
{
    std::vector<std::u16string> names;
    std::u16string name;
    api::Unknown object;
    LONG parent = 0;
    // The loop has no step of its own: GetNextUserMeasure has to advance the cursor, and its false
    // result ends the loop.
    for (LONG cursor = 0; application.GetNextUserMeasure(cursor, name, object, parent);) {
        if (parent != hxmpNoParent && object.TryAs<api::UserMeasure>() &&
            HasAllowedParent(collection, static_cast<hxMeasurementParent>(parent)))
            names.push_back(name);
    }
    return names;
}

} // namespace

// A single string gives one key, an array of two strings gives two, and anything else is read as
// LONG identifiers. An empty array gives no keys, so a caller that needs one has to check.
std::vector<Variant> MeasureKeysOf(const VARIANT& argument)
{
    const VARIANT value = Dereferenced(argument);
    if (value.vt == VT_BSTR)
        return {Variant(value)};
    if (BaseType(value.vt) == VT_BSTR) {
        const std::span<Bstr> names = Elements<Bstr>(ArrayOf(value));
        return {names.begin(), names.end()};
    }
    const HXU::ArrayArgument<LONG> ids(argument);
    return {ids.begin(), ids.end()};
}

api::ObjMgrItem LookupMeasure(const api::ObjMgrItem& collection, const Variant& key)
{
    if (key.Type() == VT_BSTR)
        return LookupMeasureByName(collection, key.As<std::u16string>());
    return LookupMeasureById(collection, key.As<LONG>());
}

// Built-in measurements come before user ones. Both lists of names are complete before the first
// lookup starts.
std::vector<api::ObjMgrItem> LookupAllMeasures(const api::ObjMgrItem& collection)
{
    const api::HostApplication application = collection.Application();
    std::vector<api::ObjMgrItem> items;
    for (const auto& names :
         {BuiltInNames(application, collection), UserNames(application, collection)}) {
        for (const std::u16string& name : names) {
            if (api::ObjMgrItem item = LookupMeasureByName(collection, name))
                items.push_back(std::move(item));
        }
    }
    return items;
}

} // namespace hx::region
