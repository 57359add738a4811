#pragma once

// An extended property is a value or an object that the host keeps in an item filed under the item
// of its owner.

#include "interfaces/host/application.h"
#include "interfaces/host/item.h"

namespace HXU {

/// Names an extended property by identifier or, when that is 0 or finds nothing, by name.
struct PropertyKey {
    DISPID id = 0;
    std::u16string name = {};
    /// For a property that has to be created; when empty, the owner's type information tells it.
    std::u16string category = {};
    /// When given, a property that has to be created is a plain value of this hxValueType.
    hx::Variant context = {};
};

enum class Lookup {
    /// Null unless the host has the item.
    Existing,
    /// Creates the item if it can, and is otherwise null.
    CreateIfPossible,
    /// Creates the item or throws DISP_E_MEMBERNOTFOUND.
    Create,
};

/// The item of a property of `owner`, or of the host's root when that is null.
hx::api::ObjMgrItem GetExtendedProperty(const hx::api::ObjMgrItem& owner, PropertyKey key,
                                        Lookup lookup, hx::api::HostApplication application = {});

/// The item that is, or stands for, an object; null when there is none.
hx::api::ObjMgrItem HostItemFromUnknown(IUnknown* object);

/// The item of a property of an object, or null.
hx::api::ObjMgrItem GetExtendedPropertyItem(IUnknown* object, DISPID id);

/// The item of a property of an object, created if need be.
hx::api::ObjMgrItem GetExtendedPropertyObject(IUnknown* object, DISPID id);

void PutExtendedProperty(IUnknown* object, DISPID id, const hx::Variant& value);

} // namespace HXU
