/*
 * Gives an item its COM interface: the methods here are thin wrappers that turn COM arguments into
 * calls on the Item base class and its results back into out parameters. The work runs in a lambda
 * handed to Guarded together with an identifier for the member, so a failed Require inside it
 * becomes the method's result; Notify alone has a path that returns before that. ItemFace adds no
 * state of its own, as the link, the binding, the description and the sinks are all reached
 * through the base. Callers never see the class by name: the two Create functions at the end make
 * it and return it as an Item.
 */
#include "common/values/arrays.h"
#include "host/objects/item.h"
#include "host/objects/value_types.h"
#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"

#include <optional>

namespace hx::host {
namespace {

// Object and Value are tested by name, so whatever other role an item has is reported as hxifLink.
hxItemFlags FlagOf(Role role)
{
    if (role == Role::Object)
        return hxifObject;
    return role == Role::Value ? hxifValue : hxifLink;
}

class ItemFace final : public Item {
public:
    ItemFace(IHxHostApplication& application, SharedMember description)
        : Item(application, std::move(description))
    {
    }

    HRESULT get_Value(VARIANT* value) override
    {
        return Guarded(kIdValue, [&] { Out(value) = Value(); });
    }

    HRESULT put_Value(VARIANT value) override
    {
        return Guarded(kIdValue, [&] { SetValue(value); });
    }

    HRESULT Elements(VARIANT indices, VARIANT* elements) override
    {
        // The stored value is checked before the indices are looked at, so an item without one
        // fails with hxheArrayRequired whatever was asked for. An array of indices selects several
        // rows, while anything else must convert to a single LONG and selects one.
        return Guarded(kIdElements, [&] {
            const Variant* array = KeptValue();
            Require(array, hxheArrayRequired);
            Out(elements) = ArrayOf(indices) ? PickRows(*array, HXU::ArrayArgument<LONG>(indices))
                                             : PickRow(*array, As<LONG>(indices));
        });
    }

    HRESULT StoredValue(VARIANT** value) override
    {
        // Hands out the pointer that KeptValue returns, which may be null, where get_Value assigns
        // a value. The caller looks at the item's own storage and must not clear or free it.
        return Guarded(kNoMember, [&] { Out(value) = KeptValue(); });
    }

    HRESULT get_Target(IUnknown** target) override
    {
        return Guarded(kIdTarget, [&] { ComPtr(Target()).CopyTo(target); });
    }

    HRESULT get_LinkedItem(IHxObjMgrItem** item) override
    {
        // A link whose item is no longer alive reads as null, but link_ itself is left as it was.
        return Guarded(kIdLinkedItem,
                       [&] { (link_ && link_->IsAlive() ? link_ : nullptr).CopyTo(item); });
    }

    HRESULT putref_LinkedItem(IHxObjMgrItem* item) override
    {
        return Guarded(kIdLinkedItem, [&] { SetLink(Of(item)); });
    }

    HRESULT get_Flags(LONG* flags) override
    {
        return Guarded(kIdFlags, [&] {
            // One number carries two facts: a Value item reports its valueType bits combined with
            // hxifValue. The braces make the compiler reject a conversion to LONG that could lose
            // bits.
            Out(flags) = LONG{Description().valueType} | LONG{FlagOf(Description().role)};
        });
    }

    HRESULT get_Name(BSTR* name) override
    {
        return Guarded(kIdName, [&] { Out(name) = AllocBstr(Name()); });
    }

    HRESULT get_DisplayName(BSTR* name) override
    {
        return Guarded(kIdDisplayName, [&] {
            // HasValue decides, so an item for which no display name is held shows its plain name.
            Out(name) = AllocBstr(DisplayName().HasValue() ? DisplayName().View() : Name());
        });
    }

    HRESULT put_DisplayName(BSTR name) override
    {
        return Guarded(kIdDisplayName, [&] { SetDisplayName(View(name)); });
    }

    HRESULT get_Id(LONG* id) override
    {
        return Guarded(kIdId, [&] { Out(id) = Id(); });
    }

    HRESULT put_Id(LONG id) override
    {
        return Guarded(kIdId, [&] { SetId(id); });
    }

    HRESULT get_Category(BSTR* category) override
    {
        return Guarded(kIdCategory, [&] { Out(category) = AllocBstr(Description().category); });
    }

    HRESULT get_Kind(BSTR* kind) override
    {
        return Guarded(kIdKind, [&] {
            // FindExtras may give null, and the kind then reads as empty text. The setter goes
            // through Extra instead, since it needs something to write to.
            const Extras* extras = FindExtras();
            Out(kind) = AllocBstr(extras ? extras->kind.View() : u"");
        });
    }

    HRESULT put_Kind(BSTR kind) override
    {
        return Guarded(kIdKind, [&] { Extra().kind = CompactText(View(kind)); });
    }

    HRESULT IsOfType(BSTR typeName, VARIANT_BOOL* result) override
    {
        return Guarded(kIdIsOfType, [&] { Out(result) = ToVariantBool(HasType(View(typeName))); });
    }

    HRESULT get_Application(IHxHostApplication** application) override
    {
        return Guarded(kNoMember, [&] { ComPtr(application_).CopyTo(application); });
    }

    HRESULT get_Parent(IHxObjMgrItem** parent) override
    {
        return Guarded(kIdParent, [&] { ComPtr(Parent()).CopyTo(parent); });
    }

    HRESULT putref_Parent(IHxObjMgrItem* parent) override
    {
        return Guarded(kIdParent, [&] { MoveTo(*Of(parent)); });
    }

    HRESULT get__NewEnum(IUnknown** enumerator) override
    {
        return Guarded(kIdNewEnum, [&] {
            // The children are gathered first and the list is moved into the enumerator, so a
            // caller may add or remove items during the walk without disturbing it.
            std::vector<Variant> children;
            for (const ComPtr<Item>& child : Children())
                children.emplace_back(static_cast<IDispatch*>(child.Get()));
            MakeEnumerator(std::move(children)).CopyTo(enumerator);
        });
    }

    HRESULT get_IsAlive(VARIANT_BOOL* alive) override
    {
        return Guarded(kIdIsAlive, [&] { Out(alive) = ToVariantBool(IsAlive()); });
    }

    HRESULT get_HeldByTarget(VARIANT_BOOL* held) override
    {
        return Guarded(kIdHeldByTarget,
                       [&] { Out(held) = ToVariantBool(binding_.IsHeldByObject()); });
    }

    HRESULT put_HeldByTarget(VARIANT_BOOL held) override
    {
        return Guarded(kIdHeldByTarget, [&] {
            // Any other object would die unnoticed, and leave the item pointing at it.
            if (held != VARIANT_FALSE) {
                // The pinned bit is dropped before the comparison: an object that is pinned but
                // does not hold its item is refused just like an unpinned one. So is an object
                // without the HasObject interface. Letting go, with VARIANT_FALSE, needs no such
                // check.
                const auto link = api::HasObject::TryQuery(binding_.Object());
                Require(link && (link.StateFlags() & ~LONG{hxosPinned}) != hxosNotHeld,
                        hxheWrongState, "The object does not hold its item.");
            }
            // Reached only once the check has passed, so a refused call leaves the binding
            // unchanged.
            binding_.SetHeldByObject(held != VARIANT_FALSE);
        });
    }

    HRESULT Remove() override
    {
        return Guarded(kIdRemove, [&] { Discard(); });
    }

    HRESULT Advise(IHxObjStandardNotify* sink, LONGLONG* cookie) override
    {
        return Guarded(kNoMember, [&] {
            Require(sink && cookie, E_POINTER);
            *cookie = Extra().sinks->Add(*sink);
        });
    }

    HRESULT Unadvise(LONGLONG cookie) override
    {
        // An item without a sink list has nothing to remove, and the call still succeeds.
        return Guarded(kNoMember, [&] {
            if (SinkList* sinks = Sinks())
                sinks->Remove(cookie);
        });
    }

    HRESULT Notify(LONG code, VARIANT data, VARIANT_BOOL* suppressEvents) override
    {
        // The shortcut also requires suppressEvents, so a null pointer goes on to the guarded path
        // and is dealt with by Out there.
        SinkList* sinks = Sinks();
        // Most items have no follower, and are told of a change only to pass it on.
        if (!sinks && suppressEvents) {
            *suppressEvents = VARIANT_FALSE;
            return S_OK;
        }
        // A sink may remove the item.
        const ComPtr<Item> self = this;
        return Guarded(kIdNotify, [&] {
            // Set before the sinks are told and not touched afterwards, so followers cannot ask
            // through it for events to be suppressed.
            Out(suppressEvents) = VARIANT_FALSE;
            if (sinks)
                sinks->Notify(*this, code, data);
        });
    }
};

} // namespace

ComPtr<Item> Item::Create(IHxHostApplication& application, Member description)
{
    // Wraps the description in a shared, constant Member, the form that lets several items use one
    // description without copying it.
    return Create(application, std::make_shared<const Member>(std::move(description)));
}

ComPtr<Item> Item::Create(IHxHostApplication& application, SharedMember description)
{
    return Make<ItemFace>(application, std::move(description));
}

} // namespace hx::host
