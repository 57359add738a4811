/*
 * Turns class names into CLSIDs and describes classes from type libraries, where the operator
 * library takes precedence over the host's own. Describing a CLSID and EngineTypeInfo both call
 * Refresh before they touch a cache, since it empties the caches when the operator library has
 * been replaced. A description joins the extended properties of the class's default interface with
 * those from BuiltInMembers. An object is described by finding a class whose default interface is
 * the one its type info gives.
 */
#include "host/objects/class_catalog.h"

#include "common/module/module.h"
#include "host/objects/built_in_members.h"
#include "interfaces/host/custom_data.h"
#include "interfaces/host/engine.h"
#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "platform/text/encoding.h"
#include "platform/typelib/type_info.h"

#include <algorithm>
#include <set>

namespace hx::host {
namespace {

using typelib::LibraryView;
using typelib::TypeView;

const LibraryView& HostLibrary()
{
    static const LibraryView& library = typelib::OpenLibrary(HXU::ThisModule().TypeLibraryPath());
    return library;
}

const TypeView* DefaultInterfaceOf(const TypeView& coclass)
{
    for (const typelib::ImplementedType& implemented : coclass.Model().implemented) {
        // Both flags are tested, because a class can also have a default event interface: its
        // flags, 1 | 2 = 3, do not equal 1, and it is passed over.
        if ((implemented.flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) ==
            IMPLTYPEFLAG_FDEFAULT)
            return &coclass.Owner().Resolve(implemented.ref);
    }
    return nullptr;
}

/// Registration gives every added member a category.
bool IsExtendedProperty(const typelib::Function& function)
{
    return function.kind == INVOKE_PROPERTYGET && function.custom.Find(kCategoryKey);
}

/// A class that had no programmatic identifier when the member was added has only its CLSID there.
std::u16string_view ClassNameOf(const typelib::Function& getter)
{
    const std::u16string_view name = getter.custom.Text(kClassKey);
    return name.empty() ? getter.custom.Text(kClassIdKey) : name;
}

Member ToMember(const typelib::Function& getter)
{
    Member member{getter.id, getter.name, std::u16string(getter.custom.Text(kCategoryKey))};
    // A property type decides first: an object type makes a link, any other a value. Without one,
    // a class name leaves the role as Member sets it, and with neither the property is a variant
    // value.
    if (const auto* type = std::get_if<std::int32_t>(getter.custom.Find(kPropertyTypeKey))) {
        member.valueType = static_cast<hxValueType>(*type & hxifTypeMask);
        const bool isObject = member.valueType == hxvtDispatch || member.valueType == hxvtUnknown;
        member.role = isObject ? Role::Link : Role::Value;
    } else if (const auto className = ClassNameOf(getter); !className.empty()) {
        member.className = className;
    } else {
        member.role = Role::Value;
        member.valueType = hxvtVariant;
    }
    return member;
}

typelib::Library WithMeasurementsOnEngine(typelib::Library library)
{
    std::vector<typelib::Function> measurements;
    std::set<MEMBERID> seen;
    for (const typelib::Type& type : library.types) {
        for (const typelib::Function& function : type.functions) {
            // The identifier enters the set only after the other tests have passed, so a
            // measurement that several interfaces declare is added once, and a rejected function
            // does not block a later one.
            if (type.guid != IID_IHxEngine && IsExtendedProperty(function) &&
                function.custom.Text(kCategoryKey) == kMeasurementCategory &&
                seen.insert(function.id).second)
                measurements.push_back(function);
        }
    }

    const auto engine = std::ranges::find(library.types, IID_IHxEngine, &typelib::Type::guid);
    Require(engine != library.types.end(), TYPE_E_ELEMENTNOTFOUND);
    engine->functions.insert(engine->functions.end(), measurements.begin(), measurements.end());
    return library;
}

} // namespace

std::optional<CLSID> FindBareClass(std::u16string_view name)
{
    // The leading dot makes the name match a whole last part: "HxRegions" finds "A.HxRegions", but
    // neither "A.MyHxRegions" nor "A.HxRegions.1".
    const std::u16string ending = u"." + std::u16string(name);
    const auto root = Registry::System().Root();
    for (const RegistryKey& key : root->Subkeys()) {
        if (!EndsWithNoCase(key.Name(), ending))
            continue;
        if (const auto clsid = FindClass(key.Name()))
            return clsid;
    }
    return std::nullopt;
}

CLSID ResolveClass(std::u16string_view className)
{
    std::optional<CLSID> clsid =
        className.starts_with(u'{') ? ParseGuid(ToUtf8(className)) : FindClass(className);
    // An empty name is kept out, as its ending would be a lone dot.
    if (!clsid && !className.empty())
        clsid = FindBareClass(className);
    if (!clsid)
        Throw(CO_E_CLASSSTRING, "No class is registered as \"" + ToUtf8(className) + "\".");
    return *clsid;
}

std::shared_ptr<const ClassInfo> ClassCatalog::Describe(REFCLSID clsid)
{
    Refresh();
    if (recent_[0] && recent_[0]->clsid == clsid)
        return recent_[0];
    if (recent_[1] && recent_[1]->clsid == clsid) {
        std::swap(recent_[0], recent_[1]);
        return recent_[0];
    }
    // A reference into the map, so that the new description is stored at once. If Read throws, the
    // entry stays null and the next call reads again.
    std::shared_ptr<const ClassInfo>& info = classes_[clsid];
    if (!info)
        info = std::make_shared<ClassInfo>(Read(clsid));
    // With A and B recent, asking for C leaves C and A, and B is then found through the map.
    recent_[1] = std::exchange(recent_[0], info);
    return info;
}

std::shared_ptr<const ClassInfo> ClassCatalog::Describe(IUnknown& object)
{
    ComPtr<ITypeInfo> typeInfo;
    if (const auto dispatch = TryQuery<IDispatch>(&object))
        dispatch->GetTypeInfo(0, LOCALE_NEUTRAL, typeInfo.Put());
    const TypeView* type = typelib::ViewOf(typeInfo.Get());
    if (!type)
        return nullptr;
    // Where several classes share the default interface, the first one listed describes the
    // object.
    const auto classes = type->Owner().ClassesWithDefault(*type);
    return classes.empty() ? nullptr : Describe(classes.front()->Model().guid);
}

ComPtr<ITypeInfo> ClassCatalog::EngineTypeInfo()
{
    Refresh();
    if (!engineLibrary_) {
        const LibraryView& source = operators_ ? *operators_ : HostLibrary();
        engineLibrary_ =
            std::make_shared<LibraryView>(WithMeasurementsOnEngine(source.Model()), source.File());
    }
    return typelib::TypeInfoOf(*engineLibrary_->FindType(IID_IHxEngine));
}

void ClassCatalog::Refresh()
{
    // Only a registration changes the operator library, and each one gives the registry a new
    // revision. Images are made by the thousand, and so each of them is spared a look at the disk.
    const std::uint64_t revision = Registry::System().Revision();
    if (revision_ == revision)
        return;
    revision_ = revision;
    const LibraryView* current = typelib::TryOpenLibrary(HXU::OperatorLibraryPath());
    // A new revision alone keeps the caches; they go only when the library view is a different
    // one. Descriptions already handed out live on through their shared pointers.
    if (std::exchange(operators_, current) != current) {
        classes_.clear();
        recent_ = {};
        engineLibrary_.reset();
    }
}

const TypeView* ClassCatalog::FindType(REFGUID guid) const
{
    const TypeView* type = operators_ ? operators_->FindType(guid) : nullptr;
    return type ? type : HostLibrary().FindType(guid);
}

ClassInfo ClassCatalog::Read(REFCLSID clsid) const
{
    ClassInfo info{clsid};
    const TypeView* coclass = FindType(clsid);
    // An unknown class is described by its CLSID alone, without even the built-in members.
    if (!coclass)
        return info;
    info.name = coclass->Model().name;
    info.hostType = coclass->Model().custom.Text(kHostTypeNameKey);

    if (const TypeView* declared = DefaultInterfaceOf(*coclass)) {
        // Looked up again by GUID, so that a declaration in the operator library wins over the one
        // the class refers to.
        const TypeView* extended = FindType(declared->Model().guid);
        for (const typelib::Member& function : (extended ? extended : declared)->Members()) {
            if (IsExtendedProperty(function))
                info.members.push_back(ToMember(function));
        }
    }
    std::ranges::copy(BuiltInMembers(info.name), std::back_inserter(info.members));
    return info;
}

} // namespace hx::host
