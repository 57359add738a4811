/*
 * Implements the HxFeaturesList object, a list of named features and overlays that can be edited,
 * saved as text and loaded again. Additions, whether single or from a load, all go through
 * AddItem, which checks the name and the type before items_ takes the object. LoadList has two
 * sources, another list or saved text, and both feed AddAll through a function that yields one
 * item at a time. Public methods run inside Guarded under their member's id, and a change is
 * announced only after it has succeeded. A load is announced once, however many items it brings.
 */
#include "HxRegionLib/features/classes.h"
#include "HxRegionLib/features/list/list_carriers.h"
#include "HxRegionLib/features/list/list_reader.h"
#include "HxRegionLib/features/list/list_writer.h"
#include "HxRegionLib/frame/messages.h"
#include "common/commands/command_flags.h"
#include "common/objects/operator.h"
#include "common/values/arrays.h"
#include "platform/automation/enum_variant.h"
#include "platform/base/scope.h"
#include "platform/text/numbers.h"

#include <functional>

namespace hx::region {
namespace {

// Only the low 32 bits of the address are used, in lower-case hex, so a list at 0x12AB40 gets a
// prefix containing "12ab40". The pointer is never followed, which allows the call while the list
// is still being constructed.
std::u16string NamePrefixOf(const void* list)
{
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list));
    return u"HxFL" + ToLower(FormatHex(address)) + u"::";
}

Bytes CommandStateOf(const api::FeaturesList& list)
{
    const Variant commandData = list.CommandData();
    // Set up before the flags change, so the source list gets its command data back even if
    // reading the bytes throws. The raw call returns its failure as a code, so nothing is thrown
    // while the scope unwinds.
    const ScopeExit restore([&] { list.Raw()->put_CommandData(commandData); });
    list.SetCommandFlags(hxflcfNoFlags, hxflcfSaveAsBytes);
    return HXU::ToVector<BYTE>(list.CommandData());
}

// Reads through the public interface, so any object that implements it can be the source. The copy
// stays usable after the source list has been emptied.
std::vector<ItemSource> ItemsOf(const api::FeaturesList& list)
{
    std::vector<ItemSource> items;
    for (LONG index = 0; index < list.Count(); ++index) {
        items.push_back({.object = api::Unknown::TryQuery(list.Item(index)),
                         .name = list.Item(index, hxhieAsName).As<std::u16string>(),
                         .extraInfo = list.Item(index, hxhieExtraInfo)});
    }
    return items;
}

/// HxFeaturesList.
class CHxFeaturesList final : public HXU::CHxOperator<IHxFeaturesList2>,
                              private HXU::CHxCommandFlagsData {
public:
    CHxFeaturesList() : CHxDispatchImpl(CLSID_HxFeaturesList) {}

    HRESULT get_Item(VARIANT key, hxHowItemIsExposed form, VARIANT* result) override
    {
        return Guarded(ID_IHxFeaturesList_Item,
                       [&] { Out(result) = Expose(items_.Find(key), form); });
    }

    HRESULT get__NewEnum(IUnknown** enumerator) override
    {
        // The enumerator gets a vector of its own, so adding or removing items during an
        // enumeration does not disturb it.
        return Guarded(DISPID_NEWENUM, [&] {
            std::vector<Variant> objects;
            for (const ListItem& item : items_.All())
                objects.emplace_back(item.Object());
            MakeEnumerator(std::move(objects)).CopyTo(enumerator);
        });
    }

    HRESULT get_Count(LONG* count) override
    {
        return Guarded(kIdCount, [&] { Out(count) = items_.Count(); });
    }

    HRESULT Add(IHxFeatures* features, BSTR name, LONG* index) override
    {
        return AddAndAnnounce(features, name, hxhtaflDefault, Variant::Missing(),
                              Variant::Missing(), index);
    }

    HRESULT AddEx(VARIANT object, BSTR name, hxHowToAddFeaturesList how, VARIANT selector,
                  VARIANT extraInfo, LONG* index) override
    {
        // Only this check is reported under the id of AddEx; later failures are reported by
        // AddAndAnnounce under that of Add.
        if (!HXU::IsDispatchVariant(object))
            return ReportHResult(E_INVALIDARG, kIdAddEx);
        return AddAndAnnounce(ObjectOf(object), name, how, selector, extraInfo, index);
    }

    HRESULT Remove(VARIANT key, VARIANT_BOOL* removed) override
    {
        return Guarded(kIdRemove, [&] {
            // A key that matches nothing is no error: the caller gets false and no event is fired.
            const std::optional<LONG> index = items_.Find(key);
            Out(removed) = ToVariantBool(index.has_value());
            if (index) {
                items_.Remove(*index);
                FireObjectNotify(kIdRemove);
            }
        });
    }

    HRESULT RemoveAll() override
    {
        return Guarded(kIdRemoveAll, [&] {
            // One event stands for all the items, and an empty list fires none.
            if (ClearItems())
                FireObjectNotify(kIdRemove);
        });
    }

    HRESULT ValidateName(BSTR name, BSTR* validated, VARIANT_BOOL avoidCollision,
                         LONG* result) override
    {
        return Guarded(kIdValidateName, [&] {
            std::u16string clean = CleanItemName(View(name));
            if (avoidCollision)
                clean = items_.Names().Unused(clean);
            const auto length = static_cast<LONG>(clean.size());
            // The sign tells whether the name was accepted as it stood: a four-letter name gives 4
            // if unchanged, and -4 if the four-letter result differs from what was passed in. An
            // empty result gives 0 in both cases.
            Out(result) = clean == View(name) ? length : -length;
            // The new string is allocated before the caller's old one is freed. SysFreeString
            // accepts null, so the caller may also pass in an empty pointer.
            SysFreeString(std::exchange(Out(validated), AllocBstr(clean)));
        });
    }

    HRESULT MoveInList(LONG from, LONG to) override
    {
        return Guarded(kIdMoveInList, [&] {
            if (items_.Move(from, to))
                FireObjectNotify(kIdMoveInList);
        });
    }

    HRESULT SaveList(VARIANT* destination, LONG* size) override
    {
        return Guarded(kIdSaveList, [&] {
            const std::string text = WriteListText(items_.All(), typeOfList_, SaveCommandState());
            Out(size) = StoreListText(Out(destination), AsBytes(text));
        });
    }

    HRESULT LoadList(VARIANT source, hxHowLoadFeaturesList mode, LONG* count) override
    {
        return Guarded(kIdLoadList, [&] {
            // The range check relies on the modes being consecutive values from hxhlflReplaceList
            // to hxhlflAppendToList.
            Require(mode >= hxhlflReplaceList && mode <= hxhlflAppendToList, E_INVALIDARG);
            // Starts at zero because AddAll counts upwards in place. After a failure it tells how
            // many items were added before it, and those stay in the list.
            Out(count) = 0;
            if (const auto list = api::FeaturesList::TryQuery(source))
                return CopyList(list, mode, *count);
            return ReadListText(AsText(FetchListText(source)), mode, *count);
        });
    }

    HRESULT get_TypeOfList(hxFeaturesType* type) override
    {
        return Guarded(kIdTypeOfList, [&] { Out(type) = typeOfList_; });
    }

    HRESULT put_TypeOfList(hxFeaturesType type) override
    {
        return Guarded(kIdTypeOfList, [&] {
            // hxftEmptyAny is taken as a request for no restriction, and is replaced before the
            // comparison so that it counts as no change on an unrestricted list.
            if (type == hxftEmptyAny)
                type = hxftMaskFeaturesListType;
            if (type == typeOfList_)
                return;
            // The type may change only while the list is empty, so the items in it always suit
            // typeOfList_. Setting the present type again has already returned above, and thus
            // succeeds on a full list too.
            Require(items_.Count() == 0, kListNotEmpty);
            Require(HasAny(type, hxftMaskFeaturesListType), E_INVALIDARG);
            typeOfList_ = type;
            FireObjectNotify(kIdTypeOfList);
        });
    }

    HRESULT get_CommandFlags(hxFeaturesListCommandFlags mask,
                             hxFeaturesListCommandFlags* flags) override
    {
        return Guarded(kIdCommandFlags,
                       [&] { Out(flags) = hxFeaturesListCommandFlags(CommandFlags() & mask); });
    }

    HRESULT put_CommandFlags(hxFeaturesListCommandFlags mask,
                             hxFeaturesListCommandFlags value) override
    {
        return CHxCommandFlagsData::put_CommandFlags(mask, value);
    }

    HRESULT get_CommandData(VARIANT* data) override
    {
        return CHxCommandFlagsData::get_CommandData(data);
    }

    HRESULT put_CommandData(VARIANT data) override
    {
        return CHxCommandFlagsData::put_CommandData(data);
    }

private:
    using NextItem = std::function<std::optional<ItemSource>()>;

    void DisconnectFrom(const api::ObjMgrItem& item) override
    {
        // The items go before the base class disconnects, while the list is still tied to its host
        // item. No event is fired for this.
        items_.Clear();
        CHxDispatchImpl::DisconnectFrom(item);
    }

    // A missing item is a valid answer for three forms: a null object, the index -1 and the type
    // hxftEmptyAny. A name or extra info has no such neutral value, so these two throw.
    Variant Expose(std::optional<LONG> index, hxHowItemIsExposed form) const
    {
        const ListItem* item = index ? &items_.All()[*index] : nullptr;
        switch (form) {
        case hxhieAsObject:
            return item ? Variant(item->Object()) : Variant(nullptr);
        case hxhieAsIndex:
            return index.value_or(-1);
        case hxhieAsType:
            return item ? FamilyOf(item->Object().Raw()) : hxftEmptyAny;
        case hxhieAsName:
        case hxhieExtraInfo:
            Require(item, E_INVALIDARG, "The list has no such item.");
            return form == hxhieAsName ? Variant(item->Name()) : item->extraInfo;
        }
        Throw(E_INVALIDARG, "An item cannot be given in this form.");
    }

    /// Tells whether there were any.
    bool ClearItems()
    {
        const bool hadItems = items_.Count() > 0;
        items_.Clear();
        return hadItems;
    }

    LONG AddItem(const ItemSource& source, ItemNames& names)
    {
        // A malformed name is refused here, not repaired. AddAll therefore cleans names
        // beforehand, while Add and AddEx leave that to their caller, who can use ValidateName.
        Require(CleanItemName(source.name) == source.name, kMalformedName);
        const hxFeaturesType family = FamilyOf(source.object.Raw());
        Require(family != hxftEmptyAny, E_POINTER, "Only features and overlays can be added.");
        // One shared bit is enough, so a list restricted to several families takes objects of each
        // of them.
        Require(HasAny(typeOfList_, family), kTypeNotInList);
        return items_.Add(source, HostItem(), names);
    }

    HRESULT AddAndAnnounce(IUnknown* object, BSTR name, hxHowToAddFeaturesList how,
                           const VARIANT& selector, const VARIANT& extraInfo, LONG* index)
    {
        return Guarded(kIdAdd, [&] {
            LONG& result = Out(index);
            ItemNames names = items_.Names();
            result = AddItem({object, std::u16string(View(name)), how, selector, extraInfo}, names);
            FireObjectNotify(kIdAdd);
        });
    }

    HRESULT ReadListText(std::string_view text, hxHowLoadFeaturesList mode, LONG& count)
    {
        // The old items go before the text is parsed, so a replacing load that fails does not
        // bring them back.
        const bool emptied = mode == hxhlflReplaceList && ClearItems();
        ListReader reader(text, HostItem());
        // Appending keeps the command state that this list already has; only a replacing load
        // takes it from the text.
        if (mode == hxhlflReplaceList && reader.CommandState())
            LoadCommandState(*reader.CommandState());
        const HRESULT code = AddAll([&] { return reader.Next(); }, mode, count);
        if (SUCCEEDED(code))
            AnnounceLoad(emptied, !reader.ClaimsToBeEmpty());
        return code;
    }

    HRESULT CopyList(const api::FeaturesList& source, hxHowLoadFeaturesList mode, LONG& count)
    {
        // The source may be this very list, so its objects are taken before any item goes.
        const std::vector<ItemSource> items = ItemsOf(source);
        const bool emptied = mode == hxhlflReplaceList && ClearItems();
        if (mode == hxhlflReplaceList)
            LoadCommandState(CommandStateOf(source));

        // The iterator is the function's own state and moves on with each call, while `items` is
        // held by reference and must outlive the AddAll call. Each item is handed out as a copy,
        // which AddAll may rename.
        const auto next = [&, item = items.begin()]() mutable {
            return item != items.end() ? std::optional(*item++) : std::nullopt;
        };
        const HRESULT code = AddAll(next, mode, count);
        if (SUCCEEDED(code))
            AnnounceLoad(emptied, !items.empty());
        return code;
    }

    /// A failure to add an item is reported here, as one of Add.
    HRESULT AddAll(const NextItem& next, hxHowLoadFeaturesList mode, LONG& count)
    {
        // One set of names serves the whole load and is handed on to each addition, instead of
        // being fetched anew for every item.
        ItemNames names = items_.Names();
        for (; std::optional<ItemSource> item = next(); ++count) {
            item->name = CleanItemName(item->name);
            // Appended items give way to names already in use. When replacing, names are only
            // cleaned.
            if (mode == hxhlflAppendToList)
                item->name = names.Unused(item->name);
            // This guard covers the addition only. An error thrown by next(), such as one for
            // damaged text, passes through to LoadList and is reported under its id. The count
            // goes up only after a successful addition.
            if (const HRESULT code = Guarded(kIdAdd, [&] { AddItem(*item, names); }); FAILED(code))
                return code;
        }
        return S_OK;
    }

    void AnnounceLoad(bool emptied, bool added)
    {
        // Replacing three items by two fires only kIdAdd, replacing them by none fires kIdRemove,
        // and loading nothing into an empty list fires no event.
        if (emptied || added)
            FireObjectNotify(added ? kIdAdd : kIdRemove);
    }

    ListItems items_{NamePrefixOf(this)};
    hxFeaturesType typeOfList_ = hxftMaskFeaturesListType;
};

} // namespace

const HXU::ClassEntry kFeaturesListClass{CLSID_HxFeaturesList, u"HxRegionLib.HxFeaturesList",
                                         Allocate<CHxFeaturesList>};

} // namespace hx::region
