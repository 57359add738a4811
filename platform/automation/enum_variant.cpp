#include "platform/automation/enum_variant.h"

#include "platform/automation/late_binding.h"

namespace hx {
namespace {

VARIANT HandOut(Variant item)
{
    return item.Detach();
}

} // namespace

ComPtr<IEnumVARIANT> MakeEnumerator(std::vector<Variant> items)
{
    return Make<Enumerator<IEnumVARIANT, Variant, HandOut>>(std::move(items));
}

std::vector<Variant> Enumerate(IUnknown* enumeratorOrCollection)
{
    auto enumerator = TryQuery<IEnumVARIANT>(enumeratorOrCollection);
    if (!enumerator) {
        const auto collection = Query<IDispatch>(enumeratorOrCollection);
        enumerator = CallMethod(collection.Get(), DISPID_NEWENUM).As<ComPtr<IEnumVARIANT>>();
    }

    std::vector<Variant> items;
    for (Variant item; Check(enumerator->Next(1, &item, nullptr)) == S_OK;)
        items.push_back(std::move(item));
    return items;
}

} // namespace hx
