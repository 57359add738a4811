#include "interfaces/host/image_sets.h"
#include "common/objects/operator.h"
#include "host/objects/host_object.h"
#include "host/objects/item.h"
#include "host/sets/set_classes.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_set.h"
#include "platform/automation/enum_variant.h"
#include "platform/text/strings.h"

#include <deque>

namespace hx::host {
namespace {

class ImageSets final : public HXU::CHxOperator<IHxImageSets> {
public:
    ImageSets() : CHxDispatchImpl(CLSID_HxImageSets) {}

    HRESULT get_Item(VARIANT key, IHxImageSet** set) override
    {
        return Guarded(kIdItem, [&] { SetAt(Find(key)).CopyTo(set); });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = LONG(Sets().size()); });
    }

    HRESULT get__NewEnum(IUnknown** sets) override
    {
        return Guarded(kIdNewEnum, [&] {
            std::vector<Variant> snapshot;
            for (const api::ObjMgrItem& item : Sets())
                snapshot.emplace_back(item.Target().As<api::ImageSet>().Get());
            MakeEnumerator(std::move(snapshot)).CopyTo(sets);
        });
    }

    HRESULT Add(BSTR name, IHxImageSet** set) override
    {
        return Guarded(kIdAdd, [&] {
            Require(HostItem(), hxheNotConnected);
            const CompactText shared(View(name));
            const api::ImageSet added(MakeNamedImageSet(shared));
            items_.push_back(AdoptIntoTree(added.Get(), CLSID_HxImageSet, TreeParent(), shared));
            added.CopyTo(set);
        });
    }

    HRESULT Remove(VARIANT set) override
    {
        return Guarded(kIdRemove, [&] {
            // Finding the set looks the others over first.
            const std::size_t index = Find(set);
            const api::ObjMgrItem item = items_[index];
            items_.erase(items_.begin() + std::ptrdiff_t(index));
            // The set's item dies with it. When no other set has died, the others need not be
            // looked over again, which would cost a pass over every set for each one removed.
            item.Remove();
            if (SetDeaths() == checkedSetDeaths_ + 1) {
                ++checkedSetDeaths_;
                checkedDeaths_ = Item::Deaths();
            }
        });
    }

private:
    /// This collection as the parent of what it adds: its own item, which the tree finds at once,
    /// unless an outer object speaks for it.
    IUnknown* TreeParent() const
    {
        return IsAggregated() ? ControllingUnknown() : HostItem().Raw();
    }

    /// How many of the items of the tree parent, among them the sets', have died: the items of
    /// other objects come and go in their thousands while a file's sets are described.
    std::uint64_t SetDeaths() const
    {
        const ComPtr<Item> parent = Item::Of(TreeParent());
        return parent ? parent->ChildDeaths() : Item::Deaths();
    }

    /// The sets that are still in the tree, looked over again only after one may have died.
    const std::deque<api::ObjMgrItem>& Sets()
    {
        if (checkedDeaths_ == Item::Deaths())
            return items_;
        checkedDeaths_ = Item::Deaths();
        if (const std::uint64_t deaths = SetDeaths(); checkedSetDeaths_ != deaths) {
            std::erase_if(items_, [](const api::ObjMgrItem& item) { return !item.IsAlive(); });
            checkedSetDeaths_ = deaths;
        }
        return items_;
    }

    api::ImageSet SetAt(std::size_t index) { return Sets()[index].Target().As<api::ImageSet>(); }

    std::size_t Find(const VARIANT& key)
    {
        const std::deque<api::ObjMgrItem>& sets = Sets();
        const VARIANT& given = Dereferenced(key);
        if (given.vt == VT_DISPATCH || given.vt == VT_UNKNOWN) {
            const auto wanted = api::Unknown::Query(given);
            for (std::size_t i = 0; i < sets.size(); ++i) {
                if (sets[i].Target() == wanted)
                    return i;
            }
            Throw(E_INVALIDARG, "The set is not in this collection.");
        }
        if (given.vt != VT_BSTR) {
            const LONG index = As<LONG>(key);
            Require(index >= 0 && index < std::ssize(sets), hxheIndexOutOfRange);
            return std::size_t(index);
        }
        const auto name = As<std::u16string>(key);
        for (std::size_t i = 0; i < sets.size(); ++i) {
            if (EqualsNoCase(SetAt(i).Name(), name))
                return i;
        }
        Throw(E_INVALIDARG, "No image set has this name.");
    }

    /// A deque, since sets are mostly removed from either end.
    std::deque<api::ObjMgrItem> items_;
    /// The items of the tree that had died, and those of the tree parent, when the sets were
    /// last looked over.
    std::uint64_t checkedDeaths_ = 0;
    std::uint64_t checkedSetDeaths_ = 0;
};

} // namespace

const HXU::ClassEntry kImageSetsClass{CLSID_HxImageSets, u"HxImageSetLib.HxImageSets",
                                      Allocate<ImageSets>};

} // namespace hx::host
