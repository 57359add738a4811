/*
 * Finds, creates and writes the items that the host files under an owner's item. An object is
 * first turned into its item, which then serves as the owner; GetExtendedProperty looks there by
 * identifier and by name, and creates what is missing if the lookup mode allows. For creation, the
 * type information of the owner's object supplies the name, identifier and category that the key
 * lacks. No state is kept here between calls: what is created lives in the host.
 */
#include "common/host_access/extended_properties.h"

#include "common/host_access/application.h"
#include "interfaces/host/custom_data.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/object_link.h"
#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"

namespace HXU {

namespace api = hx::api;

namespace {

using hx::typelib::Member;
using hx::typelib::TypeView;

/// The type information of an item's object, which may have none.
const TypeView* TypeOf(const api::ObjMgrItem& item)
{
    const auto object = hx::TryQuery<IDispatch>(item.Target().Raw());
    hx::Require(object, E_INVALIDARG);
    hx::ComPtr<ITypeInfo> info;
    object->GetTypeInfo(0, LOCALE_NEUTRAL, info.Put());
    return hx::typelib::ViewOf(info.Get());
}

// Empty when the identifier is 0 or the type has no property getter for it, so callers test the
// text and not a pointer.
std::u16string CustomText(const TypeView& type, DISPID id, REFGUID key)
{
    const Member* getter = id != 0 ? type.FindMember(id, INVOKE_PROPERTYGET) : nullptr;
    return std::u16string(getter ? getter->custom.Text(key) : u"");
}

/// Fills in what the key leaves out. False when it has only an identifier that the type lacks.
bool Complete(PropertyKey& key, const TypeView& type)
{
    if (key.name.empty() && key.id != 0) {
        const Member* member = type.FindMember(key.id);
        if (!member)
            return false;
        key.name = member->name;
    }
    // A key with a name alone takes its identifier from the type here, because the category is
    // looked up by identifier. A name that the type lacks is no failure: the identifier stays 0
    // and the category empty.
    if (key.category.empty()) {
        if (const Member* member = key.id == 0 ? type.FindMember(key.name) : nullptr)
            key.id = member->id;
        key.category = CustomText(type, key.id, kCategoryKey);
    }
    return true;
}

api::ObjMgrItem Find(const api::HostApplication& application, const api::ObjMgrItem& owner,
                     const PropertyKey& key)
{
    hx::Require(key.id != 0 || !key.name.empty() || !key.context.IsMissing(), E_INVALIDARG);
    // The identifier goes first; the name is tried when there is no identifier or the host has no
    // item for it.
    api::ObjMgrItem item = key.id != 0 ? application.GetService(key.id, owner) : nullptr;
    if (!item && !key.name.empty())
        item = application.FindItem(key.name, owner);
    return item;
}

api::ObjMgrItem NewItem(const api::HostApplication& application, const api::ObjMgrItem& owner,
                        const PropertyKey& key)
{
    if (!key.context.IsMissing()) {
        return application.CreateValueItem(key.context.As<hxValueType>(), hx::Variant::Missing(),
                                           owner, key.name, key.id, key.category);
    }
    if (!key.name.empty() && !key.category.empty())
        return application.CreateItem(key.category, key.name, owner);
    // Without a category, a key with both identifier and name throws, while one with just one of
    // the two gives null and leaves the verdict to the lookup mode.
    hx::Require(key.id == 0 || key.name.empty(), hxheNoCategory);
    return nullptr;
}

api::ObjMgrItem Create(const api::HostApplication& application, const api::ObjMgrItem& owner,
                       PropertyKey key)
{
    const TypeView* type = owner ? TypeOf(owner) : nullptr;
    if (type && !Complete(key, *type))
        return nullptr;

    const api::ObjMgrItem item = NewItem(application, owner, key);
    // A new link item that points nowhere yet needs its target. The type names the target
    // property, which is itself found or created under the same owner; as that call uses
    // Lookup::Create, a failure there throws.
    if (!item || !type || (item.Flags() & hxifLink) == 0 || item.LinkedItem())
        return item;

    const PropertyKey linked{.name = CustomText(*type, key.id, kLinkedPropertyKey),
                             .category = key.category};
    if (!linked.name.empty())
        item.SetLinkedItem(GetExtendedProperty(owner, linked, Lookup::Create, application));
    return item;
}

} // namespace

api::ObjMgrItem GetExtendedProperty(const api::ObjMgrItem& owner, PropertyKey key, Lookup lookup,
                                    api::HostApplication application)
{
    if (!application)
        application = owner ? owner.Application() : CreateApplicationObject();

    api::ObjMgrItem item;
    // A negative identifier is never looked up or created: the result is null, or
    // DISP_E_MEMBERNOTFOUND with Lookup::Create.
    if (application && key.id >= 0) {
        item = Find(application, owner, key);
        if (!item && lookup != Lookup::Existing)
            item = Create(application, owner, std::move(key));
    }
    hx::Require(item || lookup != Lookup::Create, DISP_E_MEMBERNOTFOUND);
    return item;
}

api::ObjMgrItem HostItemFromUnknown(IUnknown* object)
{
    if (auto item = api::ObjMgrItem::TryQuery(object))
        return item;
    if (const auto link = api::HasObject::TryQuery(object))
        return link.Object();
    // Last resort: an object that is neither an item nor linked to one is represented by its first
    // connection.
    const auto connection = api::ObjConnection::TryQuery(object);
    return connection ? connection.ConnectionAt(0) : nullptr;
}

api::ObjMgrItem GetExtendedPropertyItem(IUnknown* object, DISPID id)
{
    return GetExtendedProperty(HostItemFromUnknown(object), {id}, Lookup::Existing);
}

api::ObjMgrItem GetExtendedPropertyObject(IUnknown* object, DISPID id)
{
    return GetExtendedProperty(HostItemFromUnknown(object), {id}, Lookup::Create);
}

void PutExtendedProperty(IUnknown* object, DISPID id, const hx::Variant& value)
{
    GetExtendedPropertyObject(object, id).SetValue(value);
}

} // namespace HXU
