#pragma once

// How the host's own objects take their place in the tree. Such an object derives from the frame's
// operator base, like any library's: that gives it an item to notify through, and an IDispatch
// that exposes the extended properties which libraries add to its interface.

#include "host/objects/compact_text.h"
#include "interfaces/host/engine.h"

namespace hx::host {

class Item;

/// The one engine of the process.
api::Engine TheEngine();

/// Gives an object an item of its own, which goes when the object does. The item has the type of
/// the coclass. The parent is an item or an object that has one; otherwise it is the engine.
void AttachToTree(IUnknown* object, REFCLSID coclass, IUnknown* parent);
/// As above, and gives the item the name that the object shows, sharing its text.
void AttachToTree(IUnknown* object, REFCLSID coclass, IUnknown* parent,
                  const CompactText& displayName);

/// Gives an object an item below the parent's, which owns the object as a parent owns what it
/// makes. Removing the item releases the object.
api::ObjMgrItem AdoptIntoTree(IUnknown* object, REFCLSID coclass, IUnknown* parent);
/// As above, and gives the item the name that the object shows, sharing its text.
api::ObjMgrItem AdoptIntoTree(IUnknown* object, REFCLSID coclass, IUnknown* parent,
                              const CompactText& displayName);

/// The item of an object's member, made if it is declared and missing, as
/// HXU::GetExtendedPropertyObject gives it; for one of the host's declared members it is found
/// without the interfaces in between, which cost more than the search.
api::ObjMgrItem MemberItem(IUnknown* object, DISPID id);

/// Links a declared member of the object of one of the host's items, `owner`, to an item of the
/// host, as MemberItem and then a link would, where the member links without keeping alive: its
/// item is made only when the object's children are looked at. False, and nothing done, where the
/// owner is null or the member is not so.
bool LinkMemberWhenLookedAt(const ComPtr<Item>& owner, DISPID id, Item& linked);

/// Gives an item the name that its object shows, without the interfaces in between where the item
/// is one of the host's own.
void SetDisplayName(const api::ObjMgrItem& item, std::u16string_view name);
/// As above, sharing the object's own text where the item is one of the host's.
void SetDisplayName(const api::ObjMgrItem& item, const CompactText& name);
/// Likewise, for an item that outlives the call without the caller's reference.
void SetDisplayName(IHxObjMgrItem* item, const CompactText& name);

/// The object of an item's member, found as IHxHostApplication::FindItem finds it, but without the
/// interfaces in between, which cost more than the search. Null when there is no item, or it has no
/// such member, or the member no object.
ComPtr<IUnknown> MemberObject(IHxObjMgrItem* item, std::u16string_view name);

} // namespace hx::host
