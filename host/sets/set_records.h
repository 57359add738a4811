#pragma once

// The descriptions that an image set keeps for whoever fills and reads them: plain records that
// give back what was stored.

#include "host/objects/made_on_use.h"
#include "host/objects/service.h"
#include "host/objects/shared_text.h"
#include "host/sets/stored_property.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"

#include <vector>

namespace hx::host {

ComPtr<IHxImageChannels> MakeChannels();
ComPtr<IHxZPositions> MakeZPositions();
ComPtr<IHxTimePoints> MakeTimePoints();
ComPtr<IHxTimePhases> MakeTimePhases();
ComPtr<IHxScanPositions> MakeScanPositions();
ComPtr<IHxSites> MakeSites();
ComPtr<IHxUserPositions> MakeUserPositions();

/// The DOUBLERANGE of a record or of two reals; E_INVALIDARG for anything else.
Variant RangeRecord(const VARIANT& value);

/// A list of a set's records, made when it is first asked for: most sets never fill most of their
/// lists, and a file may hold a great many sets.
template <class Interface, ComPtr<Interface> (*kMake)()>
class MadeWhenAsked {
public:
    const ComPtr<Interface>& Get()
    {
        if (!list_)
            list_ = kMake();
        return list_;
    }

private:
    ComPtr<Interface> list_;
};

/// A stored DOUBLERANGE record, which may be put as two reals.
struct StoredRange {
    Variant record;
};

template <>
struct StoredWire<StoredRange> {
    static Variant Out(const StoredRange& value) { return Variant(value.record); }
    static StoredRange In(const VARIANT& value) { return {RangeRecord(value)}; }
};

/// The name and description of a record.
template <class Base>
class Described : public Base {
public:
    HRESULT get_Name(BSTR* value) override { return name_.Get(*this, value); }
    HRESULT put_Name(BSTR value) override { return name_.Put(*this, value); }
    HRESULT get_Description(BSTR* value) override { return description_.Get(*this, value); }
    HRESULT put_Description(BSTR value) override { return description_.Put(*this, value); }

protected:
    std::u16string_view Name() const { return (*name_).View(); }
    void SetName(std::u16string_view name)
    {
        // The sets of a file name their channels alike, one set after another.
        name_ = name.empty() ? CompactText() : ShareRecentText(name);
    }

private:
    // Most records have a short name or none, and no description.
    Stored<CompactText, Base::kIdName> name_;
    Stored<CompactText, Base::kIdDescription> description_;
};

/// The flags that a record or a list keeps for its user.
template <class Base>
class Flagged : public Base {
public:
    HRESULT get_UserFlags(LONG* value) override { return userFlags_.Get(*this, value); }
    HRESULT put_UserFlags(LONG value) override { return userFlags_.Put(*this, value); }

protected:
    Stored<LONG, Base::kIdUserFlags> userFlags_;
};

/// The items of a list, in the order in which they were added.
template <class Item>
class RecordItems {
public:
    /// The item is never null.
    ComPtr<Item> Add(ComPtr<Item> item)
    {
        if (!first_)
            first_ = item;
        else
            rest_->push_back(item);
        return item;
    }

    const ComPtr<Item>& At(LONG index) const
    {
        Require(index >= 0 && index < Count(), hxheIndexOutOfRange);
        return index == 0 ? first_ : (*rest_.Peek())[std::size_t(index - 1)];
    }

    LONG Count() const
    {
        const std::vector<ComPtr<Item>>* rest = rest_.Peek();
        return first_ ? LONG(1 + (rest ? rest->size() : 0)) : 0;
    }

    /// The first item for which `matches` holds, or null.
    template <class Match>
    const ComPtr<Item>* Find(Match&& matches) const
    {
        for (LONG i = 0; i < Count(); ++i) {
            if (matches(*At(i)))
                return &At(i);
        }
        return nullptr;
    }

    /// The members Item and Count of the list `owner`, which reports a failure as the member `id`.
    template <class Owner, class Interface>
    HRESULT GetItem(Owner& owner, DISPID id, LONG index, Interface** item) const
    {
        return owner.Guarded(id, [&] { At(index).CopyTo(item); });
    }

    template <class Owner>
    HRESULT GetCount(Owner& owner, DISPID id, LONG* count) const
    {
        return owner.Guarded(id, [&] { Out(count) = Count(); });
    }

private:
    // Most lists hold one item, as most sets have one channel, which costs no block of its own,
    // and the others a pointer.
    ComPtr<Item> first_;
    MadeOnUse<std::vector<ComPtr<Item>>> rest_;
};

} // namespace hx::host
