#include "host/images/attributes.h"

#include "host/objects/service.h"
#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"

namespace hx::host {
namespace {

class Attributes final : public Service<IHxAttributes> {
public:
    Attributes(IUnknown* owner, AttributeMap& map) : owner_(owner), map_(map) {}

    HRESULT get_Value(BSTR key, BSTR group, VARIANT* value) override
    {
        return Guarded(kIdValue, [&] {
            const Variant* found = map_.Find(View(key), View(group));
            Out(value) = found ? Variant(*found) : Variant();
        });
    }

    HRESULT put_Value(BSTR key, BSTR group, VARIANT value) override
    {
        return Guarded(kIdValue,
                       [&] { map_.Set(View(key), View(group), Variant::ValueOf(value)); });
    }

    HRESULT HasValue(BSTR key, BSTR group, VARIANT_BOOL* present) override
    {
        return Guarded(kIdHasValue, [&] {
            Out(present) = ToVariantBool(map_.Find(View(key), View(group)) != nullptr);
        });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = LONG(map_.Entries().size()); });
    }

    HRESULT get_Key(LONG index, BSTR* key) override
    {
        return Guarded(kIdKey, [&] {
            Require(index >= 0 && index < std::ssize(map_.Entries()), hxheIndexOutOfRange);
            Out(key) = AllocBstr(map_.Entries()[index].qualifiedKey);
        });
    }

    HRESULT get__NewEnum(IUnknown** enumerator) override
    {
        return Guarded(kIdNewEnum, [&] {
            std::vector<Variant> keys;
            for (const AttributeMap::Entry& entry : map_.Entries())
                keys.emplace_back(entry.qualifiedKey);
            MakeEnumerator(std::move(keys)).CopyTo(enumerator);
        });
    }

private:
    ComPtr<IUnknown> owner_;
    AttributeMap& map_;
};

} // namespace

ComPtr<IHxAttributes> MakeAttributes(IUnknown* owner, AttributeMap& map)
{
    return Make<Attributes>(owner, map);
}

} // namespace hx::host
